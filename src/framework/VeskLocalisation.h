#pragma once

#include <QString>

#include <cstdint>

namespace Kvarn::inline Framework {

/// The framework language; it indexes the localiser's text tables.
enum class TVeskLangue : int { SYSTEM = 0, FR = 1, EN = 2 };

/// Turns the user's or the system's locale into the framework language.
class TVeskLocalisation {
public:
  TVeskLocalisation() = delete;

  /// EN when the user's locale (LC_ALL, else LC_MESSAGES, else LANG) is
  /// English, otherwise FR.
  static TVeskLangue GetUserDefaultLang();
  /// The same for the system's locale (the LANG of /etc/default/locale or
  /// /etc/locale.conf).
  static TVeskLangue GetSystemDefaultLang();
  /// The primary language of `loc` (its low 10 bits) when it is English (9)
  /// or French (12); otherwise the primary language of the user's locale.
  static int GetPrimLang(std::uint32_t loc);

  /// The primary language number of a POSIX locale name ("fr_CA.UTF-8"
  /// gives 12); 0 when the language is not known.
  static int PrimaryLanguageOfLocaleName(const QString& name);
  /// The user's locale name from the environment.
  static QString UserLocaleName();
  static QString SystemLocaleName();
};

}  // namespace Kvarn::Framework
