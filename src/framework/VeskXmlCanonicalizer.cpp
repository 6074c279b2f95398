#include "VeskXmlCanonicalizer.h"

#include "VeskXmlDoc.h"
#include "VeskXmlNodes.h"

#include <QString>

#include <vector>

namespace Kvarn::inline Framework {

namespace {

bool IsStandardEntity(QByteArrayView name) {
  return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

/// An entity value written between quotes of either kind loses them; a
/// doubled quote of that kind inside becomes one.
QByteArray Unquoted(const QByteArray& value) {
  if (value.size() < 2) return value;
  const char quote = value.front();
  if ((quote != '"' && quote != '\'') || value.back() != quote) return value;
  QByteArray inner = value.mid(1, value.size() - 2);
  return inner.replace(QByteArray(2, quote), QByteArray(1, quote));
}

/// The text as written with each reference to a declared entity replaced by
/// the entity's value; markup and character references stay as written, so
/// that they stay text once the result is read as XML. `count` gets the
/// number of references replaced. Stops, with `count` -1, once the result
/// would be longer than `maxSize`.
QByteArray ExpandEntities(const QByteArray& text, const std::vector<const TsdDtdEntity*>& entities,
                          qsizetype maxSize, int& count) {
  count = 0;
  QByteArray out;
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype amp = text.indexOf('&', i);
    if (amp < 0) break;
    const qsizetype semicolon = text.indexOf(';', amp + 1);
    const qsizetype nextAmp = text.indexOf('&', amp + 1);
    if (semicolon < 0 || (nextAmp >= 0 && nextAmp < semicolon)) {
      out += text.mid(i, (nextAmp < 0 ? text.size() : nextAmp) - i);
      i = nextAmp < 0 ? text.size() : nextAmp;
      continue;
    }
    out += text.mid(i, amp - i);
    const QByteArray name = text.mid(amp + 1, semicolon - amp - 1);
    const TsdDtdEntity* found = nullptr;
    if (!name.startsWith('#') && !IsStandardEntity(name)) {
      for (const TsdDtdEntity* entity : entities) {
        if (entity->EntityName() == name && !entity->EntityValue().isEmpty()) {
          found = entity;
          break;
        }
      }
    }
    if (found) {
      out += Unquoted(found->EntityValue());
      ++count;
      if (out.size() > maxSize) {
        count = -1;
        return {};
      }
    } else {
      out += text.mid(amp, semicolon + 1 - amp);
    }
    i = semicolon + 1;
  }
  out += text.mid(i);
  return out;
}

}  // namespace

int TsdXmlCanonicalizer::Canonicalize(TVeskXMLDoc& xml) {
  TsdNodeList& roots = xml.RootNodes();
  if (roots.Count() > 0 && roots.Items(0)->ElementType() == TsdElementType::Declaration) roots.Delete(0);
  std::vector<const TsdDtdEntity*> entities;
  if (const TsdDocType* docType = xml.DocType()) {
    for (int i = 0; i < docType->NodeCount(); ++i)
      if (const auto* entity = dynamic_cast<const TsdDtdEntity*>(docType->Nodes(i))) entities.push_back(entity);
  }
  int replaced = 0;
  std::int64_t charDataCount = 0;
  std::int64_t nodeCount = 0;
  std::int64_t growth = 0;
  bool stopped = false;
  // Text put in place of a reference is read in the next pass, so a pass is
  // one level of entities within entities.
  for (int pass = 0; !stopped; ++pass) {
    int replacedInPass = 0;
    nodeCount = 0;
    for (TVeskXMLNode* node = xml.FindFirst(); node;) {
      ++nodeCount;
      TVeskXMLNode* next = xml.FindNext(node);
      auto* text = dynamic_cast<TsdCharData*>(node);
      if (text) ++charDataCount;
      if (text && text->ElementType() == TsdElementType::CharData && text->HasNonStandardReferences()) {
        const QByteArray stored = text->StoredValue();
        int count = 0;
        const QByteArray expanded =
            ExpandEntities(stored, entities, stored.size() + qsizetype(kMaxGrowth - growth), count);
        if (count != 0) {
          if (count < 0) {
            DoDebugOut(this, TsdWarnStyle::Fail,
                       QString::asprintf("entities grow the document by more than %lld bytes",
                                         qlonglong(kMaxGrowth))
                           .toUtf8());
            stopped = true;
            break;
          }
          if (pass >= kMaxPasses) {
            DoDebugOut(this, TsdWarnStyle::Fail,
                       QString::asprintf("entities nested deeper than %d levels", kMaxPasses).toUtf8());
            stopped = true;
            break;
          }
          growth += expanded.size() - stored.size();
          xml.ParseSubstituteContentFromNode(node, expanded);
          replaced += count;
          ++replacedInPass;
        }
      }
      node = next;
    }
    if (replacedInPass == 0) break;
  }
  DoDebugOut(this, TsdWarnStyle::Info,
             QString::asprintf("total node count: %lld, chardata count: %lld, references count: %d",
                               qlonglong(nodeCount), qlonglong(charDataCount), replaced)
                 .toUtf8());
  DoDebugOut(this, TsdWarnStyle::Info, "C14N created");
  return replaced;
}

}  // namespace Kvarn::Framework
