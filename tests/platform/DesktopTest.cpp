// The desktop's default handlers as xdg-mime reads them from a private
// XDG data and configuration folder, programs run and watched, and the
// journal of unattended runs.
#include "PlatformTestSupport.h"
#include "KVDesktop.h"
#include "XdgHandlers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace Kvarn::Platform;
using Kvarn::Testing::TXdgHandlers;
using Kvarn::Testing::Write;

namespace {

// Sets environment variables for one test and puts the previous values back.
class TEnvironment {
public:
  // A variable that did not exist before is removed again, not left empty, since programs may tell
  // the two apart.
  ~TEnvironment() {
    for (const auto& [name, value] : m_saved) {
      if (value) qputenv(name.c_str(), *value);
      else qunsetenv(name.c_str());
    }
  }
  void Set(const char* name, const QByteArray& value) {
    Save(name);
    qputenv(name, value);
  }
  void Unset(const char* name) {
    Save(name);
    qunsetenv(name);
  }

private:
  // Only the first change of a variable saves its value. A test that sets it to "0" and then to
  // "1" still gets back what was there before the test.
  void Save(const char* name) {
    if (m_saved.count(name)) return;
    // qgetenv gives an empty value both for an unset variable and for an empty one, so the
    // presence is asked separately.
    m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
  }
  std::map<std::string, std::optional<QByteArray>> m_saved;
};


// Reads one JSON object per line. A missing file gives an empty list, which the case without a log
// relies on, and a line that is not JSON gives an empty object, which fails the comparison.
QList<QJsonObject> LogLines(const QString& file) {
  QFile f(file);
  QList<QJsonObject> lines;
  if (!f.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
  return lines;
}

}  // namespace

TEST(SystemDesktop, TheDefaultHandlerIsTheOneXdgMimeNames) {
  struct Case {
    const char* name;
    const char* declared;  // the types the installed program declares; none when null
    // Null when the user has chosen no default; no mimeapps.list is written then.
    const char* mimeapps;
    const char* mimeType;
    // Empty when no handler is to be found.
    const char* expected;
  };
  const char* kDefault = "[Default Applications]\nmessage/rfc822=kvcourriel.desktop\n";
  const Case cases[] = {
      {"the user's default", "message/rfc822;", kDefault, "message/rfc822", "kvcourriel.desktop"},
      {"no default, a program that declares the type", "message/rfc822;", nullptr, "message/rfc822",
       "kvcourriel.desktop"},
      {"programs of other types only", "text/html;", "[Default Applications]\ntext/html=kvcourriel.desktop\n",
       "message/rfc822", ""},
      {"a default whose program is not installed", nullptr, kDefault, "message/rfc822", ""},
      {"not a type", "message/rfc822;", kDefault, "message/rfc822 ; touch /tmp/x", ""},
  };
  for (const Case& c : cases) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Declared after the folder, so it is destroyed first: the variables stop pointing into the
    // folder before the folder is deleted.
    TEnvironment environment;
    // The generic lookup of xdg-mime: no desktop session to ask instead.
    for (const char* session : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX"})
      environment.Unset(session);
    environment.Set("HOME", home.path().toLocal8Bit());
    environment.Set("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    environment.Set("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    // Neither system folder is ever created, so the programs and defaults of the machine that runs
    // the test cannot answer the query.
    environment.Set("XDG_DATA_DIRS", home.filePath(QStringLiteral("system-data")).toLocal8Bit());
    environment.Set("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("system-config")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    // Without this entry the default in mimeapps.list names a program that is not installed, and
    // the lookup has to give none.
    if (c.declared)
      Write(home.filePath(QStringLiteral("data/applications/kvcourriel.desktop")),
            QByteArray("[Desktop Entry]\nType=Application\nName=Courrielleur\nExec=true %u\nMimeType=") + c.declared +
                "\n");
    if (c.mimeapps) Write(home.filePath(QStringLiteral("config/mimeapps.list")), c.mimeapps);

    TKVSystemDesktop desktop;
    EXPECT_EQ(desktop.DefaultHandler(QString::fromLatin1(c.mimeType)), QLatin1String(c.expected)) << c.name;
  }
}

// A query that does not answer is given up, and the handler is none: the
// query below would name one, late.
TEST(SystemDesktop, AQueryThatHangsGivesNoHandler) {
  TXdgHandlers xdg;
  xdg.AddHandler(QStringLiteral("courrielleur"), QStringLiteral("thunderbird"), QStringLiteral("%u"),
                 {QStringLiteral("x-scheme-handler/mailto")});
  // Stands in for the real xdg-mime. It does print a handler, but only after 30 seconds, so an
  // empty answer shows that the query was abandoned and not that it found nothing.
  xdg.AddProgram(QStringLiteral("xdg-mime"), "sleep 30\necho courrielleur.desktop\n");
  EXPECT_EQ(TKVSystemDesktop().DefaultHandler(QStringLiteral("x-scheme-handler/mailto")), QString());
  // Without this check, an empty answer could also mean that the query was never started.
  EXPECT_TRUE(xdg.Received(QStringLiteral("xdg-mime"), 0).has_value()) << "the query was asked";
}

// A program run is watched for a while: how it ended, or that it still
// runs, and then goes on by itself.
TEST(SystemDesktop, RunTellsHowTheProgramFared) {
  TXdgHandlers xdg;
  xdg.AddProgram(QStringLiteral("reussit"));
  xdg.AddProgram(QStringLiteral("echoue"), "exit 3\n");
  // It ends only once the test lets it, after the watch.
  const QByteArray go = QFile::encodeName(xdg.Path(QStringLiteral("go")));
  // The script polls for the "go" file and then writes a second file ending in ".fini", the proof
  // that it lived on after the watch.
  xdg.AddProgram(QStringLiteral("dure"), "while [ ! -e '" + go + "' ]; do sleep 0.05; done\necho fini > '" + go +
                                             ".fini'\n");
  TKVSystemDesktop desktop;
  // The argument holds a space and has to arrive as one argument, not two.
  EXPECT_EQ(desktop.Run(QStringLiteral("reussit"), {QStringLiteral("un deux")}, 10000), TKVRunOutcome::Succeeded);
  EXPECT_EQ(xdg.Received(QStringLiteral("reussit"), 0), QStringList{QStringLiteral("un deux")});
  EXPECT_EQ(desktop.Run(QStringLiteral("echoue"), {}, 10000), TKVRunOutcome::Failed);
  // A program that cannot be started is told apart from one that starts and exits with an error,
  // as "echoue" does with code 3. An empty name counts as not started too.
  EXPECT_EQ(desktop.Run(xdg.Path(QStringLiteral("bin/absent")), {}, 10000), TKVRunOutcome::NotStarted);
  EXPECT_EQ(desktop.Run(QString(), {}, 10000), TKVRunOutcome::NotStarted);
  // The program cannot end before the "go" file exists, so it is still running after 100 ms
  // however slow or fast the machine is.
  EXPECT_EQ(desktop.Run(QStringLiteral("dure"), {}, 100), TKVRunOutcome::Running);
  // Opening the file for writing creates it, which lets the script go on.
  QFile(QString::fromLocal8Bit(go)).open(QIODevice::WriteOnly);
  // Polls for up to ten seconds instead of sleeping for a fixed time, so a quick machine does not
  // wait and a slow one does not fail.
  const QDeadlineTimer deadline(10000);
  while (!QFileInfo::exists(QString::fromLocal8Bit(go) + QStringLiteral(".fini")) && !deadline.hasExpired())
    QThread::msleep(20);
  EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(go) + QStringLiteral(".fini"))) << "the program was stopped";
}

TEST(DesktopJournal, RecordsEachCallAndAnswersAsTheEnvironmentSays) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TXdgHandlers xdg;
  xdg.AddHandler(QStringLiteral("courrielleur"), QStringLiteral("thunderbird"), QStringLiteral("%u"),
                 {QStringLiteral("x-scheme-handler/mailto")});
  struct Case {
    const char* name;
    bool log;
    // Null leaves the variable unset.
    const char* refuse;
    bool expected;
  };
  const Case cases[] = {
      {"log", true, nullptr, true},
      {"log of a refusing desktop", true, "1", false},
      {"refusing desktop", false, "1", false},
  };
  for (const Case& c : cases) {
    // One file per case, so the line count below starts from nothing each time.
    const QString log = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".jsonl"));
    TEnvironment environment;
    if (c.log) environment.Set(kDesktopLogVariable, log.toLocal8Bit());
    else environment.Unset(kDesktopLogVariable);
    if (c.refuse) environment.Set(kDesktopRefuseVariable, c.refuse);
    else environment.Unset(kDesktopRefuseVariable);

    // The variables are read during this call, so they have to be set before it.
    const std::shared_ptr<IKVDesktop> desktop = DesktopFromEnvironment();
    // Stops the test here if the system's desktop came back, because the calls below would then
    // really open an address and start programs.
    ASSERT_EQ(dynamic_cast<TKVSystemDesktop*>(desktop.get()), nullptr) << c.name;
    EXPECT_EQ(desktop->OpenUrl(QUrl(QStringLiteral("https://tremvalis.example/a b"))), c.expected) << c.name;
    EXPECT_EQ(desktop->StartDetached(QStringLiteral("kcalc"), {QStringLiteral("--un"), QStringLiteral("deux trois")},
                                     QStringLiteral("/tmp")),
              c.expected)
        << c.name;
    // The journal starts nothing: it reports success, or not started when refusing.
    EXPECT_EQ(desktop->Run(QStringLiteral("xdg-email"), {QStringLiteral("--utf8")}, 5000),
              c.expected ? TKVRunOutcome::Succeeded : TKVRunOutcome::NotStarted)
        << c.name;
    // The handler is the system's, which a query only reads.
    const QString handler = c.expected ? QStringLiteral("courrielleur.desktop") : QString();
    EXPECT_EQ(desktop->DefaultHandler(QStringLiteral("x-scheme-handler/mailto")), handler) << c.name;
    EXPECT_FALSE(xdg.Received(QStringLiteral("thunderbird"), 0).has_value()) << "nothing was started";

    const QList<QJsonObject> lines = LogLines(log);
    if (!c.log) {
      EXPECT_TRUE(lines.isEmpty()) << c.name;
      continue;
    }
    // One line per call, in the order of the calls. The count is asserted because the lines are
    // then read by index.
    ASSERT_EQ(lines.size(), 4) << c.name;
    // The address is logged in its encoded form: the space of "a b" becomes %20.
    EXPECT_EQ(lines[0], (QJsonObject{{"kind", "OpenUrl"}, {"url", "https://tremvalis.example/a%20b"},
                                     {"result", c.expected}}));
    EXPECT_EQ(lines[1], (QJsonObject{{"kind", "StartDetached"},
                                     {"program", "kcalc"},
                                     {"arguments", QJsonArray{"--un", "deux trois"}},
                                     {"workingFolder", "/tmp"},
                                     {"result", c.expected}}));
    // The time limit given to Run is not part of the record.
    EXPECT_EQ(lines[2], (QJsonObject{{"kind", "Run"},
                                     {"program", "xdg-email"},
                                     {"arguments", QJsonArray{"--utf8"}},
                                     {"result", c.expected}}));
    EXPECT_EQ(lines[3], (QJsonObject{{"kind", "DefaultHandler"}, {"mimeType", "x-scheme-handler/mailto"},
                                     {"result", handler}}));
  }
}

TEST(DesktopJournal, ALogThatCannotBeWrittenFailsTheCall) {
  // No folder can be made under /proc, so the journal has nowhere to write, and the call has to
  // answer false instead of losing the record silently.
  TKVDesktopJournal desktop(QStringLiteral("/proc/kvarn/absent/journal.jsonl"), true);
  EXPECT_FALSE(desktop.OpenUrl(QUrl(QStringLiteral("https://tremvalis.example/"))));
}

TEST(DesktopJournal, WithoutEitherVariableTheDesktopIsTheSystems) {
  TEnvironment environment;
  environment.Unset(kDesktopLogVariable);
  environment.Unset(kDesktopRefuseVariable);
  EXPECT_NE(dynamic_cast<TKVSystemDesktop*>(DesktopFromEnvironment().get()), nullptr);
  // The value "0" counts as not refusing, the same as an unset variable.
  environment.Set(kDesktopRefuseVariable, "0");
  EXPECT_NE(dynamic_cast<TKVSystemDesktop*>(DesktopFromEnvironment().get()), nullptr);
  // The program's own system desktop, unless a variable asks for the journal.
  const auto program = std::make_shared<TKVDesktopRecorder>();
  // The very object passed in comes back, not a copy or a wrapper.
  EXPECT_EQ(DesktopFromEnvironment(program), program);
  environment.Set(kDesktopRefuseVariable, "1");
  // Once a variable asks for the journal, it replaces even the desktop the program supplied.
  EXPECT_NE(DesktopFromEnvironment(program), program);
}
