#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>

namespace Kvarn::inline Framework {

// Conversions between UTF-8, the XML model's form of every text, and UTF-16.
//
// Every converter that produces UTF-8 applies the line-break rule: a CR comes
// out as LF and sets the state's flag; an LF that follows while the flag is set
// is dropped; any other character clears the flag. A caller that converts one
// text in blocks keeps one state for all of them, so that a CR ending one block
// and an LF starting the next give one line break, and a character cut by a
// block's end is completed by the next block. The whole-text forms start with
// a fresh state.
//
// Characters beyond U+FFFF are four-byte sequences in UTF-8 and surrogate pairs
// in UTF-16. An ill-formed UTF-8 sequence (a missing continuation byte, an
// overlong form, a surrogate, a value above U+10FFFF, a stray continuation
// byte) gives nothing; the byte that broke a sequence starts the next one. A
// lone surrogate in UTF-16 becomes U+FFFD.

/// What a conversion carries from one block to the next.
struct TsdConvertState {
  bool lastWasCR = false;
  char16_t pendingHigh = 0;      // a high surrogate that ended the last UTF-16 block
  std::uint32_t partialCode = 0;  // bits of a UTF-8 sequence the last block cut
  int partialMissing = 0;         // continuation bytes still due
  int partialLength = 0;          // length of that sequence
};

/// Appends the UTF-8 of `count` UTF-16 units to `out`.
void WideToUtf8(const char16_t* src, qsizetype count, QByteArray& out, TsdConvertState& state);
/// Ends a blocked conversion: a high surrogate still waiting becomes U+FFFD.
void WideToUtf8Finish(QByteArray& out, TsdConvertState& state);
QByteArray WideToUtf8(QStringView text);

/// Appends the UTF-16 of `count` UTF-8 bytes to `out`.
void Utf8ToWide(const char* src, qsizetype count, QString& out, TsdConvertState& state);
QString Utf8ToWide(QByteArrayView text);

/// Appends the UTF-8 of a character (U+FFFD for a surrogate or beyond U+10FFFF).
void AppendUtf8(QByteArray& out, char32_t code);

// ---- 8-bit code pages ----------------------------------------------------

/// `TsdStringEncoding`: the encodings a document may declare.
enum class TsdStringEncoding : std::uint8_t {
  Ansi = 0,
  UTF8 = 1,
  UTF16BE = 2,
  UTF16LE = 3,
  UTF32BE = 4,
  UTF32LE = 5,
  UCS4_2143 = 6,
  UCS4_3412 = 7,
  EBCDIC = 8,
};

/// The name of an encoding as a document writes it ("utf-8").
QByteArray EncodingName(TsdStringEncoding encoding);
/// Its Windows code page, 0 when it has none.
int EncodingCodepage(TsdStringEncoding encoding);

struct TsdCodepageRow {
  const char* name;
  int codepage;
};
/// The 143 rows of code-page names, in the order they are searched.
const TsdCodepageRow* CodepageTable(qsizetype* count);

/// The code page of the first row whose name equals `name` regardless of
/// letter case; `defaultCodepage` when none does.
int CodepageByName(QByteArrayView name, int defaultCodepage);
/// The name of the first row of `codepage`; empty when none.
QByteArray CodepageName(int codepage);
/// `UTF16LE` for 1200, `UTF16BE` for 1201, `UTF8` for 65001 and for unknown
/// names, `Ansi` for every other page.
TsdStringEncoding EncodingByName(QByteArrayView name);

/// Whether the converters handle `codepage` (0 is the system's ANSI page).
bool CodepageSupported(int codepage);
/// Whether the converters give one character per byte of `codepage`.
bool CodepageIsSingleByte(int codepage);

class TsdCodepageConverter;

/// 8-bit text of one code page to UTF-8, in blocks: a multi-byte or stateful
/// page keeps its shift state and a character cut by a block's end. A byte
/// that the page does not map, or an incomplete character at the end, gives
/// "?".
class TsdAnsiDecoder {
public:
  /// Raises EsdUnsupportedEncoding for a page no converter handles.
  explicit TsdAnsiDecoder(int codepage);
  ~TsdAnsiDecoder();
  TsdAnsiDecoder(const TsdAnsiDecoder&) = delete;
  TsdAnsiDecoder& operator=(const TsdAnsiDecoder&) = delete;

  void Convert(const char* src, qsizetype count, QByteArray& out);
  void Finish(QByteArray& out);
  /// The line-break flag, for a caller that carries it on with other converters.
  bool& LastWasCR() { return m_lastWasCR; }

private:
  void AppendLineBroken(const char* utf8, qsizetype count, QByteArray& out);
  std::unique_ptr<TsdCodepageConverter> m_page;
  int m_unitSize = 1;  // bytes skipped past a unit the page does not map
  QByteArray m_carry;  // the start of a multi-byte character a block cut
  bool m_lastWasCR = false;
};

/// UTF-8 to 8-bit text of one code page, in blocks. A character that the page
/// has no byte for becomes "?"; `ReplacementUsed` tells whether any did. On a
/// single-byte page every character gives exactly one byte.
class TsdAnsiEncoder {
public:
  /// Raises EsdUnsupportedEncoding for a page no converter handles.
  explicit TsdAnsiEncoder(int codepage);
  ~TsdAnsiEncoder();
  TsdAnsiEncoder(const TsdAnsiEncoder&) = delete;
  TsdAnsiEncoder& operator=(const TsdAnsiEncoder&) = delete;

  void Convert(const char* src, qsizetype count, QByteArray& out);
  /// Ends the text: a stateful page returns to its initial shift state, and
  /// a character cut at the end becomes "?".
  void Finish(QByteArray& out);
  bool ReplacementUsed() const { return m_replaced; }

private:
  void EncodeRun(const char32_t* codes, qsizetype count, QByteArray& out);
  std::unique_ptr<TsdCodepageConverter> m_page;
  TsdConvertState m_utf8;
  bool m_replaced = false;
};

/// Whole-text forms of the two classes above.
QByteArray AnsiToUtf8Text(QByteArrayView text, int codepage);
QByteArray Utf8ToAnsiText(QByteArrayView text, int codepage, bool* replacementUsed = nullptr);

}  // namespace Kvarn::Framework
