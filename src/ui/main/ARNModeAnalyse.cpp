/*
 * Answers whether the analysis mode is offered and flips the stored permission for it.
 * ToggleModeSuperUser writes a string derived from the computer name, and ModeAnalyseAllowed
 * derives it again and compares the two. Both must go through ComputeSuperUserCode, since a change
 * to the label, the hash or the digits makes codes already stored stop matching.
 */
#include "ARNModeAnalyse.h"

#include "SystemInformation.h"
#include "UserSettings.h"

#include <QCryptographicHash>

namespace Kvarn::inline Ui {
namespace {

const QString kSuperUserName = QString::fromLatin1(kModeSuperUserValue);
// Separates this derivation from any other use of the same hash.
const QByteArray kCodeLabel = QByteArrayLiteral("KV-ARN/ModeSuperUser/");

}  // namespace

bool DomainMatches(const QString& domain, const QString& makerDomain) {
  const QString d = domain.trimmed();
  const QString m = makerDomain.trimmed();
  if (d.isEmpty() || m.isEmpty()) return false;
  if (d.compare(m, Qt::CaseInsensitive) == 0) return true;
  // The dot check admits whole labels only. Against b.example, a.b.example has '.' at index 11 - 9
  // - 1 = 1 and matches, while ab.example has 'a' at index 0 and does not.
  return d.size() > m.size() && d.endsWith(m, Qt::CaseInsensitive) && d.at(d.size() - m.size() - 1) == u'.';
}

bool IsMakerNetworkComputer(const QString& dnsDomain) {
  return DomainMatches(dnsDomain, Kvarn::Framework::TVeskSettings::Get(kMakerInternalDomain1Setting)) ||
         DomainMatches(dnsDomain, Kvarn::Framework::TVeskSettings::Get(kMakerInternalDomain2Setting));
}

QString ComputeSuperUserCode(const QString& computerName) {
  const QByteArray digest =
      QCryptographicHash::hash(kCodeLabel + computerName.toUpper().toUtf8(), QCryptographicHash::Sha256);
  quint64 value = 0;
  for (int i = 0; i < 8; ++i) value = (value << 8) | quint8(digest.at(i));
  // Twenty digits hold the largest quint64, 18446744073709551615; smaller values are padded with
  // zeros, so the length is constant.
  return QStringLiteral("%1").arg(value, 20, 10, QLatin1Char('0'));
}

bool ModeAnalyseAllowed(const Kvarn::Platform::ISystemInformation& system,
                        const Kvarn::Platform::IUserSettings& settings) {
  if (system.DebuggerAttached()) return true;
  if (IsMakerNetworkComputer(system.ComputerDnsDomain())) return true;
  // Without a computer name there is no code to compare with.
  const QString name = system.ComputerShortName();
  const std::optional<QString> stored = settings.ReadValue({}, kSuperUserName);
  return !name.isEmpty() && stored && *stored == ComputeSuperUserCode(name);
}

bool ToggleModeSuperUser(const Kvarn::Platform::ISystemInformation& system, Kvarn::Platform::IUserSettings& settings) {
  if (settings.ValueExists({}, kSuperUserName)) {
    settings.DeleteValue({}, kSuperUserName);
    return false;
  }
  settings.WriteValue({}, kSuperUserName, ComputeSuperUserCode(system.ComputerShortName()));
  return true;
}

}  // namespace Kvarn::Ui
