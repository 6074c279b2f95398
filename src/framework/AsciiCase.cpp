/*
 * Compares, matches and hashes text through AsciiUpper alone, so equal texts hash alike.
 */
#include "AsciiCase.h"

#include <algorithm>

namespace Kvarn::inline Framework {

int CompareTextAscii(QStringView a, QStringView b) noexcept {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t ca = AsciiUpper(a[i].unicode());
    const char16_t cb = AsciiUpper(b[i].unicode());
    // Folding upwards decides the order against the signs between "Z" and "a": "a" counts as 0x41
    // and sorts before "_" (0x5F).
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameTextAscii(QStringView a, QStringView b) noexcept {
  return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

bool StartsWithTextAscii(QStringView text, QStringView prefix) noexcept {
  // The length test comes first because the prefix-sized cut needs that many characters.
  return text.size() >= prefix.size() && SameTextAscii(text.left(prefix.size()), prefix);
}

std::size_t HashTextAscii(QStringView text) noexcept {
  // FNV-1a over the folded code units.
  std::size_t h = 1469598103934665603ull;
  for (QChar c : text) {
    h ^= AsciiUpper(c.unicode());
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace Kvarn::Framework
