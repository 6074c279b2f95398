// The application object chain, created the way the program creates it:
// through CreateApplication, with a class of its own derived from the
// maker's base.
#include "LogTestSupport.h"
#include "TestServer.h"
#include "TestSupport.h"
#include "VelorApplication.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskFileUtils.h"
#include "VeskLogAppender.h"
#include "VeskScriptedDialogs.h"
#include "VeskSettings.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <typeinfo>

using namespace Kvarn;
using Kvarn::Testing::EnvVar;
using Kvarn::Testing::MessageOf;
using Kvarn::Testing::ReadAll;
using Kvarn::Testing::Write;

namespace {

// Creation parameters as plain fields that a test fills in before Create. Left alone, they ask for
// no log file, no diagnostics and no new configuration file, and both names are null strings.
struct TParams final : IVeskApplicationCreateParam {
  bool logToFile = false;
  QString logFileName;
  bool baseLogging = false;
  QString configFileName;
  bool createConfig = false;

  bool GetLogToFile() const override { return logToFile; }
  QString GetLogFileName() const override { return logFileName; }
  bool GetBaseLoggingActive() const override { return baseLogging; }
  QString GetConfigFileName() const override { return configFileName; }
  bool GetCreateConfigIfMissing() const override { return createConfig; }
};

// What the fake controls' translation was asked.
struct LocalizerCalls {
  QStringList loaded;
  QList<int> indexes;
};

// The factory hands the localizer away, so it records into a LocalizerCalls that belongs to the
// fixture. The tests read the calls there without having to reach the localizer itself. It holds a
// reference, so the record must outlive it.
class FakeLocalizer final : public IVeskComponentLocalizer {
public:
  explicit FakeLocalizer(LocalizerCalls& calls) : m_calls(calls) {}
  void LoadAndTranslate(const QString& resourceName) override { m_calls.loaded << resourceName; }
  void SetLanguageIndex(int index) override { m_calls.indexes << index; }

private:
  LocalizerCalls& m_calls;
};

// The program's kind of application class.
class TTestApplication final : public TVelorApplication {
public:
  // VeskApp() is compared while the object is still being built. The throw comes once the
  // TVelorApplication part is complete, so C++ runs the destructors of the bases but not that of
  // this class. Whatever the bases opened must therefore be released by the bases.
  explicit TTestApplication(const IVeskApplicationCreateParam* params) : TVelorApplication(params) {
    sawItselfAsVeskApp = VeskApp() == this;
    if (failAfterBase) throw EVeskException(QStringLiteral("échec de la classe de test"));
  }
  void Initialize() override {
    TVelorApplication::Initialize();
    ++initialized;
  }

  // Static because they are set before an object exists and read when its constructor may have
  // thrown. They survive from one test to the next, so SetUp puts both back to false.
  static inline bool failAfterBase = false;
  static inline bool sawItselfAsVeskApp = false;
  int initialized = 0;
};

// Needs a living application: VeskApp() is null after FreeApplication, and it is dereferenced here
// without a check. An application of another class ends in std::bad_cast.
TTestApplication& App() { return dynamic_cast<TTestApplication&>(*VeskApp()); }

class Application : public ::testing::Test {
protected:
  void SetUp() override {
    Testing::ResetLogging();
    TTestApplication::failAfterBase = false;
    TTestApplication::sawItselfAsVeskApp = false;
    SetDialogDisplayFactory([] { return std::make_unique<TVeskScriptedDialogDisplay>(QString()); });
    // The lambda captures the fixture, so TearDown has to take this factory away before the
    // fixture is destroyed.
    SetComponentLocalizerFactory([this] { return std::make_unique<FakeLocalizer>(localizer); });
  }
  void TearDown() override {
    // The application goes first, while the factories and the localizer record are still in place.
    // This also frees an object that a test left alive, as an ASSERT that returns early does;
    // otherwise the next Create would be refused.
    FreeApplication();
    SetDialogDisplayFactory({});
    SetComponentLocalizerFactory({});
    SetWaitDisplayFactory({});
    Testing::ResetLogging();
  }

  // Null parameters are allowed and mean the defaults. On false there is no new object, and
  // CreateApplicationError() holds the cause.
  static bool Create(const IVeskApplicationCreateParam* params = nullptr) {
    return CreateApplication<TTestApplication>(params);
  }

  // As a member it is built before SetUp and destroyed after TearDown, so it covers the whole life
  // of the application object.
  EnvVar noScript{kDialogScriptVariable, QString()};
  LocalizerCalls localizer;
};

}  // namespace

TEST_F(Application, TestClassWithoutCreationParameters) {
  ASSERT_TRUE(Create()) << CreateApplicationError().toStdString();
  ASSERT_NE(dynamic_cast<TTestApplication*>(VeskApp()), nullptr);
  EXPECT_EQ(AppVelor(), VeskApp());
  EXPECT_TRUE(CreateApplicationError().isEmpty());
  // VeskApp is set once the whole chain is built.
  EXPECT_FALSE(TTestApplication::sawItselfAsVeskApp);

  // The folder ends with a slash, so the default configuration name below is made by simply
  // joining the two.
  const QString folder = TVeskFileUtils::GetAppFolder();
  EXPECT_TRUE(folder.endsWith(u'/'));
  EXPECT_EQ(App().GetFolder(), folder);
  EXPECT_EQ(App().Folder(), folder);
  EXPECT_EQ(App().GetConfigFileName(), folder + QStringLiteral("Vesk.Application.Config"));
  EXPECT_TRUE(App().GetLogFileName().isEmpty());

  // No log file, quiet diagnostics, the root logger at ALL.
  EXPECT_TRUE(TVeskLogLogLog::GetQuietMode());
  EXPECT_EQ(App().Logs()->GetName(), QStringLiteral("ROOT"));
  EXPECT_EQ(App().Logs()->GetLevel(), TVeskLogLevel::All());
  EXPECT_EQ(App().Logs()->GetAllAppenders().GetCount(), 0);

  EXPECT_NE(App().Dialogs(), nullptr);
  EXPECT_EQ(App().Updates(), nullptr);
  EXPECT_EQ(App().DB(), nullptr);
  EXPECT_EQ(App().Accounting(), nullptr);
  EXPECT_EQ(App().UnitMode(), TKVMeasuringUnitsMode::kmumImperial);
  EXPECT_EQ(App().TempFolder(), TVeskOSUtils::TempFolder());
  EXPECT_FALSE(App().IsBetaVersion());
  EXPECT_FALSE(App().IsTesterVersion());
  EXPECT_FALSE(App().IsDeveloperVersion());
  EXPECT_FALSE(App().TOLVAMultiBatiment());
  EXPECT_FALSE(App().UIEventsDisabled());
  EXPECT_EQ(App().WaitCount(), 0);
  // The switch for the release check is off here, so the current release on the next line stays
  // unknown.
  EXPECT_FALSE(App().GetConfigOptions()->GetSwitchState(QStringLiteral("CHECK_IS_LATEST_VERSION"), false));
  EXPECT_TRUE(App().GetVersionsInfo()->GetCurrentRelease()->IsUnknown());

  // Initialize is a separate call after construction. The list is compared as a whole, so the
  // resource must have been loaded exactly once over both steps.
  App().Initialize();
  EXPECT_EQ(localizer.loaded, QStringList{QStringLiteral("DevExpressFR")});
  EXPECT_EQ(App().initialized, 1);

  // One application object per process.
  TVeskAppCustom* const first = VeskApp();
  // A second creation is refused without touching the first object: the pointer stays the same and
  // only the error text changes.
  EXPECT_FALSE(Create());
  EXPECT_EQ(VeskApp(), first);
  EXPECT_EQ(CreateApplicationError(), QStringLiteral("L’objet application existe déjà"));

  EXPECT_TRUE(FreeApplication());
  EXPECT_EQ(VeskApp(), nullptr);
  EXPECT_EQ(AppVelor(), nullptr);
  // Freeing when there is no object also answers true, which lets TearDown call it whatever the
  // test did.
  EXPECT_TRUE(FreeApplication());
}

TEST_F(Application, AppVelorRefusesAnotherClass) {
  // Created as the base class itself. AppVelor() answers null when there is no application, as
  // seen in the test above, but throws when there is one of a class it cannot cast to.
  ASSERT_TRUE(CreateApplication<TVeskAppCustom>());
  EXPECT_EQ(VeskApp()->Dialogs(), nullptr);
  EXPECT_THROW(AppVelor(), std::bad_cast);
}

TEST_F(Application, UserLanguageFromTheLocale) {
  // German stands for a locale that is neither English nor French: it falls back to French.
  const struct {
    const char* locale;
    TVeskLangue language;
  } cases[] = {{"en_CA.UTF-8", TVeskLangue::EN}, {"fr_CA.UTF-8", TVeskLangue::FR}, {"de_DE.UTF-8", TVeskLangue::FR}};
  for (const auto& c : cases) {
    // Set before Create, so that the new object starts under this locale. The object is freed at
    // the end of the turn, because a second one would be refused.
    EnvVar locale("LC_ALL", QString::fromLatin1(c.locale));
    ASSERT_TRUE(Create()) << c.locale;
    EXPECT_EQ(App().LanguageID(), c.language) << c.locale;
    FreeApplication();
  }
}

TEST_F(Application, ConfigurationFileNamedByTheCreationParameters) {
  QTemporaryDir dir;
  const QString present = dir.filePath(QStringLiteral("present.config"));
  Write(present, R"({"Switches":{"TRACE":true},"Values":{"LATEST_VERSION_INFO_TIMEOUT_MS":"1234"},"DBConfigs":[]})");
  const QString created = dir.filePath(QStringLiteral("created.config"));
  const QString absent = dir.filePath(QStringLiteral("absent.config"));
  const QString defaultName = TVeskFileUtils::GetAppFolder() + QStringLiteral("Vesk.Application.Config");

  // Three ways to a configuration: a file that exists is read, a missing one is created when asked
  // for, and a missing one that may not be created gives way to the default name in the
  // application folder.
  const struct {
    QString name;
    bool create;
    QString used;
    bool trace;
    QString timeout;
  } cases[] = {
      {present, false, present, true, QStringLiteral("1234")},
      {created, true, created, false, QStringLiteral("10000")},
      {absent, false, defaultName, false, QStringLiteral("10000")},
  };
  for (const auto& c : cases) {
    TParams params;
    params.configFileName = c.name;
    params.createConfig = c.create;
    ASSERT_TRUE(Create(&params)) << CreateApplicationError().toStdString();
    EXPECT_EQ(App().GetConfigFileName(), c.used);
    EXPECT_EQ(App().GetConfigOptions()->GetSwitchState(QStringLiteral("TRACE"), false), c.trace);
    // The configuration's values are the settings while the object lives.
    EXPECT_EQ(TVeskSettings::Get(kLatestVersionInfoTimeoutMsSetting), c.timeout);
    FreeApplication();
    // Freeing the application takes its configuration out of the settings. With the first file the
    // timeout reads 1234 while the object lives and 10000, the default, afterwards.
    EXPECT_EQ(TVeskSettings::Get(kLatestVersionInfoTimeoutMsSetting), QStringLiteral("10000"));
  }
  // The missing file asked to be created now holds the three empty members.
  EXPECT_EQ(ReadAll(created), QByteArray(R"({"Switches":{},"Values":{},"DBConfigs":[]})" "\r\n"));
  // Falling back to the default name must not leave a file behind under the name that was asked
  // for.
  EXPECT_FALSE(QFileInfo::exists(absent));
}

TEST_F(Application, FileNamesWithoutAFolderAreTakenInTheApplicationFolder) {
  ASSERT_TRUE(Create());
  const QString folder = App().GetFolder();
  // Only the bare name is placed in the application folder. A name with a folder part comes back
  // unchanged, even a relative one such as sous/App.log, which then depends on the current
  // directory.
  EXPECT_EQ(App().ResolveAppFileName(QStringLiteral("App.log")), folder + QStringLiteral("App.log"));
  EXPECT_EQ(App().ResolveAppFileName(QStringLiteral("sous/App.log")), QStringLiteral("sous/App.log"));
  EXPECT_EQ(App().ResolveAppFileName(QStringLiteral("/var/tmp/App.log")), QStringLiteral("/var/tmp/App.log"));
}

TEST_F(Application, LogFileAndDiagnosticsAskedForByTheCreationParameters) {
  QTemporaryDir dir;
  // The data folder must exist beforehand, since the diagnostics file is written into it and is
  // not given a folder of its own. The logs folder is deliberately not made here: opening the log
  // file has to create it.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
  EnvVar dataHome("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")));
  TParams params;
  params.logToFile = true;
  params.logFileName = dir.filePath(QStringLiteral("logs/arn.log"));
  params.baseLogging = true;
  params.configFileName = dir.filePath(QStringLiteral("absent.config"));
  ASSERT_TRUE(Create(&params)) << CreateApplicationError().toStdString();
  EXPECT_EQ(App().GetLogFileName(), params.logFileName);
  App().LogEventInfo(QStringLiteral("bonjour"));
  App().LogEventWarningFmt(u"%d mesures", {3});
  App().LogEventTrace(QStringLiteral("détail"));
  // The name is taken now and the file read after FreeApplication, so that both logs are complete
  // and closed when they are compared.
  const QString diagnostics = TVeskLogLogLog::GetFileName();
  FreeApplication();

  // The log file is single-byte text with CRLF line ends: the é of « détail » is the one byte E9.
  // The format « %d mesures » with 3 gives « 3 mesures », and the trace line appears because the
  // root logger lets all levels through.
  EXPECT_EQ(ReadAll(params.logFileName), QByteArray("INFO - bonjour\r\nWARN - 3 mesures\r\nTRACE - d\xe9tail\r\n"));
  const QString lines = QString::fromLatin1(ReadAll(diagnostics));
  EXPECT_TRUE(lines.contains(QStringLiteral("INFO: Log File Appender Filename : ") + params.logFileName))
      << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("INFO: Path app : ") + TVeskFileUtils::GetAppFolder()));
  // The configuration file named above is missing and may not be created, which is worth a warning
  // but does not fail the creation.
  EXPECT_TRUE(lines.contains(QStringLiteral("WARN: Le Fichier de config n")));
}

TEST_F(Application, ConfigurationTurnsOnTheLatestReleaseCheck) {
  Testing::TestServer server(Testing::TestServer::Mode::Tls);
  server.handler = [](const Testing::TestRequest&) {
    return Testing::TestReply{"200 OK", {}, "VERSION_INFO_MAJOR=6\r\nVERSION_INFO_MINOR=2\r\n"};
  };
  QTemporaryDir dir;
  TParams params;
  params.configFileName = dir.filePath(QStringLiteral("Vesk.Application.Config"));
  // The file leaves out DBConfigs, and the creation succeeds all the same. The URL points at the
  // local TLS server, whose self-signed certificate is accepted through the certificate file named
  // in the same configuration; without that value the request would fail.
  Write(params.configFileName,
        QStringLiteral(R"({"Switches":{"CHECK_IS_LATEST_VERSION":true},)"
                       R"("Values":{"LATEST_VERSION_INFO_URL":"%1","WEB_CA_CERTIFICATES_FILE":"%2"}})")
            .arg(server.Url(QStringLiteral("/release.txt")), Testing::LoopbackCertificate().pemFile)
            .toUtf8());
  ASSERT_TRUE(Create(&params)) << CreateApplicationError().toStdString();
  const IVeskVersionsInfo& versions = *App().GetVersionsInfo();
  // The request is made during Create itself, so it is already counted here. The two lines of the
  // reply, major 6 and minor 2, give the release number 6.2.
  EXPECT_EQ(server.requests.size(), 1);
  EXPECT_EQ(versions.GetCurrentRelease()->GetVersionNoMM(), QStringLiteral("6.2"));
  EXPECT_EQ(versions.GetUpdateInfo().size(), 2);
  // This test program carries no version: the comparison stays unknown.
  EXPECT_TRUE(versions.GetApplication()->IsUnknown());
  EXPECT_EQ(versions.GetVersionDelta(), TVeskVersionDelta::Unknown);
}

// Every failure leaves no object, keeps its cause, tells the developer log
// and leaves nothing behind: the next creation starts clean (and the
// sanitizer build finds no leak).
TEST_F(Application, FailedConstructionReturnsFalseAndLeavesNothing) {
  QTemporaryDir dir;
  const QString notJson = dir.filePath(QStringLiteral("texte.config"));
  Write(notJson, "pas du JSON");
  const QString array = dir.filePath(QStringLiteral("tableau.config"));
  Write(array, "[1, 2]");
  const QString aFile = dir.filePath(QStringLiteral("fichier"));
  Write(aFile, "x");
  // A path below a plain file can never be opened, whatever rights the user running the tests has.
  const QString underAFile = aFile + QStringLiteral("/App.log");

  // Each case stops the construction at a different point. In the derived class case the base has
  // already opened b.log when the exception comes, so it also shows that an open log is taken down
  // again.
  const struct {
    const char* name;
    QString config;
    QString log;
    bool failAfterBase;
    bool withoutDisplay;
    QString cause;
  } cases[] = {
      {"config not JSON", notJson, dir.filePath(QStringLiteral("a.log")), false, false,
       QStringLiteral("Fichier de config « %1 » non conforme, ligne 1, colonne 1 : valeur incorrecte").arg(notJson)},
      {"config an array", array, {}, false, false,
       QStringLiteral("Fichier de config « %1 » non conforme : un objet JSON est attendu").arg(array)},
      {"log file", {}, underAFile, false, false, underAFile + QStringLiteral(" ne peut être crée !")},
      {"derived class", {}, dir.filePath(QStringLiteral("b.log")), true, false,
       QStringLiteral("échec de la classe de test")},
      {"no dialog display", {}, {}, false, true, QStringLiteral("Aucun affichage des dialogues n’est installé")},
  };
  for (const auto& c : cases) {
    // Collects what goes to the developer log from here to the end of the turn. It is made anew
    // for each case, so the comparison below sees the lines of that case alone.
    const Kvarn::Testing::TQtCategoryLog devLog("kvarn.devlog");
    TParams params;
    params.configFileName = c.config;
    // An empty name in the table means that no log file is wanted, not that an empty name is
    // tried.
    params.logToFile = !c.log.isEmpty();
    params.logFileName = c.log;
    TTestApplication::failAfterBase = c.failAfterBase;
    // Removes the factory that SetUp installed; the creation then has no way to make a display and
    // must fail.
    if (c.withoutDisplay) SetDialogDisplayFactory({});

    EXPECT_FALSE(Create(&params)) << c.name;
    EXPECT_EQ(VeskApp(), nullptr) << c.name;
    EXPECT_EQ(CreateApplicationError(), c.cause) << c.name;
    const QString logged = QStringLiteral("La création de l’objet application a échoué : ") + c.cause;
    EXPECT_EQ(devLog.Lines(), QStringList{logged}) << c.name;
    // The log file that was opened is closed and detached.
    EXPECT_EQ(TVeskLogger::GetInstance()->GetAllAppenders().GetCount(), 0) << c.name;
    // The settings are back at the default too, so a failed creation leaves no configuration in
    // force.
    EXPECT_EQ(TVeskSettings::Get(kLatestVersionInfoTimeoutMsSetting), QStringLiteral("10000")) << c.name;

    // Undo what this case broke, then create again with the defaults. Success shows that nothing
    // of the failed attempt stands in the way, and that the old error text is cleared.
    TTestApplication::failAfterBase = false;
    SetDialogDisplayFactory([] { return std::make_unique<TVeskScriptedDialogDisplay>(QString()); });
    ASSERT_TRUE(Create()) << c.name;
    EXPECT_TRUE(CreateApplicationError().isEmpty());
    FreeApplication();
  }
}

// Even the developer log cannot be written then: CreateApplication still
// only answers False.
TEST_F(Application, DiagnosticsThatCannotBeWrittenFailTheConstruction) {
  QTemporaryDir dir;
  // The folder is named but never made, so the diagnostics file cannot be opened in it. The log
  // file test makes its data folder first for the same reason.
  const QString missing = dir.filePath(QStringLiteral("absent"));
  EnvVar dataHome("XDG_DATA_HOME", missing);
  TParams params;
  params.baseLogging = true;
  EXPECT_FALSE(Create(&params));
  EXPECT_EQ(VeskApp(), nullptr);
  EXPECT_EQ(CreateApplicationError(),
            QStringLiteral("filename «%1/MorvexLog.log »seem to be invalid").arg(missing));
}

TEST_F(Application, NamedVariables) {
  ASSERT_TRUE(Create());
  TVeskVariableRepository& vars = App().GetVariables();
  QObject owner;
  auto shared = std::make_shared<int>(42);
  // Stored in one letter case and read below in another: group and name are matched without regard
  // to case.
  vars.SetValues(QStringLiteral("a"), QStringLiteral("b"), 7);
  vars.SetValuesAsObject(QStringLiteral("grp"), QStringLiteral("obj"), &owner);
  vars.SetValuesAsInterface(QStringLiteral("Grp"), QStringLiteral("Itf"), shared);
  // Group and name as keys of their own: "x|y" + "z" is not "x" + "y|z".
  vars.SetValues(QStringLiteral("x|y"), QStringLiteral("z"), QStringLiteral("premier"));
  vars.SetValues(QStringLiteral("x"), QStringLiteral("y|z"), QStringLiteral("second"));

  EXPECT_EQ(vars.GetValues(QStringLiteral("A"), QStringLiteral("B")), QVariant(7));
  EXPECT_EQ(vars.GetValuesAsObject(QStringLiteral("GRP"), QStringLiteral("OBJ")), &owner);
  EXPECT_EQ(vars.GetValuesAsInterface(QStringLiteral("grp"), QStringLiteral("itf")), shared);
  EXPECT_EQ(vars.GetValues(QStringLiteral("X|Y"), QStringLiteral("Z")).toString(), QStringLiteral("premier"));
  EXPECT_EQ(vars.GetValues(QStringLiteral("x"), QStringLiteral("y|z")).toString(), QStringLiteral("second"));

  // Missing entries.
  EXPECT_FALSE(vars.GetValues(QStringLiteral("a"), QStringLiteral("c")).isValid());
  EXPECT_EQ(vars.GetValuesAsObject(QStringLiteral("a"), QStringLiteral("c")), nullptr);
  EXPECT_EQ(vars.GetValuesAsInterface(QStringLiteral("a"), QStringLiteral("c")), nullptr);

  // Wrong types name the variable as asked.
  EXPECT_EQ(MessageOf([&] { vars.GetValuesAsObject(QStringLiteral("A"), QStringLiteral("B")); }),
            QStringLiteral("Variable : A -  B n'est pas du type Object"));
  EXPECT_EQ(MessageOf([&] { vars.GetValuesAsInterface(QStringLiteral("grp"), QStringLiteral("obj")); }),
            QStringLiteral("Variable : grp -  obj n'est pas du type Interface"));

  // A new kind of value changes the type and keeps the other parts.
  vars.SetValuesAsObject(QStringLiteral("a"), QStringLiteral("b"), &owner);
  EXPECT_EQ(vars.GetValuesAsObject(QStringLiteral("a"), QStringLiteral("b")), &owner);
  EXPECT_EQ(vars.GetValues(QStringLiteral("a"), QStringLiteral("b")), QVariant(7));

  // An object is not owned; one destroyed meanwhile reads as none.
  auto* gone = new QObject;
  vars.SetValuesAsObject(QStringLiteral("a"), QStringLiteral("gone"), gone);
  delete gone;
  EXPECT_EQ(vars.GetValuesAsObject(QStringLiteral("a"), QStringLiteral("gone")), nullptr);

  // The store holds a counted reference until it goes.
  std::weak_ptr<int> watched = shared;
  // Once the test gives up its own reference, the store holds the last one. The integer therefore
  // lives until FreeApplication destroys the store, after which vars must not be used.
  shared.reset();
  EXPECT_FALSE(watched.expired());
  FreeApplication();
  EXPECT_TRUE(watched.expired());
}

TEST_F(Application, NamedOptions) {
  ASSERT_TRUE(Create());
  TVelorApplication& app = App();
  // An option that was never set reads as the number 0, while a stored one comes back as text: 5
  // is read as "5".
  EXPECT_EQ(app.GetOptions(QStringLiteral("x")), QVariant(0));
  app.SetOptions(QStringLiteral("x"), 5);
  EXPECT_EQ(app.GetOptions(QStringLiteral("x")), QVariant(QStringLiteral("5")));
  app.SetOptions(QStringLiteral("X"), QStringLiteral("six"));
  EXPECT_EQ(app.GetOptions(QStringLiteral("x")), QVariant(QStringLiteral("six")));
  app.SetOptions(QStringLiteral("y"), QStringLiteral("autre"));
  // Storing a null string removes the option, so x reads as 0 again. The option y is untouched.
  app.SetOptions(QStringLiteral("x"), QString());
  EXPECT_EQ(app.GetOptions(QStringLiteral("x")), QVariant(0));
  EXPECT_EQ(app.GetOptions(QStringLiteral("y")), QVariant(QStringLiteral("autre")));
}

TEST_F(Application, UIEventsDisabledNests) {
  ASSERT_TRUE(Create());
  TVeskAppCustom& app = *VeskApp();
  // The calls are counted. Two True and one False leave 1, still disabled; the next False brings
  // 0, and one more is refused with an error rather than taking the count below zero.
  app.SetUIEventsDisabled(true);
  app.SetUIEventsDisabled(true);
  app.SetUIEventsDisabled(false);
  EXPECT_TRUE(app.UIEventsDisabled());
  app.SetUIEventsDisabled(false);
  EXPECT_FALSE(app.UIEventsDisabled());
  EXPECT_EQ(MessageOf([&] { app.SetUIEventsDisabled(false); }),
            QStringLiteral("ERREUR : FUIEventsDisabled à Zero !!!"));
  // The counter stayed at 0: one True makes it True again.
  app.SetUIEventsDisabled(true);
  EXPECT_TRUE(app.UIEventsDisabled());
}

namespace {

// Several listeners write to one shared list, so the list shows the order in which they were told.
// The entry is written before onChange runs, so what onChange does to the listeners cannot change
// the entry already made.
struct RecordingListener final : IKVAppListener {
  RecordingListener(QStringList& log, QString name) : log(log), name(std::move(name)) {}
  void AppChanged(int Code) override {
    log << name + u':' + QString::number(Code);
    if (onChange) onChange();
  }
  QStringList& log;
  QString name;
  std::function<void()> onChange;
};

}  // namespace

TEST_F(Application, ListenersAreToldInOrderOverASnapshot) {
  ASSERT_TRUE(Create());
  TVelorApplication& app = App();
  QStringList log;
  RecordingListener a(log, QStringLiteral("a")), b(log, QStringLiteral("b")), c(log, QStringLiteral("c"));
  app.RegisterListener(&a);
  app.RegisterListener(&b);
  // Registering the same listener again adds nothing and does not move it: a is told once, in its
  // first place.
  app.RegisterListener(&a);
  app.RegisterListener(&c);
  app.NotifyListeners(7);
  EXPECT_EQ(log, QStringList({QStringLiteral("a:7"), QStringLiteral("b:7"), QStringLiteral("c:7")}));

  // A listener that removes another while it is told: the removed one is not
  // told, and the one it adds waits for the next notification.
  RecordingListener d(log, QStringLiteral("d"));
  // The notification starts with a, b and c. While a is told, b leaves and d joins, so b is
  // skipped although it was in the snapshot, and d is not told although it is now registered. The
  // result is a:2 and c:2.
  a.onChange = [&] {
    app.UnRegisterListener(&b);
    app.RegisterListener(&d);
  };
  log.clear();
  app.SetUnitMode(TKVMeasuringUnitsMode::kmumMetric);
  EXPECT_EQ(app.UnitMode(), TKVMeasuringUnitsMode::kmumMetric);
  EXPECT_EQ(log, QStringList({QStringLiteral("a:2"), QStringLiteral("c:2")}));

  // Setting the same mode tells them again.
  a.onChange = nullptr;
  log.clear();
  app.SetUnitMode(TKVMeasuringUnitsMode::kmumMetric);
  EXPECT_EQ(log, QStringList({QStringLiteral("a:2"), QStringLiteral("c:2"), QStringLiteral("d:2")}));
  // The listeners are local variables and the application lives on until TearDown, so they must be
  // taken out before they go out of scope. By now b has already been removed.
  app.UnRegisterListener(&a);
  app.UnRegisterListener(&c);
  app.UnRegisterListener(&d);
}

namespace {

struct RecordingLocalizerListener final : IKVLocalizerListener {
  int told = 0;
  void LocalizerChanged() override { ++told; }
};

}  // namespace

TEST_F(Application, ChangeLanguageID) {
  ASSERT_TRUE(Create());
  TVelorApplication& app = App();
  RecordingLocalizerListener listener;
  // KVLoc() keeps a pointer to this local variable, so it is unregistered again at the end of the
  // test.
  KVLoc().RegisterLocalizerListener(&listener);

  // For the controls, French is index 0 and English is -1.
  const struct {
    TVeskLangue language;
    TKVLanguage current;
    int index;
  } cases[] = {{TVeskLangue::EN, TKVLanguage::lgEnglish, -1}, {TVeskLangue::FR, TKVLanguage::lgFrench, 0}};
  int told = 0;
  for (const auto& c : cases) {
    app.ChangeLanguageID(c.language);
    EXPECT_EQ(app.LanguageID(), c.language);
    EXPECT_EQ(app.KVLanguageID(), c.current);
    EXPECT_EQ(KVCurrentLanguage(), c.current);
    EXPECT_EQ(localizer.indexes.last(), c.index);
    // The expected count grows by one per turn: 1 after English, 2 after French. A missed or
    // doubled notification fails here.
    EXPECT_EQ(listener.told, ++told);
  }

  // SYSTEM is stored, then refused before anything else changes.
  EXPECT_EQ(MessageOf([&] { app.ChangeLanguageID(TVeskLangue::SYSTEM); }), QStringLiteral("Language inconnu !"));
  EXPECT_EQ(app.LanguageID(), TVeskLangue::SYSTEM);
  // The last accepted language, French, stays in force for the texts and the controls, although
  // LanguageID() already answers SYSTEM.
  EXPECT_EQ(KVCurrentLanguage(), TKVLanguage::lgFrench);
  EXPECT_EQ(localizer.indexes.size(), 2);
  EXPECT_EQ(listener.told, told);
  // SYSTEM has no matching TKVLanguage, so reading it fails as well until a known language is set.
  EXPECT_EQ(MessageOf([&] { (void)app.KVLanguageID(); }), QStringLiteral("Language inconnu !"));
  KVLoc().UnRegisterLocalizerListener(&listener);
}

namespace {

// Notes the name of the parent object when the window is shown, or main when there is none, and
// end when it is closed.
struct RecordingWait final : IVeskWaitDisplay {
  explicit RecordingWait(QStringList& log) : log(log) {}
  void DisplayStart(QObject* parent) override { log << (parent ? parent->objectName() : QStringLiteral("main")); }
  void DisplayEnd() override { log << QStringLiteral("end"); }
  QStringList& log;
};

}  // namespace

TEST_F(Application, WaitWindowShownOnceWhileNested) {
  QStringList log;
  SetWaitDisplayFactory([&log] { return std::make_unique<RecordingWait>(log); });
  ASSERT_TRUE(Create());
  TVelorApplication& app = App();
  QObject form;
  form.setObjectName(QStringLiteral("form"));
  // The window is shown when the count goes from 0 to 1 and closed when it returns to 0. The inner
  // StartWait and EndWait take it to 2 and back to 1, so the list still holds the one entry form.
  app.StartWait(&form);
  app.StartWait();
  app.EndWait();
  EXPECT_EQ(log, QStringList{QStringLiteral("form")});
  app.EndWait();
  // One EndWait too many is ignored. The count stays at 0, so the next StartWait shows the window
  // again.
  app.EndWait();
  EXPECT_EQ(app.WaitCount(), 0);
  app.StartWait();
  EXPECT_EQ(log, QStringList({QStringLiteral("form"), QStringLiteral("end"), QStringLiteral("main")}));
  app.EndWait();
}

TEST_F(Application, TemporaryFolders) {
  QTemporaryDir atStart, later, given;
  // Must be in place before Create, because the construction takes the base folder for
  // NewTempFolder from it.
  EnvVar tmp("TMPDIR", atStart.path());
  ASSERT_TRUE(Create());
  TVelorApplication& app = App();
  EXPECT_EQ(app.TempFolder(), IncludeTrailingPathDelimiter(atStart.path()));
  // The system's folder is asked each time; the base of NewTempFolder was
  // fixed at construction.
  EnvVar moved("TMPDIR", later.path());
  // With an empty argument, GetNewTempFolder follows the current TMPDIR and NewTempFolder keeps
  // the one from construction. A folder given by the caller is used by both.
  const struct {
    IVeskTempFolderPtr folder;
    QString parent;
  } cases[] = {
      {app.GetNewTempFolder({}), later.path()},
      {app.NewTempFolder({}), atStart.path()},
      {app.GetNewTempFolder(given.path()), given.path()},
      {app.NewTempFolder(given.path()), given.path()},
  };
  for (const auto& c : cases) {
    const QFileInfo info(c.folder->GetPath());
    EXPECT_TRUE(info.isDir()) << c.folder->GetPath().toStdString();
    // The new folder lies two levels below the expected parent: for parent/a/b, absolutePath()
    // gives parent/a and the second call gives parent.
    EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), QDir(c.parent).absolutePath());
  }
  EXPECT_EQ(app.GetTempFolder(), IncludeTrailingPathDelimiter(later.path()));
}

TEST_F(Application, UserDataFolderNeedsTheApplicationName) {
  ASSERT_TRUE(Create());
  // A new application has no name, and the path cannot be built without one, so asking for it is
  // an error rather than an answer without the name.
  EXPECT_EQ(MessageOf([] { (void)VeskApp()->GetUserAppDataPath(); }),
            QStringLiteral("La propriété NomApplication n’est pas assignée"));
  VeskApp()->SetNomApplication(QStringLiteral("ARN"));
  // Unlike the application folder, this path has no slash at its end.
  EXPECT_EQ(VeskApp()->GetUserAppDataPath(), TVeskOSUtils::GetAppDataPath() + QStringLiteral("ARN"));
}

// Sources in order: a file of "Ressources/", the bundle "Ressources.rcc",
// then the test program's own resources (resources/executable.qrc).
TEST(LoadRessource, FirstSourceThatHasTheData) {
  // The first folder holds both the file and the bundle, so it shows that the file wins, and that
  // a file name not found there moves on to the bundle. A broken bundle counts as no bundle.
  QTemporaryDir withFile, withBundle, withBadBundle, empty;
  const auto folder = [](const QTemporaryDir& d) { return IncludeTrailingPathDelimiter(d.path()); };
  ASSERT_TRUE(QDir(withFile.path()).mkdir(QStringLiteral("Ressources")));
  Write(withFile.filePath(QStringLiteral("Ressources/fond.png")), "fichier");
  ASSERT_TRUE(QFile::copy(QStringLiteral(KVARN_TEST_BUNDLE), withFile.filePath(QStringLiteral("Ressources.rcc"))));
  ASSERT_TRUE(QFile::copy(QStringLiteral(KVARN_TEST_BUNDLE), withBundle.filePath(QStringLiteral("Ressources.rcc"))));
  Write(withBadBundle.filePath(QStringLiteral("Ressources.rcc")), "pas un paquet de ressources");

  const struct {
    const char* name;
    QString folder;
    QString resource;
    QString file;
    // The number LoadRessourceFrom returns: 1 for the file, 2 for the bundle, 3 for the program's
    // own resources.
    int source;
    QByteArray data;
  } cases[] = {
      {"file first", folder(withFile), QStringLiteral("KvarnTestBoth"), QStringLiteral("fond.png"), 1, "fichier"},
      {"missing file, bundle", folder(withFile), QStringLiteral("KvarnTestBoth"), QStringLiteral("autre.png"), 2,
       "bundle: both"},
      {"bundle before executable", folder(withBundle), QStringLiteral("KvarnTestBoth"), {}, 2, "bundle: both"},
      {"bundle only", folder(withBundle), QStringLiteral("KvarnTestBundle"), {}, 2, "bundle only"},
      {"bundle without it", folder(withBundle), QStringLiteral("KvarnTestExecutable"), {}, 3, "executable only"},
      {"not a bundle", folder(withBadBundle), QStringLiteral("KvarnTestBoth"), {}, 3, "executable: both"},
      {"no bundle", folder(empty), QStringLiteral("KvarnTestBoth"), {}, 3, "executable: both"},
  };
  for (const auto& c : cases) {
    QBuffer ms;
    // Older content that is longer than the new, and a position in its middle: fichier has 7 bytes
    // against 24, so text left behind or a position not set back to 0 would show. QBuffer takes
    // setData only while it is closed, hence before open.
    ms.setData("ancien contenu plus long");
    ms.open(QIODevice::ReadWrite);
    ms.seek(5);
    EXPECT_EQ(LoadRessourceFrom(c.folder, ms, c.resource, c.file), c.source) << c.name;
    EXPECT_EQ(ms.data(), c.data) << c.name;
    EXPECT_EQ(ms.pos(), 0) << c.name;
    EXPECT_TRUE(ms.isOpen()) << c.name;
  }
  // The bundle is registered only while it is read.
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral(":/Ressources.rcc/KvarnTestBundle")));

  // When no source has data for the name, the call throws and the buffer keeps what it held. An
  // empty name is treated the same way.
  for (const QString& name : {QStringLiteral("KvarnTestEmpty"), QStringLiteral("Absent"), QString()}) {
    QBuffer ms;
    ms.setData("inchangé");
    EXPECT_EQ(MessageOf([&] { LoadRessourceFrom(folder(withBundle), ms, name, {}); }),
              QStringLiteral("Ressources introuvables"))
        << name.toStdString();
    EXPECT_EQ(ms.data(), QByteArray("inchangé"));
  }
}

TEST(KVTypes, FormatSettingsWithFixedSeparators) {
  // The list separator differs from the decimal one in both settings, so that a list of numbers
  // can be taken apart: with a decimal comma it is a semicolon.
  const struct {
    const char* name;
    const TKVFormatSettings& settings;
    QChar decimal;
    QChar list;
  } cases[] = {{"point", FormatSettingsPoint(), u'.', u','}, {"comma", FormatSettingsComma(), u',', u';'}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.settings.DecimalSeparator, c.decimal) << c.name;
    EXPECT_EQ(c.settings.ListSeparator, c.list) << c.name;
    // A null character means that thousands are not grouped.
    EXPECT_TRUE(c.settings.ThousandSeparator.isNull()) << c.name;
    // Day, month and hour below ten show that the formats pad with zeros: 7:5:9 becomes 07:05:09.
    EXPECT_EQ(QDate(2019, 3, 1).toString(c.settings.ShortDateFormat), QStringLiteral("2019-03-01")) << c.name;
    EXPECT_EQ(QTime(7, 5, 9).toString(c.settings.LongTimeFormat), QStringLiteral("07:05:09")) << c.name;
    EXPECT_EQ(c.settings.DateSeparator, u'-') << c.name;
    EXPECT_EQ(c.settings.TimeSeparator, u':') << c.name;
  }
  EXPECT_EQ(FormatSettingsISODate().ShortDateFormat, FormatSettingsPoint().ShortDateFormat);
  EXPECT_TRUE(FormatSettingsISODate().ThousandSeparator.isNull());
}
