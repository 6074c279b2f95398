#pragma once

#include <QByteArrayView>

namespace Kvarn::inline Framework {

// How the XML model compares names (and a few values) of its nodes: both
// UTF-8 texts as 16-bit text, without regard to letter case, by the
// collation of the current default locale (QLocale()). Accents still count:
// "É" equals "é" but not "e".

bool XmlNamesEqual(QByteArrayView a, QByteArrayView b);
/// Below, equal to or above 0 as `a` sorts before, with or after `b`.
int XmlNameCompare(QByteArrayView a, QByteArrayView b);

}  // namespace Kvarn::Framework
