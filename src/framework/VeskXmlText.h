#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <span>

namespace Kvarn::inline Framework {

// Text operations of the XML model on UTF-8 texts: markup escaping, reference
// replacement, line-break styles and blanks. A "blank" is any byte of code 32
// or below.

/// `TsdEolStyle`: the line break that stored character data is read back or
/// written out with.
enum class TsdEolStyle : std::uint8_t { LF = 0, CRLF = 1, CR = 2 };

/// What reference replacement needs of a `TsdDtdEntity` declaration of a
/// document type.
class IsdDtdEntityRef {
public:
  virtual QByteArray EntityName() const = 0;
  virtual QByteArray EntityValue() const = 0;

protected:
  ~IsdDtdEntityRef() = default;
};

/// Replaces each of & < > ' " by its reference; a text without them comes
/// back unchanged. An & that already begins a reference is replaced too.
QByteArray EscapeText(QByteArrayView text);

/// Replaces the references of `text`: the five markup references, character
/// references (decimal, or hexadecimal after "x") up to U+10FFFF, a CR among
/// them becoming LF, and entity references whose declaration among
/// `entities` (searched in order) has a non-empty value. An & without a ";"
/// before the next & or the end stays as written. `nonStandard`, when given,
/// tells whether the text held any reference other than the markup and
/// character references, or a character reference that names no character
/// (a lone surrogate, a value above U+10FFFF, a text that is no number),
/// which stays as written.
QByteArray ReplaceReferences(QByteArrayView text, std::span<const IsdDtdEntityRef* const> entities,
                             bool* nonStandard = nullptr);
QByteArray UnescapeText(QByteArrayView text);
bool HasNonStandardRefs(QByteArrayView text);

/// CR LF and a lone CR become LF.
QByteArray NormaliseLineBreaks(QByteArrayView text);
/// Each LF becomes the style's line break.
QByteArray ApplyEolStyle(QByteArrayView text, TsdEolStyle style);

QByteArray TrimBlanks(QByteArrayView text);
/// `TrimBlanks`, and in `shorter` whether anything was removed.
QByteArray TrimBlanksFlag(QByteArrayView text, bool& shorter);

struct TsdSplitBlanks {
  QByteArray leading;
  QByteArray core;
  QByteArray trailing;
};
/// An all-blank text is all leading.
TsdSplitBlanks SplitBlanks(QByteArrayView text);

/// Removes every tab, LF, CR and space.
QByteArray RemoveBlanks(QByteArrayView text);
QByteArray CommaToPoint(QByteArrayView text);

}  // namespace Kvarn::Framework
