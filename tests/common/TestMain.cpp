// The main of every test program. It makes the program's one Qt application
// object before the first test and keeps it until the last has run, so that
// the tests of a program hold in any order and in one process: no test makes
// or destroys an application object of its own. The kind of object is the
// program's (kvarn_add_test's APPLICATION): a core, GUI or widget application.
//
// The executable's folder is stood in for by a temporary copy of it
// (TVeskFileUtils::SetAppFolder): what a test writes "beside the
// executable" lands in the copy and goes with it.
//
// Windows open on the offscreen platform, on the primary of four screens
// side by side: a desktop's of 1920 × 1080 pixels, a laptop's of 1366 × 768
// at 125 %, a small one of 1024 × 768 and the laptop's at 150 % (a free
// area of 911 × 512). The programs a test starts have the same
// (OffscreenScreens.h).
#include "OffscreenScreens.h"
#include "VeskAppCustom.h"
#include "VeskFileUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#if defined(KVARN_TEST_WIDGET_APPLICATION)
#include <QApplication>
using TTestApplication = QApplication;
#elif defined(KVARN_TEST_GUI_APPLICATION)
#include <QGuiApplication>
using TTestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Fails the test that replaced or destroyed the Qt application object, and
// the test or suite that left the framework's application object behind (the
// next CreateApplication would fail on it); a suite may keep one made in its
// SetUpTestSuite for its tests. What is left is freed, so the next starts clean.
class TApplicationObjectsCheck final : public ::testing::EmptyTestEventListener {
public:
  explicit TApplicationObjectsCheck(const QCoreApplication* application) : m_application(application) {}

  void OnTestStart(const ::testing::TestInfo&) override { m_suiteObject = Kvarn::Framework::VeskApp(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (QCoreApplication::instance() != m_application)
      ADD_FAILURE() << "the test replaced or destroyed the program's Qt application object";
    if (Kvarn::Framework::VeskApp() && Kvarn::Framework::VeskApp() != m_suiteObject) {
      ADD_FAILURE() << "the test left the framework's application object (FreeApplication)";
      Kvarn::Framework::FreeApplication();
    }
  }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override {
    if (!Kvarn::Framework::VeskApp()) return;
    ADD_FAILURE() << "the suite left the framework's application object (FreeApplication)";
    Kvarn::Framework::FreeApplication();
  }

private:
  const QCoreApplication* m_application;
  const Kvarn::Framework::TVeskAppCustom* m_suiteObject = nullptr;
};

// One entry of the executable's folder into the copy. Programs and libraries
// are linked, not copied: the tests only start or open them, and they are
// the bulk of it.
bool CopyEntry(const QFileInfo& entry, const QString& target) {
  if (entry.isDir()) return QDir().mkpath(target);
  if (!QDir().mkpath(QFileInfo(target).absolutePath())) return false;
  return entry.isExecutable() ? QFile::link(entry.filePath(), target) : QFile::copy(entry.filePath(), target);
}

bool CopyFolder(const QString& from, const QString& to) {
  const QDir source(from);
  QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo entry(it.next());
    const QString target = QDir(to).filePath(source.relativeFilePath(entry.filePath()));
    if (!CopyEntry(entry, target)) {
      std::fprintf(stderr, "Cannot copy %s to %s\n", qUtf8Printable(entry.filePath()), qUtf8Printable(target));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  // Windows of the tests are never shown on a screen.
  QTemporaryDir screens;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    const QByteArray platform = Kvarn::Testing::OffscreenPlatform(
        screens.path(), {Kvarn::Testing::OffscreenScreen("bureau", 0, 1920, 1080),
                         Kvarn::Testing::OffscreenScreen("portable", 1920, 1366, 768, 125),
                         Kvarn::Testing::OffscreenScreen("petit", 1920 + 1366, 1024, 768),
                         Kvarn::Testing::OffscreenScreen("zoom", 1920 + 1366 + 1024, 1366, 768, 150)});
    if (platform.isEmpty()) {
      std::fprintf(stderr, "No screens for the offscreen platform in %s\n", qUtf8Printable(screens.path()));
      return 1;
    }
    qputenv("QT_QPA_PLATFORM", platform);
  }
  TTestApplication application(argc, argv);

  QTemporaryDir folder;
  if (!folder.isValid() || !CopyFolder(Kvarn::Framework::TVeskFileUtils::GetAppFolder(), folder.path())) {
    std::fprintf(stderr, "No copy of the executable's folder: %s\n", qUtf8Printable(folder.errorString()));
    return 1;
  }
  Kvarn::Framework::TVeskFileUtils::SetAppFolder(folder.path());
  // What the program keeps in the user's data and configuration folders
  // (mails, the help's forwarding pages, the submission's files, the
  // settings) goes to folders of the run, for the programs it starts too; a
  // test may point elsewhere.
  QTemporaryDir user;
  if (!user.isValid() || !QDir(user.path()).mkdir(QStringLiteral("data")) ||
      !QDir(user.path()).mkdir(QStringLiteral("config"))) {
    std::fprintf(stderr, "No user folders: %s\n", qUtf8Printable(user.errorString()));
    return 1;
  }
  qputenv("XDG_DATA_HOME", QFile::encodeName(user.filePath(QStringLiteral("data"))));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(user.filePath(QStringLiteral("config"))));

  ::testing::UnitTest::GetInstance()->listeners().Append(new TApplicationObjectsCheck(&application));
  const int result = RUN_ALL_TESTS();
  // The framework's object owns Qt objects: it goes while Qt still runs.
  Kvarn::Framework::FreeApplication();
  Kvarn::Framework::TVeskFileUtils::SetAppFolder({});
  return result;
}
