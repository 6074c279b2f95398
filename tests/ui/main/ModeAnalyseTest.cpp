// Whether the analysis mode may be offered, and the gesture that grants and
// withdraws it.
#include "ARNModeAnalyse.h"
#include "SystemInformation.h"
#include "UserSettings.h"
#include "VeskSettings.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace Kvarn;
using Kvarn::Platform::TFixedSystemInformation;
using Kvarn::Platform::TMemoryUserSettings;

namespace {

// The maker's domains as the configuration gives them.
class MakerDomains {
public:
  // The lambda captures this, so the source reads `values` inside this object: the object must
  // stay where it is and outlive each lookup. A name other than the two inserted here gives
  // nullopt, which callers can tell from a domain set to the empty string.
  MakerDomains(const char* first, const char* second) {
    values.insert(QStringLiteral("MAKER_INTERNAL_DOMAIN_1"), QString::fromUtf8(first));
    values.insert(QStringLiteral("MAKER_INTERNAL_DOMAIN_2"), QString::fromUtf8(second));
    Kvarn::Framework::TVeskSettings::SetSource([this](const QString& name) -> std::optional<QString> {
      if (values.contains(name)) return values.value(name);
      return std::nullopt;
    });
  }
  // Puts an empty source back, so that later lookups don't call a lambda whose object is gone.
  ~MakerDomains() { Kvarn::Framework::TVeskSettings::SetSource({}); }
  QHash<QString, QString> values;
};

}  // namespace

TEST(ModeAnalyse, DomainMatchesAsSuffixOnly) {
  struct Case {
    const char* domain;
    const char* maker;
    bool matches;
  };
  // Case is ignored and whole labels may come before the maker's domain, but the character in
  // front of the match has to be a dot. The empty maker domain has its own row because each string
  // ends with the empty string: a plain suffix test would accept it.
  const Case cases[] = {
      {"velor-maudin.example", "velor-maudin.example", true},
      {"Corp.VELOR-Maudin.example", "velor-maudin.example", true},
      {"a.b.velor-maudin.example", "velor-maudin.example", true},
      {"evilvelor-maudin.example", "velor-maudin.example", false},  // not a subdomain
      {"velor-maudin.example.evil", "velor-maudin.example", false},
      {"velor-maudinXexample", "velor-maudin.example", false},      // a dot is a dot, not a pattern
      {"", "velor-maudin.example", false},
      {"velor-maudin.example", "", false},
      {"example", "velor-maudin.example", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.domain) + " / " + c.maker);
    EXPECT_EQ(DomainMatches(QString::fromUtf8(c.domain), QString::fromUtf8(c.maker)), c.matches);
  }
}

TEST(ModeAnalyse, AccessCodeDependsOnTheComputerNameAlone) {
  const QString code = ComputeSuperUserCode(QStringLiteral("PC12"));
  EXPECT_EQ(code.size(), 20);
  EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); }));
  // The name's case does not count, so "pc12" and "PC12" share one code, while a change of one
  // character, "PC13", gives another.
  EXPECT_EQ(ComputeSuperUserCode(QStringLiteral("pc12")), code);
  EXPECT_NE(ComputeSuperUserCode(QStringLiteral("PC13")), code);
}

TEST(ModeAnalyse, PermissionTable) {
  const MakerDomains domains("velor-maudin.example", "kv.example");
  const QString code = ComputeSuperUserCode(QStringLiteral("PC12"));
  struct Case {
    const char* name;
    bool debugger;
    const char* dnsDomain;
    const char* computer;
    std::optional<QString> stored;
    bool allowed;
  };
  // The rows try one ground at a time: debugger, domain, stored code. The stored text is compared
  // exactly, so one added blank refuses it. The last row stores the very code that an empty
  // computer name yields and is still refused, so equality alone does not grant the mode.
  const Case cases[] = {
      {"nothing", false, "maison.example", "PC12", std::nullopt, false},
      {"debugger", true, "", "PC12", std::nullopt, true},
      {"first maker domain", false, "bureau.velor-maudin.example", "PC12", std::nullopt, true},
      {"second maker domain", false, "KV.EXAMPLE", "PC12", std::nullopt, true},
      {"code of this computer", false, "maison.example", "PC12", code, true},
      {"code of another computer", false, "maison.example", "PC13", code, false},
      {"other text", false, "maison.example", "PC12", QStringLiteral("1234"), false},
      {"code with a blank", false, "", "PC12", code + QLatin1Char(' '), false},
      {"no computer name", false, "", "", ComputeSuperUserCode({}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryUserSettings settings;
    // Without a stored text the value stays absent, which is not the same case as an empty value.
    if (c.stored) settings.WriteValue({}, QStringLiteral("ModeSuperUser"), *c.stored);
    const TFixedSystemInformation system(c.debugger, QString::fromUtf8(c.dnsDomain), QString::fromUtf8(c.computer));
    EXPECT_EQ(ModeAnalyseAllowed(system, settings), c.allowed);
  }
}

TEST(ModeAnalyse, GestureWritesThenDeletesTheCode) {
  const TFixedSystemInformation system(false, QStringLiteral("maison.example"), QStringLiteral("PC12"));
  TMemoryUserSettings settings;
  // The result is the new state: true once the code is written, false once it is deleted. With no
  // debugger and a domain that is not the maker's, the stored code is what grants the mode between
  // the two calls.
  EXPECT_TRUE(ToggleModeSuperUser(system, settings));
  EXPECT_EQ(settings.ReadString({}, QStringLiteral("ModeSuperUser")), ComputeSuperUserCode(QStringLiteral("PC12")));
  EXPECT_TRUE(ModeAnalyseAllowed(system, settings));
  EXPECT_FALSE(ToggleModeSuperUser(system, settings));
  EXPECT_FALSE(settings.ValueExists({}, QStringLiteral("ModeSuperUser")));
  EXPECT_FALSE(ModeAnalyseAllowed(system, settings));
}
