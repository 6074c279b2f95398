#include "VeskXmlConvert.h"

namespace Morvex {

// ---- UTF-8 and UTF-16 ------------------------------------------------------

namespace {

constexpr char32_t kIllFormed = 0xFFFFFFFF;
constexpr char32_t kReplacementChar = 0xFFFD;

// Feeds `count` bytes of UTF-8 to `deliver`, one call per character, kIllFormed
// for a sequence that gives nothing. A sequence cut by the end of the block
// waits in `state`.
template <typename Emit>
void DecodeUtf8Block(const char* src, qsizetype count, TsdConvertState& state, Emit deliver) {
  static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  for (qsizetype i = 0; i < count; ++i) {
    const auto b = static_cast<unsigned char>(src[i]);
    if (state.partialMissing > 0) {
      if ((b & 0xC0) == 0x80) {
        state.partialCode = (state.partialCode << 6) | (b & 0x3F);
        if (--state.partialMissing == 0) {
          const char32_t code = state.partialCode;
          const bool valid = code >= kMinimum[state.partialLength] && code <= 0x10FFFF &&
                             !(code >= 0xD800 && code <= 0xDFFF);
          deliver(valid ? code : kIllFormed);
        }
        continue;
      }
      // The byte that broke the sequence is read again as a start of its own.
      state.partialMissing = 0;
      deliver(kIllFormed);
    }
    if (b < 0x80) {
      deliver(char32_t(b));
    } else if (b >= 0xC2 && b <= 0xDF) {
      state.partialCode = b & 0x1F;
      state.partialLength = 2;
      state.partialMissing = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      state.partialCode = b & 0x0F;
      state.partialLength = 3;
      state.partialMissing = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      state.partialCode = b & 0x07;
      state.partialLength = 4;
      state.partialMissing = 3;
    } else {
      deliver(kIllFormed);
    }
  }
}

// Appends one character under the line-break rule.
inline void PutLineBroken(QByteArray& out, char32_t code, bool& lastWasCR) {
  if (code == '\r') {
    out.append('\n');
    lastWasCR = true;
    return;
  }
  if (code == '\n' && lastWasCR) {
    lastWasCR = false;
    return;
  }
  lastWasCR = false;
  AppendUtf8(out, code);
}

}  // namespace

void AppendUtf8(QByteArray& out, char32_t code) {
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacementChar;
  if (code < 0x80) {
    out.append(static_cast<char>(code));
  } else if (code < 0x800) {
    const char bytes[2] = {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
    out.append(bytes, 2);
  } else if (code < 0x10000) {
    const char bytes[3] = {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
    out.append(bytes, 3);
  } else {
    const char bytes[4] = {char(0xF0 | (code >> 18)), char(0x80 | ((code >> 12) & 0x3F)),
                           char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
    out.append(bytes, 4);
  }
}

void WideToUtf8(const char16_t* src, qsizetype count, QByteArray& out, TsdConvertState& state) {
  out.reserve(out.size() + count);
  for (qsizetype i = 0; i < count; ++i) {
    const char16_t unit = src[i];
    if (state.pendingHigh != 0) {
      const char16_t high = state.pendingHigh;
      state.pendingHigh = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        state.lastWasCR = false;
        AppendUtf8(out, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      PutLineBroken(out, kReplacementChar, state.lastWasCR);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      state.pendingHigh = unit;
    } else {
      PutLineBroken(out, unit, state.lastWasCR);
    }
  }
}

void WideToUtf8Finish(QByteArray& out, TsdConvertState& state) {
  if (state.pendingHigh != 0) {
    state.pendingHigh = 0;
    PutLineBroken(out, kReplacementChar, state.lastWasCR);
  }
}

QByteArray WideToUtf8(QStringView text) {
  QByteArray out;
  TsdConvertState state;
  WideToUtf8(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), out, state);
  WideToUtf8Finish(out, state);
  return out;
}

void Utf8ToWide(const char* src, qsizetype count, QString& out, TsdConvertState& state) {
  out.reserve(out.size() + count);
  DecodeUtf8Block(src, count, state, [&out](char32_t code) {
    if (code == kIllFormed) return;
    if (code >= 0x10000) {
      out.append(QChar(char16_t(0xD800 + ((code - 0x10000) >> 10))));
      out.append(QChar(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF))));
    } else {
      out.append(QChar(char16_t(code)));
    }
  });
}

QString Utf8ToWide(QByteArrayView text) {
  QString out;
  TsdConvertState state;
  Utf8ToWide(text.data(), text.size(), out, state);
  return out;
}

}  // namespace Morvex
