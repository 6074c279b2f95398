// The main of every test program. It makes the program's one Qt application
// object before the first test and keeps it until the last has run, so that
// the tests of a program hold in any order and in one process: no test makes
// or destroys an application object of its own. The kind of object is the
// program's (kvarn_add_test's APPLICATION): a core, GUI or widget application.
#include "VeskAppCustom.h"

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

namespace {

// Fails the test that replaced or destroyed the Qt application object, and
// the test or suite that left the framework's application object behind (the
// next CreateApplication would fail on it); a suite may keep one made in its
// SetUpTestSuite for its tests. What is left is freed, so the next starts clean.
class TApplicationObjectsCheck final : public ::testing::EmptyTestEventListener {
public:
  explicit TApplicationObjectsCheck(const QCoreApplication* application) : m_application(application) {}

  void OnTestStart(const ::testing::TestInfo&) override { m_suiteObject = Morvex::VeskApp(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (QCoreApplication::instance() != m_application)
      ADD_FAILURE() << "the test replaced or destroyed the program's Qt application object";
    if (Morvex::VeskApp() && Morvex::VeskApp() != m_suiteObject) {
      ADD_FAILURE() << "the test left the framework's application object (FreeApplication)";
      Morvex::FreeApplication();
    }
  }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override {
    if (!Morvex::VeskApp()) return;
    ADD_FAILURE() << "the suite left the framework's application object (FreeApplication)";
    Morvex::FreeApplication();
  }

private:
  const QCoreApplication* m_application;
  const Morvex::TVeskAppCustom* m_suiteObject = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  // Windows of the tests are never shown on a screen.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TTestApplication application(argc, argv);

  ::testing::UnitTest::GetInstance()->listeners().Append(new TApplicationObjectsCheck(&application));
  const int result = RUN_ALL_TESTS();
  // The framework's object owns Qt objects: it goes while Qt still runs.
  Morvex::FreeApplication();
  return result;
}
