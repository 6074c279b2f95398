/*
 * Turns bytes into Base64 text and back, decodes hexadecimal, and reads and writes the 7-bit
 * cardinals and raw runs of bytes that a binary stream is made of. DecodeBase64Text works out the
 * exact output size before it hands the cleaned text to DecodeBase64Buffer. The functions keep no
 * state between calls; the position of the TsdStream is what ties one read or write to the next.
 * Data that is too short or has an impossible length raises EsdFileFormatError, as does a short
 * write.
 */
#include "VeskXmlBinary.h"

#include "VeskXmlErrors.h"
#include "VeskXmlStreams.h"
#include "VeskXmlText.h"

#include <limits>

namespace Kvarn::inline Framework {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;  // "=" and anything else outside the alphabet
}

// The -1 lets DecodeBinHex tell a bad character from the digit 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void RaiseStreamLength() {
  throw EsdFileFormatError(QStringLiteral("error while calculating streamlength"));
}

[[noreturn]] void RaiseMissingData() { throw EsdFileFormatError(QStringLiteral("missing data in binary stream")); }

}  // namespace

QByteArray EncodeBase64Buffer(QByteArrayView bytes) {
  QByteArray out;
  // Three bytes give four characters and a started group counts as a whole one: 4 bytes reserve (4
  // + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  qsizetype i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
    const char chars[4] = {kAlphabet[group >> 18], kAlphabet[(group >> 12) & 63], kAlphabet[(group >> 6) & 63],
                           kAlphabet[group & 63]};
    out.append(chars, 4);
  }
  const qsizetype rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left, filled up with zero bits. The single byte 0x4D gives the group
    // 0x4D0000, whose first two sextets are 19 and 16, so the text is "TQ==".
    std::uint32_t group = std::uint32_t(data[i]) << 16;
    if (rest == 2) group |= std::uint32_t(data[i + 1]) << 8;
    const char chars[4] = {kAlphabet[group >> 18], kAlphabet[(group >> 12) & 63],
                           rest == 2 ? kAlphabet[(group >> 6) & 63] : '=', '='};
    out.append(chars, 4);
  }
  return out;
}

QByteArray EncodeBase64Text(QByteArrayView bytes) { return EncodeBase64Buffer(bytes); }

QByteArray DecodeBase64Text(QByteArrayView text) {
  const QByteArray compact = RemoveBlanks(text);
  if (compact.size() % 4 != 0) RaiseStreamLength();
  // Each "=" in the last two places means one byte less: "TQ==" gives 3 - 2 = 1. Without this the
  // padding would decode to extra zero bytes.
  qsizetype count = compact.size() / 4 * 3;
  if (compact.size() >= 1 && compact[compact.size() - 1] == '=') --count;
  if (compact.size() >= 2 && compact[compact.size() - 2] == '=') --count;
  QByteArray out(count, '\0');
  DecodeBase64Buffer(compact, out.data(), count);
  return out;
}

void DecodeBase64Buffer(QByteArrayView text, void* buffer, std::int64_t count) {
  if (count <= 0) return;
  // Checked before the first write, so a text that is too short leaves the buffer untouched.
  // Blanks are not removed here: one would take the place of a sextet and shift what follows.
  if (text.size() / 4 * 3 < count) RaiseMissingData();
  auto* out = static_cast<unsigned char*>(buffer);
  std::int64_t written = 0;
  for (qsizetype i = 0; i + 4 <= text.size() && written < count; i += 4) {
    const std::uint32_t group = (std::uint32_t(SextetOf(text[i])) << 18) | (std::uint32_t(SextetOf(text[i + 1])) << 12) |
                                (std::uint32_t(SextetOf(text[i + 2])) << 6) | std::uint32_t(SextetOf(text[i + 3]));
    const unsigned char bytes[3] = {static_cast<unsigned char>(group >> 16), static_cast<unsigned char>(group >> 8),
                                    static_cast<unsigned char>(group)};
    for (int k = 0; k < 3 && written < count; ++k) out[written++] = bytes[k];
  }
}

std::int64_t DecodeBinHex(QByteArrayView text, void* buffer, std::int64_t count) {
  if (text.size() % 2 != 0) RaiseStreamLength();
  auto* out = static_cast<unsigned char*>(buffer);
  std::int64_t written = 0;
  for (qsizetype i = 0; i + 2 <= text.size() && written < count; i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    // A pair counts only as a whole: "4D" gives 4 * 16 + 13 = 77, while "4G" ends the decoding
    // with no byte written for it.
    if (high < 0 || low < 0) break;
    out[written++] = static_cast<unsigned char>(high * 16 + low);
  }
  return written;
}

QByteArray InsertControlChars(QByteArrayView text, QByteArrayView control, int interval) {
  if (control.isEmpty() || interval <= 0) return text.toByteArray();
  if (text.isEmpty()) return control.toByteArray();
  QByteArray out;
  // For "abcde", control "|" and interval 2 the result is "|ab|cd|e|", and the formula gives 5 +
  // (2 + 2) * 1 = 9.
  out.reserve(text.size() + (text.size() / interval + 2) * control.size());
  out.append(control);
  for (qsizetype start = 0; start < text.size(); start += interval) {
    if (start > 0) out.append(control);
    out.append(text.sliced(start, std::min<qsizetype>(interval, text.size() - start)));
  }
  out.append(control);
  return out;
}

void WriteCardinal(TsdStream& stream, std::uint32_t value) {
  unsigned char bytes[5];
  int count = 0;
  // The body runs once even for 0, which so takes one byte. 300 writes its low seven bits, 44, as
  // 0xAC and then 2 as 0x02. A 32-bit value has at most five such groups, the size of the array.
  do {
    bytes[count] = static_cast<unsigned char>(value & 0x7F);
    value >>= 7;
    if (value != 0) bytes[count] |= 0x80;
    ++count;
  } while (value != 0);
  if (stream.Write(bytes, count) != count) throw EsdFileFormatError(QStringLiteral("cannot write to the stream"));
}

std::uint32_t ReadCardinal(TsdStream& stream, bool* complete) {
  std::uint32_t value = 0;
  for (int index = 0; index < 5; ++index) {
    unsigned char byte = 0;
    // Read one byte at a time, so that the stream stands right after the cardinal for whatever is
    // read next.
    if (stream.Read(&byte, 1) != 1) break;
    // The fifth byte carries the top four bits; what lies above them is lost.
    value |= std::uint32_t(byte & 0x7F) << (7 * index);
    if ((byte & 0x80) == 0) {
      if (complete) *complete = true;
      return value;
    }
  }
  if (complete) *complete = false;
  return value;
}

QByteArray ReadStreamText(TsdStream& stream, std::int64_t count) {
  if (count <= 0) return {};
  if (count > std::numeric_limits<qsizetype>::max()) RaiseMissingData();
  // The stream's own length bounds the allocation, so that a corrupt count
  // cannot ask for more memory than the data could hold.
  const std::int64_t available = stream.Size() - stream.Position();
  // A negative difference skips this test; the length of the read below then decides.
  if (available >= 0 && available < count) RaiseMissingData();
  QByteArray text(qsizetype(count), '\0');
  if (stream.Read(text.data(), count) != count) RaiseMissingData();
  return text;
}

void WriteStreamText(TsdStream& stream, QByteArrayView text) {
  if (text.isEmpty()) return;
  if (stream.Write(text.data(), text.size()) != text.size())
    throw EsdFileFormatError(QStringLiteral("cannot write to the stream"));
}

}  // namespace Kvarn::Framework
