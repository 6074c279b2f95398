#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace Morvex {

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

}  // namespace Morvex
