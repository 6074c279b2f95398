#include "SystemInformation.h"

#include "VeskSystemUtils.h"

#include <QFile>
#include <QSysInfo>
#include <QUrl>

#include <resolv.h>

#include <cstring>

namespace Kvarn::Platform {
namespace {

constexpr qsizetype kDnsDomainMaxLength = 255;

// The resolver's local domain: its default domain, else the first of its
// search list, read from its configuration. QHostInfo::localDomainName reads
// the same, after looking for the resolver library along every library path.
QString ResolverLocalDomain() {
  struct __res_state state;
  std::memset(&state, 0, sizeof state);
  if (res_ninit(&state) != 0) {
    res_nclose(&state);
    return {};
  }
  QString domain = QUrl::fromAce(state.defdname);
  if (domain.isEmpty() && state.dnsrch[0]) domain = QUrl::fromAce(state.dnsrch[0]);
  res_nclose(&state);
  return domain;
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
  QString domain = dot >= 0 ? host.mid(dot + 1) : ResolverLocalDomain();
  if (domain.endsWith(QLatin1Char('.'))) domain.chop(1);
  return domain.left(kDnsDomainMaxLength);
}

QString TLinuxSystemInformation::ComputerShortName() const { return Morvex::TVeskOSUtils::GetCurrentComputerName(); }

const ISystemInformation& SystemInformation() {
  if (!Installed()) Installed() = std::make_shared<TLinuxSystemInformation>();
  return *Installed();
}

void SetSystemInformation(std::shared_ptr<const ISystemInformation> information) {
  Installed() = std::move(information);
}

}  // namespace Kvarn::Platform
