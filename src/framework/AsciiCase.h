#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

namespace Kvarn::inline Framework {

// Comparison "without regard to case" as the system does it for names,
// switches and extensions: only the letters a to z are folded, everything
// else compares by its code unit.

inline char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
inline char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

/// Negative, zero or positive, ordinal after folding a to z.
int CompareTextAscii(QStringView a, QStringView b) noexcept;
bool SameTextAscii(QStringView a, QStringView b) noexcept;
/// Whether `text` begins with `prefix`, folding a to z.
bool StartsWithTextAscii(QStringView text, QStringView prefix) noexcept;
/// A hash that agrees with SameTextAscii.
std::size_t HashTextAscii(QStringView text) noexcept;

struct AsciiCaseInsensitiveHash {
  std::size_t operator()(const QString& s) const noexcept { return HashTextAscii(s); }
};
struct AsciiCaseInsensitiveEqual {
  bool operator()(const QString& a, const QString& b) const noexcept { return SameTextAscii(a, b); }
};
struct AsciiCaseInsensitiveLess {
  bool operator()(const QString& a, const QString& b) const noexcept { return CompareTextAscii(a, b) < 0; }
};

}  // namespace Kvarn::Framework
