// The program's project files: the application's environment and the
// project context that carries the store (ContexteProjetAvecFichier), over a
// small reference database.
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "Database.h"
#include "FichierProjet.h"
#include "MesureImplantee.h"
#include "Projet.h"
#include "RefFixture.h"
#include "ScriptedDialogs.h"
#include "VeskFileUtils.h"
#include "VeskScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

// Each test gets a new application whose dialogs go to a scripted display. SetUp only creates the
// application; a test that needs reference data calls InitialiserSur before it uses the data
// module.
class FichierProjetApplication : public ::testing::Test {
protected:
  void SetUp() override {
    // The factory is installed before the application is created, so the application can pick it
    // up. Ownership of the display passes to the caller and m_display keeps a plain pointer, valid
    // only while that owner lives.
    Kvarn::Framework::SetDialogDisplayFactory([this] {
      auto display = std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString());
      m_display = display.get();
      return display;
    });
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<TKVAppARN>()) << Kvarn::Framework::CreateApplicationError().toStdString();
  }
  // The factory captured `this`, so it has to be emptied before the fixture is destroyed.
  void TearDown() override {
    Kvarn::Framework::FreeApplication();
    m_dm.reset();
    Kvarn::Framework::SetDialogDisplayFactory({});
  }

  TKVAppARN& App() { return *AppARN(); }

  // The order matters: the data module is told to open at once, so the database folder must exist
  // first, and Initialize comes once both are there.
  void InitialiserSur(const QString& sql) {
    m_ref.Create(sql, QStringLiteral("Brisevolnée"));
    m_dm = std::make_unique<TARNDM>(nullptr, m_ref.Folder(), App().Dialogs(), TARNDM::TOpening::Now);
    App().Initialize();
  }

  // Not owned; null until the factory has run.
  Kvarn::Framework::TVeskScriptedDialogDisplay* m_display = nullptr;
  Kvarn::Testing::RefFixture::TRefFolder m_ref;
  std::unique_ptr<TARNDM> m_dm;
};

// The project's own save and load go through the application: the data
// module's project connection, the password setting, the program's names
// and the executable's version, the catalogue of the reference data.
TEST_F(FichierProjetApplication, TheProjectFileGoesThroughTheApplication) {
  InitialiserSur(QString::fromUtf8(Kvarn::Testing::RefFixture::kCatalogue));
  const TKVARNProjetReference reference = ContexteProjetAvecFichier(App(), *m_dm);
  TKVARNProject prj(reference);
  TKVARNBatiment& site = prj.Sites().Add(std::make_unique<TKVARNBatiment>(&prj));
  site.SetNo(prj.GetProchainNoBatiment());
  site.SetNom(QStringLiteral("Entrepôt"));
  // The sequence number comes from the project, while 10 is the measure's ID in the catalogue.
  auto mesure = std::make_unique<TKVARNMesureImplantee>(prj.GetProchainNoMesure());
  mesure->SetNoMesureID(10);
  mesure->SetMesureInfo(App().ListeFamilleMesure().FindMesureByID(10));
  site.MesuresImplantees().Add(std::move(mesure));

  QTemporaryDir dir;
  // The name has no extension on purpose: the save adds ".kvarn", and Filename() then reports the
  // completed name.
  const QString fichier = QDir(dir.path()).filePath(QStringLiteral("projet"));
  const QString kvarn = fichier + QStringLiteral(".kvarn");
  ASSERT_TRUE(prj.SaveToFile(fichier));
  EXPECT_EQ(prj.Filename(), kvarn);
  Kvarn::Storage::TDbConnection& cnx = m_dm->FDProject();
  EXPECT_TRUE(cnx.IsOpen());
  // The whole list is compared, order included. After the save, Database names the final file.
  EXPECT_EQ(cnx.Params(), QStringList({QStringLiteral("DriverID=SQLite"), QStringLiteral("OpenMode=CreateUTF8"),
                                       QStringLiteral("Database=") + kvarn, QStringLiteral("Password=TarnWisp")}));
  {
    // The block ends the query before LoadFromFile uses the same connection again with another
    // open mode.
    Kvarn::Storage::TDbQuery entete(cnx, QStringLiteral("SELECT KV_PROG, KV_Version, KV_ExeVersion FROM tblVelorMaudin"));
    entete.Open();
    EXPECT_EQ(entete.AsString(0), QStringLiteral("KV-ARN"));
    EXPECT_EQ(entete.AsString(1), QStringLiteral("5.1"));
    EXPECT_EQ(entete.AsString(2), Kvarn::Framework::TVeskFileUtils::GetExeVersion(Kvarn::Framework::TVeskFileUtils::GetDllorAppPath()));
    // The literal pins the value: the comparison above would also pass if both sides were empty.
    EXPECT_EQ(entete.AsString(2), QStringLiteral("5.1.0.1"));
  }

  TKVARNProject relu(reference);
  ASSERT_TRUE(relu.LoadFromFile(kvarn, false));
  EXPECT_EQ(cnx.Param(QStringLiteral("OpenMode")), QStringLiteral("ReadWrite"));
  ASSERT_EQ(relu.Sites().Count(), 1);
  const TKVARNMesureImplantee& lue = *relu.Sites().Items(0).MesuresImplantees().Values().front();
  // Pointers are compared, so the reloaded measure must refer to the application's own catalogue
  // entry and not to a copy.
  EXPECT_EQ(lue.MesureInfo(), App().ListeFamilleMesure().FindMesureByID(10));
  // Neither the save nor the load showed a dialog; the export below comes after this check.
  EXPECT_TRUE(m_display->Records().empty());
  EXPECT_TRUE(relu.ExportFinal(QDir(dir.path()).filePath(QStringLiteral("copie"))));
  EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("copie.kvarn"))));
  // An export writes a copy: the project keeps the name of the file it was loaded from.
  EXPECT_EQ(relu.Filename(), kvarn);
}

// Without a store in its context, a project neither saves nor loads.
TEST(FichierProjetSansStockage, SavingAndLoadingRaise) {
  TKVARNRoleResponsableDict roles;
  TKVARNOptionParticipationDict options;
  ScriptedDialogs dialogs;
  TKVARNProject prj({roles, options, dialogs.service, {}, false, {}});
  // Wrapping the calls in std::function<void()> drops their results, so one check serves all
  // three. ADD_FAILURE does not stop the loop, so a call that fails to throw still lets the next
  // ones run.
  for (const auto& action : std::initializer_list<std::function<void()>>{
           [&] { prj.SaveToFile(QStringLiteral("x")); }, [&] { prj.LoadFromFile(QStringLiteral("x"), false); },
           [&] { prj.ExportFinal(QStringLiteral("x")); }}) {
    try {
      action();
      ADD_FAILURE() << "no exception";
    } catch (const EKVARNAssertionFailed& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Application non initialisée"));
    }
  }
}

}  // namespace
