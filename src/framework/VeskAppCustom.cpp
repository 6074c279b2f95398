/*
 * Creates, holds and frees the one application object of the process. CreateApplication calls the
 * class function it is given, whose constructor runs Construct step by step, and publishes the
 * object only once it is complete. The pointer, the class and the last error live in one static
 * state that the free functions share. Release undoes the process-wide effects, both after a
 * failed construction and on destruction.
 */
#include "VeskAppCustom.h"

#include "DevLog.h"
#include "VeskDebug.h"
#include "VeskException.h"
#include "VeskFileUtils.h"
#include "VeskLogAppender.h"
#include "VeskLogLog.h"
#include "VeskSettings.h"

#include <QFileInfo>

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(Vesk, "System.Morvex", "System.Vesk")

struct TAppState {
  // Owning pointer, deleted by FreeApplication alone; it is null while an object is still being
  // constructed.
  TVeskAppCustom* app = nullptr;
  TVeskAppClass appClass = VeskAppClassOf<TVeskAppCustom>();
  QString error;
};

TAppState& State() {
  static TAppState state;
  return state;
}

// The last resort of a program that ends without FreeApplication: the object
// is freed when the process's statics go. Armed once an object exists, so it
// goes before the logging registry and the other statics the object uses.
struct TShutdown {
  ~TShutdown() { FreeApplication(); }
};
// The static is built once, however often this is called. State() exists by then and is therefore
// destroyed later, so FreeApplication can still use it.
void ArmShutdown() { static TShutdown shutdown; }

}  // namespace

TVeskAppCustom::TVeskAppCustom(const IVeskApplicationCreateParam* params) {
  // The destructor does not run for an object whose own constructor throws, so the clean-up is
  // called here. When a derived constructor throws instead, this base is complete and its
  // destructor does it.
  try {
    Construct(params);
  } catch (...) {
    Release();
    throw;
  }
}

TVeskAppCustom::~TVeskAppCustom() { Release(); }

// The order matters: the folder resolves the log and configuration names, logging must run before
// the later steps write messages, and the configuration must be loaded before the version check
// receives it.
void TVeskAppCustom::Construct(const IVeskApplicationCreateParam* params) {
  FFolder = TVeskFileUtils::GetAppFolder();
  // Null params give the same argument as params that leave base logging inactive.
  InitBaseLogging(!(params && params->GetBaseLoggingActive()));
  Logs()->SetLevel(TVeskLogLevel::All());
  if (params && params->GetLogToFile()) AttachLogFile(*params);
  TVeskLogLogLog::Info(QStringLiteral("Path app : ") + FFolder);

  FLanguage = TVeskLocalisation::GetUserDefaultLang();
  FVariablesRep = std::make_unique<TVeskVariableRepository>();

  FConfigFileName = DefaultConfigFileName();
  if (params && !params->GetConfigFileName().isEmpty()) ChooseConfigFile(*params);
  FConfigOptions = LoadConfigFile(FConfigFileName);
  // From here on every setting reads this configuration, the release check
  // below included.
  TVeskSettings::SetSourceFromOptions(FConfigOptions);

  FCmdLineParamOptions = std::make_shared<TVeskOptions>();
  ParseCommandLine(WithoutQtOptions(ProcessArguments()), *FCmdLineParamOptions, FParams);

  auto versions = std::make_shared<TVeskVersionsInfo>();
  versions->CheckLatestVersion(FConfigOptions.get());
  // Stored only after the check has returned; if that throws, the member stays null.
  FVersionsInfo = std::move(versions);
}

void TVeskAppCustom::AttachLogFile(const IVeskApplicationCreateParam& params) {
  const QString name = params.GetLogFileName();
  FLogFilename = ResolveAppFileName(name.isEmpty() ? QStringLiteral("App.log") : name);
  IVeskLogAppenderPtr appender;
  try {
    // Any standard exception here is turned into an EVeskException that names the file, which ends
    // the construction.
    appender = std::make_shared<TVeskLogFileAppender>(FLogFilename);
  } catch (const std::exception&) {
    const QString text = FLogFilename + QStringLiteral(" ne peut être crée !");
    try {
      TVeskLogLogLog::Fatal(text);
    } catch (const std::exception&) {
      // The diagnostics file failing too changes nothing to what is raised.
    }
    throw EVeskException(text);
  }
  appender->SetThreshold(TVeskLogLevel::All());
  Logs()->AddAppender(appender);
  TVeskLogLogLog::Info(QStringLiteral("Log File Appender Filename : ") + FLogFilename);
}

void TVeskAppCustom::ChooseConfigFile(const IVeskApplicationCreateParam& params) {
  const QString name = ResolveAppFileName(params.GetConfigFileName());
  if (QFileInfo::exists(name)) {
    FConfigFileName = name;
    TVeskLogLogLog::Info(QStringLiteral("Le Fichier de config «") + name + QStringLiteral("» sera utilisé"));
  } else if (params.GetCreateConfigIfMissing()) {
    // The default name stays in place when the file cannot be created.
    if (TVeskOptions::CreateNewConfigFile(name)) FConfigFileName = name;
  } else {
    TVeskLogLogLog::Warn(
        QStringLiteral("Le Fichier de config n’a pas été trouvé. Nom de fichier config de base sera utilisé"));
  }
}

void TVeskAppCustom::Release() noexcept {
  // Detaches the process-wide settings from this object's configuration before the rest is freed.
  TVeskSettings::SetSourceFromOptions(nullptr);
  try {
    TVeskLogger::FreeInstances();
    FParams.clear();
    FVariablesRep.reset();
  } catch (...) {
    // A destruction goes on; what is left is freed with the members.
  }
}

QString TVeskAppCustom::ResolveAppFileName(const QString& name) const {
  // With the folder "/opt/app/", "a.log" becomes "/opt/app/a.log", but "logs/a.log" stays as it is
  // and is not taken relative to the application folder.
  return name.contains(u'/') ? name : FFolder + name;
}

QString TVeskAppCustom::GetTempFolder() const { return TVeskOSUtils::TempFolder(); }

QString TVeskAppCustom::GetUserAppDataPath() const {
  // An empty name would otherwise yield the bare application-data folder, which belongs to no
  // single program.
  if (FNomApplication.isEmpty())
    throw EVeskException(QStringLiteral("La propriété NomApplication n’est pas assignée"));
  return TVeskOSUtils::GetAppDataPath() + FNomApplication;
}

IVeskTempFolderPtr TVeskAppCustom::GetNewTempFolder(const QString& InFolder) {
  return std::make_shared<TVeskTempFolder>(InFolder.isEmpty() ? GetTempFolder() : InFolder);
}

void TVeskAppCustom::SetBaseLoggingActive(bool isActive) { TVeskLogLogLog::SetQuietMode(!isActive); }

void TVeskAppCustom::SetUIEventsDisabled(bool value) {
  if (value) {
    ++FUIEventsDisabled;
    return;
  }
  // Checked before the decrement, so an unmatched False leaves the counter at 0. After True, True,
  // False the counter is 1 and events are still disabled.
  if (FUIEventsDisabled < 1) throw EVeskException(QStringLiteral("ERREUR : FUIEventsDisabled à Zero !!!"));
  --FUIEventsDisabled;
}

TVeskAppCustom* VeskApp() { return State().app; }

std::shared_ptr<IVeskDialogs> VeskAppDialogs() {
  TVeskAppCustom* app = VeskApp();
  if (!app || !app->Dialogs()) throw EVeskException(QStringLiteral("Objet application non disponible"));
  return app->Dialogs();
}

const TVeskAppClass& VeskAppClass() { return State().appClass; }

bool CreateApplication(TVeskAppClass appClass, const IVeskApplicationCreateParam* params) {
  TAppState& state = State();
  try {
    // Tested before the class is replaced, so a refused second call leaves both the object and its
    // class as they were. The throw is caught below and becomes a False result.
    if (state.app) throw EVeskException(QStringLiteral("L’objet application existe déjà"));
    state.appClass = std::move(appClass);
    std::unique_ptr<TVeskAppCustom> app = state.appClass(params);
    // Ownership passes to the state only here, so code run by the constructors still gets null
    // from VeskApp().
    state.app = app.release();
    state.error.clear();
    ArmShutdown();
    return true;
  } catch (const std::exception& e) {
    state.error = ExceptionMessage(e);
  } catch (...) {
    state.error = QStringLiteral("exception inconnue");
  }
  try {
    // The error text is already stored, so a failure of the log cannot lose it.
    DevLog::Error(QStringLiteral("La création de l’objet application a échoué : ") + state.error);
  } catch (const std::exception&) {
    // The logging library may fail as the construction did; the cause is kept.
  }
  return false;
}

QString CreateApplicationError() { return State().error; }

bool FreeApplication() {
  TAppState& state = State();
  // The object is still VeskApp() while it is destroyed, as its destructors
  // may expect.
  delete state.app;
  // Resetting the pointer makes a further call harmless, such as the one at static destruction
  // after a guard has already freed the object: deleting null does nothing.
  state.app = nullptr;
  return true;
}

}  // namespace Kvarn::Framework
