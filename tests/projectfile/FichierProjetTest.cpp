// The project file: the round trip of every field, the schema as the file
// holds it, the stored forms and rules of each column, the ".bak" rules,
// the refusals and anomalies of loading, the files of earlier versions and
// the final export.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "../storage/ReferenceCodec.h"
#include "../storage/StorageTestSupport.h"
#include "FichierProjetFixture.h"
#include "FichierProjetFormat.h"

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using Etat = TKVARNEtatMesure;

// GoogleTest builds a new fixture object for each TEST_F, so the tests share no state: each has
// its own f, and with it its own connection, journal and scripted dialogs. File names such as
// "bon.kvarn" or "v50.kvarn" can therefore recur from test to test.
class FichierProjetTest : public ::testing::Test {
protected:
  FichierEssai f;
};

TEST_F(FichierProjetTest, AFullyPopulatedProjectRoundTripsFieldByField) {
  auto prj = ProjetComplet();
  // Marks the project as modified before the save. Without it, the check below that IsModified()
  // is false could pass on a project that was clean from the start, and would say nothing about
  // the save.
  prj->DataChanged();
  const QString fichier = f.Chemin(QStringLiteral("complet.kvarn"));
  ASSERT_TRUE(f.Store().Enregistrer(*prj, fichier));
  EXPECT_FALSE(prj->IsModified());
  EXPECT_EQ(prj->Filename(), fichier);
  EXPECT_EQ(prj->DBID(), 1);
  // A save leaves the shared connection open on the file it wrote. This is why so many tests here
  // call f.cnx.Close() before they copy the file, read its bytes or change it with f.Modifier.
  EXPECT_TRUE(f.cnx.IsOpen());
  EXPECT_EQ(f.cnx.Param(QStringLiteral("Database")), fichier);
  EXPECT_TRUE(f.journal.Lignes().contains(QStringLiteral("INFO|KV ID 1 ")));

  bool ok = false;
  // The file is read into a separate project, so the comparison below sets what was saved against
  // what was read. The outcome comes back through ok, and the boxes shown are printed if it is
  // false.
  auto relu = f.Charger(fichier, &ok);
  ASSERT_TRUE(ok) << f.ref.Boxes().join(u'\n').toStdString();
  EXPECT_TRUE(f.ref.Boxes().isEmpty());
  // Decrire turns a project into a list of texts, which makes two projects comparable although
  // their measures carry different ID() values after a load.
  AttendreMemesChamps(Decrire(*prj), Decrire(*relu));
  EXPECT_FALSE(relu->IsModified());
  EXPECT_EQ(relu->Filename(), fichier);
  EXPECT_EQ(relu->DBProgName(), QStringLiteral("KV-ARN"));
  EXPECT_EQ(relu->DBProgVers(), QStringLiteral("5.1"));
  EXPECT_EQ(relu->EXEProgVersion(), QStringLiteral("5.1.0.1"));
  // The power fixed support is written, so the totals survive the reload.
  EXPECT_GT(prj->Sites().Items(0).MesuresImplantees().Values()[0]->PuissanceAppuiFixe(), 0.0);
  EXPECT_EQ(relu->GetAppuiTotal(), prj->GetAppuiTotal());
  EXPECT_EQ(f.Valeur(fichier, QStringLiteral("SELECT count(*) FROM tblResponsable")).toInt(), 2);
}

// ID() belongs to the object in memory and is drawn anew at each load, while NoSequentiel() comes
// from the file. Code that has to recognise a measure across two loads can use only the second.
TEST_F(FichierProjetTest, LoadingTwiceGivesNewGuidsAndTheSameSequentialNumbers) {
  auto prj = ProjetComplet();
  const QString fichier = f.Chemin(QStringLiteral("deux.kvarn"));
  f.Store().Enregistrer(*prj, fichier);
  auto a = f.Charger(fichier);
  auto b = f.Charger(fichier);
  const auto& ma = a->Sites().Items(1).MesuresImplantees().Values();
  const auto& mb = b->Sites().Items(1).MesuresImplantees().Values();
  ASSERT_EQ(ma.size(), 3u);
  ASSERT_EQ(mb.size(), 3u);
  // The sizes are asserted above because the loop indexes both lists and the original project with
  // the same i. EXPECT checks there would let a short list be read past its end.
  for (std::size_t i = 0; i < ma.size(); ++i) {
    EXPECT_NE(ma[i]->ID(), mb[i]->ID());
    EXPECT_NE(ma[i]->ID(), prj->Sites().Items(1).MesuresImplantees().Values()[i]->ID());
    EXPECT_EQ(ma[i]->NoSequentiel(), mb[i]->NoSequentiel());
    // The numbering runs on through the project and does not restart at each building. The first
    // building holds three measures, so the second one starts at 4: i = 0 gives 4 and i = 2 gives
    // 6.
    EXPECT_EQ(ma[i]->NoSequentiel(), static_cast<int>(4 + i));
  }
}

// The five statements as the file must hold them, decrypted by the test
// codec and read by plain SQLite.
TEST_F(FichierProjetTest, TheSchemaOfASavedFileIsTheFiveStatements) {
  auto prj = ProjetComplet();
  const QString fichier = f.Chemin(QStringLiteral("schema.kvarn"));
  f.Store().Enregistrer(*prj, fichier);
  // Releases the file that the save left open, so that the raw bytes are read below from a file
  // that no connection is using.
  f.cnx.Close();

  QFile in(fichier);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray plain;
  // The file is not opened through the project's own storage classes here. Were the writer and the
  // reader to share a mistake in the encryption, a round trip would still succeed, while this
  // decoding with the separate test codec would fail.
  ASSERT_TRUE(Kvarn::Testing::ReferenceCodec::Decode(in.readAll(), kMotDePasseEssai.toUtf8(), plain));
  const QString clair = f.Chemin(QStringLiteral("clair.sqlite"));
  QFile out(clair);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(plain);
  // SQLite opens the decrypted copy by its name, so the bytes still buffered in the QFile must
  // reach the disk first. Without the close, SQLite could find a short file.
  out.close();

  sqlite3* db = nullptr;
  // Opened read-only through the plain C interface, so that nothing in this check can alter the
  // copy or depend on the project's connection settings.
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(clair).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // The tables declare AUTOINCREMENT, for which SQLite adds its own table sqlite_sequence; the
  // filter on "tbl%" keeps that one out. The order by rowid gives the tables in the order of their
  // creation, which the comparison by index below relies on.
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name LIKE 'tbl%' ORDER BY rowid",
                         -1, &st, nullptr),
      SQLITE_OK);
  QStringList schema;
  // The pointer from sqlite3_column_text is good only until the next step on the statement, so the
  // text is copied into a QString at once.
  while (sqlite3_step(st) == SQLITE_ROW)
    schema << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  // The statement has to be finalized before the database is closed: sqlite3_close refuses with
  // SQLITE_BUSY while a prepared statement is left.
  sqlite3_finalize(st);
  sqlite3_close(db);

  // SQLite keeps the text of a CREATE TABLE as it was given, so this comparison covers spacing,
  // case and type words as well as the columns. The types act only through their affinity:
  // NVARCHAR(n) gives TEXT with no limit on length, FLOAT gives REAL, and BIT and DATE give
  // NUMERIC, under which 0 and 1 stay integers and a date text stays text. The column rule test
  // further down shows the effects.
  const QStringList attendu = {
      QStringLiteral("CREATE TABLE tblVelorMaudin (id_VelorMaudin INTEGER PRIMARY KEY autoincrement NOT NULL, "
                     "KV_PROG NVARCHAR(50) NULL, KV_Version NVARCHAR(50) NULL, KV_ExeVersion NVARCHAR(50) NULL)"),
      QStringLiteral(
          "CREATE TABLE tblProjet (id_Projet INTEGER PRIMARY KEY autoincrement NOT NULL, Projet_Titre NVARCHAR(100) "
          "NULL, "
          "Projet_DernNoMesure INTEGER NOT NULL, Projet_DernNoBatiment INTEGER NOT NULL, "
          "Projet_OptionParticipationID INTEGER NULL, Projet_ParticipantNomEntreprise NVARCHAR(200) NULL, "
          "Projet_ParticipantNoIdentification NVARCHAR(25) NULL, Projet_ParticipantAdresseEntreprise NVARCHAR(250) "
          "NULL, "
          "Projet_MntAppuiTotal FLOAT NOT NULL, Projet_RemunIncitatifAdmissible BIT NOT NULL, "
          "Projet_RemunIncitatifMntPotentiel FLOAT NOT NULL, Projet_SoumisAnalyseEnergetique BIT NOT NULL, "
          "Projet_NoProjetsAnalyseEnergetique NVVARCHAR(200) NULL, Projet_RemunIncitatifAdmissibleTXT NVARCHAR(50) "
          "NULL, "
          "Projet_OptionParticipationTXT NVARCHAR(50) NULL, Projet_SeuilAdmissibilite FLOAT NOT NULL, "
          "Projet_ProgrammeAppuiKVID INTEGER NULL, Projet_ProgrammeAppuiKVTXT NVARCHAR(200) NULL, "
          "Projet_IdentificationParticipantID INTEGER NULL, Projet_IdentificationParticipantTXT NVARCHAR(200) NULL, "
          "Projet_DateDebutTravaux DATE NULL, Projet_DateFinTravaux DATE NULL, Projet_OrganismeExemptImpot BIT NOT "
          "NULL, "
          "Projet_IdentificationPartenaireID INTEGER NULL, Projet_IdentificationPartenaireTXT NVARCHAR(200) NULL, "
          "Projet_PartenaireNomEntreprise NVARCHAR(200) NULL, Projet_PartenaireNoIdentification NVARCHAR(25) NULL, "
          "Projet_PartenaireOrganismeExemptImpot BIT NOT NULL)"),
      QStringLiteral("CREATE TABLE tblResponsable (id_Responsable INTEGER PRIMARY KEY autoincrement NOT NULL, "
                     "Responsable_ProjetID INTEGER NOT NULL, Responsable_NomPrenom NVARCHAR(200) NULL, "
                     "Responsable_RoleID INTEGER NULL, "
                     "Responsable_RoleTXT NVARCHAR(50) NULL, Responsable_EstPrincipal BIT NOT NULL, "
                     "Responsable_NomEntrepriseExterne NVARCHAR(200) NULL, Responsable_Telephone NVARCHAR(25) NULL, "
                     "Responsable_Courriel NVARCHAR(100) NULL)"),
      QStringLiteral(
          "CREATE TABLE tblBatiment (id_Batiment INTEGER PRIMARY KEY autoincrement NOT NULL, Batiment_ProjetID INTEGER "
          "NULL, "
          "Batiment_No INTEGER NULL, Batiment_Confirme BIT NOT NULL, Batiment_Nom NVARCHAR(100) NOT NULL, "
          "Batiment_NatureID INTEGER NULL, Batiment_NatureDetailleeID INTEGER NULL, Batiment_SourceEnergieID INTEGER "
          "NULL, "
          "Batiment_MarcheID INTEGER NULL, Batiment_MarcheDetailleID INTEGER NULL, Batiment_TarifID INTEGER NULL, "
          "Batiment_TarifDetailleID INTEGER NULL, Batiment_MntAppuiTotal FLOAT NOT NULL, "
          "Batiment_PctRemunIncitatifPotentiel FLOAT NOT NULL, Batiment_RemunIncitatifMntPotentiel FLOAT NOT NULL, "
          "Batiment_FournisseurElectriciteID INTEGER NULL, Batiment_NoCompteFournElec NVARCHAR(20) NULL, "
          "Batiment_Adresse NVARCHAR(250) NULL, Batiment_KVNoContrat NVARCHAR(20) NULL, "
          "Batiment_KVNoCompteur NVARCHAR(20) NULL, Batiment_DateFinTravaux DATE NULL, Batiment_AppuiEstBonifie BIT "
          "NOT NULL, "
          "Batiment_NatureTXT NVARCHAR(100) NULL, Batiment_NatureDetailleeTXT NVARCHAR(100) NULL, "
          "Batiment_SourceEnergieTXT NVARCHAR(100) NULL, Batiment_MarcheTXT NVARCHAR(100) NULL, "
          "Batiment_MarcheDetailleTXT NVARCHAR(100) NULL, Batiment_TarifTXT NVARCHAR(100) NULL, "
          "Batiment_TarifDetailleTXT NVARCHAR(100) NULL, Batiment_FournisseurElectriciteTXT NVARCHAR(100) NULL)"),
      QStringLiteral(
          "CREATE TABLE tblMesureImplantee (id_MesureImplantee INTEGER PRIMARY KEY autoincrement NOT NULL, "
          "MesureImplantee_BatimentID INTEGER NOT NULL, MesureImplantee_NoSequentiel INTEGER NOT NULL, "
          "MesureImplantee_MesureID INTEGER NOT NULL, MesureImplantee_ValeurXID INT NULL, "
          "MesureImplantee_ValeurX Float NOT NULL, MesureImplantee_ValeurXDesc NVARCHAR(100) NULL, "
          "MesureImplantee_ValeurYID INT NULL, MesureImplantee_ValeurY Float NOT NULL, "
          "MesureImplantee_ValeurYDesc NVARCHAR(100) NULL, MesureImplantee_ValeurYFactRecherche FLOAT NOT NULL, "
          "MesureImplantee_ValeurZID INT NULL, MesureImplantee_ValeurZ Float NOT NULL, "
          "MesureImplantee_ValeurZDesc NVARCHAR(100) NULL, MesureImplantee_ValeurKID INT NULL, "
          "MesureImplantee_ValeurKGain Float NOT NULL, MesureImplantee_ValeurKDollar Float NOT NULL, "
          "MesureImplantee_ValeurKDesc NVARCHAR(100) NULL, MesureImplantee_ValeurNID INT NULL, "
          "MesureImplantee_ValeurNGain Float NOT NULL, MesureImplantee_ValeurNDollar Float NOT NULL, "
          "MesureImplantee_ValeurNDesc NVARCHAR(100) NULL, MesureImplantee_ValeurPID INT NULL, "
          "MesureImplantee_ValeurPGain Float NOT NULL, MesureImplantee_ValeurPDollar Float NOT NULL, "
          "MesureImplantee_ValeurPDesc NVARCHAR(100) NULL, MesureImplantee_ValeurSID INT NULL, "
          "MesureImplantee_ValeurS Float NOT NULL, MesureImplantee_ValeurSDesc NVARCHAR(100) NULL, "
          "MesureImplantee_DLCModele NVARCHAR(200) NULL, MesureImplantee_DLCEstVerifie BIT NULL, "
          "MesureImplantee_DLCEstValide BIT NULL, MesureImplantee_DLCDateValidation DATETIME NULL, "
          "MesureImplantee_DLCResultatValidation NVARCHAR(500) NULL, MesureImplantee_DLCModeleHorticole NVARCHAR(500) "
          "NULL, "
          "MesureImplantee_NoteComplementaire NTEXT NULL, MesureImplantee_NoAHRI NVARCHAR(500) NULL, "
          "MesureImplantee_NoFactureKVRef NVARCHAR(500) NULL, MesureImplantee_AgricoleNoModele NVARCHAR(500) NULL, "
          "MesureImplantee_AgricoleFabricant NVARCHAR(500) NULL, MesureImplantee_EnergyStarUniqueID NVARCHAR(200) "
          "NULL, "
          "MesureImplantee_WizardUsed INTEGER INTEGER NOT NULL, MesureImplantee_DLCWizDLCDown BIT NULL, "
          "MesureImplantee_DLCWizProductID NVARCHAR(500) NULL, MesureImplantee_DLCWizDateDebutRequis BIT NULL, "
          "MesureImplantee_DLCWizDateDebut DATETIME NULL, MesureImplantee_DLCWizResponseJSON NTEXT NULL, "
          "MesureImplantee_DLCWizRepFabricant NVARCHAR(500) NULL, MesureImplantee_DLCWizRepMarque NVARCHAR(500) NULL, "
          "MesureImplantee_DLCWizRepModele NVARCHAR(2000) NULL, MesureImplantee_DLCWizRepFlux FLOAT NULL, "
          "MesureImplantee_DLCWizRepMesureSuggID INTEGER NULL, MesureImplantee_DLCWizRepMesureSuggTXT NVARCHAR(500) "
          "NULL, "
          "MesureImplantee_DLCWizMesureSuggAcceptee BIT NULL, MesureImplantee_DLCWizNoteJustificative NVARCHAR(2000) "
          "NULL, "
          "MesureImplantee_ESWizUniqueID NVARCHAR(500) NULL, MesureImplantee_ESWizAPIResponseFrom NVARCHAR(500) NULL, "
          "MesureImplantee_ESWizWizResponseJSON NTEXT NULL, MesureImplantee_ESWizRepMarque NVARCHAR(500) NULL, "
          "MesureImplantee_ESWizRepModele NVARCHAR(2000) NULL, MesureImplantee_ESWizRepColdClimat BIT NULL, "
          "MesureImplantee_ESWizCoolingCapacity FLOAT NULL, MesureImplantee_ESWizHeatingCapacity FLOAT NULL, "
          "MesureImplantee_ESWizMesureID INTEGER NULL, MesureImplantee_EtatMesureID FLOAT NULL, "
          "MesureImplantee_IncitatifExclusAgricole BIT NOT NULL, MesureImplantee_EnergiePctAppuiFixeUnitaire INT NOT "
          "NULL, "
          "MesureImplantee_EnergieNiveauAppuiUnitaire FLOAT NOT NULL, "
          "MesureImplantee_EnergieAppuiUnitaireMultipleX BIT NOT NULL, "
          "MesureImplantee_EnergieAppuiUnitaireMultipleY BIT NOT NULL, "
          "MesureImplantee_EnergieAppuiUnitaireMultiple FLOAT NOT NULL, MesureImplantee_EnergieAppuiUnitaire FLOAT "
          "NULL, "
          "MesureImplantee_PuissancePctAppuiFixeUnitaire INT NOT NULL, "
          "MesureImplantee_PuissanceNiveauAppuiUnitaire FLOAT NOT NULL, "
          "MesureImplantee_PuissanceAppuiUnitaireMultipleX BIT NOT NULL, "
          "MesureImplantee_PuissanceAppuiUnitaireMultipleY BIT NOT NULL, "
          "MesureImplantee_PuissanceAppuiUnitaireMultiple FLOAT NOT NULL, "
          "MesureImplantee_PuissanceAppuiUnitaire FLOAT NULL, MesureImplantee_PuissanceGDPPctAppuiFixeUnitaire INT NOT "
          "NULL, "
          "MesureImplantee_PuissanceGDPNiveauAppuiUnitaire FLOAT NOT NULL, "
          "MesureImplantee_PuissanceGDPAppuiUnitaireMultipleX BIT NOT NULL, "
          "MesureImplantee_PuissanceGDPAppuiUnitaireMultipleY BIT NOT NULL, "
          "MesureImplantee_PuissanceGDPAppuiUnitaireMultiple FLOAT NOT NULL, "
          "MesureImplantee_PuissanceGDPAppuiUnitaire FLOAT NULL, MesureImplantee_EnergieAppuiFixe FLOAT NULL, "
          "MesureImplantee_EnergieNiveauAppui FLOAT NOT NULL, MesureImplantee_EnergieMesureCourbeID INT NULL, "
          "MesureImplantee_EnergieEconomieElectrique INTEGER NOT NULL, "
          "MesureImplantee_EnergieEconomieAdmissible INTEGER NOT NULL, MesureImplantee_EnergieMntAppui FLOAT NOT NULL, "
          "MesureImplantee_PuissanceAppuiFixe FLOAT NULL, MesureImplantee_PuissanceNiveauAppui FLOAT NOT NULL, "
          "MesureImplantee_PuissanceMesureCourbeID INT NULL, MesureImplantee_PuissanceEconomie FLOAT NOT NULL, "
          "MesureImplantee_PuissanceMntAppui FLOAT NOT NULL, MesureImplantee_PuissanceGDPAppuiFixe FLOAT NULL, "
          "MesureImplantee_PuissanceGDPNiveauAppui FLOAT NOT NULL, MesureImplantee_PuissanceGDPMesureCourbeID INT "
          "NULL, "
          "MesureImplantee_PuissanceGDPEconomie FLOAT NOT NULL, MesureImplantee_PuissanceGDPMntAppui FLOAT NOT NULL, "
          "MesureImplantee_MontantAppuiTotal FLOAT NOT NULL, MesureImplantee_FamilleTXT NVARCHAR(1000) NOT NULL, "
          "MesureImplantee_MesureTXT NVARCHAR(250) NOT NULL, MesureImplantee_EtatMesureTXT NVARCHAR(250) NULL)"),
  };
  // The loop below indexes both lists, so a difference in the number of tables must stop the test
  // here.
  ASSERT_EQ(schema.size(), attendu.size());
  for (int i = 0; i < attendu.size(); ++i) EXPECT_EQ(schema[i], attendu[i]);
  // Ties the list that the program exposes to the same literal texts. A change to the schema has
  // to be made in both places, and the new text then becomes what this test demands of a saved
  // file.
  EXPECT_EQ(SchemaFichierProjet(), attendu);
}

// The extension is judged without regard to case, and another extension does not count as one.
// "notes.txt" becomes "notes.txt.kvarn" with its ".txt" kept, while "Projet.KVARN" stays as typed.
// Filename() must hold the completed name, since later saves and reloads start from it.
TEST_F(FichierProjetTest, TheNameGetsTheProjectExtensionUnlessItHasIt) {
  struct Cas {
    const char* donne;
    const char* ecrit;
  };
  const Cas cas[] = {{"projet", "projet.kvarn"}, {"notes.txt", "notes.txt.kvarn"}, {"Projet.KVARN", "Projet.KVARN"}};
  for (const Cas& c : cas) {
    // A new project for each case, so that each one is a first save: a project that already had a
    // file name would bring the rules for replacing files into play.
    auto prj = ProjetCompletPourEnvoi();
    f.Store().Enregistrer(*prj, f.Chemin(QLatin1String(c.donne)));
    EXPECT_EQ(prj->Filename(), f.Chemin(QLatin1String(c.ecrit))) << c.donne;
    EXPECT_TRUE(QFile::exists(f.Chemin(QLatin1String(c.ecrit)))) << c.donne;
  }
  // The whole content of the directory is compared, so a leftover temporary file or ".bak" would
  // fail too. "Projet.KVARN" and "projet.kvarn" stand side by side as two files, which needs a
  // file system that tells case apart. Capitals sort before small letters in this list.
  EXPECT_EQ(f.Fichiers(), QStringList({QStringLiteral("Projet.KVARN"), QStringLiteral("notes.txt.kvarn"),
                                       QStringLiteral("projet.kvarn")}));
}

// What the file holds for the rules of the columns, each case on the
// project that validates for sending, changed as the case says.
TEST_F(FichierProjetTest, EachColumnRuleAsTheFileHoldsIt) {
  using Prj = TKVARNProject;
  // The return type is spelt out because a lambda without it would return a copy, and the cases
  // would then change a building that is not the project's.
  const auto site = [](Prj& p) -> TKVARNBatiment& { return p.Sites().Items(0); };
  // Captures the lambda above and goes through it to the first measure of the first building. The
  // cases change that measure, and their queries read its row back.
  const auto mesure = [site](Prj& p) -> TKVARNMesureImplantee& {
    return *site(p).MesuresImplantees().Values().front();
  };
  // Each case is one rule: a change to the base project, a query that reads one value from the
  // saved file, and the value it must find. A null changer leaves the project as it is built.
  struct Cas {
    const char* nom;
    std::function<void(Prj&)> changer;
    const char* sql;
    QVariant attendu;  // a null QVariant: NULL
  };
  const TKVARNFournisseurElectricite& kv = ReferenceExpediee::VelorMaudin();
  const TKVARNFournisseurElectricite& autre = ReferenceExpediee::AutreFournisseur();
  // Limits are tried on both sides: a works date of 2010-12-31 is stored as NULL and 2011-01-01 as
  // text, a GDP curve of -1 as NULL and 1 as 1. Some columns keep what others drop: an unset
  // building end date is written as day 0, 1899-12-30, and not as NULL, and the heat-pump measure
  // id keeps -1. The 3000 characters put into an NVARCHAR(2000) column come back whole, as SQLite
  // does not enforce the declared length.
  const Cas cas[] = {
      {"header program", nullptr, "SELECT KV_PROG FROM tblVelorMaudin", QStringLiteral("KV-ARN")},
      {"header version", nullptr, "SELECT KV_Version FROM tblVelorMaudin", QStringLiteral("5.1")},
      {"header executable", nullptr, "SELECT KV_ExeVersion FROM tblVelorMaudin", QStringLiteral("5.1.0.1")},
      {"no option: no id", [](Prj& p) { p.SetOptionParticipation(nullptr); },
       "SELECT Projet_OptionParticipationID FROM tblProjet", QVariant()},
      {"no option: no text", [](Prj& p) { p.SetOptionParticipation(nullptr); },
       "SELECT Projet_OptionParticipationTXT FROM tblProjet", QVariant()},
      {"option text", nullptr, "SELECT Projet_OptionParticipationTXT FROM tblProjet",
       QStringLiteral("Participant seul")},
      {"empty text is NULL", [](Prj& p) { p.SetTitre(QString()); }, "SELECT Projet_Titre FROM tblProjet", QVariant()},
      {"address only for the aggregator",
       [](Prj& p) { p.SetParticipantAdresseEntreprise(QStringLiteral("1, rue Principale")); },
       "SELECT Projet_ParticipantAdresseEntreprise FROM tblProjet", QVariant()},
      {"works date 2010-12-31", [](Prj& p) { p.SetDateDebutTravaux(QDate(2010, 12, 31)); },
       "SELECT Projet_DateDebutTravaux FROM tblProjet", QVariant()},
      {"works date 2011-01-01", [](Prj& p) { p.SetDateFinTravaux(QDate(2011, 1, 1)); },
       "SELECT Projet_DateFinTravaux FROM tblProjet", QStringLiteral("2011-01-01")},
      {"no works date", [](Prj& p) { p.SetDateFinTravaux(QDate()); }, "SELECT Projet_DateFinTravaux FROM tblProjet",
       QVariant()},
      {"threshold as a real", nullptr, "SELECT Projet_SeuilAdmissibilite FROM tblProjet", 2500.0},
      {"programme text", nullptr, "SELECT Projet_ProgrammeAppuiKVTXT FROM tblProjet", QStringLiteral("Tremvalis")},
      {"BIT as 0", nullptr, "SELECT Projet_OrganismeExemptImpot FROM tblProjet", qint64(0)},
      {"BIT as 1", [](Prj& p) { p.SetOrganismeExemptImpot(true); }, "SELECT Projet_OrganismeExemptImpot FROM tblProjet",
       qint64(1)},
      {"maker: no address", [&](Prj& p) { site(p).SetAdresse(QStringLiteral("1, rue Principale")); },
       "SELECT Batiment_Adresse FROM tblBatiment", QVariant()},
      {"maker: contract", nullptr, "SELECT Batiment_KVNoContrat FROM tblBatiment", kContratValide},
      {"maker: meter", nullptr, "SELECT Batiment_KVNoCompteur FROM tblBatiment", kCompteurValide},
      {"maker: supplier text", nullptr, "SELECT Batiment_FournisseurElectriciteTXT FROM tblBatiment",
       QStringLiteral("Velor-Maudin")},
      {"maker, account not valid: no contract", [&](Prj& p) { site(p).SetNoCompteFournElec(QStringLiteral("12")); },
       "SELECT Batiment_KVNoContrat FROM tblBatiment", QVariant()},
      {"other supplier: address", [&](Prj& p) { site(p).SetFournisseurElectricite(&autre); },
       "SELECT Batiment_Adresse FROM tblBatiment", QStringLiteral("12, rue des Érables, Valbrune")},
      {"other supplier: no contract", [&](Prj& p) { site(p).SetFournisseurElectricite(&autre); },
       "SELECT Batiment_KVNoContrat FROM tblBatiment", QVariant()},
      {"other supplier: no meter", [&](Prj& p) { site(p).SetFournisseurElectricite(&autre); },
       "SELECT Batiment_KVNoCompteur FROM tblBatiment", QVariant()},
      {"other supplier: account", [&](Prj& p) { site(p).SetFournisseurElectricite(&autre); },
       "SELECT Batiment_NoCompteFournElec FROM tblBatiment", kCompteValide},
      {"no supplier: no id", [&](Prj& p) { site(p).SetFournisseurElectricite(nullptr); },
       "SELECT Batiment_FournisseurElectriciteID FROM tblBatiment", QVariant()},
      {"no supplier: nothing of the supplier", [&](Prj& p) { site(p).SetFournisseurElectricite(nullptr); },
       "SELECT coalesce(Batiment_NoCompteFournElec, Batiment_Adresse, Batiment_KVNoContrat, Batiment_KVNoCompteur, "
       "Batiment_FournisseurElectriciteTXT) FROM tblBatiment",
       QVariant()},
      {"supplier id", [&](Prj& p) { site(p).SetFournisseurElectricite(&kv); },
       "SELECT Batiment_FournisseurElectriciteID FROM tblBatiment", qint64(1)},
      {"building without end date: day 0", nullptr, "SELECT Batiment_DateFinTravaux FROM tblBatiment",
       QStringLiteral("1899-12-30")},
      {"building end date", [&](Prj& p) { site(p).SetDateFinTravaux(QDate(2009, 7, 1)); },
       "SELECT Batiment_DateFinTravaux FROM tblBatiment", QStringLiteral("2009-07-01")},
      {"detailed tariff text", nullptr, "SELECT Batiment_TarifDetailleTXT FROM tblBatiment", TarifDetailleTXT(13)},
      {"no energy curve", [&](Prj& p) { mesure(p).SetEnergieMesureCourbeID(0); },
       "SELECT MesureImplantee_EnergieMesureCourbeID FROM tblMesureImplantee", QVariant()},
      {"power curve kept without energy curve",
       [&](Prj& p) {
         // The energy curve 0 is stored as NULL, as the case before shows, yet the power curve
         // beside it must keep its 7. Each curve column is thus decided by its own id and not by
         // that of the energy curve.
         mesure(p).SetEnergieMesureCourbeID(0);
         mesure(p).SetPuissanceMesureCourbeID(7);
       },
       "SELECT MesureImplantee_PuissanceMesureCourbeID FROM tblMesureImplantee", qint64(7)},
      {"GDP curve 1 kept", [&](Prj& p) { mesure(p).SetPuissanceGDPMesureCourbeID(1); },
       "SELECT MesureImplantee_PuissanceGDPMesureCourbeID FROM tblMesureImplantee", qint64(1)},
      {"GDP curve -1: NULL", [&](Prj& p) { mesure(p).SetPuissanceGDPMesureCourbeID(-1); },
       "SELECT MesureImplantee_PuissanceGDPMesureCourbeID FROM tblMesureImplantee", QVariant()},
      {"X id 0: NULL", nullptr, "SELECT MesureImplantee_ValeurXID FROM tblMesureImplantee", QVariant()},
      {"K id 2", [&](Prj& p) { mesure(p).SetValeurKID(2); }, "SELECT MesureImplantee_ValeurKID FROM tblMesureImplantee",
       qint64(2)},
      {"heat-pump measure id kept below 1", [&](Prj& p) { mesure(p).SetWizESRepMesureID(-1); },
       "SELECT MesureImplantee_ESWizMesureID FROM tblMesureImplantee", qint64(-1)},
      {"catalogue measure id", nullptr, "SELECT MesureImplantee_MesureID FROM tblMesureImplantee", qint64(240)},
      {"validation date 2010-12-31: NULL",
       [&](Prj& p) { mesure(p).SetDLCDateValidation(QDateTime(QDate(2010, 12, 31), QTime(23, 59))); },
       "SELECT MesureImplantee_DLCDateValidation FROM tblMesureImplantee", QVariant()},
      {"validation date 2011-01-01",
       [&](Prj& p) { mesure(p).SetDLCDateValidation(QDateTime(QDate(2011, 1, 1), QTime(8, 30, 0, 250))); },
       "SELECT MesureImplantee_DLCDateValidation FROM tblMesureImplantee", QStringLiteral("2011-01-01 08:30:00.250")},
      {"lighting start date always written", nullptr, "SELECT MesureImplantee_DLCWizDateDebut FROM tblMesureImplantee",
       QStringLiteral("1899-12-30 00:00:00.000")},
      {"state code as a real", nullptr, "SELECT typeof(MesureImplantee_EtatMesureID) FROM tblMesureImplantee",
       QStringLiteral("real")},
      {"state text", nullptr, "SELECT MesureImplantee_EtatMesureTXT FROM tblMesureImplantee", QStringLiteral("Valide")},
      {"no state text after 3", [&](Prj& p) { mesure(p).SetEtat(Etat::DLCHorticole); },
       "SELECT MesureImplantee_EtatMesureTXT FROM tblMesureImplantee", QVariant()},
      {"power fixed support written", [&](Prj& p) { mesure(p).SetPuissanceAppuiFixe(75.5); },
       "SELECT MesureImplantee_PuissanceAppuiFixe FROM tblMesureImplantee", 75.5},
      {"GDP fixed support not written", [&](Prj& p) { mesure(p).SetPuissanceGDPAppuiFixe(75.5); },
       "SELECT MesureImplantee_PuissanceGDPAppuiFixe FROM tblMesureImplantee", QVariant()},
      {"savings of a measure that does not count", [&](Prj& p) { mesure(p).SetEtat(Etat::NonValide); },
       "SELECT MesureImplantee_EnergieEconomieAdmissible FROM tblMesureImplantee", qint64(0)},
      {"family text", nullptr, "SELECT MesureImplantee_FamilleTXT FROM tblMesureImplantee",
       QStringLiteral("Régulation et optimisation")},
      {"long text kept whole", [&](Prj& p) { mesure(p).SetWizDLCRepModele(QString(3000, QLatin1Char('m'))); },
       "SELECT length(MesureImplantee_DLCWizRepModele) FROM tblMesureImplantee", qint64(3000)},
  };
  // Numbers the files from "regle1" on, so that each case is a first save under a new name and
  // cannot read a value that an earlier case left behind.
  int n = 0;
  for (const Cas& c : cas) {
    auto prj = ProjetCompletPourEnvoi();
    // Calling an empty std::function throws std::bad_function_call, hence the test before the call
    // for the cases that change nothing.
    if (c.changer) c.changer(*prj);
    const QString fichier = f.Chemin(QStringLiteral("regle%1.kvarn").arg(++n));
    ASSERT_TRUE(f.Store().Enregistrer(*prj, fichier)) << c.nom;
    const QVariant valeur = f.Valeur(fichier, QLatin1String(c.sql));
    // NULL is compared apart from the value, so that a stored 0 or an empty text cannot pass for a
    // NULL, nor a NULL for either of them. The value itself is then compared only where one is
    // expected.
    EXPECT_EQ(valeur.isNull(), c.attendu.isNull()) << c.nom << ": " << valeur.toString().toStdString();
    if (!c.attendu.isNull()) {
      EXPECT_EQ(valeur, c.attendu) << c.nom << ": " << valeur.toString().toStdString();
    }
  }
}

// Day 0, the dates before 2011 and the NULL lighting start date, as read back.
TEST_F(FichierProjetTest, DatesReadBackAsTheModelKeepsThem) {
  auto prj = ProjetCompletPourEnvoi();
  // One day before the first works date that the file keeps. The save stores NULL for it, so the
  // reload must give an invalid date and not 2010-12-31. The end date is left alone and shows that
  // a later date comes through.
  prj->SetDateDebutTravaux(QDate(2010, 12, 31));
  TKVARNMesureImplantee& m = *prj->Sites().Items(0).MesuresImplantees().Values().front();
  // The milliseconds are set to 6 so that a lost fraction of a second, or one written without its
  // leading zeros, would show in the comparison after the reload.
  m.SetDLCDateValidation(QDateTime(QDate(2019, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));
  const QString fichier = f.Chemin(QStringLiteral("dates.kvarn"));
  f.Store().Enregistrer(*prj, fichier);

  auto relu = f.Charger(fichier);
  EXPECT_FALSE(relu->GetDateDebutTravaux().isValid());
  EXPECT_EQ(relu->GetDateFinTravaux(), QDate(2018, 6, 30));
  // The building has no end date, which the file holds as 1899-12-30. The reader must turn that
  // day back into an invalid date, or the building would seem to have been finished in 1899.
  EXPECT_FALSE(relu->Sites().Items(0).DateFinTravaux().isValid());
  const TKVARNMesureImplantee& r = *relu->Sites().Items(0).MesuresImplantees().Values().front();
  // An unset lighting start date is written as day 0 and comes back invalid. A NULL in the same
  // column is another case, tried below, and reads as 1 January 2000.
  EXPECT_FALSE(r.WizDLCDateDebutTravaux().isValid());
  EXPECT_EQ(r.DLCDateValidation(), QDateTime(QDate(2019, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));

  // The other stored forms that the reader takes: a Julian day, "True".
  f.cnx.Close();
  // The statement has no WHERE, so it changes each measure row. The Julian day given for 6:00 on
  // 2019-01-01 is the number 2458484.75: days start at noon in that count, so midnight is .5 and
  // six hours more make .75. The words 'True' and 'False' stay texts in a BIT column, and the
  // reader has to understand them.
  f.Modifier(fichier, QStringLiteral("UPDATE tblMesureImplantee SET MesureImplantee_DLCWizDateDebut = NULL, "
                                     "MesureImplantee_DLCDateValidation = julianday('2019-01-01 06:00:00'), "
                                     "MesureImplantee_DLCEstValide = 'True', MesureImplantee_DLCEstVerifie = 'False'"));
  relu = f.Charger(fichier);
  const TKVARNMesureImplantee& n = *relu->Sites().Items(0).MesuresImplantees().Values().front();
  // The date used for a NULL start date. Files of version 1.0, which have no such column, get the
  // same date in the test of earlier versions below, so the two paths have to stay in agreement.
  EXPECT_EQ(n.WizDLCDateDebutTravaux(), QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
  EXPECT_EQ(n.DLCDateValidation(), QDateTime(QDate(2019, 1, 1), QTime(6, 0), Qt::UTC));
  EXPECT_TRUE(n.DLCEstValide());
  EXPECT_FALSE(n.DLCEstVerifie());
}

// A measure's date-times are wall clocks: in a zone with daylight saving,
// times of the night the clocks go from 2:00 to 3:00 survive a save, a
// load and a second save as they were entered.
TEST_F(FichierProjetTest, WallClockTimesInADaylightSavingGapSurviveSaveAndLoad) {
  // The guard has a name so that it lives until the end of the test. An unnamed temporary would be
  // destroyed at the end of this line, before the first save takes place.
  const Kvarn::Testing::StorageTest::TLocalZone zone("America/Montreal");
  // On 10 March 2019 the clocks of this zone went from 2:00 straight to 3:00, so 2:30:15 is a
  // local time that did not exist. Held as UTC the value can be represented. A conversion to local
  // time on the way to the file or back would move it by an hour or more.
  const QDateTime validation(QDate(2019, 3, 10), QTime(2, 30, 15, 125), Qt::UTC);
  // The same night one year earlier, at exactly 2:00, the first moment that was skipped. Together
  // the two dates try the inside and the edge of the gap, and two different columns.
  const QDateTime debut(QDate(2018, 3, 11), QTime(2, 0), Qt::UTC);
  auto prj = ProjetCompletPourEnvoi();
  TKVARNMesureImplantee& m = *prj->Sites().Items(0).MesuresImplantees().Values().front();
  m.SetDLCDateValidation(validation);
  m.SetWizDLCDateDebutTravaux(debut);
  const QString fichier = f.Chemin(QStringLiteral("heure.kvarn"));
  ASSERT_TRUE(f.Store().Enregistrer(*prj, fichier));

  auto relu = f.Charger(fichier);
  const TKVARNMesureImplantee& r = *relu->Sites().Items(0).MesuresImplantees().Values().front();
  // The ISO texts are compared and not only the instants. The text carries the clock time, the
  // milliseconds and the "Z" of a UTC value, so a value that came back in another time
  // specification would fail even if it meant the same instant.
  EXPECT_EQ(r.DLCDateValidation().toString(Qt::ISODateWithMs), validation.toString(Qt::ISODateWithMs));
  EXPECT_EQ(r.WizDLCDateDebutTravaux().toString(Qt::ISODateWithMs), debut.toString(Qt::ISODateWithMs));
  // The project as loaded is written again over its own file. A shift made on loading and undone
  // on comparing would appear in this second file.
  ASSERT_TRUE(f.Store().Enregistrer(*relu, fichier));
  // In SQL, joining with || gives NULL as soon as one side is NULL, so losing either date fails
  // the comparison. The ordering by id with LIMIT 1 picks the first measure row, the one whose
  // dates were set above.
  EXPECT_EQ(f.Valeur(fichier, QStringLiteral("SELECT MesureImplantee_DLCDateValidation || ' ' || "
                                             "MesureImplantee_DLCWizDateDebut FROM tblMesureImplantee "
                                             "ORDER BY id_MesureImplantee LIMIT 1"))
                .toString(),
            QStringLiteral("2019-03-10 02:30:15.125 2018-03-11 02:00:00.000"));
}

// The ".bak" rules: none after a success; over the project's own file a
// failed save leaves it whole, and the ".bak" too; another name is
// replaced with its ".bak" gone.
TEST_F(FichierProjetTest, BackupsAfterSuccessAndFailure) {
  const QString propre = f.Chemin(QStringLiteral("propre.kvarn"));
  auto prj = ProjetComplet();
  f.Store().Enregistrer(*prj, propre);

  // Success over its own file, spelt otherwise.
  prj->SetTitre(QStringLiteral("Deuxième version"));
  // "./propre" has no extension and a different spelling, but once completed it names the file
  // that the project already has. The save must recognise it as the project's own file, and after
  // the success no ".bak" may remain.
  ASSERT_TRUE(f.Store().Enregistrer(*prj, f.Chemin(QStringLiteral("./propre"))));
  EXPECT_EQ(f.Fichiers(), QStringList{QStringLiteral("propre.kvarn")});
  EXPECT_EQ(f.Charger(propre)->Titre(), QStringLiteral("Deuxième version"));
  // The state of the last good save. The comparisons below use it to show that failed saves left
  // both the file and its backup at the second version.
  const QStringList deuxieme = Decrire(*prj);

  // Failure over its own file: a building without a name among the others.
  prj->SetTitre(QStringLiteral("Troisième version"));
  // An empty text is written as NULL, and the column Batiment_Nom is NOT NULL, so the insertion of
  // this building fails. It is the second of three: the project's row and a first building come
  // before it, so the save breaks off with part of the work done.
  prj->Sites().Items(1).SetNom(QString());
  prj->DataChanged();
  // MessageOf runs the call and gives the text of the exception, or "<no exception>" when there
  // was none. A save that fails in this way throws; it does not answer false.
  const QString message = MessageOf([&] { f.Store().Enregistrer(*prj, propre); });
  EXPECT_TRUE(message.startsWith(QStringLiteral("Le projet n’a pas pu être enregistré dans « ") + propre));
  EXPECT_TRUE(message.contains(QStringLiteral("NOT NULL constraint failed: tblBatiment.Batiment_Nom")))
      << message.toStdString();
  // The failed save must not count as one: the changes are still unsaved, and the file name stays
  // as the last success spelt it, "./" included, although this attempt was given the other
  // spelling.
  EXPECT_TRUE(prj->IsModified());
  EXPECT_EQ(prj->Filename(), f.Chemin(QStringLiteral("./propre.kvarn")));
  // After a failure over the project's own file, its backup stays beside it, unlike after a
  // success. The two comparisons that follow open both and find the second version in each.
  EXPECT_EQ(f.Fichiers(), QStringList({QStringLiteral("propre.kvarn"), QStringLiteral("propre.kvarn.bak")}));
  AttendreMemesChamps(deuxieme, Decrire(*f.Charger(propre)));
  AttendreMemesChamps(deuxieme, Decrire(*f.Charger(propre + QStringLiteral(".bak"))));

  // Another name: an existing file and its ".bak" give way, no backup kept.
  const QString autre = f.Chemin(QStringLiteral("autre.kvarn"));
  // QFile::copy does not overwrite, so these two lines work only because neither name exists yet.
  // They set up the file and the ".bak" of another project, which the save under that name is to
  // clear away.
  QFile(propre).copy(autre);
  QFile(propre).copy(autre + QStringLiteral(".bak"));
  // Gives the second building a name again, without which this save would fail like the last one.
  prj->Sites().Items(1).SetNom(QStringLiteral("Entrepôt"));
  // Only the backup beside the name being written goes. "propre.kvarn.bak", left by the failure
  // above, belongs to another name and must still be there, as the list of files shows.
  ASSERT_TRUE(f.Store().Enregistrer(*prj, autre));
  EXPECT_EQ(f.Fichiers(), QStringList({QStringLiteral("autre.kvarn"), QStringLiteral("propre.kvarn"),
                                       QStringLiteral("propre.kvarn.bak")}));
  EXPECT_EQ(f.Charger(autre)->Titre(), QStringLiteral("Troisième version"));
  EXPECT_EQ(prj->Filename(), autre);

  // A failed save under another name leaves that name's file as it was.
  prj->Sites().Items(2).SetNom(QString());
  // The project's own file is now "autre.kvarn", so "propre.kvarn" counts as another name here.
  // Even so, a save that breaks off on the third building must not cost that file its content.
  EXPECT_NE(MessageOf([&] { f.Store().Enregistrer(*prj, propre); }), QStringLiteral("<no exception>"));
  AttendreMemesChamps(deuxieme, Decrire(*f.Charger(propre)));
}

// The name of a catalogue measure is written into its row as text, in a column that is NOT NULL.
// An entry with an empty name therefore makes the whole save fail; the row is not written without
// its text.
TEST_F(FichierProjetTest, ACatalogueMeasureWithoutNameRefusesTheSave) {
  CatalogueBuilder sansNom;
  auto& famille = sansNom.Famille(1, QStringLiteral("Catalogue"), 0);
  auto prj = ProjetCompletPourEnvoi();
  // The measure keeps the number 240 and only its catalogue entry is exchanged, so the missing
  // name is the sole cause of the failure. The measure points into sansNom, which is declared
  // before the project and therefore outlives it.
  prj->Sites().Items(0).MesuresImplantees().Values().front()->SetMesureInfo(&sansNom.Mesure(famille, 240, QString()));
  const QString fichier = f.Chemin(QStringLiteral("sansnom.kvarn"));
  EXPECT_TRUE(MessageOf([&] {
                f.Store().Enregistrer(*prj, fichier);
              }).contains(QStringLiteral("NOT NULL constraint failed: tblMesureImplantee.MesureImplantee_MesureTXT")));
  // A first save that fails leaves nothing on the disk, neither a partial file nor a ".bak", and
  // the project remains without a file name, as if the save had not been tried.
  EXPECT_TRUE(f.Fichiers().isEmpty());
  EXPECT_TRUE(prj->Filename().isEmpty());
}

// Refusals: each shows its one message and answers false.
TEST_F(FichierProjetTest, FilesThatAreNotProjectsOfThisVersionAreRefused) {
  const QString bon = f.Chemin(QStringLiteral("bon.kvarn"));
  auto prj = ProjetCompletPourEnvoi();
  f.Store().Enregistrer(*prj, bon);
  // The copies made below are taken from this file, so the connection that the save left open on
  // it is closed first.
  f.cnx.Close();
  // Makes a copy under the given name and returns its path, so that each case spoils its own file
  // and "bon.kvarn" stays intact for the wrong-password case.
  const auto copie = [&](const QString& nom) {
    const QString c = f.Chemin(nom);
    QFile::copy(bon, c);
    return c;
  };
  const QString v50 = copie(QStringLiteral("v50.kvarn"));
  f.Modifier(v50, QStringLiteral("UPDATE tblVelorMaudin SET KV_Version = '5.0'"));
  const QString vide = copie(QStringLiteral("vide.kvarn"));
  // A header table without a row is treated otherwise than a missing table: the file passes for
  // one of another version, whose program and version are empty in the message. Without the table,
  // below, it is not taken for a project at all.
  f.Modifier(vide, QStringLiteral("DELETE FROM tblVelorMaudin"));
  const QString sansEntete = copie(QStringLiteral("sansentete.kvarn"));
  f.Modifier(sansEntete, QStringLiteral("DROP TABLE tblVelorMaudin"));
  const QString autreProg = copie(QStringLiteral("autreprog.kvarn"));
  f.Modifier(autreProg, QStringLiteral("UPDATE tblVelorMaudin SET KV_PROG = 'kv-arn'"));  // case does not count
  const QString texte = f.Chemin(QStringLiteral("texte.kvarn"));
  {
    // The inner block destroys the QFile, which flushes and closes it, before the text is opened
    // as a project further down.
    QFile t(texte);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("Ceci est un texte, pas une base de données.\n");
  }

  const QString pasKvarn = QStringLiteral("error: Ceci n’est pas un fichier KV-ARN");
  // Builds the expected message for a given program and version. With both empty only the spaces
  // around them remain, which is the text that the file with the empty header must produce.
  const auto autreVersion = [](const QString& prog, const QString& version) {
    return QStringLiteral("error: Ce fichier projet a été créé avec une autre version du progiciel, soit la version ") +
           prog + u' ' + version + QStringLiteral(", il ne peut donc être ouvert avec cette version du KV-ARN\n\n") +
           QStringLiteral("Utilisez la version ") + version + QStringLiteral(" du ") + prog +
           QStringLiteral(" avec laquelle vous avez créé ce fichier projet.");
  };
  struct Cas {
    QString fichier;
    QString motDePasse;
    bool resultat;
    QString boite;
  };
  // A wrong password, a plain text and a file that does not exist give the same message as a
  // missing header table: the user is not told which it was. Only a header that can be read leads
  // to the message about versions. The last case differs in the case of the program name alone and
  // must open without a box.
  const Cas cas[] = {
      {v50, kMotDePasseEssai, false, autreVersion(QStringLiteral("KV-ARN"), QStringLiteral("5.0"))},
      {vide, kMotDePasseEssai, false, autreVersion(QString(), QString())},
      {sansEntete, kMotDePasseEssai, false, pasKvarn},
      {bon, QStringLiteral("mauvais"), false, pasKvarn},
      {texte, kMotDePasseEssai, false, pasKvarn},
      {f.Chemin(QStringLiteral("absent.kvarn")), kMotDePasseEssai, false, pasKvarn},
      {autreProg, kMotDePasseEssai, true, QString()},
  };
  for (const Cas& c : cas) {
    ScriptedDialogs dialogs;
    auto env = f.Env();
    // The password is asked for through a function, so the case's own is copied into the lambda.
    // The change touches only this copy of the environment, and f keeps the right password for the
    // loads after the loop.
    env.MotDePasse = [motDePasse = c.motDePasse] { return motDePasse; };
    env.Dialogs = dialogs.service;
    auto relu = f.ref.NouveauProjet();
    EXPECT_EQ(TKVARNFichierProjet(env).Charger(*relu, c.fichier, false), c.resultat) << c.fichier.toStdString();
    EXPECT_EQ(dialogs.Boxes(), c.boite.isEmpty() ? QStringList() : QStringList{c.boite}) << c.fichier.toStdString();
    // The project that loads has one building. On a refusal the project object must still be
    // empty, since the caller goes on holding it.
    EXPECT_EQ(relu->Sites().Count(), c.resultat ? 1 : 0);
  }
  // SQLite creates a missing file when it is opened for writing in the ordinary way. A refused
  // load must not leave such an empty file behind.
  EXPECT_FALSE(QFile::exists(f.Chemin(QStringLiteral("absent.kvarn"))));

  // With the check off, "5.0" opens; an unknown version is refused silently.
  bool ok = false;
  // The fourth argument turns off the check of the version. The file is in truth a current one
  // with only its number changed, so what this shows is that "5.0" is recognised and kept as V5_0.
  EXPECT_EQ(f.Charger(v50, &ok, nullptr, true)->VersionFichier(), TKVARNProject::TVERSION::V5_0);
  EXPECT_TRUE(ok);
  f.cnx.Close();
  // A version that the program does not know is refused even with the check off, since there is no
  // set of columns to read it by. Here the refusal shows in ok alone, without a box.
  f.Modifier(v50, QStringLiteral("UPDATE tblVelorMaudin SET KV_Version = '6.0'"));
  f.Charger(v50, &ok, nullptr, true);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(f.ref.Boxes().isEmpty());
}

// A project whose file is damaged past its first page, or lacks a table or
// a column the program reads, is refused with its cause in French, naming
// the file; nothing of it is kept.
TEST_F(FichierProjetTest, ADamagedProjectFileIsToldInFrench) {
  auto prj = ProjetCompletPourEnvoi();
  const QString bon = f.Chemin(QStringLiteral("bon.kvarn"));
  f.Store().Enregistrer(*prj, bon);
  f.cnx.Close();
  const QByteArray octets = StorageTest::ReadAll(bon);
  // The number of the page on which the measures' table starts, counted from 1. Page 1 holds the
  // file header and the schema, so the assertion below makes sure that the damage will lie where a
  // load gets to only after opening the file and reading its header table.
  const qsizetype pageMesures =
      f.Valeur(bon, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'tblMesureImplantee'")).toLongLong();
  ASSERT_GT(pageMesures, 1);
  // arg() replaces only the lowest numbered marker, here "%1", so "%2" stays in the text. The loop
  // puts in the file's path later, as each case has its own file.
  const auto table = [](const char* nom) { return QStringLiteral("la table « %1 » manque au fichier « %2 »").arg(QLatin1String(nom)); };
  const auto colonne = [](const char* nom) {
    return QStringLiteral("la colonne « %1 » manque au fichier « %2 »").arg(QLatin1String(nom));
  };
  struct Cas {
    const char* nom;
    QString sql;  // run on a copy; empty: a byte of the measures' page changed
    QString cause;  // "%2": the file
  };
  // The tables and columns are taken from each of the four tables that follow the header, so a
  // missing part is found whichever of them is being read. The message must name the table or
  // column that is lacking, apart from the first case, where only the file can be named.
  const Cas cas[] = {
      {"un octet changé", {}, QStringLiteral("le fichier « %2 » est endommagé, ou chiffré avec une autre clé")},
      {"sans tblProjet", QStringLiteral("DROP TABLE tblProjet"), table("tblProjet")},
      {"sans tblResponsable", QStringLiteral("DROP TABLE tblResponsable"), table("tblResponsable")},
      {"sans tblBatiment", QStringLiteral("DROP TABLE tblBatiment"), table("tblBatiment")},
      {"sans tblMesureImplantee", QStringLiteral("DROP TABLE tblMesureImplantee"), table("tblMesureImplantee")},
      {"sans le titre", QStringLiteral("ALTER TABLE tblProjet DROP COLUMN Projet_Titre"), colonne("Projet_Titre")},
      {"sans le courriel", QStringLiteral("ALTER TABLE tblResponsable DROP COLUMN Responsable_Courriel"),
       colonne("Responsable_Courriel")},
      {"sans l’adresse", QStringLiteral("ALTER TABLE tblBatiment DROP COLUMN Batiment_Adresse"),
       colonne("Batiment_Adresse")},
      {"sans la valeur X", QStringLiteral("ALTER TABLE tblMesureImplantee DROP COLUMN MesureImplantee_ValeurX"),
       colonne("MesureImplantee_ValeurX")},
      {"sans le modèle", QStringLiteral("ALTER TABLE tblMesureImplantee DROP COLUMN MesureImplantee_DLCModele"),
       colonne("MesureImplantee_DLCModele")},
  };
  int n = 0;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const QString fichier = f.Chemin(QStringLiteral("abime%1.kvarn").arg(++n));
    // An empty statement marks the case of the damaged byte. It starts from the bytes of the good
    // file read above, since a change made through SQLite would leave a valid file.
    if (c.sql.isEmpty()) {
      QByteArray abime = octets;
      // Pages count from 1 and offsets from 0, with 4096 bytes to a page: page 6, for example,
      // starts at 5 × 4096 = 20480, and the byte changed is 20580. The 100 puts it well inside the
      // page.
      const qsizetype at = (pageMesures - 1) * 4096 + 100;
      // A single bit is turned over. That is enough to make the file unreadable from this page on,
      // and the exclusive or guarantees that the byte really differs, whatever it was.
      abime[at] = static_cast<char>(abime[at] ^ 0x01);
      StorageTest::WriteAll(fichier, abime);
    } else {
      ASSERT_TRUE(QFile::copy(bon, fichier));
      f.Modifier(fichier, c.sql);
    }
    auto relu = f.ref.NouveauProjet();
    // Here the load throws, with the cause in its message. The files refused by their header, in
    // the test above, instead show a box and answer false.
    EXPECT_EQ(MessageOf([&] { f.Store().Charger(*relu, fichier, false); }),
              QStringLiteral("Le projet n’a pas pu être ouvert : ") + QString(c.cause).replace(QStringLiteral("%2"), fichier));
    EXPECT_TRUE(relu->Filename().isEmpty());
    // The connection may still be on the spoilt file after the failure. Closing it lets the next
    // case start afresh.
    f.cnx.Close();
  }
}

// A save over the project's own file, changed by another program since it
// was read or written here, asks first: "Non" leaves the file as the other
// program left it and the project open with its changes; "Oui" saves.
TEST_F(FichierProjetTest, AFileChangedOnDiskIsNotOverwrittenUnasked) {
  // A complete project of another title, written once and used by the case that replaces the file.
  // It stands for the work of another program that an unasked save would destroy.
  const QString autre = f.Chemin(QStringLiteral("autre.kvarn"));
  {
    auto p = ProjetComplet();
    p->SetTitre(QStringLiteral("Le projet de l’autre"));
    f.Store().Enregistrer(*p, autre);
    f.cnx.Close();
  }
  const QString question = QStringLiteral(
      "information: Le fichier « %1 » a été modifié depuis que vous l’avez ouvert ou enregistré. L’écraser ?");
  struct Cas {
    const char* nom;
    // The save must remember the state of the file both after writing it and after reading it.
    // This flag selects which of the two is the starting point for the comparison.
    bool charge;  // opened from the file, else saved into it first
    std::function<void(const QString&)> changer;
  };
  // The first two cases are the controls: nothing has touched the file, so no question may be
  // asked. The other three change the content by replacement, the content in place, and the date
  // alone.
  const Cas cas[] = {
      {"inchangé", false, {}},
      {"inchangé depuis l’ouverture", true, {}},
      {"remplacé par un autre", false,
       [&](const QString& fichier) {
         // QFile::copy refuses to overwrite, so the file is removed first. What then stands under
         // the name is a new file, not the old one with new content.
         QFile::remove(fichier);
         QFile::copy(autre, fichier);
       }},
      {"modifié sur place", true,
       [&](const QString& fichier) {
         f.Modifier(fichier, QStringLiteral("UPDATE tblProjet SET Projet_Titre = 'Le projet de l’autre'"));
       }},
      {"contenu identique, date changée", false,
       [](const QString& fichier) {
         // The bytes stay the same and only the modification time goes back by an hour. The
         // question is asked even so: a date that differs counts, including one that is older than
         // the date remembered.
         QFile file(fichier);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
       }},
  };
  int n = 0;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const QString fichier = f.Chemin(QStringLiteral("propre%1.kvarn").arg(++n));
    std::unique_ptr<TKVARNProject> prj = ProjetComplet();
    f.Store().Enregistrer(*prj, fichier);
    if (c.charge) {
      // Closes the file and reads it into a new project, which takes the place of the one that
      // wrote it. What this project knows about the state of the file comes from the load alone.
      f.cnx.Close();
      prj = f.Charger(fichier);
    }
    // The outside change has to act on a file that this program no longer holds open, as another
    // program's change would.
    f.cnx.Close();
    if (c.changer) c.changer(fichier);
    // Taken after the outside change, so that a refusal can be shown to leave exactly these bytes.
    const QByteArray surDisque = StorageTest::ReadAll(fichier);
    prj->SetTitre(QStringLiteral("Le nôtre"));
    prj->DataChanged();

    // The refusal comes first because it must leave the project fit for another attempt: the same
    // object is then saved with "yes". The question has to come up again in that second round,
    // which shows that a "no" does not make the changed file count as known.
    for (const char* reponse : {"no", "yes"}) {
      SCOPED_TRACE(reponse);
      ScriptedDialogs dialogs(QString::fromLatin1(reponse));
      auto env = f.Env();
      env.Dialogs = dialogs.service;
      const bool ecrit = TKVARNFichierProjet(env).Enregistrer(*prj, fichier);
      f.cnx.Close();
      // The save is refused only where a question is asked and the answer is "no". In the
      // unchanged cases the prepared "no" is not used, and the save goes through.
      const bool refuse = c.changer && QByteArray(reponse) == "no";
      EXPECT_EQ(ecrit, !refuse);
      EXPECT_EQ(dialogs.Boxes(), c.changer ? QStringList{question.arg(fichier)} : QStringList());
      EXPECT_EQ(prj->Filename(), fichier);
      // After a refusal the changes are still pending, so the project stays modified. After a save
      // it does not. The file name is the same in both outcomes.
      EXPECT_EQ(prj->IsModified(), refuse);
      if (refuse) {
        EXPECT_EQ(StorageTest::ReadAll(fichier), surDisque);
      } else {
        EXPECT_EQ(f.Valeur(fichier, QStringLiteral("SELECT Projet_Titre FROM tblProjet")).toString(),
                  QStringLiteral("Le nôtre"));
      }
      // Without an outside change no question is asked, so a second round with the other answer
      // would only repeat the first.
      if (!c.changer) break;
    }
  }
}

// A measure whose catalogue entry was withdrawn, or whose building is not
// in the file, is left out and logged; the user is told once how many.
TEST_F(FichierProjetTest, MeasuresThatCannotBeReadAreLeftOutAndCounted) {
  auto prj = ProjetComplet();
  // Measure 4 is attached to building 99, which the file does not have. This is the second of the
  // two reasons for leaving a measure out; the first is the catalogue below, which has no entry
  // 315.
  const QString fichier =
      f.EcrireEtModifier(*prj, QStringLiteral("retiree.kvarn"),
                         QStringLiteral("UPDATE tblMesureImplantee SET MesureImplantee_BatimentID = 99 "
                                        "WHERE MesureImplantee_NoSequentiel = 4"));

  // A catalogue without number 315. The entries 30 and 240 are there, so the measures that use
  // them still find theirs, and measure 4, of entry 30, can fail only because of its building.
  CatalogueBuilder sans315;
  auto& famille = sans315.Famille(1, QStringLiteral("Catalogue"), 0);
  sans315.Mesure(famille, 30, QStringLiteral("Luminaire"));
  sans315.Mesure(famille, 240, QStringLiteral("Thermostats"));

  // With the debugger flag on, a box for each measure left out precedes the closing warning. The
  // measures loaded, the warning and the journal lines must be the same either way.
  for (const bool debugger : {false, true}) {
    f.debugger = debugger;
    // The journal keeps its lines from one load to the next, and the count of warnings below is
    // for a single load.
    f.journal.Effacer();
    ScriptedDialogs dialogs;
    auto env = f.Env(&sans315.familles);
    env.Dialogs = dialogs.service;
    auto relu = f.ref.NouveauProjet();
    ASSERT_TRUE(TKVARNFichierProjet(env).Charger(*relu, fichier, false));
    QList<int> restantes;
    for (const auto& b : relu->Sites())
      for (const auto& m : b->MesuresImplantees().Values()) restantes << m->NoSequentiel();
    // Of the nine measures, 2, 5 and 8 use the missing entry 315 and 4 has lost its building,
    // which leaves five. They keep their numbers and are not counted afresh, so gaps remain.
    EXPECT_EQ(restantes, QList<int>({1, 3, 6, 7, 9}));
    QStringList attendu;
    // The boxes follow the order of the rows: measures 2, 4, 5 and 8. The one in the second place
    // is therefore about number 30 and its building, between the messages about 315.
    if (debugger)
      attendu << QStringLiteral("information: MesureID : 315 non trouvée !")
              << QStringLiteral("information: Erreur dans lecture de la mesureID : 30 !")
              << QStringLiteral("information: MesureID : 315 non trouvée !")
              << QStringLiteral("information: MesureID : 315 non trouvée !");
    attendu << QStringLiteral(
        "warning: 4 mesures du fichier n’ont pas pu être lues et ne font pas partie du projet ouvert. "
        "Si vous enregistrez le projet, elles seront retirées du fichier.");
    EXPECT_EQ(dialogs.Boxes(), attendu);
    int lignes = 0;
    for (const QString& l : f.journal.Lignes()) lignes += l.startsWith(QStringLiteral("WARN|Mesure ")) ? 1 : 0;
    EXPECT_EQ(lignes, 4) << f.journal.Lignes().join(u'\n').toStdString();
    EXPECT_TRUE(f.journal.Lignes().contains(
        QStringLiteral("WARN|Mesure 4 du fichier (MesureID 30) non lue : bâtiment 99 absent du fichier")));
    // Although four measures are gone from memory, the project does not count as modified. The
    // warning is what tells the user that a later save would remove them from the file.
    EXPECT_FALSE(relu->IsModified());
  }
}

// A measure holding a value that the project's totals cannot hold, written
// by another program, is left out as one that cannot be read, the user told
// which measure of which building; the project's totals then hold.
TEST_F(FichierProjetTest, AMeasureHoldingAValueOutOfRangeIsLeftOutAndNamed) {
  struct Cas {
    const char* nom;
    const char* valeur;
    const char* cause;
  };
  // The values are caught at different points. An X of 1e20 is a finite number that the column can
  // hold, and it is the support worked out from it that goes out of range. The literal 9e999 is
  // beyond a double and becomes infinite in SQLite, so the column itself is refused by name. An
  // amount of -1e20 is finite but is also refused by its column. A measure that is waiting, with
  // state 3, is judged like the others.
  const Cas cas[] = {
      {"X de 1e20", "MesureImplantee_ValeurX = 1e20", "appui financier de"},
      {"X de 1e308", "MesureImplantee_ValeurX = 1e308", "appui financier de"},
      {"X de 1e20 en attente", "MesureImplantee_ValeurX = 1e20, MesureImplantee_EtatMesureID = 3", "appui financier de"},
      {"niveau infini", "MesureImplantee_EnergieNiveauAppui = 9e999", "MesureImplantee_EnergieNiveauAppui hors limites"},
      {"niveau infini négatif", "MesureImplantee_PuissanceNiveauAppuiUnitaire = -9e999",
       "MesureImplantee_PuissanceNiveauAppuiUnitaire hors limites"},
      {"montant infini", "MesureImplantee_EnergieAppuiFixe = 9e999", "MesureImplantee_EnergieAppuiFixe hors limites"},
      {"montant hors de la monnaie", "MesureImplantee_PuissanceAppuiFixe = -1e20",
       "MesureImplantee_PuissanceAppuiFixe hors limites"},
      {"économie de puissance", "MesureImplantee_PuissanceEconomie = 1e10", "économie de puissance de"},
      // Texts where a number belongs, which SQLite reads as 0.
      {"X en texte NaN", "MesureImplantee_ValeurX = 'NaN'", "MesureImplantee_ValeurX hors limites"},
      {"niveau en texte Infinity", "MesureImplantee_EnergieNiveauAppui = 'Infinity'",
       "MesureImplantee_EnergieNiveauAppui hors limites"},
      {"montant en texte -Infinity", "MesureImplantee_EnergieAppuiFixe = '-Infinity'",
       "MesureImplantee_EnergieAppuiFixe hors limites"},
  };
  auto prj = ProjetComplet();
  const TKVARNBatiment& site = prj->Sites().Items(1);
  const TKVARNMesureImplantee& mesure = *site.MesuresImplantees().Values().front();
  // The UPDATE statements pick the row by the number 4, while the expected message takes its names
  // from this object. The assertion makes sure that both speak of the same measure.
  ASSERT_EQ(mesure.NoSequentiel(), 4);
  // The count and the measure's name come in one box, separated by a line break. The cause is not
  // in it: that goes to the journal, where the loop looks for it.
  const QString boite = QStringLiteral(
      "warning: 1 mesure du fichier n’a pas pu être lue et ne fait pas partie du projet ouvert. "
      "Si vous enregistrez le projet, elle sera retirée du fichier.\n"
      "La mesure n° 4 « %1 » du bâtiment « %2 » contient une valeur hors des limites permises.")
                            .arg(mesure.MesureInfo()->Nom(), site.Nom());
  int n = 0;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    f.journal.Effacer();
    // The inner arg() fills in the file name and the outer one the assignments of the case. The
    // same unchanged project is written each time, so one case's value cannot reach the next.
    const QString fichier = f.EcrireEtModifier(
        *prj, QStringLiteral("hors%1.kvarn").arg(n++),
        QStringLiteral("UPDATE tblMesureImplantee SET %1 WHERE MesureImplantee_NoSequentiel = 4").arg(QLatin1String(c.valeur)));
    ScriptedDialogs dialogs;
    auto env = f.Env();
    env.Dialogs = dialogs.service;
    auto relu = f.ref.NouveauProjet();
    ASSERT_TRUE(TKVARNFichierProjet(env).Charger(*relu, fichier, false));
    EXPECT_EQ(dialogs.Boxes(), QStringList{boite});
    QList<int> restantes;
    for (const auto& b : relu->Sites())
      for (const auto& m : b->MesuresImplantees().Values()) restantes << m->NoSequentiel();
    EXPECT_FALSE(restantes.contains(4));
    // One of nine is gone. A single value out of range costs its own measure and not the rest of
    // the building or the project.
    EXPECT_EQ(restantes.size(), 8);
    const QString lignes = f.journal.Lignes().join(u'\n');
    EXPECT_TRUE(lignes.contains(QStringLiteral("non lue : ") + QString::fromUtf8(c.cause))) << lignes.toStdString();
    // These totals run over the measures that were kept. Had the value got into the project, the
    // failure would come here, long after the load, where nothing could name the measure any more.
    EXPECT_NO_THROW(relu->GetSeuilAppuiAtteint());
    EXPECT_NO_THROW(relu->EconomiesPuissanceRDPTotalEntier());
    EXPECT_FALSE(relu->IsModified());
  }
}

TEST_F(FichierProjetTest, ReferenceIdsMissingFromTheReferenceDataAreLoggedAndTheTextsKept) {
  // A supplier whose number 77 is not in the reference data used for loading. The building is
  // given its address, so it is declared before the project and destroyed after it.
  const TKVARNFournisseurElectricite ancien(77, QStringLiteral("Ancien fournisseur"), false, 9);
  auto prj = ProjetComplet();
  prj->Sites().Items(1).SetFournisseurElectricite(&ancien);
  // The saved texts stay as they were and only the numbers are changed, to 8 and 9, which the
  // reference data do not have, and to 0 for the partner. The supplier needs no change, as its
  // number 77 was already written by the save.
  const QString fichier = f.EcrireEtModifier(
      *prj, QStringLiteral("references.kvarn"),
      QStringLiteral("UPDATE tblProjet SET Projet_OptionParticipationID = 8, "
                     "Projet_IdentificationParticipantID = 8, Projet_IdentificationPartenaireID = 0; "
                     "UPDATE tblResponsable SET Responsable_RoleID = 9 WHERE id_Responsable = 2"));
  auto relu = f.Charger(fichier);
  EXPECT_EQ(relu->OptionParticipation(), nullptr);
  // The number leads nowhere, so the object is null, but the text stored beside it is kept. It is
  // all that remains to show the user what had been chosen.
  EXPECT_EQ(relu->OptionParticipationTXT(), QStringLiteral("Agrégateur"));
  EXPECT_EQ(relu->IdentificationParticipant(), nullptr);
  EXPECT_EQ(relu->IdentificationPartenaire(), nullptr);
  EXPECT_EQ(relu->Responsables().Items(1).Role(), nullptr);
  EXPECT_EQ(relu->Responsables().Items(1).RoleTXT(), QStringLiteral("Responsable chez le partenaire"));
  const TKVARNBatiment& b = relu->Sites().Items(1);
  EXPECT_EQ(b.FournisseurElectricite(), nullptr);
  EXPECT_EQ(b.FournisseurElectriciteTXT(), QStringLiteral("Ancien fournisseur"));
  QStringList avertissements;
  for (const QString& l : f.journal.Lignes())
    if (l.endsWith(QStringLiteral(" Non trouvé ! "))) avertissements << l;
  // Four warnings for five null references: the partner's number 0 means that none was chosen and
  // is not reported. The order is that of the reading: the project, then its responsible persons,
  // then the buildings.
  EXPECT_EQ(avertissements, QStringList({QStringLiteral("WARN|Projet_OptionParticipationID Non trouvé ! "),
                                         QStringLiteral("WARN|Projet_IdentificationParticipantID Non trouvé ! "),
                                         QStringLiteral("WARN|Responsable_RoleID Non trouvé ! "),
                                         QStringLiteral("WARN|Batiment_FournisseurElectriciteID Non trouvé ! ")}));
}

TEST_F(FichierProjetTest, TheProjectRowsDecideTheBuildingCharacteristicsInOrder) {
  auto prj = ProjetCompletPourEnvoi();
  const QString fichier = f.Chemin(QStringLiteral("caracteristiques.kvarn"));
  f.Store().Enregistrer(*prj, fichier);
  f.cnx.Close();
  // The summary market and tariff are not read: the detailed ones give them.
  f.Modifier(fichier, QStringLiteral("UPDATE tblBatiment SET Batiment_MarcheID = 4, Batiment_TarifID = 1, "
                                     "Batiment_MarcheDetailleID = 5, Batiment_TarifDetailleID = 3, "
                                     "Batiment_SourceEnergieTXT = 'Texte gardé'"));
  auto relu = f.Charger(fichier);
  const TKVARNBatiment& b = relu->Sites().Items(0);
  // The summary columns were set to market 4 and tariff 1, in conflict with the detailed market 5
  // and the detailed tariff 3. The detailed ones win: they give the institutional market and
  // tariff 2.
  EXPECT_EQ(b.Marche(), TKVARNMarche::Institutionnel);
  EXPECT_EQ(b.Tarif(), 2);
  EXPECT_EQ(b.SourceTXT(), QStringLiteral("Texte gardé"));
  // Filling in the characteristics from the file goes through the same building object that the
  // user edits, and must not leave it marked as changed.
  EXPECT_FALSE(b.ValeurModifiee());

  f.cnx.Close();
  f.Modifier(fichier, QStringLiteral("UPDATE tblBatiment SET Batiment_NatureDetailleeID = 42"));
  auto refuse = f.ref.NouveauProjet();
  // An unknown detailed nature stops the whole load, where an unknown supplier, in the test above,
  // only brings a warning. The message stands alone, without the words about the project that
  // could not be opened.
  EXPECT_EQ(MessageOf([&] { f.Store().Charger(*refuse, fichier, false); }), QStringLiteral("Nature non définie"));
}

// Files of earlier versions (opened with the check off) read the columns
// they have and the constants of their version for the others.
TEST_F(FichierProjetTest, EarlierVersionsReadTheirOwnColumns) {
  auto prj = ProjetComplet();
  const QString fichier = f.Chemin(QStringLiteral("v1.kvarn"));
  f.Store().Enregistrer(*prj, fichier);
  f.cnx.Close();
  // A "1.0" file: the tables with the columns of that version only.
  const auto colonnes = [&](const char* table) {
    // Lists the columns of a table as the file has them, through a read-only connection of its
    // own. The query and the connection end with the lambda, so the file is free again before
    // f.Modifier rebuilds its tables.
    QStringList noms;
    Kvarn::Storage::TDbConnection db({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + fichier,
                                      QStringLiteral("OpenMode=ReadOnly"),
                                      QStringLiteral("Password=") + kMotDePasseEssai});
    Kvarn::Storage::TDbQuery q(db,
                               QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QLatin1String(table)));
    for (q.Open(); !q.Eof(); q.Next()) noms << q.AsString(0);
    return noms;
  };
  const QStringList absentsProjet = {QStringLiteral("Projet_IdentificationPartenaireID"),
                                     QStringLiteral("Projet_IdentificationPartenaireTXT"),
                                     QStringLiteral("Projet_PartenaireNomEntreprise"),
                                     QStringLiteral("Projet_PartenaireNoIdentification"),
                                     QStringLiteral("Projet_PartenaireOrganismeExemptImpot"),
                                     QStringLiteral("Projet_ParticipantAdresseEntreprise"),
                                     QStringLiteral("Projet_IdentificationParticipantID"),
                                     QStringLiteral("Projet_IdentificationParticipantTXT"),
                                     QStringLiteral("Projet_ParticipantNoIdentification"),
                                     QStringLiteral("Projet_ProgrammeAppuiKVID"),
                                     QStringLiteral("Projet_ProgrammeAppuiKVTXT"),
                                     QStringLiteral("Projet_DateDebutTravaux"),
                                     QStringLiteral("Projet_DateFinTravaux"),
                                     QStringLiteral("Projet_OrganismeExemptImpot"),
                                     QStringLiteral("Projet_SoumisAnalyseEnergetique"),
                                     QStringLiteral("Projet_NoProjetsAnalyseEnergetique"),
                                     QStringLiteral("Projet_SeuilAdmissibilite"),
                                     QStringLiteral("Projet_RemunIncitatifAdmissible"),
                                     QStringLiteral("Projet_RemunIncitatifMntPotentiel"),
                                     QStringLiteral("Projet_RemunIncitatifAdmissibleTXT")};
  QStringList projet;
  for (const QString& c : colonnes("tblProjet"))
    if (!absentsProjet.contains(c)) projet << c;
  // The identifier is on the list of absent columns under its current name, and is brought back
  // here under the name it had in this version. Without it the value would be lost in the copy,
  // and the check on "1234567890TQ0001" below would fail.
  projet << QStringLiteral("Projet_ParticipantNoIdentification AS Projet_ParticipantNEQ");
  QStringList batiment;
  for (const QString& c : colonnes("tblBatiment"))
    if (!QStringList({QStringLiteral("Batiment_MarcheDetailleID"), QStringLiteral("Batiment_TarifID"),
                      QStringLiteral("Batiment_TarifDetailleID"), QStringLiteral("Batiment_AppuiEstBonifie"),
                      QStringLiteral("Batiment_NatureDetailleeID")})
             .contains(c))
      batiment << c;
  // The energy results existed in 1.0 without the word "Energie" in their names, hence the five
  // columns with AS. The columns are listed one by one, unlike those of the two tables above,
  // because so few of the current ones remain.
  const QString mesure = QStringLiteral(
      "id_MesureImplantee, MesureImplantee_BatimentID, MesureImplantee_NoSequentiel, MesureImplantee_MesureID, "
      "MesureImplantee_ValeurXID, MesureImplantee_ValeurX, MesureImplantee_ValeurXDesc, MesureImplantee_ValeurYID, "
      "MesureImplantee_ValeurY, MesureImplantee_ValeurYDesc, MesureImplantee_ValeurYFactRecherche, "
      "MesureImplantee_ValeurZID, MesureImplantee_ValeurZ, MesureImplantee_ValeurZDesc, MesureImplantee_DLCModele, "
      "MesureImplantee_DLCEstVerifie, MesureImplantee_DLCEstValide, MesureImplantee_DLCDateValidation, "
      "MesureImplantee_DLCResultatValidation, MesureImplantee_EnergieNiveauAppui AS MesureImplantee_NiveauAppui, "
      "MesureImplantee_EnergieMesureCourbeID AS MesureImplantee_MesureCourbeID, "
      "MesureImplantee_EnergieEconomieElectrique AS MesureImplantee_EconomieElectrique, "
      "MesureImplantee_EnergieEconomieAdmissible AS MesureImplantee_EconomieAdmissible, "
      "MesureImplantee_EnergieMntAppui AS MesureImplantee_MntAppui, MesureImplantee_FamilleTXT, "
      "MesureImplantee_MesureTXT");
  // CREATE TABLE AS copies the rows and the column names but not the constraints or the primary
  // key, so NOT NULL columns can be left out freely. Each table is built under a passing name, the
  // original is dropped, and only then is the name free for the new one.
  f.Modifier(fichier,
             QStringLiteral("UPDATE tblVelorMaudin SET KV_Version = '1.0';"
                            "CREATE TABLE p AS SELECT %1 FROM tblProjet; DROP TABLE tblProjet; "
                            "ALTER TABLE p RENAME TO tblProjet;"
                            "CREATE TABLE b AS SELECT %2 FROM tblBatiment; DROP TABLE tblBatiment; "
                            "ALTER TABLE b RENAME TO tblBatiment;"
                            "CREATE TABLE m AS SELECT %3 FROM tblMesureImplantee; DROP TABLE tblMesureImplantee; "
                            "ALTER TABLE m RENAME TO tblMesureImplantee;")
                 .arg(projet.join(QStringLiteral(", ")), batiment.join(QStringLiteral(", ")), mesure));

  bool ok = false;
  auto relu = f.Charger(fichier, &ok, nullptr, true);
  ASSERT_TRUE(ok) << f.ref.Boxes().join(u'\n').toStdString();
  EXPECT_EQ(relu->VersionFichier(), TKVARNProject::TVERSION::V1);
  // No number was stored for the kind of identifier, so the object is null. The text is a constant
  // of that version, since what the file holds is a NEQ.
  EXPECT_EQ(relu->IdentificationParticipant(), nullptr);
  EXPECT_EQ(relu->IdentificationParticipantTXT(), QStringLiteral("NEQ"));
  EXPECT_EQ(relu->ParticipantNoIdentification(), QStringLiteral("1234567890TQ0001"));
  EXPECT_TRUE(relu->PartenaireNomEntreprise().isEmpty());
  EXPECT_FALSE(relu->PartenaireOrganismeExemptImpot());
  EXPECT_EQ(relu->ProgrammeAppuiKV(), TKVARNProgrammeAppui::NonDefini);
  EXPECT_FALSE(relu->GetDateDebutTravaux().isValid());
  EXPECT_FALSE(relu->SoumisAnalyseEnergetique());
  EXPECT_EQ(relu->RemunerationIncitativeMontant(), 0.0);
  EXPECT_EQ(relu->Titre(), prj->Titre());
  const TKVARNBatiment& b = relu->Sites().Items(0);
  EXPECT_EQ(b.NatureDetaillee(), TKVARNNatureDetaillee::NonDefini);
  EXPECT_EQ(b.Nature(), TKVARNNature::BatimentExistant);
  EXPECT_EQ(b.MarcheDetaille(), TKVARNMarcheDetaille::NonDefini);
  // The column with the summary market is still in the file, but the reader derives the market
  // from the detailed one, which 1.0 lacks. It therefore comes out undefined, while the nature is
  // read from its own column.
  EXPECT_EQ(b.Marche(), TKVARNMarche::NonDefini);
  ASSERT_EQ(b.MesuresImplantees().Count(), 3);
  const TKVARNMesureImplantee& m = *b.MesuresImplantees().Values().front();
  const TKVARNMesureImplantee& o = *prj->Sites().Items(0).MesuresImplantees().Values().front();
  EXPECT_EQ(m.ValeurX(), o.ValeurX());
  EXPECT_EQ(m.ValeurYFactRecherche(), o.ValeurYFactRecherche());
  // The absent inputs do not share one default: S gets the number 0, while K gets -1 and a gain of
  // 1.0. Code that tests for "not chosen" has to allow for both.
  EXPECT_EQ(m.ValeurSID(), 0);
  EXPECT_TRUE(m.ValeurSDesc().isEmpty());
  EXPECT_EQ(m.ValeurKID(), -1);
  EXPECT_EQ(m.ValeurK_Gain(), 1.0);
  EXPECT_EQ(m.ValeurN_Dollars(), 1.0);
  // Version 1.0 stored no state, so each of its measures is taken as valid and counts in the
  // totals.
  EXPECT_EQ(m.Etat(), Etat::Valide);
  EXPECT_EQ(m.WizUsed(), TKVARNWizard::Aucun);
  EXPECT_EQ(m.WizDLCDateDebutTravaux(), QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
  EXPECT_EQ(m.WizESRepMesureID(), -1);
  EXPECT_EQ(m.EnergieNiveauAppui(), o.EnergieNiveauAppui());
  EXPECT_EQ(m.EnergieMesureCourbeID(), o.EnergieMesureCourbeID());
  // Read from the column without "Energie" in its name. An equal value shows that the old name was
  // used, since falling back on a constant would not give the saved figure.
  EXPECT_EQ(m.EnergieEcono(TKVARNTypeEconomie::Admissible), o.EnergieEcono(TKVARNTypeEconomie::Admissible));
  EXPECT_EQ(m.EnergieAppuiFixe(), 0.0);
  EXPECT_EQ(m.PuissanceNiveauAppui(), 0.0);
  EXPECT_EQ(m.PuissanceEcono(TKVARNTypeEconomie::Admissible), 0.0);
  EXPECT_EQ(m.DLCModele(), o.DLCModele());
  EXPECT_TRUE(m.NoAHRI().isEmpty());
}

// One file per earlier version, made from a saved file without the columns
// that version lacks (and under the names it used): every measure loads.
TEST_F(FichierProjetTest, EachEarlierVersionLoadsAFileWithoutTheColumnsItLacks) {
  using V = TKVARNProject::TVERSION;
  auto prj = ProjetComplet();
  const QString modele = f.Chemin(QStringLiteral("modele.kvarn"));
  f.Store().Enregistrer(*prj, modele);
  f.cnx.Close();

  // The first version that has each column; the others have it from 1.0.
  const auto depuis = [](const QString& c) -> V {
    // Answers whether the column's name contains one of the given parts. Since a name can match
    // several groups, the tests below run from the newest version to the oldest, and the first
    // match decides.
    const auto un = [&](std::initializer_list<const char*> noms) {
      return std::any_of(noms.begin(), noms.end(), [&](const char* n) { return c.contains(QLatin1String(n)); });
    };
    if (c.startsWith(QLatin1String("id_"))) return V::V1;
    if (c.startsWith(QLatin1String("Projet_"))) {
      // Must come before the next test: Projet_PartenaireOrganismeExemptImpot also contains
      // "OrganismeExempt" and would otherwise count as a column of 3.2.
      if (un({"Partenaire", "ParticipantAdresse"})) return V::V5_0;
      if (un({"IdentificationParticipant", "ParticipantNoIdentification", "ProgrammeAppui", "Travaux",
              "OrganismeExempt"}))
        return V::V3_2;
      if (un({"AnalyseEnergetique", "SeuilAdmissibilite"})) return V::V3_0;
      if (un({"RemunIncitatif"})) return V::V2;
      return V::V1;
    }
    if (c.startsWith(QLatin1String("Batiment_"))) {
      // The parts end in "ID" on purpose. The text columns, such as Batiment_MarcheDetailleTXT, do
      // not match and so remain from 1.0 on.
      if (un({"MarcheDetailleID", "TarifID", "TarifDetailleID", "AppuiEstBonifie"})) return V::V3_0;
      if (un({"NatureDetailleeID"})) return V::V2;
      return V::V1;
    }
    if (un({"ValeurN", "ESWiz", "EnergyStar"})) return V::V5_1;
    // Ahead of the test for 4.1, because MesureImplantee_PuissanceGDPAppuiUnitaire contains
    // "AppuiUnitaire" too. In the other order it would be given to files of 4.1 and 4.0 rules
    // would no longer be tried as they should.
    if (un({"ValeurK", "ValeurP", "NoFactureKVRef", "PuissanceGDP"})) return V::V5_0;
    if (un({"IncitatifExclusAgricole", "AppuiUnitaire", "PctAppuiFixeUnitaire"})) return V::V4_1;
    if (un({"NoAHRI"})) return V::V4_0;
    if (un({"AgricoleNoModele", "AgricoleFabricant"})) return V::V3_2;
    // Before 3.0 a measure row held the inputs X, Y and Z (S from 2.0), the
    // lighting check, the energy and power results (from 2.0; "1.0" had
    // the energy ones under other names) and the texts.
    static const QStringList v1 = {
        "BatimentID", "NoSequentiel", "MesureID", "ValeurXID", "ValeurX", "ValeurXDesc", "ValeurYID", "ValeurY",
        "ValeurYDesc", "ValeurYFactRecherche", "ValeurZID", "ValeurZ", "ValeurZDesc", "DLCModele", "DLCEstVerifie",
        "DLCEstValide", "DLCDateValidation", "DLCResultatValidation", "FamilleTXT", "MesureTXT"};
    static const QStringList v2 = {"ValeurSID",
                                   "ValeurS",
                                   "ValeurSDesc",
                                   "EtatMesureID",
                                   "EtatMesureTXT",
                                   "EnergieNiveauAppui",
                                   "EnergieMesureCourbeID",
                                   "EnergieEconomieElectrique",
                                   "EnergieEconomieAdmissible",
                                   "EnergieMntAppui",
                                   "PuissanceNiveauAppui",
                                   "PuissanceMesureCourbeID",
                                   "PuissanceEconomie",
                                   "PuissanceMntAppui",
                                   "MontantAppuiTotal"};
    // The two lists hold whole names without the prefix and are matched exactly. A search by parts
    // would not do here: "ValeurX" is also a part of "ValeurXID".
    const QString court = QString(c).remove(QStringLiteral("MesureImplantee_"));
    if (v1.contains(court)) return V::V1;
    if (v2.contains(court)) return V::V2;
    // What no list or test has claimed starts with 3.0, for example the complementary note and the
    // fixed support for energy.
    return V::V3_0;
  };
  // What "1.0" named otherwise, and the participant identifier before 3.2.
  const auto ancienNom = [](const QString& c, V v) -> QString {
    // The column itself belongs to 3.2, yet older files did hold the value under this other name.
    // Returning a different name is what keeps it in the copy.
    if (v < V::V3_2 && c == QLatin1String("Projet_ParticipantNoIdentification"))
      return QStringLiteral("Projet_ParticipantNEQ");
    // Takes "Energie" out of the name: MesureImplantee_EnergieMntAppui becomes
    // MesureImplantee_MntAppui. The fixed and unit supports are excepted because 1.0 had no such
    // columns at all: they keep their name and are then left out as too recent.
    if (v == V::V1 && c.startsWith(QLatin1String("MesureImplantee_Energie")) &&
        !c.contains(QLatin1String("AppuiFixe")) && !c.contains(QLatin1String("Unitaire")))
      return QString(c).remove(QStringLiteral("Energie"));
    return c;
  };
  const auto colonnes = [&](FichierProjet::TTable table, V v) {
    QStringList liste;
    // Runs over the program's own description of the table, so a column added there enters this
    // test without further work. It must then be given its first version above, or it counts as
    // one of 1.0 or 3.0 by default.
    for (const auto& col : FichierProjet::Table(table).Colonnes) {
      const QString c = QLatin1String(col.Nom);
      const QString nom = ancienNom(c, v);
      const V premiere = depuis(c);
      // A column is kept if the version had it, or had it under another name. For 1.0, the energy
      // savings come out as "MesureImplantee_EnergieEconomieElectrique AS
      // MesureImplantee_EconomieElectrique", although their present name dates from 2.0.
      if (nom != c || v >= premiere) liste << (nom == c ? c : c + QStringLiteral(" AS ") + nom);
    }
    return liste.join(QStringLiteral(", "));
  };

  // No column starts with 2.1 or 3.1, so those files have the columns of 2.0 and 3.0. They are
  // tried for their version number, which the reader must recognise as its own value.
  const std::pair<const char*, V> versions[] = {{"1.0", V::V1},   {"2.0", V::V2},   {"2.1", V::V2_1},
                                                {"3.0", V::V3_0}, {"3.1", V::V3_1}, {"3.2", V::V3_2},
                                                {"4.0", V::V4_0}, {"4.1", V::V4_1}, {"5.0", V::V5_0}};
  for (const auto& [texte, v] : versions) {
    SCOPED_TRACE(texte);
    const QString fichier = f.Chemin(QStringLiteral("v%1.kvarn").arg(QLatin1String(texte)));
    ASSERT_TRUE(QFile::copy(modele, fichier));
    QString sql = QStringLiteral("UPDATE tblVelorMaudin SET KV_Version = '%1';").arg(QLatin1String(texte));
    // The table of responsible persons is not rebuilt: these files keep it as the current version
    // writes it.
    for (FichierProjet::TTable t : {FichierProjet::TTable::Projet, FichierProjet::TTable::Batiment,
                                    FichierProjet::TTable::Mesure}) {
      // The passing table can be called t each time, because the renaming has already freed that
      // name when the next table is built. The marker %2 stands three times in the statement and
      // is filled by one argument.
      const QString nom = QLatin1String(FichierProjet::Table(t).Nom);
      sql += QStringLiteral("CREATE TABLE t AS SELECT %1 FROM %2; DROP TABLE %2; ALTER TABLE t RENAME TO %2;")
                 .arg(colonnes(t, v), nom);
    }
    f.Modifier(fichier, sql);

    // The boxes of f.ref add up over the loads, so the number before this one is noted, and the
    // load must not add to it.
    const int boites = f.ref.Boxes().size();
    bool ok = false;
    auto relu = f.Charger(fichier, &ok, nullptr, true);
    ASSERT_TRUE(ok);
    f.cnx.Close();
    EXPECT_EQ(f.ref.Boxes().size(), boites) << f.ref.Boxes().join(u'\n').toStdString();
    EXPECT_EQ(relu->VersionFichier(), v);
    ASSERT_EQ(relu->Sites().Count(), prj->Sites().Count());
    for (int b = 0; b < prj->Sites().Count(); ++b) {
      const auto& lues = relu->Sites().Items(b).MesuresImplantees().Values();
      const auto& ecrites = prj->Sites().Items(b).MesuresImplantees().Values();
      ASSERT_EQ(lues.size(), ecrites.size());
      for (std::size_t i = 0; i < lues.size(); ++i) {
        EXPECT_EQ(lues[i]->ValeurX(), ecrites[i]->ValeurX());
        // K and the GDP power came with 5.0. From there on the saved values must return; before
        // that, -1 and 0.0 stand in for them.
        EXPECT_EQ(lues[i]->ValeurKID(), v >= V::V5_0 ? ecrites[i]->ValeurKID() : -1);
        EXPECT_EQ(lues[i]->PuissanceGDPNiveauAppui(), v >= V::V5_0 ? ecrites[i]->PuissanceGDPNiveauAppui() : 0.0);
        // Holds for the newest file as well as for the oldest: the save writes NULL for the fixed
        // GDP support, whatever the measure has, so a load can only give 0.
        EXPECT_EQ(lues[i]->PuissanceGDPAppuiFixe(), 0.0);
      }
    }
    // Before 3.2 this value travels under the name Projet_ParticipantNEQ, so an equal identifier
    // shows that the reader looks for the old name in those versions.
    EXPECT_EQ(relu->ParticipantNoIdentification(), prj->ParticipantNoIdentification());
  }
}

TEST_F(FichierProjetTest, TheFiveZeroMeasuresHaveNoHeatPumpAndNoN) {
  auto prj = ProjetComplet();
  const QString fichier = f.Chemin(QStringLiteral("v50.kvarn"));
  f.Store().Enregistrer(*prj, fichier);
  f.cnx.Close();
  // Gathers the columns that a 5.0 file keeps: all those of the measures' table but the N input,
  // the heat-pump answers and the Energy Star number.
  QStringList garder;
  for (const auto& c : FichierProjet::Table(FichierProjet::TTable::Mesure).Colonnes) {
    const QString nom = QLatin1String(c.Nom);
    if (!nom.contains(QStringLiteral("ValeurN")) && !nom.contains(QStringLiteral("ESWiz")) &&
        !nom.contains(QStringLiteral("EnergyStar")))
      garder << nom;
  }
  f.Modifier(fichier,
             QStringLiteral("UPDATE tblVelorMaudin SET KV_Version = '5.0';"
                            "CREATE TABLE m AS SELECT %1 FROM tblMesureImplantee; DROP TABLE tblMesureImplantee; "
                            "ALTER TABLE m RENAME TO tblMesureImplantee;")
                 .arg(garder.join(QStringLiteral(", "))));
  bool ok = false;
  auto relu = f.Charger(fichier, &ok, nullptr, true);
  ASSERT_TRUE(ok);
  // The second measure of the first building, read from the reduced file and set against the same
  // one in memory. The rows keep their order through CREATE TABLE AS, which the comparison by
  // index counts on.
  const TKVARNMesureImplantee& m = *relu->Sites().Items(0).MesuresImplantees().Values()[1];
  const TKVARNMesureImplantee& o = *prj->Sites().Items(0).MesuresImplantees().Values()[1];
  EXPECT_EQ(m.ValeurNID(), -1);
  EXPECT_EQ(m.ValeurN_Gain(), 1.0);
  EXPECT_TRUE(m.ValeurNDesc().isEmpty());
  EXPECT_TRUE(m.WizESRepModele().isEmpty());
  EXPECT_FALSE(m.WizESRepColdClimat());
  EXPECT_EQ(m.WizESRepHeatingCapacity(), 0.0);
  EXPECT_EQ(m.WizESRepMesureID(), -1);
  // K, the GDP power and the invoice reference are columns that 5.0 already had. They must still
  // be read, and not be replaced by constants along with what is missing.
  EXPECT_EQ(m.ValeurKID(), o.ValeurKID());
  EXPECT_EQ(m.PuissanceGDPNiveauAppui(), o.PuissanceGDPNiveauAppui());
  EXPECT_EQ(m.NoFactureKVRef(), o.NoFactureKVRef());
}

// A measure saved while it waits for its condition (the file holds no
// figures for it) counts with its real figures once the condition is met
// after a reload: 120 presence detectors in a bonus building, 10,800 kWh
// and 675.00 $.
TEST_F(FichierProjetTest, AMeasureSavedWhileWaitingCountsWithItsRealFiguresOnceValid) {
  using E = TKVARNEtatMesure;
  using T = TKVARNTypeEconomie;
  auto prj = f.ref.NouveauProjet();
  TKVARNBatiment& site = AjouterBatiment(*prj, Exemple::B1);
  prj->SealIt();
  // The measure is given as valid, but the validation that follows puts it on hold, as it is alone
  // in the building. The assertion on the state makes sure that the test really starts from a
  // waiting measure.
  AjouterMesure(*prj, site, 40, 120, 1, E::Valide);
  site.ValiderMesures();
  ASSERT_EQ(site.MesuresImplantees().Values()[0]->Etat(), E::EnAttente);
  const QString fichier = f.Chemin(QStringLiteral("attente.kvarn"));
  f.Store().Enregistrer(*prj, fichier);
  // The file holds 0 as the admissible savings, although the measure has a result of its own. A
  // loader that took this 0 as the measure's figure would keep it at nothing for good.
  EXPECT_EQ(f.Valeur(fichier, QStringLiteral("SELECT MesureImplantee_EnergieEconomieAdmissible FROM tblMesureImplantee"))
                .toInt(),
            0);

  auto relu = f.Charger(fichier);
  TKVARNBatiment& b = relu->Sites().Items(0);
  // A second measure of 4000 units meets the condition that the first was waiting for. The
  // validation must run after it is added, since it is what moves the first one from waiting to
  // valid.
  AjouterMesure(*relu, b, 30, 4000, 20, E::Valide);
  b.ValiderMesures();
  const TKVARNMesureImplantee& m = *b.MesuresImplantees().Values()[0];
  EXPECT_EQ(m.Etat(), E::Valide);
  // The figures are worked out again from the inputs and not taken from the stored zeros: 10,800
  // kWh for 120 detectors is 90 kWh each, and 675.00 $ for them is 5.625 $ each.
  EXPECT_EQ(m.GetEnergieEconomie(T::Electrique), 10800);
  EXPECT_EQ(m.GetEnergieEconomie(T::Admissible), 10800);
  EXPECT_EQ(m.GetEnergieAppui(), 675.0);
  EXPECT_EQ(m.GetAppuiTotal(), 675.0);
}

// A save keeps the mode and the group of the file it replaces, save after
// save; a new file has the mode that the umask gives.
TEST_F(FichierProjetTest, ASaveKeepsTheFilesModeAndANewFileFollowsTheUmask) {
  auto prj = ProjetCompletPourEnvoi();
  // The structure starts out zeroed and is returned even when stat fails, so the comparisons below
  // then fail on zeros and not on chance values. EXPECT is used because ASSERT returns nothing and
  // cannot stand in a function that returns a value.
  const auto etat = [](const QString& fichier) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(fichier).constData(), &st), 0);
    return st;
  };
  // A group other than the user's own, where the user may give one.
  gid_t groupes[64];
  // Gives -1 when the user is in more than 64 groups. The loop below then does not run, and the
  // group stays as chosen before it.
  const int n = ::getgroups(64, groupes);
  gid_t autre = ::getegid();
  // Only root may give a file to a group it is not in, so any other number will do there. For
  // other users it has to be one of their own groups. Where there is none beside the effective
  // one, the test goes on with that group and shows less.
  if (::geteuid() == 0) autre = ::getegid() + 1;
  for (int i = 0; i < n; ++i)
    if (groupes[i] != ::getegid()) autre = groupes[i];

  for (const mode_t mode : {mode_t(0600), mode_t(0640)}) {
    SCOPED_TRACE(mode);
    // The third argument of arg() is the base: mode 0600 gives "droits600.kvarn", which lets each
    // mode have its own file.
    const QString fichier = f.Chemin(QStringLiteral("droits%1.kvarn").arg(mode, 0, 8));
    f.Store().Enregistrer(*prj, fichier);
    ASSERT_EQ(::chmod(QFile::encodeName(fichier).constData(), mode), 0);
    // A user number of -1 leaves the owner as it is and changes the group alone, which does not
    // require root when the user is a member of that group.
    ASSERT_EQ(::chown(QFile::encodeName(fichier).constData(), uid_t(-1), autre), 0);
    // The first save replaces the file prepared by chmod and chown; the second replaces the one
    // that the first save made. Mode and group must have been carried over each time to come
    // through both.
    for (int fois = 0; fois < 2; ++fois) {
      prj->DataChanged();
      ASSERT_TRUE(f.Store().Enregistrer(*prj, fichier));
      // st_mode also holds the type of the file. The mask 07777 keeps the permission bits, so that
      // the value can be compared with the one given to chmod.
      EXPECT_EQ(etat(fichier).st_mode & 07777, mode);
      EXPECT_EQ(etat(fichier).st_gid, autre);
    }
  }
  for (const mode_t masque : {mode_t(077), mode_t(022)}) {
    SCOPED_TRACE(masque);
    const QString fichier = f.Chemin(QStringLiteral("nouveau%1.kvarn").arg(masque, 0, 8));
    // The umask belongs to the whole process, so it is put back right after the save and before
    // the assertion, which would leave the function on a failure with the mask still changed.
    const mode_t avant = ::umask(masque);
    const bool ok = f.Store().Enregistrer(*prj, fichier);
    ::umask(avant);
    ASSERT_TRUE(ok);
    // A mask of 077 gives 0666 & ~077 = 0600, and 022 gives 0644. The save must not force a mode
    // of its own, such as the narrow one that temporary files often have.
    EXPECT_EQ(etat(fichier).st_mode & 07777, 0666 & ~masque);
  }
}

// Exported before it was ever saved, a project is reloaded from the file
// just written; when that fails too, it stays as it was.
TEST_F(FichierProjetTest, AProjectNeverSavedIsReloadedFromItsExport) {
  auto prj = ProjetComplet();
  const int boites = f.ref.Boxes().size();
  const QString envoi = f.Chemin(QStringLiteral("envoi.kvarn"));
  // The project has no file of its own to go back to, so it takes the exported one: afterwards
  // Filename() names it and nothing is pending.
  ASSERT_TRUE(f.Store().ExporterFinal(*prj, envoi));
  EXPECT_EQ(f.ref.Boxes().size(), boites) << f.ref.Boxes().join(u'\n').toStdString();
  EXPECT_EQ(prj->Filename(), envoi);
  EXPECT_FALSE(prj->IsModified());
  EXPECT_EQ(prj->Sites().Count(), 3);
  AttendreMemesChamps(Decrire(*f.Charger(envoi)), Decrire(*prj));

  auto jamais = ProjetComplet();
  jamais->DataChanged();
  const QStringList avant = Decrire(*jamais);
  // The directory "absent" does not exist, so the file cannot be written and there is nothing to
  // reload from either.
  const QString impossible = f.Chemin(QStringLiteral("absent/envoi.kvarn"));
  EXPECT_TRUE(MessageOf([&] {
                f.Store().ExporterFinal(*jamais, impossible);
              }).startsWith(QStringLiteral("Le projet n’a pas pu être enregistré dans « ") + impossible));
  EXPECT_EQ(f.ref.Boxes().size(), boites);
  EXPECT_TRUE(jamais->Filename().isEmpty());
  // The failure must not pass for a reload: the project still has no name, its changes still count
  // as unsaved, and its content is what it was before the attempt. The error reaches the caller as
  // an exception, without a box.
  EXPECT_TRUE(jamais->IsModified());
  AttendreMemesChamps(avant, Decrire(*jamais));
}

// The final export writes the copy and reloads the project from its own
// file, whatever became of the copy.
TEST_F(FichierProjetTest, TheFinalExportReloadsTheProjectFromItsOwnFile) {
  const QString propre = f.Chemin(QStringLiteral("propre.kvarn"));
  auto prj = ProjetComplet();
  f.Store().Enregistrer(*prj, propre);
  // Recorded before the changes below. The project must return to this state after each export,
  // the one that works and the one that fails.
  const QStringList enregistre = Decrire(*prj);
  prj->SetIsConfirmedByUser(true);
  // A change that is not saved into the project's own file. It must appear in the exported copy
  // and be gone from the project afterwards.
  prj->SetTitre(QStringLiteral("Titre de l’envoi"));

  // The same file name in another directory, so a comparison by name alone would take the copy for
  // the project's own file.
  const QString envoi = f.Chemin(QStringLiteral("envoi/propre.kvarn"));
  ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("envoi")));
  ASSERT_TRUE(f.Store().ExporterFinal(*prj, envoi));
  // The shared connection has been on the copy during the export. It must be back on the project's
  // own file, or later work would go to what is being sent.
  EXPECT_EQ(f.cnx.Param(QStringLiteral("Database")), propre);
  EXPECT_EQ(prj->Filename(), propre);
  EXPECT_FALSE(prj->IsModified());
  AttendreMemesChamps(enregistre, Decrire(*prj));
  EXPECT_EQ(f.Charger(envoi)->Titre(), QStringLiteral("Titre de l’envoi"));

  // Another unsaved title, this time before an export that cannot be written. The comparison at
  // the end shows that it is lost as well: the reload takes place although the exception reaches
  // the caller.
  prj->SetTitre(QStringLiteral("Perdu"));
  const QString impossible = f.Chemin(QStringLiteral("absent/propre.kvarn"));
  EXPECT_TRUE(MessageOf([&] {
                f.Store().ExporterFinal(*prj, impossible);
              }).startsWith(QStringLiteral("Le projet n’a pas pu être enregistré dans « ") + impossible));
  EXPECT_EQ(prj->Filename(), propre);
  AttendreMemesChamps(enregistre, Decrire(*prj));
}

}  // namespace
