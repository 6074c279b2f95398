#pragma once

// The process-wide application object and its framework base.
//
// One application object exists per process. main creates it with
// CreateApplication once its QApplication exists, and frees it with
// FreeApplication before the QApplication goes (TVeskApplicationGuard does
// that on every way out of main). Everything else reaches it through
// VeskApp() and the accessors that cast it (AppVelor(), and the program's
// own). Construction runs from this base up through the derived classes;
// a failure anywhere leaves no object and nothing behind it.

#include "VeskFormat.h"
#include "VeskLocalisation.h"
#include "VeskLog.h"
#include "VeskOptions.h"
#include "VeskSystemUtils.h"
#include "VeskVariableRepository.h"
#include "VeskVersion.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>

namespace Kvarn::inline Framework {

class IVeskDialogs;
// Services whose slots the application object keeps for the parts of the
// framework that provide them; until then the slots stay empty (null).
class IVeskUpdates;     // the installer-update service
class IVeskDatabase;    // the database-connection service
class IVeskAccounting;  // no operations; never assigned

/// What a program may ask of the application object's construction. This
/// program passes none (a null pointer).
class IVeskApplicationCreateParam {
public:
  virtual ~IVeskApplicationCreateParam() = default;
  /// A log file appender is attached to the root logger.
  virtual bool GetLogToFile() const = 0;
  /// Its file name; empty means "App.log" in the application folder.
  virtual QString GetLogFileName() const = 0;
  /// The logging library's own diagnostics are written (else quiet).
  virtual bool GetBaseLoggingActive() const = 0;
  /// The configuration file to use instead of the default one.
  virtual QString GetConfigFileName() const = 0;
  /// A missing configuration file of that name is created.
  virtual bool GetCreateConfigIfMissing() const = 0;
};

/// Marker of the application object.
class IVeskApplication {
public:
  virtual ~IVeskApplication() = default;
};

/// The framework's base of the application object: application folder,
/// logging, user language, named variables, configuration and command-line
/// options, plain parameters and version information. User-interface thread
/// only.
class TVeskAppCustom : public IVeskApplication {
public:
  using TShowHelp = std::function<void(QObject* Sender)>;

  /// In order: application folder, logging (and the log file that `params`
  /// may ask for), user language, variable store, configuration file (whose
  /// "Values" become the source of TVeskSettings), command line, versions.
  /// Raises what a step raises, having released what the earlier steps made.
  explicit TVeskAppCustom(const IVeskApplicationCreateParam* params);
  /// Frees every logger of the logging registry, the plain parameters and
  /// the variable store, then the services.
  ~TVeskAppCustom() override;
  TVeskAppCustom(const TVeskAppCustom&) = delete;
  TVeskAppCustom& operator=(const TVeskAppCustom&) = delete;

  /// The executable's folder, with a trailing separator.
  const QString& GetFolder() const { return FFolder; }
  /// The log file; empty when none was asked for.
  const QString& GetLogFileName() const { return FLogFilename; }
  /// The configuration file read at construction (which may not exist).
  const QString& GetConfigFileName() const { return FConfigFileName; }
  const IVeskOptionsJsonPtr& GetConfigOptions() const { return FConfigOptions; }
  const IVeskOptionsJsonPtr& GetCmdLineParamOptions() const { return FCmdLineParamOptions; }
  /// The command-line arguments that are no switches, in order.
  const QStringList& GetParams() const { return FParams; }
  const IVeskVersionsInfoPtr& GetVersionsInfo() const { return FVersionsInfo; }
  TVeskVariableRepository& GetVariables() { return *FVariablesRep; }

  /// The system's temporary folder, with a trailing separator.
  QString GetTempFolder() const;
  /// The user's application-data folder followed by NomApplication. An
  /// empty NomApplication raises "La propriété NomApplication n’est pas
  /// assignée".
  QString GetUserAppDataPath() const;
  /// A new self-deleting temporary folder inside `InFolder`, or inside the
  /// system's temporary folder when `InFolder` is empty.
  virtual IVeskTempFolderPtr GetNewTempFolder(const QString& InFolder);

  /// A name without a folder is taken in the application folder; a name
  /// with one is used unchanged.
  QString ResolveAppFileName(const QString& name) const;

  /// Quiet mode of the logging library's diagnostics = not `isActive`.
  void SetBaseLoggingActive(bool isActive);

  /// The root logger ("ROOT").
  TVeskLogger* Logs() const { return TVeskLogger::GetInstance(); }
  void LogEventTrace(const QString& sMessage) { Logs()->Trace(sMessage); }
  void LogEventDebug(const QString& sMessage) { Logs()->Debug(sMessage); }
  void LogEventInfo(const QString& sMessage) { Logs()->Info(sMessage); }
  void LogEventWarning(const QString& sMessage) { Logs()->Warn(sMessage); }
  void LogEventError(const QString& sMessage) { Logs()->Error(sMessage); }
  void LogEventFatal(const QString& sMessage) { Logs()->Fatal(sMessage); }
  void LogEventTraceFmt(QStringView sMessage, std::initializer_list<FormatArg> Args) {
    Logs()->TraceFmt(sMessage, Args);
  }
  void LogEventDebugFmt(QStringView sMessage, std::initializer_list<FormatArg> Args) {
    Logs()->DebugFmt(sMessage, Args);
  }
  void LogEventInfoFmt(QStringView sMessage, std::initializer_list<FormatArg> Args) {
    Logs()->InfoFmt(sMessage, Args);
  }
  void LogEventWarningFmt(QStringView sMessage, std::initializer_list<FormatArg> Args) {
    Logs()->WarnFmt(sMessage, Args);
  }
  void LogEventErrorFmt(QStringView sMessage, std::initializer_list<FormatArg> Args) {
    Logs()->ErrorFmt(sMessage, Args);
  }
  void LogEventFatalFmt(QStringView sMessage, std::initializer_list<FormatArg> Args) {
    Logs()->FatalFmt(sMessage, Args);
  }

  /// A nesting counter: True while above 0. Setting True adds one, False
  /// takes one away; False at 0 raises "ERREUR : FUIEventsDisabled à Zero !!!"
  /// and leaves the counter at 0.
  bool UIEventsDisabled() const { return FUIEventsDisabled > 0; }
  void SetUIEventsDisabled(bool value);

  TVeskLangue LanguageID() const { return FLanguage; }
  void SetLanguageID(TVeskLangue value) { FLanguage = value; }

  /// The dialog service; null in a bare framework base (TVeskApp sets it).
  const std::shared_ptr<IVeskDialogs>& Dialogs() const { return FVeskDialogs; }
  const std::shared_ptr<IVeskUpdates>& Updates() const { return FVeskUpdates; }
  const std::shared_ptr<IVeskDatabase>& DB() const { return FDB; }
  const std::shared_ptr<IVeskAccounting>& Accounting() const { return FAccounting; }

  const TShowHelp& OnShowHelp() const { return FOnShowHelp; }
  void SetOnShowHelp(TShowHelp handler) { FOnShowHelp = std::move(handler); }
  /// Names the per-user data folder; empty at construction.
  const QString& NomApplication() const { return FNomApplication; }
  void SetNomApplication(const QString& value) { FNomApplication = value; }

protected:
  // The services of the user-interface application object, which sets them
  // during its construction.
  std::shared_ptr<IVeskDialogs> FVeskDialogs;
  std::shared_ptr<IVeskUpdates> FVeskUpdates;
  std::shared_ptr<IVeskDatabase> FDB;

private:
  void Construct(const IVeskApplicationCreateParam* params);
  void AttachLogFile(const IVeskApplicationCreateParam& params);
  void ChooseConfigFile(const IVeskApplicationCreateParam& params);
  void Release() noexcept;

  QString FLogFilename;
  QString FFolder;
  TVeskLangue FLanguage = TVeskLangue::SYSTEM;
  QString FConfigFileName;
  std::shared_ptr<IVeskAccounting> FAccounting;
  QString FNomApplication;
  TShowHelp FOnShowHelp;
  QStringList FParams;
  IVeskOptionsJsonPtr FCmdLineParamOptions;
  IVeskOptionsJsonPtr FConfigOptions;
  IVeskVersionsInfoPtr FVersionsInfo;
  std::unique_ptr<TVeskVariableRepository> FVariablesRep;
  std::int32_t FUIEventsDisabled = 0;
};

/// Makes an application object of a class: the class's constructor with the
/// creation parameters.
using TVeskAppClass = std::function<std::unique_ptr<TVeskAppCustom>(const IVeskApplicationCreateParam*)>;

template <typename T>
TVeskAppClass VeskAppClassOf() {
  static_assert(std::is_base_of_v<TVeskAppCustom, T>);
  return [](const IVeskApplicationCreateParam* params) -> std::unique_ptr<TVeskAppCustom> {
    return std::make_unique<T>(params);
  };
}

/// The application object; null before CreateApplication and after
/// FreeApplication.
TVeskAppCustom* VeskApp();
/// The dialog service of the application object; raises EVeskException
/// "Objet application non disponible" when there is none.
std::shared_ptr<IVeskDialogs> VeskAppDialogs();
/// The class of the application object: that of the last CreateApplication,
/// TVeskAppCustom before.
const TVeskAppClass& VeskAppClass();

/// Creates the application object of `appClass` with `params` (may be null)
/// and makes it VeskApp(). False when the construction raised, or when an
/// application object exists already: VeskApp() is then unchanged, and the
/// cause is kept (CreateApplicationError) and sent to the developer log.
bool CreateApplication(TVeskAppClass appClass, const IVeskApplicationCreateParam* params = nullptr);
template <typename T>
bool CreateApplication(const IVeskApplicationCreateParam* params = nullptr) {
  return CreateApplication(VeskAppClassOf<T>(), params);
}
/// Why the last CreateApplication failed; empty after a success.
QString CreateApplicationError();

/// Frees the application object (nothing when there is none); True.
bool FreeApplication();

/// Calls FreeApplication when it goes out of scope. main declares one right
/// after its QApplication, so that the application object, which owns
/// widgets and a translator, is freed on every way out while Qt still runs.
class TVeskApplicationGuard {
public:
  TVeskApplicationGuard() = default;
  ~TVeskApplicationGuard() { FreeApplication(); }
  TVeskApplicationGuard(const TVeskApplicationGuard&) = delete;
  TVeskApplicationGuard& operator=(const TVeskApplicationGuard&) = delete;
};

}  // namespace Kvarn::Framework
