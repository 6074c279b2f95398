#pragma once

// The maker's application base, from which the program derives its own
// application object.
//
// The parts of it that own widgets or talk to Qt's translation live in the
// user-interface library, which installs their factories before
// CreateApplication (src/ui: InstallWidgetApplicationServices). This library
// never links widgets: it sees them only through the interfaces below.

#include "ListenerList.h"
#include "VelorLocalizer.h"
#include "VelorTypes.h"
#include "VeskApp.h"

#include <QBuffer>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Kvarn::inline Framework {

/// Told of changes of the application object.
class IKVAppListener {
public:
  virtual ~IKVAppListener() = default;
  /// `Code` says what changed (kAppUnitModeChanged).
  virtual void AppChanged(int Code) = 0;
};

/// The code of a change of the units mode.
inline constexpr int kAppUnitModeChanged = 2;

/// The translation of the user-interface controls' own texts (standard
/// buttons and dialogs).
class IVeskComponentLocalizer {
public:
  virtual ~IVeskComponentLocalizer() = default;
  /// Loads the translation that the resource `resourceName` holds and applies
  /// it. Raises "Ressource <name> introuvable" when there is none.
  virtual void LoadAndTranslate(const QString& resourceName) = 0;
  /// 0: the loaded translation; -1: the controls' built-in (English) texts.
  virtual void SetLanguageIndex(int index) = 0;
};
using TVeskComponentLocalizerFactory = std::function<std::unique_ptr<IVeskComponentLocalizer>()>;
/// Installed by the user-interface library. Without one (a program without
/// user interface, a test) the application object has no controls to
/// translate.
void SetComponentLocalizerFactory(TVeskComponentLocalizerFactory factory);

/// The small window that asks the user to wait while a long operation runs
/// over another window.
class IVeskWaitDisplay {
public:
  virtual ~IVeskWaitDisplay() = default;
  /// Shows the window over `parent` (null: the main window), which it
  /// disables meanwhile.
  virtual void DisplayStart(QObject* parent) = 0;
  /// Enables the parent again and hides the window; nothing when it is not
  /// shown.
  virtual void DisplayEnd() = 0;
};
using TVeskWaitDisplayFactory = std::function<std::unique_ptr<IVeskWaitDisplay>()>;
/// Without one, StartWait and EndWait only count.
void SetWaitDisplayFactory(TVeskWaitDisplayFactory factory);

/// The resource of the controls' French texts.
inline constexpr const char* kComponentTranslationResource = "DevExpressFR";
/// The bundle of data resources beside the executable (a Qt resource file
/// made with "rcc --binary"; it is only read, never run).
inline constexpr const char* kResourceBundleName = "Ressources.rcc";

/// The maker's application base: the controls' translation, named options,
/// listeners, units mode, temporary folder and wait window, and the virtual
/// initialisation that main runs once the object exists.
class TVelorApplication : public TVeskApp {
public:
  explicit TVelorApplication(const IVeskApplicationCreateParam* params);
  ~TVelorApplication() override;

  /// Loads the controls' French texts (kComponentTranslationResource) and
  /// applies them; raises when they cannot be found. Nothing without an
  /// installed component localiser.
  virtual void Initialize();

  /// The controls' translation; null when none was installed.
  IVeskComponentLocalizer* ComponentLocalizer() const { return m_Localizer.get(); }

  /// The folder of the running executable, with a trailing separator
  /// (TVeskFileUtils::GetAppFolder).
  QString Folder() const;

  /// lgFrench for FR, lgEnglish for EN; SYSTEM raises "Language inconnu !".
  TKVLanguage KVLanguageID() const;
  /// Sets LanguageID, then the library's current language (raising as
  /// KVLanguageID does, the language being stored already), the controls'
  /// translation (French for FR, built-in otherwise) and tells the
  /// localiser's listeners.
  void ChangeLanguageID(TVeskLangue Value);

  /// The value of the option `Name` (compared without regard to case) as
  /// text; the integer 0 when there is none.
  QVariant GetOptions(const QString& Name) const;
  /// Sets the option to `Value` as text; an empty text removes it.
  void SetOptions(const QString& Name, const QVariant& Value);

  /// Adds the listener once; it is not owned and must unregister itself
  /// before it goes.
  void RegisterListener(IKVAppListener* Listener) { FLstListener.Add(Listener); }
  void UnRegisterListener(IKVAppListener* Listener) { FLstListener.Remove(Listener); }
  /// Tells every listener in registration order; a listener may register or
  /// unregister listeners meanwhile (a removed one is no longer told).
  void NotifyListeners(int Code);

  /// Imperial at construction.
  TKVMeasuringUnitsMode UnitMode() const { return FUnitMode; }
  /// Stores the mode, then notifies kAppUnitModeChanged.
  void SetUnitMode(TKVMeasuringUnitsMode value);

  /// A nesting counter: the first StartWait shows the wait window over
  /// `Parent` (null: the main window), the matching EndWait hides it. An
  /// EndWait without StartWait does nothing.
  void StartWait(QObject* Parent = nullptr);
  void EndWait();
  int WaitCount() const { return FWaitCount; }
  /// The wait window made at construction; null without a factory.
  IVeskWaitDisplay* WaitDisplay() const { return FWaitFrm.get(); }

  /// The edition flags: this program is no beta, tester or developer
  /// edition, so all three stay false.
  bool IsBetaVersion() const { return FIsBetaVersion; }
  bool IsTesterVersion() const { return FIsTesterVersion; }
  bool IsDeveloperVersion() const { return FIsDeveloperVersion; }
  /// The several-buildings flag of a sibling product; false in this one.
  bool TOLVAMultiBatiment() const { return FTOLVAMultiBatiment; }

  /// The base of new temporary folders: the system's temporary folder.
  const QString& TempFolder() const { return FTempFolder; }
  /// A new self-deleting temporary folder inside `InFolder`, or inside
  /// TempFolder() when `InFolder` is empty.
  virtual IVeskTempFolderPtr NewTempFolder(const QString& InFolder);

  /// Fills `ms` with a data resource (see LoadRessourceFrom) found from the
  /// application folder; 1, 2 or 3 tells where it was found.
  int LoadRessource(QBuffer& ms, const QString& RessourceName, const QString& Filename) const;

private:
  std::unique_ptr<IVeskComponentLocalizer> m_Localizer;
  std::vector<std::pair<QString, QString>> FslOptions;
  TKVMeasuringUnitsMode FUnitMode = TKVMeasuringUnitsMode::kmumImperial;
  bool FIsBetaVersion = false;
  bool FIsDeveloperVersion = false;
  bool FIsTesterVersion = false;
  QString FTempFolder;
  bool FTOLVAMultiBatiment = false;
  std::unique_ptr<IVeskWaitDisplay> FWaitFrm;
  std::int32_t FWaitCount = 0;
  TVeskListenerList<IKVAppListener> FLstListener;
};

/// StartWait for the life of the scope: EndWait runs on every way out, so an
/// operation that raises leaves its window enabled.
class TVeskWaitScope {
public:
  explicit TVeskWaitScope(TVelorApplication& app, QObject* parent = nullptr) : m_app(app) { m_app.StartWait(parent); }
  ~TVeskWaitScope() { m_app.EndWait(); }
  TVeskWaitScope(const TVeskWaitScope&) = delete;
  TVeskWaitScope& operator=(const TVeskWaitScope&) = delete;

private:
  TVelorApplication& m_app;
};

/// VeskApp() as TVelorApplication; null when there is no application object.
/// Raises std::bad_cast when it is of another class.
TVelorApplication* AppVelor();

/// The first source that has the data, from `folder` (with a trailing
/// separator):
///   1. the file "Ressources/<Filename>" of `folder`, when `Filename` is given;
///   2. the resource `RessourceName` of the bundle "Ressources.rcc" of
///      `folder`, registered only while it is read;
///   3. the executable's own Qt resource ":/<RessourceName>", when not empty.
/// On return `ms` holds exactly those bytes, open for reading and writing at
/// its start. No source raises "Ressources introuvables" (`ms` unchanged);
/// a file of step 1 that cannot be read raises.
int LoadRessourceFrom(const QString& folder, QBuffer& ms, const QString& RessourceName, const QString& Filename);

}  // namespace Kvarn::Framework
