#include "CompareSansAccents.h"

#include <QChar>
#include <QString>

namespace Kvarn::inline Model {
namespace {

// The best-fit ASCII byte of one code point: a character whose canonical
// decomposition begins with an ASCII letter is a letter with diacritics and
// keeps that letter; every other non-ASCII character has no equivalent.
char BestFitAscii(char32_t ucs) {
  if (ucs < 0x80) return static_cast<char>(ucs);
  char32_t base = ucs;
  // Canonical decompositions nest (ǖ is ü plus a macron, ü is u plus a
  // diaeresis): follow the first character down to its root.
  for (;;) {
    if (QChar::decompositionTag(base) != QChar::Canonical) break;
    const QString parts = QChar::decomposition(base);
    if (parts.isEmpty()) break;
    const char32_t first = parts.at(0).isHighSurrogate() && parts.size() > 1
                               ? QChar::surrogateToUcs4(parts.at(0), parts.at(1))
                               : parts.at(0).unicode();
    if (first == base) break;
    base = first;
    if (base < 0x80) break;
  }
  const bool letter = (base >= 'a' && base <= 'z') || (base >= 'A' && base <= 'Z');
  return letter ? static_cast<char>(base) : '?';
}

}  // namespace

QByteArray CleSansAccents(QStringView text) {
  QByteArray key;
  key.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t ucs = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ucs = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    char c = BestFitAscii(ucs);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    key.append(c);
  }
  return key;
}

int CompareTextSansAccents(QStringView a, QStringView b) {
  const QByteArray ka = CleSansAccents(a);
  const QByteArray kb = CleSansAccents(b);
  // Byte order with the shorter text first on a common prefix.
  if (ka < kb) return -1;
  return kb < ka ? 1 : 0;
}

}  // namespace Kvarn::Model
