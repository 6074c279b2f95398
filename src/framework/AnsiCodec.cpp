/*
 * Converts between UTF-16 and one-byte text through a single 32-entry table, indexed by byte when
 * decoding and searched by character when encoding, so both directions agree. Outside that block,
 * a byte equals its code unit.
 */
#include "AnsiCodec.h"

namespace Kvarn::inline Framework::Ansi {
namespace {

// Characters of bytes 0x80 to 0x9F.
constexpr char16_t kHighBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

bool Encode(char16_t ch, char& out) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
    out = static_cast<char>(ch);
    return true;
  }
  // The table alone decides for U+0080 to U+009F: U+0081 is listed and gives 0x81, while U+0085 is
  // refused because byte 0x85 stands for U+2026.
  for (int i = 0; i < 32; ++i) {
    if (kHighBlock[i] == ch) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace

char ByteOf(char16_t ch) {
  char out = 0;
  return Encode(ch, out) ? out : 0;
}

QByteArray FromUnicode(QStringView text, bool* replaced) {
  QByteArray out;
  out.reserve(text.size());
  bool any = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i].unicode();
    char byte = 0;
    // Skipping the low half keeps a pair to one "?". A lone surrogate fails in Encode and gets its
    // own "?".
    if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      ++i;
      out.append('?');
      any = true;
    } else if (Encode(ch, byte)) {
      out.append(byte);
    } else {
      out.append('?');
      any = true;
    }
  }
  if (replaced) *replaced = any;
  return out;
}

QString ToUnicode(QByteArrayView bytes) {
  QString out;
  out.resize(bytes.size());
  QChar* dst = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    dst[i] = QChar((b >= 0x80 && b <= 0x9F) ? kHighBlock[b - 0x80] : char16_t(b));
  }
  return out;
}

}  // namespace Kvarn::Framework::Ansi
