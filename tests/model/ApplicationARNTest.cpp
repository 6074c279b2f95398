// The program's application object, created as main creates it, over small
// reference databases (the shipped one has tests of its own).
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "Projet.h"
#include "KVHelpFolder.h"
#include "ModelTestHelpers.h"
#include "RefFixture.h"
#include "TestSupport.h"
#include "VeskFileUtils.h"
#include "VeskScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace Kvarn;
using namespace Kvarn::Testing;
using Kvarn::Platform::TKVHelpRecorder;

namespace {

// Runs the application object through creation, catalogue loading, wizard choices, help, resources
// and calculator lookup. SetUp installs a scripted dialog display and a recording help viewer
// around a fresh application, and TearDown undoes both. InitialiserSur writes a small database,
// opens it with a data module and then loads it into the application. Dialogs end up as records of
// the display, which Boxes turns into text to compare, while thrown errors are read with
// MessageOf. The two tests at the end check free functions and need no application.
class ApplicationARN : public ::testing::Test {
protected:
  void SetUp() override {
    // Must be installed before CreateApplication, since m_display is only assigned when the
    // factory runs. The script is handed over at that moment too, so a test that needs answers
    // sets m_script and creates the application again.
    Kvarn::Framework::SetDialogDisplayFactory([this] {
      auto display = std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(m_script);
      m_display = display.get();
      return display;
    });
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<TKVAppARN>()) << Kvarn::Framework::CreateApplicationError().toStdString();
    // The replaced viewer is kept so that TearDown can put it back for the tests that follow.
    m_previousHelp = Kvarn::Platform::SetHelpViewer(m_help);
  }
  void TearDown() override {
    // The application goes first, while m_dm is still alive: after a load its DBConnection()
    // points into that module. The factory captures this fixture, so it is cleared before the
    // fixture disappears.
    Kvarn::Framework::FreeApplication();
    m_dm.reset();
    Kvarn::Framework::SetDialogDisplayFactory({});
    Kvarn::Platform::SetHelpViewer(m_previousHelp);
  }

  // Dereferences AppARN() unchecked, so it may only be called while an application exists, not
  // between FreeApplication and CreateApplication.
  TKVAppARN& App() { return *AppARN(); }

  /// Initialises over a database made of the fixture's schema followed by
  /// `sql` (no file at all when `password` is nullopt).
  void InitialiserSur(const QString& sql, std::optional<QString> password = QStringLiteral("Brisevolnée")) {
    if (password) m_ref.Create(sql, password);
    // The order is fixed: the file has to be on disk before the module opens it, and the module
    // has to exist before Initialize() loads the data.
    m_dm = std::make_unique<TARNDM>(nullptr, m_ref.Folder(), App().Dialogs(), TARNDM::TOpening::Now);
    App().Initialize();
  }

  QStringList Boxes() const {
    QStringList boxes;
    // Gives "kind: text" in the order of the records, for example "error: Courbe absente".
    for (const auto& r : m_display->Records()) boxes << r.kind + QStringLiteral(": ") + r.text;
    return boxes;
  }

  // One answer per line, taken in order by the questions asked; empty unless a test fills it.
  QString m_script;
  // Not owned: the unique_ptr returned by the factory owns the display. Each run of the factory
  // overwrites it, so Boxes() reads the newest one.
  Kvarn::Framework::TVeskScriptedDialogDisplay* m_display = nullptr;
  Kvarn::Testing::RefFixture::TRefFolder m_ref;
  std::unique_ptr<TARNDM> m_dm;
  std::shared_ptr<TKVHelpRecorder> m_help = std::make_shared<TKVHelpRecorder>();
  std::shared_ptr<Kvarn::Platform::IKVHelpViewer> m_previousHelp;
};

}  // namespace

// Looks at the state left by construction alone: the identity is set, but the connection is null
// and the family list empty until Initialize() has run.
TEST_F(ApplicationARN, ConstructionGivesTheProgramItsIdentity) {
  EXPECT_EQ(AppARN(), Kvarn::Framework::VeskApp());
  EXPECT_EQ(App().ProgExeName(), QStringLiteral("KV-ARN"));
  EXPECT_EQ(App().ProgVersion(), QStringLiteral("5.1"));
  EXPECT_EQ(App().DBPassword(), QStringLiteral("TarnWisp"));
  EXPECT_FALSE(App().ModeRapport());
  EXPECT_FALSE(App().DisplayingData());
  EXPECT_EQ(App().DBConnection(), nullptr);
  EXPECT_EQ(App().ListeFamilleMesure().Count(), 0);
}

TEST_F(ApplicationARN, DisplayCounterNests) {
  App().SetDisplayingData(true);
  App().SetDisplayingData(true);
  App().SetDisplayingData(false);
  EXPECT_TRUE(App().DisplayingData());
  App().SetDisplayingData(false);
  EXPECT_FALSE(App().DisplayingData());
  // The refused call must leave the count at 0. Had it gone to -1, the single
  // SetDisplayingData(true) below would only bring it back to 0 and DisplayingData() would still
  // be false.
  EXPECT_EQ(MessageOf([&] { App().SetDisplayingData(false); }), QStringLiteral("Display count already at 0"));
  App().SetDisplayingData(true);
  EXPECT_TRUE(App().DisplayingData());
}

TEST_F(ApplicationARN, ConfirmationAndDeveloperMessageGoThroughTheDialogService) {
  // SetUp has already built a display with an empty script; only a new application makes the
  // factory build one with these two answers.
  Kvarn::Framework::FreeApplication();
  m_script = QStringLiteral("yes\nno\n");
  ASSERT_TRUE(Kvarn::Framework::CreateApplication<TKVAppARN>());
  EXPECT_TRUE(App().AskUserConfirmation(QStringLiteral("Voulez-vous passer à l’étape 2 ?")));
  EXPECT_FALSE(App().AskUserConfirmation(QStringLiteral("Voulez-vous passer à l’étape 2 ?")));
  App().DevShowMessage(QStringLiteral("Courbe absente"), false);
  EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("information: Voulez-vous passer à l’étape 2 ?"),
                                  QStringLiteral("information: Voulez-vous passer à l’étape 2 ?"),
                                  QStringLiteral("error: Courbe absente")}));
}

// A database that cannot be opened is reported once by the data module,
// then the loading fails on the same cause; a loading failure of the data
// itself is reported by the loading alone. Each message is exact.
TEST_F(ApplicationARN, InitializationFailuresCarryTheirCause) {
  // `damage` spoils the file once written; "%1" in a text stands for it.
  struct Case {
    const char* name;
    // Password the file is written with; nullopt writes no file at all.
    std::optional<QString> password;
    const char* sql;
    std::function<void(QByteArray&)> damage;
    QStringList boxes;
    const char* cause;
  };
  // Shared by two cases, because a wrong key and an overwritten first page are reported alike.
  const QString endommage = QStringLiteral("le fichier « %1 » est endommagé, ou chiffré avec une autre clé");
  // The first four cases fail at the opening, so the same cause appears in a box and in the
  // exception. The last two open normally and fail on their rows, hence no box: one names a
  // condition that does not exist, the other adds measure 10, which kCatalogue already holds.
  const Case cases[] = {
      {"fichier absent",
       std::nullopt,
       "",
       {},
       {QStringLiteral("error: le fichier ou le dossier n’existe pas")},
       "le fichier ou le dossier n’existe pas"},
      {"mauvais mot de passe",
       QStringLiteral("Autre mot de passe"),
       "",
       {},
       {QStringLiteral("error: ") + endommage},
       "le fichier « %1 » est endommagé, ou chiffré avec une autre clé"},
      {"première page écrasée",
       QStringLiteral("Brisevolnée"),
       "",
       [](QByteArray& bytes) { bytes.replace(0, 4096, QByteArray(4096, '\x5a')); },
       {QStringLiteral("error: ") + endommage},
       "le fichier « %1 » est endommagé, ou chiffré avec une autre clé"},
      {"fichier tronqué",
       QStringLiteral("Brisevolnée"),
       "",
       [](QByteArray& bytes) { bytes.truncate(bytes.size() / 2); },
       {QStringLiteral("error: le fichier « %1 » est endommagé")},
       "le fichier « %1 » est endommagé"},
      {"condition inexistante",
       QStringLiteral("Brisevolnée"),
       "INSERT INTO tblConditionRequise VALUES (1, 4, 13);",
       {},
       {},
       "Condition inexistante"},
      {"mesure en double",
       QStringLiteral("Brisevolnée"),
       "INSERT INTO tblMesure (id_Mesure, Mesure_FamilleMesureID) VALUES (10, 2);",
       {},
       {},
       "Duplicates not allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called by hand so that each case gets a new application and an empty display. The pairs stay
    // balanced: the first call undoes gtest's own SetUp, and the last SetUp is undone by gtest's
    // TearDown.
    TearDown();
    m_dm.reset();
    SetUp();
    // A folder for this case alone, so the absent-file case cannot find a database written by
    // another.
    Kvarn::Testing::RefFixture::TRefFolder ref;
    // InitialiserSur is not used here because the damage has to fall between writing the file and
    // opening it.
    if (c.password) ref.Create(QString::fromUtf8(Kvarn::Testing::RefFixture::kCatalogue) + QString::fromUtf8(c.sql), c.password);
    if (c.damage) {
      QFile file(ref.File());
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      QByteArray bytes = file.readAll();
      c.damage(bytes);
      // Emptied before writing; otherwise the halved array would only cover the first half of the
      // file and the old tail would remain.
      file.resize(0);
      file.seek(0);
      file.write(bytes);
    }
    // Takes its text by value because QString::replace changes the string in place.
    const auto named = [&](QString text) { return text.replace(QStringLiteral("%1"), ref.File()); };
    m_dm = std::make_unique<TARNDM>(nullptr, ref.Folder(), App().Dialogs(), TARNDM::TOpening::Now);
    EXPECT_EQ(MessageOf([&] { App().Initialize(); }),
              QStringLiteral("Erreur d’initialisation de ARN-Database : ") + named(QString::fromUtf8(c.cause)));
    QStringList boxes;
    for (const QString& box : c.boxes) boxes << named(box);
    EXPECT_EQ(Boxes(), boxes);
    // Only bears on the case without a password: a failed opening must not leave a new, empty
    // database behind.
    EXPECT_FALSE(QFile::exists(ref.File()) && !c.password);
  }
}

namespace {

/// A building as the wizard gives it: its characteristics and the catalogue
/// ids of its measures.
struct FakeSite final : IKVARNSiteChoixMesure {
  TKVARNCaracteristiquesSite site;
  // Empty by default, so a building holds no catalogue measure unless the test gives it some.
  std::set<int> mesures;
  TKVARNCaracteristiquesSite CaracteristiquesCourbes() const override { return site; }
  bool ContientMesureCatalogue(int mesureID) const override { return mesures.contains(mesureID); }
};

// Reads the outcome of the wizard's calls from CurrentlyActive() on each measure; the set makes
// the comparison independent of catalogue order.
std::set<int> MesuresOffertes(const TKVAppARN& app) {
  std::set<int> ids;
  for (const TKVARNFamilleMesureInfo* f : app.ListeFamilleMesure().Values())
    for (const TKVARNMesureInfo* m : f->Mesures().Values())
      if (m->CurrentlyActive()) ids.insert(m->ID());
  return ids;
}

}  // namespace

// The wizard's calls: the catalogue of the first chosen building, without a
// no-duplicate measure that any chosen building holds, then the filters.
TEST_F(ApplicationARN, WizardCatalogueForChosenBuildings) {
  InitialiserSur(QString::fromUtf8(Kvarn::Testing::RefFixture::kCatalogue));
  ASSERT_NE(App().DBConnection(), nullptr);
  // Same address, not an equal copy: the application uses the data module's own connection.
  EXPECT_EQ(App().DBConnection(), &m_dm->GetConnection());
  FakeSite premier;
  premier.site = {TKVARNNature::BatimentExistant, TKVARNMarche::Agricole, TKVARNSourceEnergie::Electrique, 14};
  // Same characteristics as the first building, so measure 12 is the only difference between the
  // two.
  FakeSite second = premier;
  second.mesures = {12};
  const std::vector<const IKVARNSiteChoixMesure*> choisis{&premier, &second};

  // Measure 12 is held by the second building alone, yet it is withheld from the whole choice.
  App().ReInitChoixAjoutMesure(nullptr, premier, choisis);
  EXPECT_EQ(MesuresOffertes(App()), (std::set<int>{10, 11, 13}));
  // With the second building no longer chosen, 12 comes back: the call rebuilds the choice instead
  // of narrowing the previous one.
  App().ReInitChoixAjoutMesure(nullptr, premier, std::vector<const IKVARNSiteChoixMesure*>{&premier});
  EXPECT_EQ(MesuresOffertes(App()), (std::set<int>{10, 11, 12, 13}));
  App().AppliquerFiltreMesure(1);
  EXPECT_EQ(MesuresOffertes(App()), (std::set<int>{10, 12, 13}));
  // Works on what filter 1 left: 12 goes as well and 11 stays out.
  App().AppliquerFiltreMesure(3);
  EXPECT_EQ(MesuresOffertes(App()), (std::set<int>{10, 13}));
  // Filtering everything away is a valid result, not an error.
  EXPECT_NO_THROW(App().AppliquerFiltreMesure(2));
  EXPECT_EQ(MesuresOffertes(App()), std::set<int>{});
}

// Help topics show pages of the help folder beside the executable, at their
// anchors, in the help viewer; a topic path never leaves that folder.
TEST_F(ApplicationARN, HelpOpensPagesBesideTheExecutable) {
  const QString aide = Kvarn::Framework::TVeskFileUtils::GetAppFolder() + QStringLiteral("Aide en ligne/");
  // Builds the expected URL, so "assistant.html#catalogue" becomes the file plus the fragment
  // "catalogue". Without '#', left(-1) keeps the whole name. canonicalFilePath() is empty for a
  // missing file, so the pages must really exist.
  const auto page = [&](const char* p) {
    const QString relative = QString::fromUtf8(p);
    const qsizetype hash = relative.indexOf(u'#');
    QUrl url = QUrl::fromLocalFile(QFileInfo(aide + relative.left(hash)).canonicalFilePath());
    if (hash >= 0) url.setFragment(relative.mid(hash + 1));
    return url;
  };
  QObject fenetre;
  fenetre.setProperty(kHelpContextProperty, 11296);
  // Only the window carries a help context; the field has to find it by climbing through its
  // parents.
  QObject cadre(&fenetre);
  QObject champ(&cadre);
  QObject sansAide;
  QObject negatif;
  negatif.setProperty(kHelpContextProperty, -1);

  EXPECT_TRUE(App().ShowHelp(0));
  EXPECT_TRUE(App().ShowHelp(10360));
  EXPECT_TRUE(App().ShowHelp(QString()));
  EXPECT_TRUE(App().ShowHelp(QStringLiteral("etape2.html")));
  EXPECT_TRUE(App().ShowHelp());
  // For an object the result is false even though a page is shown: these three calls add the step
  // 3 page and twice the index. The two calls after them are refused and show nothing, which makes
  // eight pages for ten calls.
  EXPECT_FALSE(App().ShowHelp(&champ));
  EXPECT_FALSE(App().ShowHelp(&negatif));
  EXPECT_FALSE(App().ShowHelp(&sansAide));
  EXPECT_FALSE(App().ShowHelp(QStringLiteral("../kvarndata.sdb")));
  EXPECT_FALSE(App().ShowHelp(99999));

  EXPECT_EQ(m_help->Pages(),
            (std::vector<QUrl>{page("index.html"), page("assistant.html#catalogue"), page("index.html"),
                               page("etape2.html"), page("index.html"), page("etape3.html#compte"), page("index.html"),
                               page("index.html")}));
}

// The file under "Ressources/" comes first, the executable's own resource
// last; the stream is left at its end.
TEST_F(ApplicationARN, LoadRessourceLeavesTheStreamAtItsEnd) {
  const QString dossier = App().GetFolder() + QStringLiteral("Ressources/");
  // The process id keeps simultaneous runs apart, since they share the application's real folder.
  const QString nom = QStringLiteral("essai-modele-%1.txt").arg(QCoreApplication::applicationPid());
  ASSERT_TRUE(QDir().mkpath(dossier));
  {
    // The inner scope closes the file, so its content is on disk before LoadRessource reads it.
    QFile f(dossier + nom);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("fichier");
  }
  QBuffer ms;
  EXPECT_EQ(App().LoadRessource(ms, QStringLiteral("ARN_EssaiModele"), nom), 1);
  EXPECT_EQ(ms.data(), QByteArray("fichier"));
  // A caller that wants to read the stream has to seek back to its start first.
  EXPECT_EQ(ms.pos(), ms.size());
  QFile::remove(dossier + nom);

  // With the file gone, the embedded resource answers, and the result tells the origin: 1 for the
  // file, 3 for the resource. The buffer is reused, so its old content must be replaced and not
  // appended to.
  EXPECT_EQ(App().LoadRessource(ms, QStringLiteral("ARN_EssaiModele"), nom), 3);
  EXPECT_EQ(ms.data(), QByteArray("ressource intégrée\n"));
  EXPECT_EQ(ms.pos(), ms.size());
  EXPECT_EQ(MessageOf([&] { App().LoadRessource(ms, QStringLiteral("ARN_Absente"), QString()); }),
            QStringLiteral("Ressources introuvables"));
}

TEST_F(ApplicationARN, CalculatorIsTheFirstProgramFoundOnThePath) {
  QTemporaryDir bin;
  for (const char* programme : {"kcalc", "xcalc"}) {
    QFile f(bin.filePath(QLatin1String(programme)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  const QByteArray path = qgetenv("PATH");
  // Narrowed to the temporary folder, so that calculators installed on the machine cannot be
  // found.
  qputenv("PATH", bin.path().toLocal8Bit());
  EXPECT_EQ(App().CalculatorApplication(), bin.filePath(QStringLiteral("kcalc")));
  // The setting replaces the default candidates with a list separated by semicolons and tried in
  // order: "absente" is not found, so "xcalc" wins although kcalc is there too.
  Kvarn::Framework::TVeskSettings::SetSource([](const QString& name) -> std::optional<QString> {
    if (name == QLatin1String(kCalculatorProgramSetting.name)) return QStringLiteral("absente; xcalc");
    return std::nullopt;
  });
  EXPECT_EQ(App().CalculatorApplication(), bin.filePath(QStringLiteral("xcalc")));
  // The settings source and PATH are global to the process, so both are put back for later tests.
  Kvarn::Framework::TVeskSettings::SetSource({});
  qputenv("PATH", QByteArray());
  EXPECT_EQ(App().CalculatorApplication(), QString());
  qputenv("PATH", path);
}

TEST(ForceExtension, AddsTheExtensionUnlessTheNameHasIt) {
  const QString ext = QStringLiteral(".kvarn");
  struct Case {
    const char* name;
    const char* attendu;
  };
  // Only the last extension counts, whatever its case: "Projet.KVARN" is kept as typed,
  // "projet.kvarn.bak" gets a second one, and the dot of "dossier.v2" belongs to the folder.
  for (const Case& c :
       {Case{"projet", "projet.kvarn"}, Case{"projet.kvarn", "projet.kvarn"}, Case{"Projet.KVARN", "Projet.KVARN"},
        Case{"projet.txt", "projet.txt.kvarn"}, Case{"dossier.v2/projet", "dossier.v2/projet.kvarn"},
        Case{"projet.kvarn.bak", "projet.kvarn.bak.kvarn"}})
    EXPECT_EQ(ForceExtension(QString::fromUtf8(c.name), ext), QString::fromUtf8(c.attendu)) << c.name;
}

TEST(CompareOrdreEtTexte, OrderFirstThenTextWithoutAccents) {
  EXPECT_LT(CompareOrdreEtTexte(1, u"Zinc", 2, u"Aluminium"), 0);
  EXPECT_GT(CompareOrdreEtTexte(3, u"A", 2, u"B"), 0);
  // A result of 0 does not mean identical texts: case and accents are ignored.
  EXPECT_EQ(CompareOrdreEtTexte(2, u"École", 2, u"ecole"), 0);
  // É sorts as E, before G; by raw character code it would come after.
  EXPECT_LT(CompareOrdreEtTexte(2, u"Électricité", 2, u"Gaz"), 0);
}
