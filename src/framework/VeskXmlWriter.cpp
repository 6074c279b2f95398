/*
 * Turns a tree of XML nodes into text and sends it to the stream of the buffered base class.
 * WriteDocument hands each root to WriteNode, which walks elements with its own stack of frames
 * through OpenElement and CloseElement and gives every other kind of node to WriteLeaf. All their
 * text passes through Write, which converts UTF-8 to the chosen encoding and counts the bytes
 * produced. Conversion state lives from one call to the next, so SetEncoding belongs before the
 * first text and Finish after the last. Indentation and line breaks come from the owner document
 * and are empty unless its format is Readable.
 */
#include "VeskXmlWriter.h"

#include "VeskXmlDoc.h"
#include "VeskXmlErrors.h"
#include "VeskXmlNodes.h"

#include <QString>

#include <vector>

namespace Kvarn::inline Framework {

namespace {

// The callers cast a node of these kinds to TsdCharData, so a kind added here must be of that
// class. QuotedText is left out: it is written with its quotes, by WriteQuoted.
bool IsCharDataKind(TsdElementType type) {
  switch (type) {
    case TsdElementType::CharData:
    case TsdElementType::WhiteSpace:
    case TsdElementType::Comment:
    case TsdElementType::CData:
    case TsdElementType::CondSection:
    case TsdElementType::Instruction:
      return true;
    default:
      return false;
  }
}

// The default stands for DtdNotation: WriteLeaf, the one caller, passes only the four DTD kinds.
const char* DtdKeyword(TsdElementType type) {
  switch (type) {
    case TsdElementType::DtdElement: return "ELEMENT";
    case TsdElementType::DtdAttList: return "ATTLIST";
    case TsdElementType::DtdEntity: return "ENTITY";
    default: return "NOTATION";
  }
}

}  // namespace

TsdXmlWriter::TsdXmlWriter(TVeskXMLDoc* owner, TsdStream& target, std::int64_t chunkSize)
    : TsdBufferWriter(target, chunkSize), m_owner(owner) {}

// An exception that leaves a destructor ends the program, so an EsdXmlError from the last flush is
// dropped here. A caller who must know whether the end of the text was written calls Finish first.
TsdXmlWriter::~TsdXmlWriter() {
  try {
    Finish();
  } catch (const EsdXmlError&) {
  }
}

void TsdXmlWriter::Report(TsdWarnStyle style, const QByteArray& message) {
  if (m_owner) m_owner->DoDebugOut(m_owner, style, message);
}

void TsdXmlWriter::SetEncoding(TsdStringEncoding encoding, int codePage) {
  m_encoding = encoding;
  m_codePage = codePage;
  // The old converter goes first: a writer moved from an ANSI page to UTF-8 or UTF-16 must not
  // keep one, or Finish would add its closing bytes to the text.
  m_ansi.reset();
  // Code page 0 is the system's ANSI page.
  if (encoding == TsdStringEncoding::Ansi && codePage != 65001) m_ansi = std::make_unique<TsdAnsiEncoder>(codePage);
}

// Returns the number of UTF-8 bytes taken, not of bytes produced; these are added to m_written.
// With code page 1252, "é" comes in as two bytes and goes out as one: the result is 2 and
// m_written grows by 1. An empty piece or an unsupported encoding gives 0.
std::int64_t TsdXmlWriter::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const char* bytes = static_cast<const char*>(buffer);
  switch (m_encoding) {
    case TsdStringEncoding::Ansi:
      if (m_ansi) {
        m_rawBuffer.clear();
        m_ansi->Convert(bytes, qsizetype(count), m_rawBuffer);
        // The flag belongs to the writer, so a text with many replaced characters gives one
        // warning, not one for each piece.
        if (m_ansi->ReplacementUsed() && !m_substitutionReported) {
          m_substitutionReported = true;
          Report(TsdWarnStyle::Warn, "default char used for codepage substitution");
        }
        break;
      }
      // Without a converter, as for page 65001 (UTF-8), the bytes go out unchanged.
      [[fallthrough]];
    case TsdStringEncoding::UTF8:
      m_written += TsdBufferWriter::Write(bytes, count);
      return count;
    case TsdStringEncoding::UTF16BE:
    case TsdStringEncoding::UTF16LE: {
      QString wide;
      // The state is a member, not a local, so that it carries over from one piece of text to the
      // next.
      Utf8ToWide(bytes, qsizetype(count), wide, m_utf8State);
      // Two bytes for each UTF-16 unit, so a character outside the basic plane takes four. The
      // shifts below fix the byte order whatever the machine's own: U+00E9 gives 00 E9 in
      // big-endian and E9 00 in little-endian.
      m_rawBuffer.resize(wide.size() * 2);
      const bool bigEndian = m_encoding == TsdStringEncoding::UTF16BE;
      char* out = m_rawBuffer.data();
      for (const QChar c : wide) {
        const char16_t unit = c.unicode();
        *out++ = char(bigEndian ? unit >> 8 : unit & 0xFF);
        *out++ = char(bigEndian ? unit & 0xFF : unit >> 8);
      }
      break;
    }
    default:
      // Each call ends here with nothing written, but only the first reports it; otherwise every
      // small piece of the document would repeat the message.
      if (!m_unsupportedReported) {
        m_unsupportedReported = true;
        Report(TsdWarnStyle::Fail,
               QString::asprintf("unsupported encoding (%s)", EncodingName(m_encoding).constData()).toUtf8());
      }
      return 0;
  }
  m_written += TsdBufferWriter::Write(m_rawBuffer.constData(), m_rawBuffer.size());
  return count;
}

void TsdXmlWriter::Finish() {
  if (m_finished) return;
  // Set before the work, so that when the flush raises, the destructor does not try it a second
  // time.
  m_finished = true;
  if (m_ansi) {
    m_rawBuffer.clear();
    m_ansi->Finish(m_rawBuffer);
    // These bytes are already in the target encoding, so they go straight to the base class; the
    // writer's own Write would convert them again.
    m_written += TsdBufferWriter::Write(m_rawBuffer.constData(), m_rawBuffer.size());
  }
  Flush();
}

// Empty outside the Readable format, which lets callers write the result without testing the
// format. With an indent string of two spaces, depth 3 gives six spaces.
QByteArray TsdXmlWriter::Indent(int depth) const {
  if (!m_owner || m_owner->XmlFormat() != TVeskXMLFormatType::Readable) return {};
  return m_owner->IndentString().repeated(depth);
}

QByteArray TsdXmlWriter::LineBreak() const {
  if (!m_owner || m_owner->XmlFormat() != TVeskXMLFormatType::Readable) return {};
  switch (m_owner->EolStyle()) {
    case TsdEolStyle::CRLF: return "\r\n";
    case TsdEolStyle::CR: return "\r";
    case TsdEolStyle::LF: break;
  }
  return "\n";
}

void TsdXmlWriter::Progress() {
  if (m_owner) m_owner->DoProgress(m_written);
}

void TsdXmlWriter::WriteStored(const TsdCharData& text) {
  // Texts are written piece by piece, each line break in the document's
  // style, without a copy of the text.
  const QByteArray stored = text.StoredValue();
  // Unlike LineBreak, this applies in every format: breaks inside a text belong to its content and
  // are only translated, never dropped.
  const TsdEolStyle style = m_owner ? m_owner->EolStyle() : TsdEolStyle::LF;
  if (style == TsdEolStyle::LF) {
    WriteText(stored);
    return;
  }
  const QByteArrayView lineBreak = style == TsdEolStyle::CRLF ? QByteArrayView("\r\n") : QByteArrayView("\r");
  QByteArrayView rest(stored);
  // With CRLF, "a\nb" goes out as "a", "\r\n", "b". A text that ends in "\n" leaves an empty rest,
  // which Write ignores.
  for (qsizetype at = rest.indexOf('\n'); at >= 0; at = rest.indexOf('\n')) {
    WriteText(rest.first(at));
    WriteText(lineBreak);
    rest = rest.sliced(at + 1);
  }
  WriteText(rest);
}

// The text goes out as stored, with no escaping here, so its stored form must suit the quote style
// it carries.
void TsdXmlWriter::WriteQuoted(const TsdQuotedText& text) {
  const QByteArrayView quote = text.QuoteStyle() == TsdQuoteCharStyle::Apos ? QByteArrayView("'") : QByteArrayView("\"");
  WriteText(quote);
  WriteStored(text);
  WriteText(quote);
}

void TsdXmlWriter::WriteDocument() {
  if (!m_owner) return;
  Progress();
  const TsdNodeList& roots = m_owner->RootNodes();
  for (int i = 0; i < roots.Count(); ++i) {
    const TVeskXMLNode* node = roots.Items(i);
    if (i == 0 && node->ElementType() == TsdElementType::Declaration)
      Report(TsdWarnStyle::Info,
             QString::asprintf("writing declaration with encoding \"%s\" and codepage %d",
                               static_cast<const TsdDeclaration*>(node)->Encoding().constData(),
                               m_owner->ExternalCodepage())
                 .toUtf8());
    WriteNode(*node);
  }
  // Flushes before the last progress call. The writer is then finished, and a later Finish does
  // nothing.
  Finish();
  Progress();
}

// Only the first `count` nodes are visited: an element passes its direct nodes, a declaration all
// its nodes.
void TsdXmlWriter::WriteAttributes(const TsdContainerNode& container, int count) {
  for (int i = 0; i < count; ++i) {
    const TVeskXMLNode* child = container.Nodes(i);
    if (child->ElementType() == TsdElementType::Attribute) {
      // Character data kept between two attributes already separates them, so a space is added
      // only when the previous node is not of that kind. The first attribute always gets one, to
      // part it from the name.
      if (i == 0 || !IsCharDataKind(container.Nodes(i - 1)->ElementType())) WriteText(" ");
      WriteLeaf(*child, 0);
    } else if (IsCharDataKind(child->ElementType())) {
      WriteStored(*static_cast<const TsdCharData*>(child));
    }
  }
}

void TsdXmlWriter::WriteLeaf(const TVeskXMLNode& node, int depth) {
  switch (node.ElementType()) {
    case TsdElementType::CharData:
    case TsdElementType::WhiteSpace:
      WriteStored(static_cast<const TsdCharData&>(node));
      return;
    case TsdElementType::Comment:
      WriteText("<!--");
      WriteText(static_cast<const TsdCharData&>(node).StoredValue());
      WriteText("-->");
      break;
    case TsdElementType::CData: {
      // "]]>" would end the section: it is split across two.
      QByteArray text = static_cast<const TsdCharData&>(node).StoredValue();
      // "a]]>b" becomes one section holding "a]]" and a second holding ">b"; a reader that joins
      // them gets the text back.
      text.replace("]]>", "]]]]><![CDATA[>");
      WriteText("<![CDATA[");
      WriteText(text);
      WriteText("]]>");
      break;
    }
    case TsdElementType::Instruction:
      // From the stored text: its unescaped value would change it at every
      // round trip.
      WriteText(Indent(depth));
      WriteText("<?");
      WriteStored(static_cast<const TsdCharData&>(node));
      WriteText("?>");
      WriteText(LineBreak());
      break;
    case TsdElementType::QuotedText:
      WriteQuoted(static_cast<const TsdQuotedText&>(node));
      break;
    case TsdElementType::Attribute: {
      const auto& attribute = static_cast<const TsdAttribute&>(node);
      // No space is written before the name: WriteAttributes decides whether one is needed.
      WriteText(attribute.Name());
      WriteText("=");
      WriteQuoted(*attribute.CoreValue());
      break;
    }
    case TsdElementType::Declaration:
    case TsdElementType::Stylesheet: {
      const auto& declaration = static_cast<const TsdContainerNode&>(node);
      const bool isDeclaration = node.ElementType() == TsdElementType::Declaration;
      WriteText(Indent(depth) + (isDeclaration ? "<?xml" : "<?xml-stylesheet"));
      WriteAttributes(declaration, declaration.NodeCount());
      WriteText("?>");
      // LineBreak is empty outside the Readable format; the declaration takes its line end from
      // the node instead.
      WriteText(isDeclaration ? node.EolText() : LineBreak());
      break;
    }
    case TsdElementType::DocType: {
      const auto& docType = static_cast<const TsdDocType&>(node);
      WriteText(Indent(depth) + "<!DOCTYPE " + docType.Name());
      const QByteArray externalID = docType.ExternalID()->StoredValue();
      // Any other value, such as an empty one, writes no external identifier, and the name is
      // followed directly by the internal subset, if there is one.
      if (externalID == "SYSTEM") {
        WriteText(" SYSTEM ");
        WriteQuoted(*docType.SystemLiteral());
      } else if (externalID == "PUBLIC") {
        WriteText(" PUBLIC ");
        WriteQuoted(*docType.PubIDLiteral());
        WriteText(" ");
        WriteQuoted(*docType.SystemLiteral());
      }
      WriteText(" ");
      if (docType.NodeCount() > 0) {
        WriteText("[" + LineBreak());
        WriteChildren(docType, 0);
        WriteText("]");
      }
      WriteText(">" + LineBreak());
      break;
    }
    case TsdElementType::DtdElement:
    case TsdElementType::DtdAttList:
    case TsdElementType::DtdEntity:
    case TsdElementType::DtdNotation: {
      const auto& dtd = static_cast<const TsdContainerNode&>(node);
      WriteText(QByteArray("<!") + DtdKeyword(node.ElementType()) + " " + dtd.Name() + " ");
      WriteChildren(dtd, 0);
      WriteText(">" + LineBreak());
      break;
    }
    default:
      return;
  }
  Progress();
}

// Nodes below DirectNodeCount go inside the start tag, those from there on are the content. A
// false result means that the element is already complete and must not be closed again.
bool TsdXmlWriter::OpenElement(const TsdContainerNode& element, int depth, bool& hasContainers) {
  WriteText(Indent(depth));
  WriteText("<");
  WriteText(element.Name());
  WriteAttributes(element, element.DirectNodeCount());
  const bool hasContent = element.NodeCount() > element.DirectNodeCount();
  hasContainers = false;
  // One container in the content is enough to put the end tag on its own line, so the search stops
  // at the first.
  for (int i = element.DirectNodeCount(); i < element.NodeCount() && !hasContainers; ++i)
    hasContainers = dynamic_cast<const TsdContainerNode*>(element.Nodes(i)) != nullptr;
  const TsdNodeClosingStyle documentStyle = m_owner->NodeClosingStyle();
  // The document's style wins unless it is Default; then the element's own counts. If that is not
  // Close either, an empty element gets a start and an end tag.
  const TsdNodeClosingStyle style =
      documentStyle != TsdNodeClosingStyle::Default ? documentStyle : element.NodeClosingStyle();
  if (!hasContent && style == TsdNodeClosingStyle::Close) {
    WriteText(m_owner->DirectCloseTag());
    WriteText(LineBreak());
    Progress();
    return false;
  }
  WriteText(">");
  if (!hasContent) {
    // False because the end tag follows the start tag on the same line, where an indent would
    // become content.
    CloseElement(element, depth, false);
    return false;
  }
  return true;
}

void TsdXmlWriter::CloseElement(const TsdContainerNode& element, int depth, bool hasContainers) {
  if (hasContainers) WriteText(Indent(depth));
  WriteText("</");
  WriteText(element.Name());
  WriteText(">");
  WriteText(LineBreak());
  Progress();
}

void TsdXmlWriter::WriteNode(const TVeskXMLNode& node) {
  const int depth = node.TreeDepth();
  if (node.ElementType() != TsdElementType::Element) {
    WriteLeaf(node, depth);
    return;
  }
  // An element whose start tag is written and whose end tag is due; `next` is the index of the
  // child to write next.
  struct Frame {
    const TsdContainerNode* element;
    int next;
    bool hasContainers;
  };
  std::vector<Frame> stack;
  const auto open = [&](const TsdContainerNode& element) {
    bool hasContainers = false;
    // The stack size is read before the push: the first element is at `depth`, its child elements
    // at `depth` + 1.
    if (OpenElement(element, depth + int(stack.size()), hasContainers))
      stack.push_back({&element, element.DirectNodeCount(), hasContainers});
  };
  open(static_cast<const TsdContainerNode&>(node));
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const int level = depth + int(stack.size()) - 1;
    if (frame.next >= frame.element->NodeCount()) {
      CloseElement(*frame.element, level, frame.hasContainers);
      stack.pop_back();
      continue;
    }
    // Advanced before the child is opened, since a push may move the frames and leave `frame`
    // dangling.
    const int index = frame.next++;
    const TVeskXMLNode* child = frame.element->Nodes(index);
    const bool isCharData = IsCharDataKind(child->ElementType());
    // A leading text stays on the line of the start tag. In the Readable format, an element with
    // the text "x" and then a child element gives "x" beside the start tag, the child on its own
    // indented line and the end tag on another.
    if (index == frame.element->DirectNodeCount()) {
      if (!isCharData) WriteText(LineBreak());
    } else if (isCharData && frame.hasContainers) {
      WriteText(Indent(level + 1));
    }
    if (child->ElementType() == TsdElementType::Element) {
      open(static_cast<const TsdContainerNode&>(*child));  // may move the frames
    } else if (isCharData) {
      WriteLeaf(*child, level + 1);
      if (frame.hasContainers) WriteText(LineBreak());
    }
  }
}

// Each child is written by its own WriteNode call, which takes the indentation from the child's
// place in the tree.
void TsdXmlWriter::WriteChildren(const TsdContainerNode& container, int first) {
  for (int i = first; i < container.NodeCount(); ++i) WriteNode(*container.Nodes(i));
}

}  // namespace Kvarn::Framework
