#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace Morvex {

/// One version record of a registering unit.
class IVersionListRecord {
public:
  virtual ~IVersionListRecord() = default;
  virtual QString GetNomModule() const = 0;
  virtual QString GetNomUnite() const = 0;
  virtual QString GetNumVersion() const = 0;
  virtual void SetNomModule(const QString& value) = 0;
  virtual void SetNomUnite(const QString& value) = 0;
  virtual void SetNumVersion(const QString& value) = 0;
};

class TVersionListRecord final : public IVersionListRecord {
public:
  TVersionListRecord(QString unit, QString module, QString version)
      : FNomModule(std::move(module)), FNomUnite(std::move(unit)), FNumVersion(std::move(version)) {}
  QString GetNomModule() const override { return FNomModule; }
  QString GetNomUnite() const override { return FNomUnite; }
  QString GetNumVersion() const override { return FNumVersion; }
  void SetNomModule(const QString& value) override { FNomModule = value; }
  void SetNomUnite(const QString& value) override { FNomUnite = value; }
  void SetNumVersion(const QString& value) override { FNumVersion = value; }

private:
  QString FNomModule;
  QString FNomUnite;
  QString FNumVersion;
};

using VersionRecordList = std::vector<std::shared_ptr<IVersionListRecord>>;

/// The debug registry: the identification lines and versions that units
/// register at start-up, written to "VeskDebug.Output" at shut-down when
/// debugging is enabled.
class IVeskDebugInfo {
public:
  virtual ~IVeskDebugInfo() = default;
  virtual bool GetActive() const = 0;
  virtual const QStringList& GetUnitColl() const = 0;
  virtual const VersionRecordList& GetVersionColl() const = 0;
  virtual QString GetFolder() const = 0;
  virtual void LogUnitUsed(const QString& aStr) = 0;
  virtual void AddVersion(const QString& nomUnit, const QString& nomModule, const QString& version) = 0;
  /// "module=version" for the first record of each module, module names
  /// compared without regard to case.
  virtual QStringList GetVersionModulesColl() const = 0;
};

class TVeskDebugInfo final : public IVeskDebugInfo {
public:
  /// Reads the activation: "VeskDebug.ini" in `exeFolder`, then the
  /// arguments (without the program name). A "/VDPATH:" folder that does not
  /// exist is reported through `report` and leaves debugging disabled.
  TVeskDebugInfo(const QString& exeFolder, const QStringList& arguments,
                 const std::function<void(const QString&)>& report);

  bool GetActive() const override { return FActive; }
  const QStringList& GetUnitColl() const override { return FUnitList; }
  const VersionRecordList& GetVersionColl() const override { return FVersionList; }
  QString GetFolder() const override { return FFolder; }
  void LogUnitUsed(const QString& aStr) override { FUnitList.append(aStr); }
  void AddVersion(const QString& nomUnit, const QString& nomModule, const QString& version) override;
  QStringList GetVersionModulesColl() const override;

  /// Writes the identification lines to "VeskDebug.Output" in the output
  /// folder when active (one per line, CR LF, ANSI code page). Errors are
  /// swallowed: nothing is reported at shut-down.
  void WriteOutput() const;

private:
  bool FActive = false;
  QString FFolder;
  QStringList FUnitList;
  VersionRecordList FVersionList;
};

/// The process-wide registry, created on first use from the executable's
/// folder and the process's command line.
IVeskDebugInfo& GetDebugInfo();

/// The registry's shut-down: writes the output when active, then releases it.
void ShutdownDebugInfo();

/// Messages meant for a message box that arise before the user interface
/// exists (the debug registry is created while units start). They are queued
/// until a handler is installed, then delivered to it in order.
void PostStartupMessage(const QString& text);
void SetStartupMessageHandler(std::function<void(const QString&)> handler);

/// Registers a unit's identification line, and optionally its version record
/// (unit name, module "System.VeskApp.D25", version "1.0"), when the unit's
/// static initialisation runs. Registration only appends.
struct TVeskUnitRegistration {
  explicit TVeskUnitRegistration(const char* line, const char* unitName = nullptr);
};

#define VESK_CONCAT_INNER(a, b) a##b
#define VESK_CONCAT(a, b) VESK_CONCAT_INNER(a, b)
#define VESK_REGISTER_UNIT(line, unitName) \
  const ::Morvex::TVeskUnitRegistration VESK_CONCAT(veskUnitRegistration_, __LINE__){line, unitName};
#define VESK_REGISTER_LINE(line) \
  const ::Morvex::TVeskUnitRegistration VESK_CONCAT(veskUnitRegistration_, __LINE__){line};

}  // namespace Morvex
