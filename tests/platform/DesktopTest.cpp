// The desktop's default handlers as xdg-mime reads them from a private
// XDG data and configuration folder, and the journal of unattended runs.
#include "PlatformTestSupport.h"
#include "KVDesktop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace Kvarn::Platform;
using Kvarn::Testing::Write;

namespace {

// Sets environment variables for one test and puts the previous values back.
class TEnvironment {
public:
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
  void Save(const char* name) {
    if (m_saved.count(name)) return;
    m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
  }
  std::map<std::string, std::optional<QByteArray>> m_saved;
};


QList<QJsonObject> LogLines(const QString& file) {
  QFile f(file);
  QList<QJsonObject> lines;
  if (!f.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
  return lines;
}

}  // namespace

TEST(SystemDesktop, HasAHandlerWhenAnInstalledProgramOpensTheType) {
  struct Case {
    const char* name;
    const char* declared;  // the types the installed program declares; none when null
    const char* mimeapps;
    const char* mimeType;
    bool expected;
  };
  const char* kDefault = "[Default Applications]\nmessage/rfc822=kvcourriel.desktop\n";
  const Case cases[] = {
      {"the user's default", "message/rfc822;", kDefault, "message/rfc822", true},
      {"no default, a program that declares the type", "message/rfc822;", nullptr, "message/rfc822", true},
      {"programs of other types only", "text/html;", "[Default Applications]\ntext/html=kvcourriel.desktop\n",
       "message/rfc822", false},
      {"a default whose program is not installed", nullptr, kDefault, "message/rfc822", false},
      {"not a type", "message/rfc822;", kDefault, "message/rfc822 ; touch /tmp/x", false},
  };
  for (const Case& c : cases) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TEnvironment environment;
    // The generic lookup of xdg-mime: no desktop session to ask instead.
    for (const char* session : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX"})
      environment.Unset(session);
    environment.Set("HOME", home.path().toLocal8Bit());
    environment.Set("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    environment.Set("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    environment.Set("XDG_DATA_DIRS", home.filePath(QStringLiteral("system-data")).toLocal8Bit());
    environment.Set("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("system-config")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    if (c.declared)
      Write(home.filePath(QStringLiteral("data/applications/kvcourriel.desktop")),
            QByteArray("[Desktop Entry]\nType=Application\nName=Courrielleur\nExec=true %u\nMimeType=") + c.declared +
                "\n");
    if (c.mimeapps) Write(home.filePath(QStringLiteral("config/mimeapps.list")), c.mimeapps);

    TKVSystemDesktop desktop;
    EXPECT_EQ(desktop.HasHandlerFor(QString::fromLatin1(c.mimeType)), c.expected) << c.name;
  }
}

TEST(DesktopJournal, RecordsEachCallAndAnswersAsTheEnvironmentSays) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  struct Case {
    const char* name;
    bool log;
    const char* refuse;
    bool expected;
  };
  const Case cases[] = {
      {"log", true, nullptr, true},
      {"log of a refusing desktop", true, "1", false},
      {"refusing desktop", false, "1", false},
  };
  for (const Case& c : cases) {
    const QString log = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".jsonl"));
    TEnvironment environment;
    if (c.log) environment.Set(kDesktopLogVariable, log.toLocal8Bit());
    else environment.Unset(kDesktopLogVariable);
    if (c.refuse) environment.Set(kDesktopRefuseVariable, c.refuse);
    else environment.Unset(kDesktopRefuseVariable);

    const std::shared_ptr<IKVDesktop> desktop = DesktopFromEnvironment();
    ASSERT_EQ(dynamic_cast<TKVSystemDesktop*>(desktop.get()), nullptr) << c.name;
    EXPECT_EQ(desktop->OpenUrl(QUrl(QStringLiteral("https://tremvalis.example/a b"))), c.expected) << c.name;
    EXPECT_EQ(desktop->StartDetached(QStringLiteral("kcalc"), {QStringLiteral("--un"), QStringLiteral("deux trois")},
                                     QStringLiteral("/tmp")),
              c.expected)
        << c.name;
    EXPECT_EQ(desktop->HasHandlerFor(QStringLiteral("message/rfc822")), c.expected) << c.name;

    const QList<QJsonObject> lines = LogLines(log);
    if (!c.log) {
      EXPECT_TRUE(lines.isEmpty()) << c.name;
      continue;
    }
    ASSERT_EQ(lines.size(), 3) << c.name;
    EXPECT_EQ(lines[0], (QJsonObject{{"kind", "OpenUrl"}, {"url", "https://tremvalis.example/a%20b"},
                                     {"result", c.expected}}));
    EXPECT_EQ(lines[1], (QJsonObject{{"kind", "StartDetached"},
                                     {"program", "kcalc"},
                                     {"arguments", QJsonArray{"--un", "deux trois"}},
                                     {"workingFolder", "/tmp"},
                                     {"result", c.expected}}));
    EXPECT_EQ(lines[2], (QJsonObject{{"kind", "HasHandlerFor"}, {"mimeType", "message/rfc822"},
                                     {"result", c.expected}}));
  }
}

TEST(DesktopJournal, ALogThatCannotBeWrittenFailsTheCall) {
  TKVDesktopJournal desktop(QStringLiteral("/proc/kvarn/absent/journal.jsonl"), true);
  EXPECT_FALSE(desktop.OpenUrl(QUrl(QStringLiteral("https://tremvalis.example/"))));
}

TEST(DesktopJournal, WithoutEitherVariableTheDesktopIsTheSystems) {
  TEnvironment environment;
  environment.Unset(kDesktopLogVariable);
  environment.Unset(kDesktopRefuseVariable);
  EXPECT_NE(dynamic_cast<TKVSystemDesktop*>(DesktopFromEnvironment().get()), nullptr);
  environment.Set(kDesktopRefuseVariable, "0");
  EXPECT_NE(dynamic_cast<TKVSystemDesktop*>(DesktopFromEnvironment().get()), nullptr);
  // The program's own system desktop, unless a variable asks for the journal.
  const auto program = std::make_shared<TKVDesktopRecorder>();
  EXPECT_EQ(DesktopFromEnvironment(program), program);
  environment.Set(kDesktopRefuseVariable, "1");
  EXPECT_NE(DesktopFromEnvironment(program), program);
}
