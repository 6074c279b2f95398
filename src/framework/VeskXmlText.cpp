/*
 * Converts between plain text and XML character data, and adjusts line breaks and blanks. The
 * functions keep no state and return a new byte array. One table of markup characters serves both
 * escaping and its reversal, and one scanner, ReplaceReferences, also does the work of
 * UnescapeText and HasNonStandardRefs. Working byte by byte suits UTF-8, because the ASCII
 * characters looked for never occur inside a multi-byte sequence.
 */
#include "VeskXmlText.h"

#include "VeskXmlConvert.h"

#include <charconv>

namespace Kvarn::inline Framework {

namespace {

struct MarkupRow {
  char ch;
  const char* reference;
};
constexpr MarkupRow kMarkup[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\'', "&apos;"}, {'"', "&quot;"},
};

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// blanks.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The character of a character reference's digits, or -1 when they name none.
long CharacterOf(QByteArrayView digits) {
  int base = 10;
  if (!digits.isEmpty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits = digits.sliced(1);
  }
  // Covers "&#;" and "&#x;", which leave no digits.
  if (digits.isEmpty() || digits[0] == '-' || digits[0] == '+') return -1;
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // A number too large for the type sets the error, and trailing characters, as in "12a", leave
  // end short of the text.
  if (error != std::errc() || end != digits.data() + digits.size()) return -1;
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
  return long(value);
}

}  // namespace

// The first pass sums the growth so that the output is allocated once: "a<b" grows by 3, from 3
// bytes to the 6 of "a&lt;b".
QByteArray EscapeText(QByteArrayView text) {
  qsizetype extra = 0;
  for (const char c : text) {
    for (const MarkupRow& row : kMarkup) {
      if (c == row.ch) extra += qsizetype(std::char_traits<char>::length(row.reference)) - 1;
    }
  }
  if (extra == 0) return text.toByteArray();
  QByteArray out;
  out.reserve(text.size() + extra);
  for (const char c : text) {
    const MarkupRow* found = nullptr;
    for (const MarkupRow& row : kMarkup) {
      if (c == row.ch) found = &row;
    }
    if (found) {
      out.append(found->reference);
    } else {
      out.append(c);
    }
  }
  return out;
}

// One pass from left to right that does not scan its own output again: "&amp;lt;" gives "&lt;",
// and references inside an entity's value stay as they are.
QByteArray ReplaceReferences(QByteArrayView text, std::span<const IsdDtdEntityRef* const> entities,
                             bool* nonStandard) {
  bool foreign = false;
  if (!text.contains('&')) {
    if (nonStandard) *nonStandard = false;
    return text.toByteArray();
  }
  QByteArray out;
  out.reserve(text.size());
  // The line-break rule over the characters that references give.
  bool lastWasCR = false;
  qsizetype i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '&') {
      out.append(c);
      lastWasCR = false;
      ++i;
      continue;
    }
    qsizetype semicolon = -1;
    for (qsizetype j = i + 1; j < text.size(); ++j) {
      // A new & ends the search, so in "a & b &lt;" the first & is copied as text and "&lt;" is
      // still replaced.
      if (text[j] == '&') break;
      if (text[j] == ';') {
        semicolon = j;
        break;
      }
    }
    if (semicolon < 0) {
      out.append(c);
      lastWasCR = false;
      ++i;
      continue;
    }
    const QByteArrayView reference = text.sliced(i, semicolon - i + 1);
    i = semicolon + 1;
    const MarkupRow* markup = nullptr;
    for (const MarkupRow& row : kMarkup) {
      if (reference == QByteArrayView(row.reference)) markup = &row;
    }
    if (markup) {
      out.append(markup->ch);
      lastWasCR = false;
      continue;
    }
    if (reference.startsWith("&#")) {
      // Drops "&#" and the semicolon: "&#65;" has 5 characters, of which the 2 from offset 2 are
      // "65".
      const long code = CharacterOf(reference.sliced(2, reference.size() - 3));
      if (code < 0) {
        foreign = true;
        out.append(reference);
        lastWasCR = false;
      } else if (code == '\r') {
        out.append('\n');
        lastWasCR = true;
      } else if (code == '\n' && lastWasCR) {
        // The LF of a CR LF pair is dropped, since the CR has already given the line break.
        // "&#13;&#10;&#10;" therefore gives two LFs, and any character between the pair keeps
        // both.
        lastWasCR = false;
      } else {
        AppendUtf8(out, char32_t(code));
        lastWasCR = false;
      }
      continue;
    }
    // Set even when a declaration is found below, so the flag does not depend on the entities
    // passed.
    foreign = true;
    lastWasCR = false;
    const QByteArrayView name = reference.sliced(1, reference.size() - 2);
    QByteArray value;
    for (const IsdDtdEntityRef* entity : entities) {
      if (entity && entity->EntityName() == name) {
        // The first declaration of the name decides: if its value is empty, later ones are not
        // tried and the reference stays as written.
        value = entity->EntityValue();
        break;
      }
    }
    if (value.isEmpty()) {
      out.append(reference);
    } else {
      out.append(value);
    }
  }
  if (nonStandard) *nonStandard = foreign;
  return out;
}

QByteArray UnescapeText(QByteArrayView text) { return ReplaceReferences(text, {}); }

bool HasNonStandardRefs(QByteArrayView text) {
  bool nonStandard = false;
  ReplaceReferences(text, {}, &nonStandard);
  return nonStandard;
}

QByteArray NormaliseLineBreaks(QByteArrayView text) {
  if (!text.contains('\r')) return text.toByteArray();
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.append('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.append(text[i]);
    }
  }
  return out;
}

// Expects breaks already reduced to LF, as NormaliseLineBreaks leaves them; a CR in the text is
// copied unchanged.
QByteArray ApplyEolStyle(QByteArrayView text, TsdEolStyle style) {
  if (style == TsdEolStyle::LF || !text.contains('\n')) return text.toByteArray();
  QByteArray out;
  out.reserve(text.size() + (style == TsdEolStyle::CRLF ? text.count('\n') : 0));
  for (const char c : text) {
    if (c != '\n') {
      out.append(c);
    } else if (style == TsdEolStyle::CR) {
      out.append('\r');
    } else {
      out.append("\r\n", 2);
    }
  }
  return out;
}

TsdSplitBlanks SplitBlanks(QByteArrayView text) {
  qsizetype first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size()) return {text.toByteArray(), {}, {}};
  // The byte at first is known not to be blank, so the loop below stops there without a bounds
  // check.
  qsizetype end = text.size();
  while (IsBlank(text[end - 1])) --end;
  return {text.first(first).toByteArray(), text.sliced(first, end - first).toByteArray(),
          text.sliced(end).toByteArray()};
}

QByteArray TrimBlanksFlag(QByteArrayView text, bool& shorter) {
  QByteArray core = SplitBlanks(text).core;
  shorter = core.size() < text.size();
  return core;
}

QByteArray TrimBlanks(QByteArrayView text) {
  bool shorter = false;
  return TrimBlanksFlag(text, shorter);
}

// Narrower than the blanks of TrimBlanks: other control bytes stay in the text.
QByteArray RemoveBlanks(QByteArrayView text) {
  QByteArray out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r' && c != ' ') out.append(c);
  }
  return out;
}

QByteArray CommaToPoint(QByteArrayView text) {
  QByteArray out = text.toByteArray();
  out.replace(',', '.');
  return out;
}

}  // namespace Kvarn::Framework
