#pragma once

#include <QString>
#include <QStringView>

#include <functional>

namespace Kvarn::inline Model {

/// Checks of the form of the identifiers that the electricity supplier and
/// the enterprise register issue. A digit is an ASCII digit 0 to 9 only, and
/// only the blank U+0020 is removed before a check (a non-breaking space or
/// a tab stays and breaks a run of digits).
class TKVARNUtils {
public:
  TKVARNUtils() = delete;

  /// An account number is valid when, without its blanks, it holds a run of
  /// 12 digits. `grosClient` (big customer) is true unless its first three
  /// characters as typed, blanks included, are "299".
  static bool KVNoCompteValide(QStringView noCompte, bool& grosClient);
  /// A contract number is valid when, without its blanks, it holds a "3"
  /// followed by 8 digits.
  static bool KVNoContratValide(QStringView noContrat);
  /// A meter number is valid when, without its blanks, it is exactly 11
  /// characters long.
  static bool KVNoCompteurValide(QStringView noCompteur);
  /// An enterprise number (NEQ): exactly 10 digits whose check digit, the
  /// last, matches positions 3 to 9; "9999999999" and "0000000000" are valid.
  static bool NumeroNEQValide(QStringView numero);

  /// The screen's horizontal pixels per logical inch as a percentage of 96,
  /// truncated (96 gives 100, 120 gives 125). The screen is known to the user
  /// interface only, which installs the source; without one the scale is 100.
  static int ScreenFontScale();
  static int ScreenFontScaleFor(int pixelsPerInch);
  static void SetScreenPixelsPerInchSource(std::function<int()> source);

  /// `texte` without its blanks U+0020; other white space stays.
  static QString SansEspaces(QStringView texte);
  /// The sum of the decimal digits of `n`; 0 for n of 0 or below.
  static int SommeChiffres(int n);
};

}  // namespace Kvarn::Model
