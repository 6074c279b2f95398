// The application object with the user-interface library's pieces, as arn
// creates it.
#include "ARNApp.h"
#include "ARNUiApplication.h"
#include "KVWait.h"
#include "VelorApplication.h"
#include "VeskDatabase.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskInstallerUpdates.h"
#include "VeskUiServices.h"
#include "VeskWidgetDialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Kvarn;

namespace {

// Counts the language changes that installing or removing a translator
// sends to the application.
class LanguageChanges final : public QObject {
public:
  LanguageChanges() { QCoreApplication::instance()->installEventFilter(this); }
  ~LanguageChanges() override { QCoreApplication::instance()->removeEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter on the application object also sees events meant for other objects, such as the
    // widgets the change is passed on to. Checking the receiver keeps the count at one per change.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange) ++count;
    // The event is counted but not consumed, so it still reaches its receiver.
    return false;
  }
};

class ApplicationUi : public ::testing::Test {
protected:
  void SetUp() override {
    qunsetenv(kDialogScriptVariable);
    // Installs factories alone; each test then creates the application type it needs.
    InstallWidgetApplicationServices();
  }
  void TearDown() override {
    // Also runs after a test that has already freed the application, so a second call has to be
    // harmless.
    FreeApplication();
    SetDialogDisplayFactory({});
    SetComponentLocalizerFactory({});
    SetUpdatesFactory({});
    SetWaitDisplayFactory({});
    SetDatabaseFactory({});
  }
};

}  // namespace

TEST_F(ApplicationUi, WidgetDialogsAndQtFrenchTranslation) {
  ASSERT_TRUE(CreateApplication<TVelorApplication>()) << CreateApplicationError().toStdString();
  TVelorApplication& app = *AppVelor();
  auto* dialogs = dynamic_cast<TVeskDialogs*>(app.Dialogs().get());
  ASSERT_NE(dialogs, nullptr);
  EXPECT_NE(dynamic_cast<TVeskWidgetDialogDisplay*>(&dialogs->Display()), nullptr);

  auto* localizer = dynamic_cast<TVeskQtComponentLocalizer*>(app.ComponentLocalizer());
  ASSERT_NE(localizer, nullptr);
  // Creating the application builds the localizer but loads no translation; that waits for
  // Initialize.
  EXPECT_EQ(localizer->InstalledTranslator(), nullptr);
  EXPECT_NE(dynamic_cast<TVeskUpdates*>(app.Updates().get()), nullptr);
  const auto* wait = dynamic_cast<const TfrmAttendre*>(app.WaitDisplay());
  ASSERT_NE(wait, nullptr);
  EXPECT_FALSE(wait->isVisible());

  // Made after the application object, so the count starts from zero just before Initialize.
  LanguageChanges changes;
  app.Initialize();
  ASSERT_NE(localizer->InstalledTranslator(), nullptr);
  // Asks the translator directly for a known Qt text, which proves that the French catalogue was
  // really loaded and not merely that an object exists.
  EXPECT_EQ(localizer->InstalledTranslator()->translate("QPlatformTheme", "&Yes"), QStringLiteral("&Oui"));
  EXPECT_EQ(changes.count, 1);

  // English takes Qt's built-in texts; French puts the translation back.
  app.ChangeLanguageID(TVeskLangue::EN);
  EXPECT_EQ(localizer->InstalledTranslator(), nullptr);
  EXPECT_EQ(changes.count, 2);
  // Choosing the language already in force sends no event, so the widgets are not retranslated for
  // nothing.
  app.ChangeLanguageID(TVeskLangue::EN);
  EXPECT_EQ(changes.count, 2);
  app.ChangeLanguageID(TVeskLangue::FR);
  EXPECT_NE(localizer->InstalledTranslator(), nullptr);
  EXPECT_EQ(changes.count, 3);

  // The translator goes with the application object, while Qt still runs.
  FreeApplication();
  // The four changes are the French installed by Initialize, its removal for English, its return,
  // and its removal by FreeApplication. The counter must therefore outlive the application object.
  EXPECT_EQ(changes.count, 4);
}

TEST(QtComponentLocalizer, UnknownResourceIsNotFound) {
  TVeskQtComponentLocalizer localizer;
  try {
    // FAIL() returns from the test instead of throwing, so the handler below sees nothing but the
    // localizer's own exception.
    localizer.LoadAndTranslate(QStringLiteral("DevExpressXX"));
    FAIL() << "no exception";
  } catch (const EVeskException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Ressource DevExpressXX introuvable"));
  }
  // With no translation loaded, choosing an index leaves the localizer without a translator and
  // raises nothing.
  localizer.SetLanguageIndex(0);
  EXPECT_EQ(localizer.InstalledTranslator(), nullptr);
}

// The program's application object made as arn makes it: the database
// service is in its slot only once main has installed its factory.
TEST_F(ApplicationUi, TheDatabaseServiceFillsItsSlotFromMainsFactory) {
  ASSERT_TRUE(CreateApplication<Kvarn::TKVAppARN>()) << CreateApplicationError().toStdString();
  // An empty slot is a valid state: creation succeeds without a database factory, and DB() is then
  // null.
  EXPECT_EQ(VeskApp()->DB(), nullptr);
  FreeApplication();

  // The factory is consulted when the application is created, so the first object had to be freed
  // and a second one made for the slot to be filled.
  InstallDatabaseService();
  ASSERT_TRUE(CreateApplication<Kvarn::TKVAppARN>()) << CreateApplicationError().toStdString();
  const auto* db = dynamic_cast<const TVeskDatabase*>(VeskApp()->DB().get());
  ASSERT_NE(db, nullptr);
  // Creating the service opens no connection, and its database type stays Unknown at this point.
  EXPECT_FALSE(db->GetIsConnected());
  EXPECT_EQ(db->GetDatabaseType(), TVeskDBType::Unknown);
}
