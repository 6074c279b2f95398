/*
 * Checks the computer's name and DNS domain, and the domain taken from a resolver configuration
 * when the host name carries none. The resolver's answer depends on two inputs, the LOCALDOMAIN
 * variable and a file, and the variable wins as soon as it is set, even to nothing. Tests
 * therefore hold a LocalDomain object while they query, which fixes the variable and puts the
 * surrounding value back. The last test covers replacing the process's system information and
 * returning to the real one.
 */
#include "SystemInformation.h"
#include "VeskSystemUtils.h"

#include <QFile>
#include <QHostInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Kvarn::Platform;

namespace {

// The path is built from the source folder given at compile time, so the tests can run from any
// working directory.
const QString kFixture = QStringLiteral(KVARN_SOURCE_DIR "/tests/platform/fixtures/resolv.conf");

// LOCALDOMAIN as the test sets it, restored after.
class LocalDomain {
public:
  // Both members are read before the body changes the variable. A null value unsets it and an
  // empty string sets it to nothing, two states the resolver treats differently.
  explicit LocalDomain(const char* value)
      : m_saved(qgetenv("LOCALDOMAIN")), m_wasSet(qEnvironmentVariableIsSet("LOCALDOMAIN")) {
    if (value)
      qputenv("LOCALDOMAIN", value);
    else
      qunsetenv("LOCALDOMAIN");
  }
  // An empty saved value could mean unset or set empty; the flag tells them apart so that the
  // exact state returns.
  ~LocalDomain() {
    if (m_wasSet)
      qputenv("LOCALDOMAIN", m_saved);
    else
      qunsetenv("LOCALDOMAIN");
  }

private:
  QByteArray m_saved;
  bool m_wasSet;
};

}  // namespace

TEST(SystemInformation, RunningSystem) {
  // The object needs a name: a temporary would restore the variable at the end of this line, and a
  // value from the environment could then override the fixture.
  const LocalDomain none(nullptr);
  const TLinuxSystemInformation system(kFixture);
  EXPECT_EQ(system.ComputerShortName(), Kvarn::Framework::TVeskOSUtils::GetCurrentComputerName());
  // The host's own name is not part of its domain; without a domain in it,
  // the domain is the resolver's.
  const QString host = QHostInfo::localHostName();
  const qsizetype dot = host.indexOf(QLatin1Char('.'));
  // A host named "pc12.siege.example" has its dot at 4 and gives "siege.example"; "pc12" gives -1
  // and falls back on the fixture's "corp.example".
  EXPECT_EQ(system.ComputerDnsDomain(), dot >= 0 ? host.mid(dot + 1) : QStringLiteral("corp.example"));
}

TEST(SystemInformation, DomainOfTheResolverConfiguration) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("resolv.conf"));
  // The rows set out the reading rules: the last usable line wins, the first name of a list is
  // taken, tabs separate as spaces do, and a keyword counts only at the start of its line and with
  // a name after it. An encoded international name comes back in Unicode. A LOCALDOMAIN that
  // begins with a blank gives no domain, since its first name is what precedes the blank.
  const struct {
    const char* name;
    QByteArray configuration;  // null: no file
    const char* localDomain;   // null: not set
    QString domain;
  } cases[] = {
      {"domain line", "nameserver 192.0.2.53\ndomain corp.example\n", nullptr, QStringLiteral("corp.example")},
      {"first of the search list", "search corp.example siege.example\n", nullptr, QStringLiteral("corp.example")},
      {"the last line counts", "domain ancien.example\nsearch corp.example\n", nullptr, QStringLiteral("corp.example")},
      {"search then domain", "search ancien.example\ndomain\tcorp.example  \n", nullptr,
       QStringLiteral("corp.example")},
      {"no newline at the end", "domain corp.example", nullptr, QStringLiteral("corp.example")},
      {"comments, indented, empty and other keywords skipped",
       "domain corp.example\n# domain faux.example\n; search faux.example\n domain faux.example\ndomain \n"
       "domaine faux.example\nsearch\n",
       nullptr, QStringLiteral("corp.example")},
      {"international name", "search xn--cole-9oa.ch\n", nullptr, QStringLiteral("école.ch")},
      {"none", "nameserver 192.0.2.53\noptions ndots:2\n", nullptr, QString()},
      {"no file", QByteArray(), nullptr, QString()},
      {"LOCALDOMAIN replaces the file", "domain faux.example\n", "corp.example siege.example",
       QStringLiteral("corp.example")},
      {"LOCALDOMAIN set empty", "domain faux.example\n", "", QString()},
      {"LOCALDOMAIN beginning with a blank", "domain faux.example\n", " corp.example", QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file of the previous case has to go, or the case without a file would read it.
    QFile::remove(file);
    if (!c.configuration.isNull()) {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(c.configuration);
    }
    const LocalDomain localDomain(c.localDomain);
    // Qt compares a null and an empty string as equal, so the rows with QString() ask only that no
    // domain is found.
    EXPECT_EQ(TLinuxSystemInformation::ResolverLocalDomain(file), c.domain);
  }

  // The loop's own objects are gone by now, so the variable must be cleared again for the fixture
  // to be read.
  const LocalDomain none(nullptr);
  EXPECT_EQ(TLinuxSystemInformation::ResolverLocalDomain(kFixture), QStringLiteral("corp.example"));
}

TEST(SystemInformation, InstalledDoubleUntilReset) {
  SetSystemInformation(std::make_shared<TFixedSystemInformation>(true, QStringLiteral("corp.example"), QStringLiteral("PC12")));
  EXPECT_TRUE(SystemInformation().DebuggerAttached());
  EXPECT_EQ(SystemInformation().ComputerDnsDomain(), QStringLiteral("corp.example"));
  // The double would otherwise remain for the later tests of the process; null makes the next call
  // give the real implementation.
  SetSystemInformation(nullptr);
  EXPECT_NE(dynamic_cast<const TLinuxSystemInformation*>(&SystemInformation()), nullptr);
}
