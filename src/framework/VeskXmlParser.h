#pragma once

#include "VeskXmlConvert.h"
#include "VeskXmlDebug.h"
#include "VeskXmlNodes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Kvarn::inline Framework {

class TsdStream;
class TVeskXMLDoc;

/// `TsdBomInfo`: what the first bytes of a text tell of its encoding.
struct TsdBomInfo {
  std::array<std::uint8_t, 4> BOM{};
  std::int32_t Len = 0;  // significant bytes of BOM
  TsdStringEncoding Encoding = TsdStringEncoding::Ansi;
  bool HasBOM = false;  // a mark to skip, not the start of the text
};

/// The byte-order table, in the order it is tried; the first entry whose
/// first `Len` bytes match wins.
const TsdBomInfo* BomTable(qsizetype* count);

/// `TsdXmlParser`: reads the bytes of an XML text, chunk by chunk, into one
/// UTF-8 buffer, and the nodes of a document from it.
///
/// Buffer: the UTF-8 form of what was read lies in one buffer from the last
/// `Flush` on; `Flush` drops what lies before the last chunk once the reading
/// position is inside it, so memory stays near one element start and one
/// chunk. Only the raw bytes of the last chunk are kept, to decode them again
/// when the declaration names the encoding. One line-break flag is carried
/// through the whole text, so a CR ending one chunk and an LF starting the
/// next give one line break.
///
/// The reading rules follow the markup and recurse once per open element;
/// nesting deeper than `kMaxDepth` ends reading with a Fail, so the machine
/// stack stays bounded whatever the input.
class TsdXmlParser : public TDebugPersistent {
public:
  static constexpr int kMaxDepth = 1024;

  /// Reads the first chunk (at least five bytes unless the stream ends).
  TsdXmlParser(TsdStream& source, std::int64_t chunkSize, TDebugComponent* owner);
  ~TsdXmlParser() override;

  TsdStringEncoding Encoding() const { return m_encoding; }
  int CodePage() const { return m_codePage; }
  /// Decodes the last chunk again with the new page.
  void SetCodePage(int codePage);
  /// A byte position in the UTF-8 form of the text.
  std::int64_t Position() const { return m_utf8BasePosition + m_current; }
  /// The line of the reading position, the first being 0. Counted from the
  /// line of the last call, so that a text's lines are counted about once.
  std::int64_t LineNumber() const;
  bool EndOfStream() const { return m_endOfStream; }
  const TsdBomInfo& BomInfo() const { return m_bomInfo; }
  /// Whether more than four bytes were read and the first four are "$BXM".
  bool IsBinaryXml() const;

  // ---- reading primitives ----
  /// Detects the encoding from the first bytes and decodes the first chunk.
  void ReadBOM();
  /// Takes the text as UTF-8 from its first byte, without looking for a mark.
  void StartAsUtf8();
  void DecodeLastChunk();
  /// Reads one more chunk and decodes it; the count of bytes read.
  std::int64_t ReadNextChunk();
  /// Decoded bytes ahead of the reading position, reading chunks as needed;
  /// 0 sets `EndOfStream`.
  std::int64_t MakeDataAvailable();
  /// The next byte, #0 at the end of the stream.
  char NextChar();
  void MoveBack();
  /// Skips tab, LF, CR and space, which go to `blanks`; the byte after them.
  char NextCharSkipBlanks(QByteArray& blanks);
  /// Consumes `text` when the next bytes equal it (ASCII letters without
  /// regard to case).
  bool CheckString(QByteArrayView text);
  /// The text up to `terminator`, which is consumed; the rest at the end.
  /// `found`, when given, tells whether the terminator came.
  QByteArray ReadStringUntilChar(char terminator, bool* found = nullptr) {
    return ViewUntilChar(terminator, found).toByteArray();
  }
  QByteArray ReadQuotedString(char quote) { return ReadStringUntilChar(quote); }
  // The views below point into the decoded buffer: they hold until the next
  // read, which may grow or flush it.
  QByteArrayView ViewUntilChar(char terminator, bool* found = nullptr);
  QByteArrayView ViewUntilBlankOrEndTag();
  /// The text before `terminator` (its first byte exact, the rest without
  /// regard to ASCII case), which is consumed; a warning and empty text when
  /// the stream ends first.
  QByteArray ReadStringUntil(QByteArrayView terminator);
  /// The text before the next blank, "/", ">" or "["; a warning and empty
  /// text when the stream ends first.
  QByteArray ReadStringUntilBlankOrEndTag() { return ViewUntilBlankOrEndTag().toByteArray(); }
  /// Classifies the tag after a "<".
  TsdElementType ReadOpenTag();
  void Flush();

  // ---- reading nodes ----
  /// Reads the whole text into the root list of `document`, which is empty.
  void ReadDocument(TVeskXMLDoc& document);
  /// Reads nodes into `parent` until the text ends; the first node added.
  TVeskXMLNode* ReadSubstitute(TVeskXMLDoc& document, TVeskXMLNode& parent);

private:
  struct DecodeState {
    TsdConvertState convert;
    int oddByte = -1;  // a UTF-16 byte whose partner is in the next chunk
  };

  void Report(TsdWarnStyle style, const QByteArray& message);
  /// The hint of blanks other than one space between a tag's parts.
  void ReportNonDefaultBlanks();
  /// `NextCharSkipBlanks` without a copy of the blanks.
  char SkipBlanks();
  /// The blanks the last `SkipBlanks` passed: they hold until the next
  /// `Flush`, which is the only call that drops bytes from the buffer.
  QByteArrayView LastBlanks() const {
    return QByteArrayView(m_utf8.constData() + m_blankStart, m_blankEnd - m_blankStart);
  }
  qsizetype Ahead() const { return m_utf8.size() - m_current; }
  /// Moves the line mark to `index` of the buffer, counting the line feeds
  /// in between.
  void MoveLineMark(qsizetype index) const;
  bool EnsureAhead(qsizetype count);
  /// No byte is left: none ahead and the source gives no more.
  bool AtEnd();
  void EndStream();
  void Decode(const char* bytes, qsizetype count);
  void SwitchEncoding(const QByteArray& name);

  // The node reading rules; each gives the node where reading goes on, null
  // when it has to stop.
  /// Reads the tag after a "<" and makes the node of its kind; null, after
  /// the warning, for a tag that is no node this model reads.
  std::unique_ptr<TVeskXMLNode> ReadTagNode(TsdElementType& type);
  TVeskXMLNode* ParseNode(TVeskXMLNode* node, int depth);
  TVeskXMLNode* ParseElement(TsdElement* element, int depth);
  TVeskXMLNode* ParseDeclaration(TsdDeclaration* declaration);
  TVeskXMLNode* ParseDocType(TsdDocType* docType, int depth);
  TVeskXMLNode* ParseDtd(TsdDtdElement* dtd);
  void ParseAttribute(TsdAttribute* attribute);
  /// `tagEnds`: the characters that end the markup around the text. One of
  /// them where the quote should be is left to that markup, which then
  /// ends; any other is taken by the text, so that reading moves on.
  void ParseQuotedText(TsdQuotedText* text, QByteArrayView tagEnds = ">/?");
  char ReadAttributes(TsdContainerNode* container);
  void ReadTextBetweenTags(TsdContainerNode* container);
  TVeskXMLNode* ReadChildren(TsdContainerNode* container, std::initializer_list<TsdElementType> allowed, int depth);
  char ReadQuotedTexts(TsdContainerNode* container);
  TVeskXMLNode* FixStructureAtEndTag(TsdContainerNode* container, const QByteArray& endName);
  void RepairSingleTags();
  void AddSingleTag(const QByteArray& name);
  void AppendContent(TsdContainerNode* container, TVeskXMLNode* node);
  template <typename Node>
  Node* NewChild(TsdContainerNode* container, QByteArrayView storedValue);

  TsdStream& m_source;
  std::int64_t m_chunkSize;
  TVeskXMLDoc* m_document = nullptr;
  TsdBomInfo m_bomInfo;
  TsdStringEncoding m_encoding = TsdStringEncoding::Ansi;
  int m_codePage = 0;
  QByteArray m_raw;   // the last chunk's bytes
  QByteArray m_utf8;  // the UTF-8 form from the last Flush on
  qsizetype m_utf8FirstIdx = 0;  // where the last chunk's UTF-8 form starts
  qsizetype m_current = 0;
  std::int64_t m_utf8BasePosition = 0;
  // The line at `m_lineMark`, an index of the buffer at or before its end.
  mutable qsizetype m_lineMark = 0;
  mutable std::int64_t m_lineAtMark = 0;
  bool m_endOfStream = false;
  bool m_pastEnd = false;  // the last NextChar found no byte
  bool m_decoding = false;  // false until the encoding is known, and for one no converter reads
  DecodeState m_state;
  DecodeState m_chunkStartState;
  std::unique_ptr<TsdAnsiDecoder> m_ansi;
  std::vector<QByteArray> m_singleTagNames;  // sorted; only while reading with FixStructuralErrors
  // Where the blanks `SkipBlanks` passed lie in the buffer.
  qsizetype m_blankStart = 0;
  qsizetype m_blankEnd = 0;
};

}  // namespace Kvarn::Framework
