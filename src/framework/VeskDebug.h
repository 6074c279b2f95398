#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace Kvarn::inline Framework {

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

/// The place of each registering unit in the start-up order, in which a unit
/// starts after the units it uses. Lines are listed in this order whatever
/// order the static initialisation of the program's files runs in.
enum class TVeskUnitPlace : int {
  FileUtils,          // System.Morvex.FileUtils: creates the registry
  Debug,              // System.Morvex.Debug
  AppPackageVersion,  // System.MorvexApp.PackageVersion
  Database,           // System.Morvex.Database
  SystemUtils,        // System.Morvex.SystemUtils
  Localisation,       // System.Morvex.Localisation
  Version,            // System.Morvex.Version
  Vesk,               // System.Morvex
  UiPackageVersion,   // VCL.Morvex.PackageVersion
  Dialogs,            // VCL.Morvex.Dialogs
  Updates,            // VCL.Morvex.Updates
  UiApp,              // VCLUI.Morvex.App: uses the dialogs and the updates
  CaptionsRes,        // KV.PX.CaptionsRes: starts before the localiser's unit
  Localization,       // KV.Localization
  Wait,               // KV.Wait
  Application,        // KV.Application: creates the wait window
  CtrlBase,           // KV.PX.Ctrl.Base
  CtrlCustomLabels,   // KV.PX.Ctrl.dxCustomLabels
  CtrlLabels,         // KV.PX.Ctrl.dxLabels
  CtrlEdit,           // KV.PX.Ctrl.dxEdit
  CtrlMeasureImage,   // KV.PX.Ctrl.MeasureImage
  Gavlib,             // KV.PX.gavlib
  ARNApp,             // KV.PX.ARN.App: the program's own unit, last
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
  /// Appends after every line of a unit's place.
  void LogUnitUsed(const QString& aStr) override;
  void AddVersion(const QString& nomUnit, const QString& nomModule, const QString& version) override;
  /// A unit's registration: its line after the lines of the places up to
  /// its own, its version record likewise.
  void RegisterUnit(TVeskUnitPlace place, const QString& line, const QString& unitName);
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
  // The place of each line and record, in the same order; lines appended
  // without a place come after every unit's.
  std::vector<int> m_linePlaces;
  std::vector<int> m_versionPlaces;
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
/// static initialisation runs, at the unit's place in the start-up order.
struct TVeskUnitRegistration {
  TVeskUnitRegistration(TVeskUnitPlace place, const char* line, const char* unitName = nullptr);
};

/// The expanded version-control line of a unit's source at revision 1.0.
#define VESK_HEADER_LINE(source) "$Header: " source ",v 1.0 2026/12/01 09:00:00 kvarn Exp $"

#define VESK_CONCAT_INNER(a, b) a##b
#define VESK_CONCAT(a, b) VESK_CONCAT_INNER(a, b)
#define VESK_REGISTER_UNIT(place, source, unitName)                                              \
  const ::Kvarn::Framework::TVeskUnitRegistration VESK_CONCAT(veskUnitRegistration_, __LINE__){ \
      ::Kvarn::Framework::TVeskUnitPlace::place, VESK_HEADER_LINE(source), unitName};
#define VESK_REGISTER_LINE(place, line) \
  const ::Kvarn::Framework::TVeskUnitRegistration VESK_CONCAT(veskUnitRegistration_, __LINE__){::Kvarn::Framework::TVeskUnitPlace::place, line};

}  // namespace Kvarn::Framework
