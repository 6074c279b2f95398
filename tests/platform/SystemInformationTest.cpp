#include "SystemInformation.h"
#include "VeskSystemUtils.h"

#include <QHostInfo>

#include <gtest/gtest.h>

using namespace Kvarn::Platform;

TEST(SystemInformation, RunningSystem) {
  const TLinuxSystemInformation system;
  EXPECT_EQ(system.ComputerShortName(), Morvex::TVeskOSUtils::GetCurrentComputerName());
  const QString domain = system.ComputerDnsDomain();
  EXPECT_LE(domain.size(), 255);
  EXPECT_FALSE(domain.startsWith(QLatin1Char('.')));
  EXPECT_FALSE(domain.endsWith(QLatin1Char('.')));
  // The host's own name is not part of its domain.
  const QString host = QHostInfo::localHostName();
  if (host.contains(QLatin1Char('.'))) {
    EXPECT_EQ(domain, host.mid(host.indexOf(QLatin1Char('.')) + 1));
  }
}

// Without a domain in the host name, the domain is the resolver's local one,
// as Qt reads it. The resolver takes LOCALDOMAIN when it first reads its
// configuration, as it does here when this test runs alone.
TEST(SystemInformation, DomainOfTheResolverWhenTheHostNameHasNone) {
  if (QHostInfo::localHostName().contains(QLatin1Char('.'))) GTEST_SKIP() << "the host name carries its domain";
  const QByteArray saved = qgetenv("LOCALDOMAIN");
  const bool wasSet = qEnvironmentVariableIsSet("LOCALDOMAIN");
  qputenv("LOCALDOMAIN", "corp.example autre.example");
  const TLinuxSystemInformation system;
  EXPECT_EQ(system.ComputerDnsDomain(), QHostInfo::localDomainName());
  if (wasSet)
    qputenv("LOCALDOMAIN", saved);
  else
    qunsetenv("LOCALDOMAIN");
}

TEST(SystemInformation, InstalledDoubleUntilReset) {
  SetSystemInformation(std::make_shared<TFixedSystemInformation>(true, QStringLiteral("corp.example"), QStringLiteral("PC12")));
  EXPECT_TRUE(SystemInformation().DebuggerAttached());
  EXPECT_EQ(SystemInformation().ComputerDnsDomain(), QStringLiteral("corp.example"));
  SetSystemInformation(nullptr);
  EXPECT_NE(dynamic_cast<const TLinuxSystemInformation*>(&SystemInformation()), nullptr);
}
