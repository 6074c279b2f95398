/*
 * Reads an XML byte stream chunk by chunk, decodes it to UTF-8 and builds the node tree of a
 * document by recursive descent. The reading methods move m_current through m_utf8; when nothing
 * lies ahead, MakeDataAvailable fetches and decodes another chunk, so a view into the buffer lasts
 * only until the next read or Flush. ReadDocument settles the encoding first, then hands each
 * top-level node to ParseNode, which recurses through ParseElement and ReadChildren. A declaration
 * may change the encoding, and the last raw chunk is then decoded again. Mismatched end tags can
 * be repaired, first while reading and then in a final pass over the tree.
 */
#include "VeskXmlParser.h"

#include "VeskXmlDoc.h"
#include "VeskXmlNames.h"
#include "VeskXmlStreams.h"
#include "VeskXmlText.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace Kvarn::inline Framework {

namespace {

// ReadBOM takes the first entry whose leading Len bytes match, so order matters: the four-byte
// marks FF FE 00 00 and FE FF 00 00 must stand before the two-byte marks FF FE and FE FF that
// begin them. The bytes FF FE 3C 00 fail the four-byte entry and fall through to UTF16LE. Entries
// whose last field is false match the text itself, which is therefore not removed.
constexpr TsdBomInfo kBomTable[] = {
    {{0x3C, 0x3F, 0x78, 0x6D}, 4, TsdStringEncoding::Ansi, false},
    {{0xEF, 0xBB, 0xBF, 0x00}, 3, TsdStringEncoding::UTF8, true},
    {{0x00, 0x00, 0xFE, 0xFF}, 4, TsdStringEncoding::UTF32BE, true},
    {{0xFF, 0xFE, 0x00, 0x00}, 4, TsdStringEncoding::UTF32LE, true},
    {{0x00, 0x00, 0xFF, 0xFE}, 4, TsdStringEncoding::UCS4_2143, true},
    {{0xFE, 0xFF, 0x00, 0x00}, 4, TsdStringEncoding::UCS4_3412, true},
    {{0xFE, 0xFF, 0x00, 0x00}, 2, TsdStringEncoding::UTF16BE, true},
    {{0xFF, 0xFE, 0x00, 0x00}, 2, TsdStringEncoding::UTF16LE, true},
    {{0x00, 0x00, 0x00, 0x3C}, 4, TsdStringEncoding::UTF32BE, false},
    {{0x3C, 0x00, 0x00, 0x00}, 4, TsdStringEncoding::UTF32LE, false},
    {{0x00, 0x00, 0x3C, 0x00}, 4, TsdStringEncoding::UCS4_2143, false},
    {{0x00, 0x3C, 0x00, 0x00}, 4, TsdStringEncoding::UCS4_3412, false},
    {{0x00, 0x3C, 0x00, 0x3F}, 4, TsdStringEncoding::UTF16BE, false},
    {{0x3C, 0x00, 0x3F, 0x00}, 4, TsdStringEncoding::UTF16LE, false},
    {{0x4C, 0x6F, 0xA7, 0x94}, 4, TsdStringEncoding::EBCDIC, false},
};

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The "[" is included so that a DOCTYPE name written right against its subset, as in "<!DOCTYPE
// a[", ends before the bracket.
bool IsTagEnd(char c) { return IsBlankChar(c) || c == '/' || c == '>' || c == '['; }
// Only A to Z change; the bytes of a multi-byte UTF-8 character pass through, so a comparison
// through this function is exact for them.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool IsUtf16(TsdStringEncoding encoding) {
  return encoding == TsdStringEncoding::UTF16BE || encoding == TsdStringEncoding::UTF16LE;
}

// The messages' numbers and texts as printf would put them.
template <typename... Args>
QByteArray Format(const char* format, Args... args) {
  // QString::asprintf reads each %s argument as UTF-8, so names taken from the buffer come through
  // the round trip intact.
  return QString::asprintf(format, args...).toUtf8();
}

// The pointer lives no longer than the array. Passing a temporary is fine inside one Format call,
// because the temporary lasts to the end of the full expression.
const char* Text(const QByteArray& bytes) { return bytes.constData(); }

// `TrimBlanks` without a copy.
QByteArrayView TrimmedView(QByteArrayView text) {
  // The loops below compare as unsigned char because a UTF-8 byte of 0x80 or more would be
  // negative where char is signed, count as a blank and be cut off.
  qsizetype first = 0;
  qsizetype end = text.size();
  while (first < end && static_cast<unsigned char>(text[first]) <= 32) ++first;
  while (end > first && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  // An all-blank text gives an empty view that still points into the input.
  return text.sliced(first, end - first);
}

std::int64_t CountLineFeeds(QByteArrayView text) {
  std::int64_t count = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const void* hit = std::memchr(at, '\n', std::size_t(end - at));
    if (!hit) break;
    ++count;
    at = static_cast<const char*>(hit) + 1;
  }
  return count;
}

// Appends UTF-8 under the line-break rule: CR becomes LF, an LF after a CR
// is dropped.
void CopyLineBroken(const char* src, qsizetype count, QByteArray& out, bool& lastWasCR) {
  const char* end = src + count;
  while (src < end) {
    // The flag outlives the call, so a CR at the end of one chunk and an LF at the start of the
    // next still make one line break. Within one call, "a\r\nb" copies "a", writes LF for the CR,
    // sets the flag, drops the LF here and copies "b".
    if (lastWasCR && *src == '\n') ++src;
    lastWasCR = false;
    const void* cr = std::memchr(src, '\r', std::size_t(end - src));
    const char* stop = cr ? static_cast<const char*>(cr) : end;
    out.append(src, stop - src);
    src = stop;
    if (cr) {
      out.append('\n');
      lastWasCR = true;
      ++src;
    }
  }
}

}  // namespace

// The table is static, so the caller must not free it; count may be null when the size is not
// wanted.
const TsdBomInfo* BomTable(qsizetype* count) {
  if (count) *count = qsizetype(std::size(kBomTable));
  return kBomTable;
}

TsdXmlParser::TsdXmlParser(TsdStream& source, std::int64_t chunkSize, TDebugComponent* owner)
    : TDebugPersistent(owner), m_source(source), m_chunkSize(std::max<std::int64_t>(chunkSize, 1)) {
  // The byte-order mark and the binary cookie need the first five bytes,
  // whatever the chunk size.
  QByteArray chunk(qsizetype(m_chunkSize), Qt::Uninitialized);
  // The reads are gathered in m_raw rather than replacing it, so the first raw chunk may be longer
  // than m_chunkSize: with a size of 2, three reads leave 6 bytes. Nothing is decoded until
  // ReadBOM or StartAsUtf8 turns decoding on.
  while (m_raw.size() <= 4) {
    const std::int64_t got = m_source.Read(chunk.data(), m_chunkSize);
    if (got <= 0) break;
    m_raw.append(chunk.constData(), qsizetype(got));
  }
}

TsdXmlParser::~TsdXmlParser() = default;

void TsdXmlParser::Report(TsdWarnStyle style, const QByteArray& message) { DoDebugOut(this, style, message); }

void TsdXmlParser::ReportNonDefaultBlanks() {
  // A tag on many lines gives one hint a line: formatted only when heard.
  if (!Listened()) return;
  Report(TsdWarnStyle::Hint,
         Format("non-default chardata at line %lld (pos %lld)", qlonglong(LineNumber()), qlonglong(Position())));
}

// Only the line feeds between the last place asked about and the current one are counted, so
// repeated calls while reading forward do not scan the buffer from its start each time.
std::int64_t TsdXmlParser::LineNumber() const {
  MoveLineMark(m_current);
  return m_lineAtMark;
}

void TsdXmlParser::MoveLineMark(qsizetype index) const {
  const QByteArrayView buffer(m_utf8);
  if (index >= m_lineMark)
    m_lineAtMark += CountLineFeeds(buffer.sliced(m_lineMark, index - m_lineMark));
  else
    m_lineAtMark -= CountLineFeeds(buffer.sliced(index, m_lineMark - index));
  m_lineMark = index;
}

// Looks at the raw bytes, so it gives a meaningful answer only while m_raw still holds the start
// of the stream, before ReadNextChunk replaces it.
bool TsdXmlParser::IsBinaryXml() const { return m_raw.size() > 4 && m_raw.startsWith("$BXM"); }

void TsdXmlParser::ReadBOM() {
  // The comparison below reads up to four bytes of m_raw, so the length is checked first.
  if (m_raw.size() <= 4) {
    Report(TsdWarnStyle::Warn, Format("stream terminated prematurely at pos %lld", qlonglong(m_raw.size())));
    return;
  }
  const TsdBomInfo* found = nullptr;
  for (const TsdBomInfo& entry : kBomTable) {
    if (std::memcmp(m_raw.constData(), entry.BOM.data(), std::size_t(entry.Len)) == 0) {
      found = &entry;
      break;
    }
  }
  if (!found) {
    Report(TsdWarnStyle::Warn, "unknown encoding");
    // Without a match the text is taken as UTF-8 and no byte is removed.
    m_encoding = TsdStringEncoding::UTF8;
    m_decoding = true;
    DecodeLastChunk();
    return;
  }
  switch (found->Encoding) {
    case TsdStringEncoding::Ansi:
    case TsdStringEncoding::UTF8:
    case TsdStringEncoding::UTF16BE:
    case TsdStringEncoding::UTF16LE:
      break;
    // Returning before m_decoding is set means that later chunks are read but add no text, so
    // ReadDocument runs to the end of the stream and makes no nodes.
    default:
      Report(TsdWarnStyle::Fail, Format("unsupported encoding (%s)", Text(EncodingName(found->Encoding))));
      return;
  }
  m_bomInfo = *found;
  m_encoding = found->Encoding;
  if (found->HasBOM) {
    // The mark is cut from m_raw itself, not just skipped, so that decoding this chunk again after
    // a change of encoding does not bring it back as text.
    m_raw.remove(0, found->Len);
    Report(TsdWarnStyle::Info, Format("BOM with encoding %s", Text(EncodingName(found->Encoding))));
  }
  m_decoding = true;
  DecodeLastChunk();
}

// For text whose encoding is already known: there is no detection, and the bytes gathered by the
// constructor are decoded as they are.
void TsdXmlParser::StartAsUtf8() {
  m_encoding = TsdStringEncoding::UTF8;
  m_decoding = true;
  DecodeLastChunk();
}

// Appends the decoded bytes to m_utf8. Whatever a chunk's end leaves open, such as a CR or half of
// a UTF-16 unit, is kept in m_state for the next call, so chunks must be passed in stream order.
void TsdXmlParser::Decode(const char* bytes, qsizetype count) {
  switch (m_encoding) {
    case TsdStringEncoding::Ansi:
      // With code page 0 or 65001 the bytes are copied as UTF-8, so undeclared text and UTF-8 text
      // take the same path.
      if (m_codePage != 0 && m_codePage != 65001) {
        if (!m_ansi) m_ansi = std::make_unique<TsdAnsiDecoder>(m_codePage);
        // The CR flag is handed to the decoder and taken back because m_state is what
        // DecodeLastChunk and SwitchEncoding save and restore; a flag kept only in the decoder
        // would miss that.
        m_ansi->LastWasCR() = m_state.convert.lastWasCR;
        m_ansi->Convert(bytes, count, m_utf8);
        m_state.convert.lastWasCR = m_ansi->LastWasCR();
        return;
      }
      [[fallthrough]];
    case TsdStringEncoding::UTF8:
      CopyLineBroken(bytes, count, m_utf8, m_state.convert.lastWasCR);
      return;
    case TsdStringEncoding::UTF16BE:
    case TsdStringEncoding::UTF16LE: {
      const bool bigEndian = m_encoding == TsdStringEncoding::UTF16BE;
      std::vector<char16_t> units;
      units.reserve(std::size_t(count / 2 + 1));
      qsizetype i = 0;
      auto unit = [bigEndian](unsigned char first, unsigned char second) {
        return bigEndian ? char16_t((first << 8) | second) : char16_t((second << 8) | first);
      };
      // Joins the byte left over from the previous chunk with the first byte of this one; -1 means
      // none is waiting. In little-endian text, a chunk 3C 00 3F gives the unit 0x003C and keeps
      // 3F, and a next chunk starting with 00 completes 0x003F.
      if (m_state.oddByte >= 0 && count > 0) {
        units.push_back(unit(static_cast<unsigned char>(m_state.oddByte), static_cast<unsigned char>(bytes[0])));
        m_state.oddByte = -1;
        i = 1;
      }
      for (; i + 1 < count; i += 2)
        units.push_back(unit(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])));
      if (i < count) m_state.oddByte = static_cast<unsigned char>(bytes[i]);
      WideToUtf8(units.data(), qsizetype(units.size()), m_utf8, m_state.convert);
      return;
    }
    default:
      return;
  }
}

// Replaces the text of the last chunk by decoding m_raw once more from the state saved at its
// start. Earlier chunks keep their text. m_current is not adjusted, so a caller that has already
// read part of the chunk must make sure that part comes out the same, as SwitchEncoding does.
void TsdXmlParser::DecodeLastChunk() {
  if (!m_decoding) return;
  // The last chunk may decode to other bytes.
  if (m_lineMark > m_utf8FirstIdx) MoveLineMark(m_utf8FirstIdx);
  // Truncating comes after the line mark has moved, because the move counts line feeds in the very
  // bytes dropped here.
  m_utf8.truncate(m_utf8FirstIdx);
  m_state = m_chunkStartState;
  Decode(m_raw.constData(), m_raw.size());
}

void TsdXmlParser::SetCodePage(int codePage) {
  if (codePage == m_codePage) return;
  m_codePage = codePage;
  // The decoder is bound to the page it was made for; Decode makes a new one when it next needs
  // it.
  m_ansi.reset();
  DecodeLastChunk();
}

// Returns the number of raw bytes read, or 0 at the end of the source or on a failed read. The
// previous raw chunk is lost, so only the newest one can be decoded again.
std::int64_t TsdXmlParser::ReadNextChunk() {
  QByteArray chunk(qsizetype(m_chunkSize), Qt::Uninitialized);
  const std::int64_t got = m_source.Read(chunk.data(), m_chunkSize);
  if (got <= 0) return 0;
  chunk.truncate(qsizetype(got));
  m_raw = std::move(chunk);
  // The start index and the state must be noted before Decode changes both; DecodeLastChunk goes
  // back to exactly this point.
  m_utf8FirstIdx = m_utf8.size();
  m_chunkStartState = m_state;
  if (m_decoding) Decode(m_raw.constData(), m_raw.size());
  return got;
}

std::int64_t TsdXmlParser::MakeDataAvailable() {
  // A chunk may add no text, for example when it holds a single byte of a UTF-16 unit, so reading
  // goes on until something lies ahead or the source ends. EndStream may append text too, which is
  // why Ahead() is asked again at the end.
  while (Ahead() == 0 && !m_endOfStream) {
    if (ReadNextChunk() == 0) EndStream();
  }
  return Ahead();
}

// Looks ahead without consuming. It may read several chunks and so move the buffer: pointers and
// views taken before the call must be taken again, while indices into m_utf8 stay right.
bool TsdXmlParser::EnsureAhead(qsizetype count) {
  while (Ahead() < count && !m_endOfStream)
    if (ReadNextChunk() == 0) EndStream();
  return Ahead() >= count;
}

void TsdXmlParser::EndStream() {
  // Both reading loops test this flag, so the pending input is finished only once.
  m_endOfStream = true;
  if (m_decoding) {
    // What a chunk's end left waiting is complete now.
    if (m_ansi) m_ansi->Finish(m_utf8);
    if (IsUtf16(m_encoding)) WideToUtf8Finish(m_utf8, m_state.convert);
  }
}

// A return of 0 can be a NUL character in the text or the end of the stream; m_pastEnd tells them
// apart, which is why callers test both.
char TsdXmlParser::NextChar() {
  if (Ahead() == 0 && MakeDataAvailable() == 0) {
    m_pastEnd = true;
    return 0;
  }
  m_pastEnd = false;
  return m_utf8.at(m_current++);
}

bool TsdXmlParser::AtEnd() { return Ahead() == 0 && MakeDataAvailable() == 0; }

// Undoes one consumed character. At the end of the stream NextChar and SkipBlanks return 0 without
// advancing, so callers must rule that out first; stepping back there would deliver the last
// character a second time.
void TsdXmlParser::MoveBack() {
  Q_ASSERT(m_current > 0);
  if (m_current > 0) --m_current;
}

char TsdXmlParser::NextCharSkipBlanks(QByteArray& blanks) {
  const char c = SkipBlanks();
  // The copy lets the blanks outlive further reads, which a view into the buffer would not.
  blanks = LastBlanks().toByteArray();
  return c;
}

char TsdXmlParser::SkipBlanks() {
  // The run of blanks is kept as two indices rather than pointers, since it may cross a chunk
  // boundary where the buffer is reallocated.
  m_blankStart = m_current;
  for (;;) {
    if (Ahead() == 0 && MakeDataAvailable() == 0) {
      m_pastEnd = true;
      m_blankEnd = m_current;
      return 0;
    }
    // Reading a chunk may move the buffer: its address is taken anew.
    const char* data = m_utf8.constData();
    const qsizetype end = m_utf8.size();
    while (m_current < end && IsBlankChar(data[m_current])) ++m_current;
    if (m_current < end) {
      m_pastEnd = false;
      m_blankEnd = m_current;
      // The first character that is no blank is consumed as well; callers that only wanted to pass
      // over the blanks step back by one.
      return data[m_current++];
    }
  }
}

// Compares without regard to ASCII case and consumes the text only on a full match. A failed check
// leaves the position alone, so several candidates can be tried one after another.
bool TsdXmlParser::CheckString(QByteArrayView text) {
  if (!EnsureAhead(text.size())) return false;
  const char* at = m_utf8.constData() + m_current;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (AsciiLower(at[i]) != AsciiLower(text[i])) return false;
  m_current += text.size();
  return true;
}

// The view leaves out the terminator, which is consumed. If the terminator never comes, the view
// holds the rest of the text and found is false, so an unterminated value is still delivered.
QByteArrayView TsdXmlParser::ViewUntilChar(char terminator, bool* found) {
  if (found) *found = false;
  const qsizetype start = m_current;
  for (;;) {
    if (MakeDataAvailable() == 0) return QByteArrayView(m_utf8.constData() + start, m_utf8.size() - start);
    const char* at = m_utf8.constData() + m_current;
    const void* hit = std::memchr(at, terminator, std::size_t(Ahead()));
    if (hit) {
      const qsizetype end = static_cast<const char*>(hit) - m_utf8.constData();
      m_current = end + 1;
      if (found) *found = true;
      return QByteArrayView(m_utf8.constData() + start, end - start);
    }
    // Marks the searched part as read, so that MakeDataAvailable fetches more and the next search
    // covers only new bytes.
    m_current = m_utf8.size();
  }
}

// Returns the text before the terminator and consumes both. If the terminator is missing, the rest
// of the stream is consumed and the result is empty, with a warning. The first terminator
// character is matched exactly, the others without regard to ASCII case.
QByteArray TsdXmlParser::ReadStringUntil(QByteArrayView terminator) {
  if (terminator.isEmpty()) return {};
  const qsizetype start = m_current;
  qsizetype from = m_current;
  for (;;) {
    if (MakeDataAvailable() == 0) break;
    const void* hit = std::memchr(m_utf8.constData() + from, terminator[0], std::size_t(m_utf8.size() - from));
    if (!hit) {
      from = m_utf8.size();
      m_current = from;  // lets MakeDataAvailable read on
      continue;
    }
    const qsizetype at = static_cast<const char*>(hit) - m_utf8.constData();
    m_current = at;
    // EnsureAhead counts from m_current, which is why that was set to the hit. If too few
    // characters remain here, no later hit could match either.
    if (!EnsureAhead(terminator.size())) break;
    bool matches = true;
    for (qsizetype i = 1; i < terminator.size() && matches; ++i)
      matches = AsciiLower(m_utf8.at(at + i)) == AsciiLower(terminator[i]);
    if (matches) {
      m_current = at + terminator.size();
      return m_utf8.mid(start, at - start);
    }
    // The search resumes one character after the failed hit, not after the whole terminator. In
    // "a--->" with terminator "-->", the hit at index 1 fails and the one at index 2 matches,
    // which gives "a-".
    from = at + 1;
    m_current = from;
  }
  m_current = m_utf8.size();
  Report(TsdWarnStyle::Warn, Format("stream terminated prematurely at pos %lld", qlonglong(Position())));
  return {};
}

// The ending character is left unread: for "a/>" the view is "a" and "/>" remains. A stream that
// ends first gives an empty view, even if part of a name was read.
QByteArrayView TsdXmlParser::ViewUntilBlankOrEndTag() {
  const qsizetype start = m_current;
  for (;;) {
    if (Ahead() == 0 && MakeDataAvailable() == 0) break;
    const char* data = m_utf8.constData();
    const qsizetype end = m_utf8.size();
    while (m_current < end && !IsTagEnd(data[m_current])) ++m_current;
    if (m_current < end) return QByteArrayView(m_utf8.constData() + start, m_current - start);
  }
  Report(TsdWarnStyle::Warn, Format("stream terminated prematurely at pos %lld", qlonglong(Position())));
  return {};
}

// Expects the "<" to be consumed already, and consumes just what identifies the tag. The node's
// own parser continues right after it.
TsdElementType TsdXmlParser::ReadOpenTag() {
  const char first = NextChar();
  if (first == 0 && m_pastEnd) return TsdElementType::Error;
  if (first == '/') return TsdElementType::EndTag;
  if (first == '?') {
    // "<?xml" begins a declaration only as a word of its own: "<?xml-model"
    // is an instruction.
    const qsizetype afterMark = m_current;
    if (CheckString("xml")) {
      if (CheckString("-stylesheet")) {
        // The character after the word is only looked at, so ReadAttributes still finds the blank
        // or the "?".
        const char next = EnsureAhead(1) ? m_utf8.at(m_current) : char(0);
        if (IsBlankChar(next) || next == '?') return TsdElementType::Stylesheet;
      } else {
        const char next = EnsureAhead(1) ? m_utf8.at(m_current) : char(0);
        if (IsBlankChar(next) || next == '?') return TsdElementType::Declaration;
      }
    }
    // Going back to just after the "?" keeps the target in the instruction's value, as in
    // "xml-model ..." for "<?xml-model ...?>". The index is still right because the checks only
    // appended to the buffer.
    m_current = afterMark;
    return TsdElementType::Instruction;
  }
  if (first == '!') {
    const char second = NextChar();
    switch (AsciiLower(second)) {
      case '-':
        return NextChar() == '-' ? TsdElementType::Comment : TsdElementType::Error;
      case '[':
        return CheckString("cdata[") ? TsdElementType::CData : TsdElementType::Error;
      case 'a':
        return CheckString("ttlist") ? TsdElementType::DtdAttList : TsdElementType::Error;
      case 'd':
        return CheckString("octype") ? TsdElementType::DocType : TsdElementType::Error;
      case 'e':
        if (CheckString("lement")) return CheckString("ntity") ? TsdElementType::DtdEntity : TsdElementType::DtdElement;
        return CheckString("ntity") ? TsdElementType::DtdEntity : TsdElementType::Error;
      case 'n':
        return CheckString("otation") ? TsdElementType::DtdNotation : TsdElementType::Error;
      default:
        Report(TsdWarnStyle::Fail, Format("illegal tag (\"%s\") at pos %lld", Text(QByteArray(1, second)),
                                          qlonglong(Position())));
        return TsdElementType::Error;
    }
  }
  // The character read belongs to the element's name.
  MoveBack();
  return TsdElementType::Element;
}

// Drops the text of all chunks but the last once reading has reached that one, so that a long
// document does not pile up in memory. Indices are shifted by the dropped length: with
// m_utf8FirstIdx 4096 and m_current 4100, m_current becomes 4. Views, saved indices and the
// recorded run of blanks no longer fit afterwards.
void TsdXmlParser::Flush() {
  if (m_current < m_utf8FirstIdx || m_utf8FirstIdx == 0) return;
  // The mark has to pass the dropped part first, or its line feeds would be lost from the line
  // number.
  if (m_lineMark < m_utf8FirstIdx) MoveLineMark(m_utf8FirstIdx);
  m_lineMark -= m_utf8FirstIdx;
  m_utf8BasePosition += m_utf8FirstIdx;
  m_utf8.remove(0, m_utf8FirstIdx);
  m_current -= m_utf8FirstIdx;
  m_utf8FirstIdx = 0;
}

void TsdXmlParser::SwitchEncoding(const QByteArray& name) {
  if (IsUtf16(m_encoding)) {
    // The units the text is made of say more than a name inside them.
    if (!name.isEmpty() && !IsUtf16(EncodingByName(name)))
      Report(TsdWarnStyle::Warn, Format("declaration with encoding \"%s\" ignored: the text is %s", Text(name),
                                        Text(EncodingName(m_encoding))));
    return;
  }
  if (name.isEmpty()) {
    // Without a name the chunk already decoded stays as it is; the setting applies to what is read
    // from here on.
    m_encoding = TsdStringEncoding::UTF8;
    m_codePage = 65001;
    return;
  }
  TsdStringEncoding encoding = EncodingByName(name);
  int codePage = CodepageByName(name, 65001);
  if (IsUtf16(encoding)) {
    // A text read this far byte by byte is no UTF-16.
    Report(TsdWarnStyle::Warn, Format("declaration with encoding \"%s\" ignored: the text is %s", Text(name),
                                      Text(EncodingName(TsdStringEncoding::UTF8))));
    encoding = TsdStringEncoding::UTF8;
    codePage = 65001;
  } else if (encoding == TsdStringEncoding::Ansi && !CodepageSupported(codePage)) {
    Report(TsdWarnStyle::Fail, Format("unsupported encoding (%s)", Text(name)));
    encoding = TsdStringEncoding::UTF8;
    codePage = 65001;
  }
  // The chunk is decoded again from its start; what was read of it must read
  // the same (a declaration after other text need not be ASCII before it).
  const QByteArray readPart = m_utf8.mid(m_utf8FirstIdx, m_current - m_utf8FirstIdx);
  // The old text, state and decoder are kept so that a failed switch can be undone completely.
  const QByteArray oldTail = m_utf8.mid(m_utf8FirstIdx);
  const DecodeState oldState = m_state;
  const TsdStringEncoding oldEncoding = m_encoding;
  const int oldCodePage = m_codePage;
  // Taking the decoder out makes Decode create one for the new code page.
  std::unique_ptr<TsdAnsiDecoder> oldAnsi = std::move(m_ansi);
  m_encoding = encoding;
  m_codePage = codePage;
  DecodeLastChunk();
  // An equal beginning guarantees that m_current still points to the same character. If a byte E9
  // was copied as it stood before the declaration and the new code page turns it into C3 A9, the
  // beginnings differ and the switch is undone.
  if (!QByteArrayView(m_utf8).sliced(m_utf8FirstIdx).startsWith(readPart)) {
    m_utf8.truncate(m_utf8FirstIdx);
    m_utf8.append(oldTail);
    m_state = oldState;
    m_encoding = oldEncoding;
    m_codePage = oldCodePage;
    m_ansi = std::move(oldAnsi);
    Report(TsdWarnStyle::Warn, Format("declaration with encoding \"%s\" ignored: the text before it is no %s",
                                      Text(name), Text(name)));
    return;
  }
  Report(TsdWarnStyle::Info,
         Format("declaration with encoding \"%s\" and codepage %d", Text(name), m_codePage));
}

// ---- reading nodes ----------------------------------------------------------

void TsdXmlParser::AppendContent(TsdContainerNode* container, TVeskXMLNode* node) {
  container->InsertAt(container->NodeCount(), node, false);
}

// Sets the value before the node joins the container and raises no document event. Callers that
// want DoNodeNew and DoNodeLoaded raise them; whitespace nodes go without.
template <typename Node>
Node* TsdXmlParser::NewChild(TsdContainerNode* container, QByteArrayView storedValue) {
  auto node = std::make_unique<Node>(m_document);
  node->SetStoredValue(storedValue);
  Node* added = node.get();
  AppendContent(container, node.release());
  return added;
}

// Turns the tag at the current position into a node that belongs to the caller until it is added
// to the tree. Null means an illegal or unsupported tag, at which ReadDocument and ReadSubstitute
// stop reading.
std::unique_ptr<TVeskXMLNode> TsdXmlParser::ReadTagNode(TsdElementType& type) {
  const qsizetype tagPosition = Position() - 1;
  type = ReadOpenTag();
  if (type == TsdElementType::Error) {
    Report(TsdWarnStyle::Warn, Format("illegal tag (\"%s\") at pos %lld", "<", qlonglong(tagPosition)));
    return nullptr;
  }
  const TsdNodeClass nodeClass = NodeClassForType(type);
  if (!nodeClass) {
    Report(TsdWarnStyle::Warn,
           Format("unsupported tag (\"%s\") at pos %lld", Text(ElementTypeName(type)), qlonglong(tagPosition)));
    return nullptr;
  }
  return nodeClass(m_document);
}

void TsdXmlParser::ReadDocument(TVeskXMLDoc& document) {
  m_document = &document;
  document.SetAbortParsing(false);
  // Taken once at the start, so the final pass follows the setting at this moment, while
  // ReadChildren and ParseQuotedText ask the document each time.
  const bool repair = document.FixStructuralErrors();
  m_singleTagNames.clear();
  ReadBOM();
  TsdNodeList& roots = document.RootNodes();
  const bool preserve = document.XmlFormat() == TVeskXMLFormatType::Preserve;
  for (;;) {
    bool foundTag = false;
    QByteArray text = ReadStringUntilChar('<', &foundTag);
    // In Preserve format, text made up only of blanks between top-level nodes is kept as well.
    if (!preserve) text = TrimBlanks(text);
    if (!text.isEmpty()) {
      auto data = std::make_unique<TsdCharData>(&document);
      data->SetStoredValue(text);
      TsdCharData* added = data.get();
      roots.Add(data.release());
      document.DoNodeNew(added);
      document.DoNodeLoaded(added);
    }
    // No "<" was found, so the stream is at its end and the text before it has already been stored
    // above.
    if (!foundTag) break;
    TsdElementType type = TsdElementType::Error;
    std::unique_ptr<TVeskXMLNode> made = ReadTagNode(type);
    if (!made) break;
    TVeskXMLNode* node = made.get();
    roots.Add(made.release());
    // ParseElement announces elements itself, once the name is set, so announcing them here would
    // raise the event twice.
    if (type != TsdElementType::Element) document.DoNodeNew(node);
    ParseNode(node, 1);
    document.DoNodeLoaded(node);
    if (type == TsdElementType::Declaration) {
      // The switch waits until the declaration is read to its end, because it compares everything
      // read so far from the chunk.
      SwitchEncoding(static_cast<TsdDeclaration*>(node)->Encoding());
    } else if (type == TsdElementType::Comment && document.DropCommentsOnParse()) {
      Report(TsdWarnStyle::Info, "option DropCommentsOnParse is true, deleting comment");
      // The comment goes only after its events have been raised, so handlers still see it; node
      // must not be used beyond this point.
      roots.Delete(roots.IndexOf(node));
    }
    if (document.AbortParsing() || AtEnd()) break;
  }
  // Runs over the finished tree, also when parsing was aborted, with the names gathered while end
  // tags were being matched.
  if (repair) RepairSingleTags();
  m_singleTagNames.clear();
}

// Reads a piece of XML into children of an existing node and returns the first one added, or null
// if there was none. Text is trimmed whatever the document's format, and the nodes added directly
// to the parent raise no DoNodeLoaded here.
TVeskXMLNode* TsdXmlParser::ReadSubstitute(TVeskXMLDoc& document, TVeskXMLNode& parent) {
  m_document = &document;
  document.SetAbortParsing(false);
  StartAsUtf8();
  TVeskXMLNode* first = nullptr;
  // Counting from the parent's place in the tree keeps the nesting limit valid for the whole
  // document, not just for this piece.
  const int depth = parent.TreeDepth() + 1;
  for (;;) {
    bool foundTag = false;
    const QByteArray text = TrimBlanks(ReadStringUntilChar('<', &foundTag));
    if (!text.isEmpty()) {
      // Text read as XML: its references stay references.
      auto data = std::make_unique<TsdCharData>(&document);
      data->SetStoredValue(text);
      TVeskXMLNode* added = data.get();
      parent.NodeAdd(data.release());
      if (!first) first = added;
    }
    if (!foundTag) break;
    TsdElementType type = TsdElementType::Error;
    std::unique_ptr<TVeskXMLNode> made = ReadTagNode(type);
    if (!made) break;
    TVeskXMLNode* node = made.get();
    parent.NodeAdd(made.release());
    if (!first) first = node;
    ParseNode(node, depth);
    if (document.AbortParsing() || AtEnd()) break;
  }
  return first;
}

// The result tells the caller who was closed: the node itself means reading goes on after it,
// while another node or null makes ReadChildren stop and pass the result further up.
TVeskXMLNode* TsdXmlParser::ParseNode(TVeskXMLNode* node, int depth) {
  switch (node->ElementType()) {
    case TsdElementType::Element:
      return ParseElement(static_cast<TsdElement*>(node), depth);
    case TsdElementType::Declaration:
    case TsdElementType::Stylesheet:
      return ParseDeclaration(static_cast<TsdDeclaration*>(node));
    case TsdElementType::DocType:
      return ParseDocType(static_cast<TsdDocType*>(node), depth);
    case TsdElementType::DtdElement:
    case TsdElementType::DtdAttList:
    case TsdElementType::DtdEntity:
    case TsdElementType::DtdNotation:
      return ParseDtd(static_cast<TsdDtdElement*>(node));
    case TsdElementType::Comment:
      static_cast<TsdCharData*>(node)->SetStoredValue(ReadStringUntil("-->"));
      return node;
    case TsdElementType::CData:
      static_cast<TsdCharData*>(node)->SetStoredValue(ReadStringUntil("]]>"));
      return node;
    case TsdElementType::Instruction:
      // The value holds everything up to "?>", target included.
      static_cast<TsdCharData*>(node)->SetStoredValue(ReadStringUntil("?>"));
      return node;
    case TsdElementType::Attribute:
      ParseAttribute(static_cast<TsdAttribute*>(node));
      return node;
    case TsdElementType::QuotedText:
      ParseQuotedText(static_cast<TsdQuotedText*>(node));
      return node;
    default:
      // Text and whitespace are read by their container.
      return node;
  }
}

TVeskXMLNode* TsdXmlParser::ParseElement(TsdElement* element, int depth) {
  // This is done before any view or index is taken, since flushing would make them wrong.
  Flush();
  // -1 means no value yet; the first text or CDATA child sets it.
  element->SetValueIndex(-1);
  element->SetName(TrimmedView(ViewUntilBlankOrEndTag()));
  m_document->DoNodeNew(element);
  // Each level of elements is a level of recursion, so this limit bounds the stack. Aborting makes
  // every ReadChildren loop above end as well, and the null returned raises no mismatch warning
  // while the abort flag is set.
  if (depth > kMaxDepth) {
    Report(TsdWarnStyle::Fail, Format("elements nested deeper than %d levels at pos %lld", kMaxDepth,
                                      qlonglong(Position())));
    m_document->SetAbortParsing(true);
    return nullptr;
  }
  const char end = ReadAttributes(element);
  TVeskXMLNode* result = element;
  if (end == '/') {
    const char next = NextChar();
    if (next == '>') {
      element->SetNodeClosingStyle(TsdNodeClosingStyle::Close);
    } else {
      Report(TsdWarnStyle::Warn, Format("illegal end tag (\"%s\") at line %lld (streampos %lld)",
                                        Text(QByteArray(1, next)), qlonglong(LineNumber()), qlonglong(Position())));
      // The element is returned as if closed, so its container carries on with what follows.
      return element;
    }
  } else if (end == '>') {
    // Yields the element when its own end tag was found, or the ancestor that a repair decided on.
    result = ReadChildren(element,
                          {TsdElementType::Element, TsdElementType::Attribute, TsdElementType::CharData,
                           TsdElementType::Comment, TsdElementType::CData, TsdElementType::Instruction,
                           TsdElementType::WhiteSpace, TsdElementType::QuotedText, TsdElementType::EndTag},
                          depth);
  } else {
    Report(TsdWarnStyle::Warn, Format("illegal end tag (\"%s\") at line %lld (streampos %lld)",
                                      Text(QByteArray(1, end)), qlonglong(LineNumber()), qlonglong(Position())));
    return element;
  }
  m_document->DoProgress(Position());
  return result;
}

// Returns the consumed character that ended the list, or 0 at the end of the stream; the caller
// decides whether it fits, since elements want "/" or ">" and declarations want "?".
char TsdXmlParser::ReadAttributes(TsdContainerNode* container) {
  const bool preserve = m_document->XmlFormat() == TVeskXMLFormatType::Preserve;
  for (;;) {
    const char c = SkipBlanks();
    const QByteArrayView blanks = LastBlanks();
    // A single space is what normally separates attributes, so it is neither reported nor stored.
    if (!blanks.isEmpty() && blanks != " ") {
      ReportNonDefaultBlanks();
      if (preserve) {
        auto space = std::make_unique<TsdWhiteSpace>(m_document);
        space->SetStoredValue(blanks);
        container->NodeAdd(space.release());
      }
    }
    if (c == 0 && m_pastEnd) return 0;
    if (c == '!' || c == '/' || c == '>' || c == '?') return c;
    if (c == '"' || c == '\'') {
      Report(TsdWarnStyle::Warn, Format("illegal quote at pos %lld", qlonglong(Position())));
      continue;
    }
    MoveBack();
    auto attribute = std::make_unique<TsdAttribute>(m_document);
    TsdAttribute* added = attribute.get();
    // The attribute joins the container before it is parsed, so a DoNodeNew handler finds it in
    // place but not yet named.
    container->AttributeAdd(attribute.release());
    m_document->DoNodeNew(added);
    ParseAttribute(added);
    m_document->DoNodeLoaded(added);
  }
}

void TsdXmlParser::ParseAttribute(TsdAttribute* attribute) {
  // The name ends at "="; a ">" or "/>" first ends an attribute without
  // value and is left to the start tag, which would otherwise take the rest
  // of the text as the name.
  const qsizetype start = m_current;
  qsizetype end = start;
  bool hasValue = false;
  for (;;) {
    if (Ahead() == 0 && MakeDataAvailable() == 0) {
      m_pastEnd = true;
      end = m_current;
      break;
    }
    m_pastEnd = false;
    const char c = m_utf8.at(m_current);
    if (c == '=') {
      end = m_current++;
      hasValue = true;
      break;
    }
    // A "/" ends the name only together with ">". In "<a b/>" the name is "b" and "/>" is left for
    // ReadAttributes.
    if (c == '>' || (c == '/' && EnsureAhead(2) && m_utf8.at(m_current + 1) == '>')) {
      end = m_current;
      break;
    }
    ++m_current;
  }
  // The name is cut out by index because reading more chunks in the loop may have moved the
  // buffer.
  attribute->SetName(TrimmedView(QByteArrayView(m_utf8.constData() + start, end - start)));
  // At the end of the stream there is nothing left to parse, but ParseQuotedText still gives the
  // warning.
  if (hasValue || m_pastEnd) {
    ParseQuotedText(attribute->CoreValue());
    return;
  }
  Report(TsdWarnStyle::Warn, Format("quote char expected at pos %lld", qlonglong(Position())));
}

void TsdXmlParser::ParseQuotedText(TsdQuotedText* text, QByteArrayView tagEnds) {
  const char quote = SkipBlanks();
  if (quote == '"' || quote == '\'') {
    text->SetQuoteStyle(quote == '"' ? TsdQuoteCharStyle::Quote : TsdQuoteCharStyle::Apos);
    // The search is for the same kind of quote that opened the value, so the other kind may appear
    // inside it.
    text->SetStoredValue(ViewUntilChar(quote));
    return;
  }
  Report(TsdWarnStyle::Warn, Format("quote char expected at pos %lld", qlonglong(Position())));
  if (quote == 0 && m_pastEnd) return;
  // A character that ends the surrounding sequence is given back, so the caller sees it and can
  // stop.
  if (tagEnds.contains(quote)) {
    MoveBack();
    return;
  }
  if (!m_document->FixStructuralErrors()) return;
  // An unquoted value ends at a blank, or before the end of its start tag.
  MoveBack();
  QByteArray value;
  for (;;) {
    const char c = NextChar();
    if (c == 0 && m_pastEnd) break;
    if (IsBlankChar(c)) break;
    // NextChar has already consumed the "/", so the ">" is the very next character. With repair
    // on, "a=1/>" gives "1" and leaves "/>", while "a=x/y>" gives "x/y".
    if (c == '>' || (c == '/' && EnsureAhead(1) && m_utf8.at(m_current) == '>')) {
      MoveBack();
      break;
    }
    value.append(c);
  }
  text->SetStoredValue(value);
}

// Reads what stands before the next tag and leaves the "<", or the "]" of a DOCTYPE, for
// ReadChildren. Element text is split in three: "  ab \n" gives two leading blanks, "ab" and two
// trailing blanks. The blanks become nodes only in Preserve format.
void TsdXmlParser::ReadTextBetweenTags(TsdContainerNode* container) {
  const bool preserve = m_document->XmlFormat() == TVeskXMLFormatType::Preserve;
  if (container->ElementType() != TsdElementType::DocType) {
    bool foundTag = false;
    // The leading, core and trailing views all point into the buffer, so nothing may be read
    // before the last of them is stored. Stepping back over the "<" only changes the index.
    const QByteArrayView text = ViewUntilChar('<', &foundTag);
    if (foundTag) MoveBack();
    if (text.isEmpty()) return;
    const QByteArrayView core = TrimmedView(text);
    // An all-blank text is all leading.
    const QByteArrayView leading = core.isEmpty() ? text : text.first(core.data() - text.data());
    const QByteArrayView trailing = core.isEmpty() ? QByteArrayView() : text.sliced(leading.size() + core.size());
    if (preserve && !leading.isEmpty()) NewChild<TsdWhiteSpace>(container, leading);
    if (!core.isEmpty()) {
      TsdCharData* data = NewChild<TsdCharData>(container, core);
      // Only the first text counts as the element's value; it was just appended, so its index is
      // the last one.
      if (container->ValueIndex() < 0) container->SetValueIndex(container->NodeCount() - 1);
      m_document->DoNodeNew(data);
      m_document->DoNodeLoaded(data);
    }
    if (preserve && !trailing.isEmpty()) NewChild<TsdWhiteSpace>(container, trailing);
    return;
  }
  QByteArray blanks;
  for (;;) {
    const char c = NextCharSkipBlanks(blanks);
    if (preserve && !blanks.isEmpty() && blanks != " ") NewChild<TsdWhiteSpace>(container, blanks);
    if (c == 0 && m_pastEnd) return;
    if (c == '<' || c == ']') {
      MoveBack();
      return;
    }
    // A stray character is consumed with what follows it up to a blank or a
    // tag end, so that the subset always moves on.
    Report(TsdWarnStyle::Warn,
           Format("illegal tag (\"%s\") at pos %lld", Text(QByteArray(1, c)), qlonglong(Position())));
    // If the stray character is itself a tag end, such as ">", it alone is consumed.
    if (!IsTagEnd(c)) {
      while (EnsureAhead(1) && !IsTagEnd(m_utf8.at(m_current))) ++m_current;
    }
  }
}

// Reads children until the container ends. The result is the container after its own end tag,
// another node when a repair assigned the end tag to it, and null on an abort, a premature end, a
// tag that is not allowed, or the "]" of a DOCTYPE.
TVeskXMLNode* TsdXmlParser::ReadChildren(TsdContainerNode* container, std::initializer_list<TsdElementType> allowed,
                                         int depth) {
  const bool isDocType = container->ElementType() == TsdElementType::DocType;
  while (!m_document->AbortParsing()) {
    ReadTextBetweenTags(container);
    if (AtEnd()) {
      Report(TsdWarnStyle::Fail, Format("stream terminated prematurely at pos %lld", qlonglong(Position())));
      return nullptr;
    }
    const char c = NextChar();
    if (c == ']' && isDocType) return nullptr;
    if (c != '<') continue;
    const qsizetype tagPosition = Position() - 1;
    const TsdElementType type = ReadOpenTag();
    if (std::find(allowed.begin(), allowed.end(), type) == allowed.end()) {
      Report(TsdWarnStyle::Warn,
             Format("illegal tag (\"%s\") at pos %lld", Text(ElementTypeName(type)), qlonglong(tagPosition)));
      // The null passes up through every open element, each of which stops, so reading continues
      // in ReadDocument with the next top-level tag.
      return nullptr;
    }
    if (type == TsdElementType::EndTag) {
      const QByteArrayView endView = TrimmedView(ViewUntilChar('>'));
      container->SetNodeClosingStyle(TsdNodeClosingStyle::Full);
      const QByteArray name = container->Name();
      // The comparison is exact, including case.
      if (endView != name) {
        const QByteArray endName = endView.toByteArray();
        Report(TsdWarnStyle::Warn,
               Format("begin and end tag mismatch: \"%s\" and \"%s\" at line %lld (pos %lld)", Text(name),
                      Text(endName), qlonglong(LineNumber()), qlonglong(Position())));
        // Without repair a wrong end tag closes the container as if it were its own.
        if (m_document->FixStructuralErrors()) return FixStructureAtEndTag(container, endName);
      }
      return container;
    }
    const TsdNodeClass nodeClass = NodeClassForType(type);
    if (!nodeClass) {
      Report(TsdWarnStyle::Warn,
             Format("unsupported tag (\"%s\") at pos %lld", Text(ElementTypeName(type)), qlonglong(tagPosition)));
      return nullptr;
    }
    std::unique_ptr<TVeskXMLNode> made = nodeClass(m_document);
    TVeskXMLNode* child = made.get();
    container->NodeAdd(made.release());
    if (type != TsdElementType::Element) m_document->DoNodeNew(child);
    TVeskXMLNode* returned = ParseNode(child, depth + 1);
    // The child did not end with its own tag, so this container stops too and passes the result
    // on. The climb ends at the container whose child is the returned node; there, reading goes on
    // as usual.
    if (returned != child) {
      if (!m_document->AbortParsing())
        Report(TsdWarnStyle::Warn,
               Format("level mismatch between subnode \"%s\" and endnode \"%s\" at line %lld (pos %lld)",
                      Text(child->Name()), returned ? Text(returned->Name()) : "nil", qlonglong(LineNumber()),
                      qlonglong(Position())));
      m_document->DoNodeLoaded(child);
      return returned;
    }
    // A CDATA section serves as the value only if no text came before it.
    if (type == TsdElementType::CData && container->ValueIndex() < 0)
      container->SetValueIndex(container->NodeIndexOf(child));
    m_document->DoNodeLoaded(child);
  }
  return nullptr;
}

// Finds the ancestor that the end tag closes, lifting the container one level for each name that
// does not match. For "<a><b><c></a>", c is the container: b is not "a", so b is listed and c
// moves into a; now the parent matches, c is listed too, and a is returned.
TVeskXMLNode* TsdXmlParser::FixStructureAtEndTag(TsdContainerNode* container, const QByteArray& endName) {
  for (int i = 0;; ++i) {
    TVeskXMLNode* parent = container->Parent();
    const QByteArray parentName = parent ? parent->Name() : QByteArray();
    if (parentName == endName) {
      Report(TsdWarnStyle::Hint, Format("parent%d = \"%s\", this endtag = \"%s\": maybe \"%s\" should be closed", i,
                                        Text(parentName), Text(endName), Text(container->Name())));
      AddSingleTag(container->Name());
      break;
    }
    TVeskXMLNode* grandparent = parent ? parent->Parent() : nullptr;
    if (!grandparent) break;
    Report(TsdWarnStyle::Info, Format("moving node \"%s\" from parent \"%s\" to grandparent \"%s\"",
                                      Text(container->Name()), Text(parentName), Text(grandparent->Name())));
    AddSingleTag(parentName);
    parent->NodeExtract(container);
    grandparent->NodeAdd(container);
    if (parentName.isEmpty()) break;
  }
  // After the moves this is the element to be treated as closed, which ReadChildren passes upward.
  return container->Parent();
}

void TsdXmlParser::AddSingleTag(const QByteArray& name) {
  // The list is kept sorted and free of duplicates, so a name that fails many times in a document
  // is stored once.
  const auto at = std::lower_bound(m_singleTagNames.begin(), m_singleTagNames.end(), name,
                                   [](const QByteArray& a, const QByteArray& b) { return XmlNameCompare(a, b) < 0; });
  if (at == m_singleTagNames.end() || !XmlNamesEqual(*at, name)) m_singleTagNames.insert(at, name);
}

// Empties the elements listed as never closed: their content moves out to stand right after them,
// in the same order. The walk uses its own stack instead of recursion and goes from the top down,
// so moved content is examined again at its new level.
void TsdXmlParser::RepairSingleTags() {
  if (m_singleTagNames.empty()) return;
  auto listed = [this](const QByteArray& name) {
    return std::any_of(m_singleTagNames.begin(), m_singleTagNames.end(),
                       [&name](const QByteArray& tag) { return XmlNamesEqual(tag, name); });
  };
  // Document order by index, so that what moves into a parent is visited
  // after the element it left.
  struct Frame {
    TVeskXMLNode* parent;
    int next;
  };
  TsdNodeList& roots = m_document->RootNodes();
  for (int r = 0; r < roots.Count(); ++r) {
    // The root itself is never emptied, only nodes below it, because moved content needs a parent
    // to go to.
    std::vector<Frame> stack{{roots.Items(r), 0}};
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next >= frame.parent->NodeCount()) {
        stack.pop_back();
        continue;
      }
      // The parent is copied out of the frame because the push_back below may reallocate the stack
      // and leave the reference dangling.
      TVeskXMLNode* parent = frame.parent;
      const int index = frame.next++;
      TVeskXMLNode* node = parent->Nodes(index);
      if (node->ElementType() == TsdElementType::Element && listed(node->Name())) {
        int insertAt = index + 1;
        bool moved = false;
        // The first DirectNodeCount() nodes stay with the element. For a parent holding [x, p],
        // where x is listed and has the content u and v, the result is [x, u, v, p], and u is
        // visited next.
        while (node->NodeCount() > node->DirectNodeCount()) {
          TVeskXMLNode* child = node->NodeExtract(node->Nodes(node->DirectNodeCount()));
          parent->NodeInsert(insertAt++, child);
          moved = true;
        }
        if (moved)
          Report(TsdWarnStyle::Info, Format("correctly closed node \"%s\" at pos %d", Text(node->Name()), 0));
      }
      if (node->NodeCount() > 0) stack.push_back({node, 0});
    }
  }
}

TVeskXMLNode* TsdXmlParser::ParseDeclaration(TsdDeclaration* declaration) {
  const char end = ReadAttributes(declaration);
  char next = end;
  if (end == '?') {
    next = NextChar();
    if (next == '>') {
      // The line break after the declaration belongs to no node.
      if (EnsureAhead(1) && m_utf8.at(m_current) == '\r') ++m_current;
      if (EnsureAhead(1) && m_utf8.at(m_current) == '\n') ++m_current;
      m_document->DoProgress(Position());
      return declaration;
    }
  }
  Report(TsdWarnStyle::Warn, Format("illegal end tag (\"%s\") at line %lld (streampos %lld)",
                                    Text(QByteArray(1, next)), qlonglong(LineNumber()), qlonglong(Position())));
  // A badly ended declaration is still returned as complete, so reading goes on and its encoding
  // is still considered.
  return declaration;
}

TVeskXMLNode* TsdXmlParser::ParseDocType(TsdDocType* docType, int depth) {
  QByteArray blanks;
  auto skipBlanks = [&] {
    const char c = NextCharSkipBlanks(blanks);
    // At the end of the stream nothing was consumed, so there is nothing to give back.
    if (c != 0 || !m_pastEnd) MoveBack();
    return c;
  };
  skipBlanks();
  docType->SetName(TrimBlanks(ReadStringUntilBlankOrEndTag()));
  const char next = skipBlanks();
  if (CheckString("SYSTEM")) {
    docType->ExternalID()->SetStoredValue("SYSTEM");
    ParseQuotedText(docType->SystemLiteral());
  } else if (CheckString("PUBLIC")) {
    // PUBLIC is followed by two literals, the public identifier first and the system one second.
    docType->ExternalID()->SetStoredValue("PUBLIC");
    ParseQuotedText(docType->PubIDLiteral());
    ParseQuotedText(docType->SystemLiteral());
  } else if (next != '[' && next != '>') {
    Report(TsdWarnStyle::Warn,
           Format("illegal tag (\"%s\") at pos %lld", Text(QByteArray(1, next)), qlonglong(Position())));
    return docType;
  }
  char c = NextCharSkipBlanks(blanks);
  if (c == '[') {
    // The result is ignored because a DOCTYPE subset that ends properly at "]" also returns null.
    ReadChildren(docType,
                 {TsdElementType::CharData, TsdElementType::Comment, TsdElementType::DtdElement,
                  TsdElementType::DtdAttList, TsdElementType::DtdEntity, TsdElementType::DtdNotation,
                  TsdElementType::Instruction},
                 depth);
    c = NextCharSkipBlanks(blanks);
  }
  if (c != '>')
    Report(TsdWarnStyle::Warn,
           Format("illegal tag (\"%s\") at pos %lld", Text(QByteArray(1, c)), qlonglong(Position())));
  m_document->DoProgress(Position());
  return docType;
}

// Entities are split into quoted texts; for elements, attribute lists and notations the rest of
// the tag is stored unparsed in a single text child.
TVeskXMLNode* TsdXmlParser::ParseDtd(TsdDtdElement* dtd) {
  QByteArray blanks;
  auto skipBlanks = [&] {
    const char c = NextCharSkipBlanks(blanks);
    if (c != 0 || !m_pastEnd) MoveBack();
  };
  skipBlanks();
  dtd->SetName(TrimBlanks(ReadStringUntilBlankOrEndTag()));
  skipBlanks();
  if (dtd->ElementType() == TsdElementType::DtdEntity) {
    const char end = ReadQuotedTexts(dtd);
    if (end != '>')
      Report(TsdWarnStyle::Fail, Format("illegal end tag (\"%s\") at line %lld (streampos %lld)",
                                        Text(QByteArray(1, end)), qlonglong(LineNumber()), qlonglong(Position())));
    return dtd;
  }
  // The body ends at the first ">" outside quotes: an attribute default may
  // hold one.
  QByteArray body;
  char quote = 0;
  for (;;) {
    const char c = NextChar();
    if (c == 0 && m_pastEnd) break;
    if (quote == 0 && c == '>') break;
    // A quote opens when none is open and closes only on the same character, so an apostrophe
    // between double quotes changes nothing. In a "CDATA" default such as "x>y", the inner ">"
    // therefore stays in the body and the one after the quotes ends it.
    if (c == '"' || c == '\'') quote = quote == 0 ? c : (quote == c ? char(0) : quote);
    body.append(c);
  }
  TsdCharData* data = NewChild<TsdCharData>(dtd, body);
  m_document->DoNodeNew(data);
  m_document->DoNodeLoaded(data);
  return dtd;
}

// Collects quoted texts until "!", "/" or ">", which is consumed and returned, or 0 at the end of
// the stream. Unusual blanks are reported but, unlike in ReadAttributes, not stored.
char TsdXmlParser::ReadQuotedTexts(TsdContainerNode* container) {
  for (;;) {
    const char c = SkipBlanks();
    const QByteArrayView blanks = LastBlanks();
    if (!blanks.isEmpty() && blanks != " ") ReportNonDefaultBlanks();
    if (c == 0 && m_pastEnd) return 0;
    if (c == '!' || c == '/' || c == '>') return c;
    // ParseQuotedText has to see the opening quote itself to know which one closes the text.
    MoveBack();
    auto text = std::make_unique<TsdQuotedText>(m_document);
    TsdQuotedText* added = text.get();
    AppendContent(container, text.release());
    m_document->DoNodeNew(added);
    // Given the characters that end the sequence, none of which comes here,
    // the text takes at least the one it starts at.
    ParseQuotedText(added, "!/>");
    m_document->DoNodeLoaded(added);
  }
}

}  // namespace Kvarn::Framework
