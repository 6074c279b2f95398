/*
 * Checks that a setting takes its value from the installed source, else from its own default, with
 * small lambdas in place of a configuration.
 */
#include "VeskSettings.h"

#include <gtest/gtest.h>

using namespace Kvarn;

TEST(Settings, ConfiguredValueElseDefault) {
  const TVeskSetting host{"TestHost", "exemple.local"};
  const TVeskSetting timeout{"TestTimeout", "15"};
  TVeskSettings::SetSource({});
  EXPECT_EQ(TVeskSettings::Get(host), QStringLiteral("exemple.local"));
  EXPECT_EQ(TVeskSettings::GetInt(timeout), 15);

  TVeskSettings::SetSource([](const QString& name) -> std::optional<QString> {
    if (name == QStringLiteral("TestHost")) return QStringLiteral("autre.local");
    if (name == QStringLiteral("TestTimeout")) return QStringLiteral("pas un nombre");
    return std::nullopt;
  });
  EXPECT_EQ(TVeskSettings::Get(host), QStringLiteral("autre.local"));
  // "pas un nombre" cannot be read as an integer, so the default 15 holds.
  EXPECT_EQ(TVeskSettings::GetInt(timeout), 15);
  // The source is shared, so later tests start without one.
  TVeskSettings::SetSource({});
}
