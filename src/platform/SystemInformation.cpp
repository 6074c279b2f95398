#include "SystemInformation.h"

#include "VeskSystemUtils.h"

#include <QFile>
#include <QSysInfo>
#include <QUrl>

namespace Kvarn::inline Platform {
namespace {

constexpr qsizetype kDnsDomainMaxLength = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first of the names that blanks separate in `names`; empty when they
// begin with a blank, as the resolver reads them.
QByteArray FirstName(const QByteArray& names) {
  qsizetype end = 0;
  while (end < names.size() && !IsBlank(names[end]) && names[end] != '\n') ++end;
  return names.left(end);
}

// The names of a "domain" or "search" line, where the keyword begins the
// line and blanks follow it (what the resolver matches); null for any other
// line and for a keyword without names, which the resolver skips.
QByteArray NamesOfDomainLine(const QByteArray& line) {
  for (const QByteArrayView keyword : {QByteArrayView("domain"), QByteArrayView("search")}) {
    if (!line.startsWith(keyword) || line.size() == keyword.size() || !IsBlank(line[keyword.size()])) continue;
    qsizetype begin = keyword.size();
    while (begin < line.size() && IsBlank(line[begin])) ++begin;
    if (begin == line.size() || line[begin] == '\n') return {};
    return line.mid(begin);
  }
  return {};
}

std::shared_ptr<const ISystemInformation>& Installed() {
  static std::shared_ptr<const ISystemInformation> information;
  return information;
}

}  // namespace

bool TLinuxSystemInformation::DebuggerAttached() const {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  while (!status.atEnd()) {
    const QByteArray line = status.readLine();
    if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toLongLong() != 0;
  }
  return false;
}

QString TLinuxSystemInformation::ComputerDnsDomain() const {
  const QString host = QSysInfo::machineHostName();
  const qsizetype dot = host.indexOf(QLatin1Char('.'));
  QString domain = dot >= 0 ? host.mid(dot + 1) : ResolverLocalDomain(m_resolverConfiguration);
  if (domain.endsWith(QLatin1Char('.'))) domain.chop(1);
  return domain.left(kDnsDomainMaxLength);
}

// Read as the resolver reads it, here rather than through res_ninit, which
// knows no other file than /etc/resolv.conf. LOCALDOMAIN replaces the file's
// lines; of these, the last one counts, and lines that begin with "#" or ";"
// are comments (which match no keyword).
QString TLinuxSystemInformation::ResolverLocalDomain(const QString& configuration) {
  QByteArray names;
  if (qEnvironmentVariableIsSet("LOCALDOMAIN")) {
    names = qgetenv("LOCALDOMAIN");
  } else {
    QFile file(configuration);
    if (!file.open(QIODevice::ReadOnly)) return {};
    while (!file.atEnd()) {
      const QByteArray lineNames = NamesOfDomainLine(file.readLine());
      if (!lineNames.isNull()) names = lineNames;
    }
  }
  return QUrl::fromAce(FirstName(names));
}

QString TLinuxSystemInformation::ComputerShortName() const { return Kvarn::Framework::TVeskOSUtils::GetCurrentComputerName(); }

const ISystemInformation& SystemInformation() {
  if (!Installed()) Installed() = std::make_shared<TLinuxSystemInformation>();
  return *Installed();
}

void SetSystemInformation(std::shared_ptr<const ISystemInformation> information) {
  Installed() = std::move(information);
}

}  // namespace Kvarn::Platform
