/*
 * Checks how the user's language is chosen from the locale variables, and how a numeric locale
 * identifier is reduced to its primary language. LocaleEnv changes the environment of the whole
 * process, so each look-up runs while such an object is alive.
 */
#include "VeskLocalisation.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Kvarn;

namespace {
// Sets the locale variables for one case and puts them back afterwards.
class LocaleEnv {
public:
  LocaleEnv(const char* lcAll, const char* lcMessages, const char* lang) {
    // Read before the first Set, or the case's own values would be saved.
    for (const char* name : kNames) saved_.push_back(qgetenv(name));
    Set("LC_ALL", lcAll);
    Set("LC_MESSAGES", lcMessages);
    Set("LANG", lang);
  }
  ~LocaleEnv() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) qputenv(kNames[i], saved_[i]);
  }

private:
  // Null removes the variable, so a row can leave one out altogether.
  static void Set(const char* name, const char* value) {
    if (value) qputenv(name, value);
    else qunsetenv(name);
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<QByteArray> saved_;
};
}  // namespace

TEST(Localisation, UserLanguageFromTheEnvironment) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    TVeskLangue expected;
  };
  // LC_ALL goes before LC_MESSAGES, and that before LANG: en_US with LANG fr_CA gives English.
  // Languages other than English and French end up as French, as de_DE shows.
  const Case cases[] = {
      {nullptr, nullptr, "en_CA.UTF-8", TVeskLangue::EN},
      {nullptr, nullptr, "fr_CA.UTF-8", TVeskLangue::FR},
      {nullptr, nullptr, "de_DE", TVeskLangue::FR},
      {nullptr, nullptr, nullptr, TVeskLangue::FR},
      {nullptr, nullptr, "C", TVeskLangue::FR},
      {"en_US", nullptr, "fr_CA", TVeskLangue::EN},
      {nullptr, "fr_FR@euro", "en_GB", TVeskLangue::FR},
      {nullptr, nullptr, "en-CA", TVeskLangue::EN},
      {nullptr, nullptr, "EN.UTF-8", TVeskLangue::EN},
      {"", "en", "fr", TVeskLangue::EN},
  };
  for (const Case& c : cases) {
    LocaleEnv env(c.lcAll, c.lcMessages, c.lang);
    EXPECT_EQ(TVeskLocalisation::GetUserDefaultLang(), c.expected) << (c.lang ? c.lang : "-");
  }
}

TEST(Localisation, PrimaryLanguageOfALocaleIdentifier) {
  LocaleEnv env(nullptr, nullptr, "de_DE.UTF-8");
  // The primary language is in the low ten bits: 0x0C0C & 0x3FF is 12, and 0x00051009 & 0x3FF is
  // 9.
  EXPECT_EQ(TVeskLocalisation::GetPrimLang(0x0409), 9);        // English, United States
  EXPECT_EQ(TVeskLocalisation::GetPrimLang(0x0C0C), 12);       // French, Canada
  EXPECT_EQ(TVeskLocalisation::GetPrimLang(0x00051009), 9);    // with a sort variant in the upper bits
  EXPECT_EQ(TVeskLocalisation::GetPrimLang(0x0407), 7);        // German: the user's language
  // Lives beside env and is destroyed before it, so the two undo their changes in reverse order.
  LocaleEnv unknown(nullptr, nullptr, "xx_YY");
  EXPECT_EQ(TVeskLocalisation::GetPrimLang(0x0411), 0);
}
