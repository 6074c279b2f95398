#pragma once

// What the program asks of the computer it runs on: whether a debugger is
// attached to the process, the computer's DNS domain and its short name.

#include <QString>

#include <memory>
#include <utility>

namespace Kvarn::inline Platform {

class ISystemInformation {
public:
  virtual ~ISystemInformation() = default;
  /// A debugger (any tracer) is attached to this process.
  virtual bool DebuggerAttached() const = 0;
  /// The computer's DNS domain, without its host name ("corp.example" for
  /// "pc12.corp.example"); at most 255 characters; empty when it has none.
  virtual QString ComputerDnsDomain() const = 0;
  /// The computer's short name: the first label of its host name, in
  /// capitals, at most 15 characters; empty when it cannot be read.
  virtual QString ComputerShortName() const = 0;
};

/// The running Linux system: the tracer of /proc/self/status, the domain part
/// of the host name or else the resolver's local domain (read from the
/// resolver's configuration file, no query sent), the host name.
class TLinuxSystemInformation final : public ISystemInformation {
public:
  explicit TLinuxSystemInformation(QString resolverConfiguration = QStringLiteral("/etc/resolv.conf"))
      : m_resolverConfiguration(std::move(resolverConfiguration)) {}
  bool DebuggerAttached() const override;
  QString ComputerDnsDomain() const override;
  QString ComputerShortName() const override;

  /// The resolver's local domain as the resolver reads it: the first name of
  /// LOCALDOMAIN when that is set, else the first name of the last "domain"
  /// or "search" line of the configuration file `configuration`; empty when
  /// there is none or the file cannot be read.
  static QString ResolverLocalDomain(const QString& configuration);

private:
  QString m_resolverConfiguration;
};

/// Fixed answers, for tests.
class TFixedSystemInformation final : public ISystemInformation {
public:
  TFixedSystemInformation(bool debugger, QString dnsDomain, QString shortName)
      : m_debugger(debugger), m_dnsDomain(std::move(dnsDomain)), m_shortName(std::move(shortName)) {}
  bool DebuggerAttached() const override { return m_debugger; }
  QString ComputerDnsDomain() const override { return m_dnsDomain; }
  QString ComputerShortName() const override { return m_shortName; }

private:
  bool m_debugger;
  QString m_dnsDomain;
  QString m_shortName;
};

/// The information in use: the running system unless SetSystemInformation
/// installed another.
const ISystemInformation& SystemInformation();
/// Installs `information` (null: back to the running system).
void SetSystemInformation(std::shared_ptr<const ISystemInformation> information);

}  // namespace Kvarn::Platform
