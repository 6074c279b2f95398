/*
 * Compares UTF-8 names without regard to letter case, taking the cheap routes first: identical
 * bytes, then plain ASCII folding, and the locale's collator for what remains.
 */
#include "VeskXmlNames.h"

#include "VeskXmlConvert.h"

#include <QCollator>
#include <QLocale>

namespace Kvarn::inline Framework {

namespace {

bool IsAscii(QByteArrayView text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

int CollatedCompare(QByteArrayView a, QByteArrayView b) {
  // Made for each call: the default locale may change while the program runs.
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator.compare(Utf8ToWide(a), Utf8ToWide(b));
}

}  // namespace

bool XmlNamesEqual(QByteArrayView a, QByteArrayView b) {
  if (a == b) return true;
  if (IsAscii(a) && IsAscii(b)) return a.compare(b, Qt::CaseInsensitive) == 0;
  return CollatedCompare(a, b) == 0;
}

// There is no ASCII shortcut here, because byte order and collation order can differ.
int XmlNameCompare(QByteArrayView a, QByteArrayView b) {
  if (a == b) return 0;
  return CollatedCompare(a, b);
}

}  // namespace Kvarn::Framework
