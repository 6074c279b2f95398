#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace Kvarn::inline Framework {

class TsdStream;

// Binary data as text (Base64 of RFC 4648 without line breaks, hexadecimal)
// and the variable-length forms of the binary XML coder. Data that does not
// hold together raises EsdFileFormatError.

QByteArray EncodeBase64Buffer(QByteArrayView bytes);
QByteArray EncodeBase64Text(QByteArrayView bytes);
/// Blanks are removed first; a length that is not a multiple of 4 raises
/// "error while calculating streamlength".
QByteArray DecodeBase64Text(QByteArrayView text);
/// Decodes `count` bytes into `buffer`. Raises "missing data in binary
/// stream" when the text holds fewer; a character outside the alphabet
/// counts as zero bits.
void DecodeBase64Buffer(QByteArrayView text, void* buffer, std::int64_t count);
/// Decodes pairs of hexadecimal digits into `buffer`, up to `count` bytes or
/// the first pair that is no hexadecimal number; returns the bytes decoded.
/// A text of odd length raises "error while calculating streamlength".
std::int64_t DecodeBinHex(QByteArrayView text, void* buffer, std::int64_t count);

/// Puts `control` before the text, before every further `interval`
/// characters and after its end; the text itself when `control` is empty or
/// `interval` is not positive.
QByteArray InsertControlChars(QByteArrayView text, QByteArrayView control, int interval);

/// Writes `value` in 7-bit groups, lowest first, bit 7 set on every byte but
/// the last (1 to 5 bytes).
void WriteCardinal(TsdStream& stream, std::uint32_t value);
/// Reads the form above, stopping after five bytes or at the end of the
/// stream; `complete`, when given, is false when either came before a byte
/// with bit 7 clear.
std::uint32_t ReadCardinal(TsdStream& stream, bool* complete = nullptr);

/// Reads `count` bytes; raises "missing data in binary stream" when the
/// stream ends first.
QByteArray ReadStreamText(TsdStream& stream, std::int64_t count);
/// Writes the bytes of a non-empty text; raises EsdFileFormatError when the
/// stream takes fewer.
void WriteStreamText(TsdStream& stream, QByteArrayView text);

}  // namespace Kvarn::Framework
