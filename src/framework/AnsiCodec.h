#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Kvarn::inline Framework::Ansi {

// The system's ANSI code page of the files this program writes and reads:
// Windows-1252, that is Latin-1 with the 0x80-0x9F block given over to
// typographic characters. The five bytes that code page leaves undefined map
// to the C1 control of the same value, both ways, as the system does.

/// Encodes `text`; a character without a byte becomes "?" (a surrogate pair
/// counts as one character). `replaced`, when given, tells whether any did.
QByteArray FromUnicode(QStringView text, bool* replaced = nullptr);

/// Decodes `bytes`; every byte has a character.
QString ToUnicode(QByteArrayView bytes);

/// The byte of one character, or 0 when the code page has none for it (NUL
/// itself encodes to 0 as well).
char ByteOf(char16_t ch);

}  // namespace Kvarn::Framework::Ansi
