#pragma once

#include <QByteArray>
#include <QStringView>

namespace Kvarn::inline Model {

/// The accent-free sort key of `text`: the text converted to US-ASCII with
/// best-fit mapping, then a to z upper-cased. A letter carrying diacritics
/// becomes its base letter (é, è, ê, ë give E; ç gives C); any other
/// character outside ASCII (œ, æ, ø, a non-breaking space, a symbol) becomes
/// "?", a surrogate pair counting as one character. Two texts compare as
/// their keys compare byte by byte, a prefix sorting first.
QByteArray CleSansAccents(QStringView text);

/// Negative, zero or positive as `a` sorts before, with or after `b`
/// without regard to case or accents: "École" equals "ecole", and
/// "Électricité" sorts between "Eau" and "Gaz". Every sorted listing of the
/// model orders its texts this way.
int CompareTextSansAccents(QStringView a, QStringView b);

}  // namespace Kvarn::Model
