/*
 * Gives the node tests a soundness check over a whole document, a text dump of its tree and a
 * fixture that owns a document. The check and the dump both walk from FindFirst through FindNext,
 * so they see what that walk reaches, in its order. The fixture routes the document's debug output
 * into a vector, which lets a test compare reported failures and hints that do not throw.
 */
#pragma once

#include "VeskXmlDoc.h"
#include "VeskXmlNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kvarn::Testing {

// Checks the invariants of every container of `document`: the direct nodes
// are a prefix of attributes and whitespace with no attribute after them,
// the value index is -1 or a text or CDATA child after them, and every child
// names its container as parent and `document` as its document.
inline ::testing::AssertionResult TreeIsSound(const TVeskXMLDoc& document) {
  for (TVeskXMLNode* node = document.FindFirst(); node; node = document.FindNext(node)) {
    if (node->Document() != &document) return ::testing::AssertionFailure() << "foreign node " << node->FullPath().data();
    // Nodes that are not containers have no direct count or value index to check; they must simply
    // report zero children.
    const auto* container = dynamic_cast<const TsdContainerNode*>(node);
    if (!container) {
      if (node->NodeCount() != 0) return ::testing::AssertionFailure() << "children outside a container";
      continue;
    }
    const int direct = container->DirectNodeCount();
    // Checked before the loop, because the loop sorts each child to one side by comparing its
    // index with this count.
    if (direct < 0 || direct > container->NodeCount())
      return ::testing::AssertionFailure() << "direct count " << direct << " at " << node->FullPath().data();
    for (int i = 0; i < container->NodeCount(); ++i) {
      const TVeskXMLNode* child = container->Nodes(i);
      const TsdElementType type = child->ElementType();
      if (child->Parent() != container || child->Document() != &document)
        return ::testing::AssertionFailure() << "child " << i << " of " << node->FullPath().data() << " misplaced";
      // Whitespace may stand on both sides of the boundary, so after it only an attribute is an
      // error. With a direct count of 2, children 0 and 1 must be attributes or whitespace.
      if (i < direct && type != TsdElementType::Attribute && type != TsdElementType::WhiteSpace)
        return ::testing::AssertionFailure() << "content among the direct nodes of " << node->FullPath().data();
      if (i >= direct && type == TsdElementType::Attribute)
        return ::testing::AssertionFailure() << "attribute after the direct nodes of " << node->FullPath().data();
    }
    const int value = container->ValueIndex();
    if (value != -1) {
      const TVeskXMLNode* valueNode = container->Nodes(value);
      if (value < direct || !valueNode ||
          (valueNode->ElementType() != TsdElementType::CharData && valueNode->ElementType() != TsdElementType::CData))
        return ::testing::AssertionFailure() << "value index " << value << " of " << node->FullPath().data();
    }
  }
  return ::testing::AssertionSuccess();
}

// Takes a copy because replace works in place. Escaped breaks keep each character node on one line
// of the dump.
inline QByteArray Visible(QByteArray text) {
  return text.replace('\r', "\\r").replace('\n', "\\n").replace('\t', "\\t");
}

// One line per node in document order, indented by depth: a letter for the
// kind, the name where it has one, the stored text in brackets.
inline std::string Dump(const TVeskXMLDoc& document) {
  QByteArray out;
  for (TVeskXMLNode* node = document.FindFirst(); node; node = document.FindNext(node)) {
    out += QByteArray(node->TreeDepth() * 2, ' ');
    // The cast holds only for character data kinds. As a lambda it runs only in the branches that
    // call it, not for elements or attributes.
    const auto stored = [node] { return Visible(static_cast<TsdCharData*>(node)->StoredValue()); };
    switch (node->ElementType()) {
      case TsdElementType::Element: out += "E " + node->Name(); break;
      case TsdElementType::Attribute:
        out += "A " + node->Name() + "[" + static_cast<TsdAttribute*>(node)->CoreValue()->StoredValue() + "]";
        break;
      case TsdElementType::CharData: out += "T[" + stored() + "]"; break;
      case TsdElementType::WhiteSpace: out += "W[" + stored() + "]"; break;
      case TsdElementType::Comment: out += "C[" + stored() + "]"; break;
      case TsdElementType::CData: out += "D[" + stored() + "]"; break;
      case TsdElementType::Instruction: out += "P[" + stored() + "]"; break;
      case TsdElementType::QuotedText: out += "Q[" + stored() + "]"; break;
      case TsdElementType::Declaration: out += "X"; break;
      case TsdElementType::Stylesheet: out += "S"; break;
      case TsdElementType::DocType: {
        const auto* docType = static_cast<TsdDocType*>(node);
        out += "DOCTYPE " + docType->Name() + " " + docType->ExternalID()->StoredValue() + "[" +
               docType->PubIDLiteral()->StoredValue() + "][" + docType->SystemLiteral()->StoredValue() + "]";
        break;
      }
      default: out += node->ElementTypeName() + " " + node->Name(); break;
    }
    if (const auto* container = dynamic_cast<TsdContainerNode*>(node)) {
      // A root r with attribute a="1" and the text t gives "E r v1", then "A a[1]" and "T[t]",
      // each indented by two spaces.
      if (container->ValueIndex() >= 0) out += " v" + QByteArray::number(container->ValueIndex());
      if (container->NodeClosingStyle() == TsdNodeClosingStyle::Close) out += " /";
    }
    out += "\n";
  }
  return out.toStdString();
}

struct Diagnostic {
  TsdWarnStyle style;
  QByteArray message;
  bool operator==(const Diagnostic&) const = default;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// Diagnostic.
inline void PrintTo(const Diagnostic& d, std::ostream* os) {
  *os << int(d.style) << ":" << d.message.constData();
}

// A document whose diagnostics are recorded.
class XmlDocFixture : public ::testing::Test {
protected:
  XmlDocFixture() {
    doc.SetOnDebugOut([this](TsdObject*, TsdWarnStyle style, const QByteArray& message) {
      diagnostics.push_back({style, message});
    });
  }
  TsdElement* Root() { return static_cast<TsdElement*>(doc.Root()); }
  // A new element of `doc` that nothing holds.
  TsdElement* Free(QByteArrayView name) { return static_cast<TsdElement*>(doc.NodeNew(name).release()); }

  TVeskXMLDoc doc;
  std::vector<Diagnostic> diagnostics;
};

}  // namespace Kvarn::Testing
