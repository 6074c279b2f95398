// The entry report: its tables filled from example projects, its built-in
// template prepared over them, the form shown offscreen over the scripted
// dialog service and a file-dialog display answered from a queue, and the
// PDF it writes read back with poppler's tools.
#include "UserSettings.h"
#include "ARNApp.h"
#include "ARNFileDialog.h"
#include "ARNRapportSaisie.h"
#include "ARNReportPreview.h"
#include "ModalDriver.h"
#include "ReportFormSupport.h"
#include "ProjectMaker.h"
#include "Projet.h"
#include "VeskDialogs.h"
#include "VeskScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include <sys/stat.h>

using namespace Kvarn;
using namespace Kvarn::Testing;
using Kvarn::Testing::PdfPages;
using Kvarn::Testing::RunTool;
using Kvarn::Testing::WithModal;

namespace {

// Holds copies of what a dialog asked, since the dialog itself is only a reference during Choose.
// Choose fills it by position, so the order of the fields here must match the list it pushes.
struct TShownFileDialog {
  QString title, filter, defaultExt, fileName, initialDir;
  bool overwritePrompt, pathMustExist;
};

// Answers the file dialogs from a queue (nullopt: cancelled) and keeps what
// each one was asked.
class ReportFileDialogs final : public IKVARNFileDialogDisplay {
public:
  std::optional<QString> Choose(const TKVARNFileDialog& dialog) override {
    // Recorded before the answer is looked up, so a cancelled dialog leaves its entry too.
    shown.push_back({dialog.Title(), dialog.Filter(), dialog.DefaultExt(), dialog.FileName(), dialog.InitialDir(),
                     dialog.Options().OverwritePrompt, dialog.Options().PathMustExist});
    // An empty queue counts as a cancel: a test that queues nothing gets the same result as one
    // that queues nullopt.
    if (answers.empty()) return std::nullopt;
    std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<QString>> answers;
  std::vector<TShownFileDialog> shown;
};

// The reference points into `data`, so callers keep the tables in a local for as long as they read
// the set. An absent table throws, which gtest reports as a failure of the running test.
const TReportDataSet& Table(const TReportData& data, const char* name) {
  const TReportDataSet* set = data.Find(QString::fromLatin1(name));
  if (!set) throw std::runtime_error(std::string("table absente : ") + name);
  return *set;
}

// A misspelt or missing column throws instead of giving a null QVariant. The isNull checks below
// depend on this: they pass only for a column that exists and has no value.
QVariant Cell(const TReportDataSet& set, int row, const char* column) {
  const int index = set.ColumnIndex(QString::fromLatin1(column));
  if (index < 0) throw std::runtime_error(std::string("colonne absente : ") + column);
  return set.Value(row, index);
}

QString CellText(const TReportDataSet& set, int row, const char* column) { return Cell(set, row, column).toString(); }

// Sets up the application, a saved example project and a form that has not been shown yet. Each
// test changes the project first, then either fills the tables directly with Tables() or goes
// through the form with Show().
class EntryReport : public ::testing::Test {
protected:
  void SetUp() override {
    // Installed before the application is created, so that a message shown while it starts is
    // scripted too. The display belongs to whoever asked for it; `boxes` only points to the latest
    // one made.
    Kvarn::Framework::SetDialogDisplayFactory([this] {
      auto display = std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(m_script);
      boxes = display.get();
      return display;
    });
    // A fatal failure here skips the test's body, but gtest still runs TearDown, which therefore
    // has to cope with a form and a project that are still null.
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<TKVAppARN>()) << Kvarn::Framework::CreateApplicationError().toStdString();
    // The folder of a file chosen is remembered here, not in the user's settings.
    Kvarn::Platform::SetUserSettings(std::make_shared<Kvarn::Platform::TMemoryUserSettings>());
    // The factory gives away a new display each time, while the queue and the records must outlive
    // them all. Each Forward therefore only passes the call on to the fixture's `files`.
    SetFileDialogDisplayFactory([this] {
      struct Forward final : IKVARNFileDialogDisplay {
        ReportFileDialogs* to;
        std::optional<QString> Choose(const TKVARNFileDialog& d) override { return to->Choose(d); }
      };
      auto forward = std::make_unique<Forward>();
      forward->to = &files;
      return forward;
    });
    ASSERT_TRUE(folder.isValid());
    AppARN()->Initialize();
    project = BuildExampleProject({});
    // The base name matters: the tests expect "Usine A.kvarn" in the file name cell and "Usine
    // A-Rapport de saisie.pdf" as the name proposed for the PDF.
    projectFile = folder.filePath(QStringLiteral("Usine A.kvarn"));
    ASSERT_TRUE(project->SaveToFile(projectFile));
    // The temporary folder is given as the template folder, so a test overrides the template by
    // writing "RapportSaisie.fr3" beside the project file.
    form = std::make_unique<TfrmRapportSaisie>(folder.path());
  }
  // The form goes before the project it was shown with, and both go while the application still
  // exists. The two factories captured `this`, so they are cleared before the fixture is
  // destroyed.
  void TearDown() override {
    form.reset();
    project.reset();
    SetFileDialogDisplayFactory({});
    Kvarn::Platform::SetUserSettings(nullptr);
    Kvarn::Framework::FreeApplication();
    Kvarn::Framework::SetDialogDisplayFactory({});
  }

  TReportData Tables() {
    // A fixed moment and version make the result repeatable; "5.1" is the text expected later in
    // the VersionOutil cell. A project without a participation option gives no tables, and this
    // throws.
    auto tables = FillEntryReportTables(*project, {QDateTime(QDate(2024, 5, 6), QTime(14, 30)), "5.1"});
    if (!tables) throw std::runtime_error("aucune table");
    return std::move(*tables);
  }

  // Shows the report; `act` runs while the form is open, then it is closed.
  void Show(const std::function<void(TfrmRapportSaisie&)>& act = {}) {
    WithModal(
        [&](QWidget* shown) {
          // Makes sure the modal window reached is the report form itself and not, for instance, a
          // message box opened in its place.
          EXPECT_EQ(shown, form.get());
          if (act) act(*form);
          shown->close();
        },
        [&] { return form->Afficher(*project); }, QStringLiteral("rapport-de-saisie"));
  }

  // The texts of the boxes shown, from the `from`th one.
  QString Messages(std::size_t from = 0) const {
    // A test that shows the form several times notes Records().size() beforehand and passes it as
    // `from`. With three boxes recorded and `from` at 2, only the third one's text is returned.
    QStringList lines;
    const auto& records = boxes->Records();
    for (std::size_t i = from; i < records.size(); ++i) lines << records[i].text;
    return lines.join('\n');
  }

  QString m_script;
  // Not owned, and null until the factory has run once.
  Kvarn::Framework::TVeskScriptedDialogDisplay* boxes = nullptr;
  ReportFileDialogs files;
  // Deleted with all its contents when the fixture is destroyed, so each test starts with a folder
  // that holds only its own project file.
  QTemporaryDir folder;
  QString projectFile;
  std::unique_ptr<TKVARNProject> project;
  std::unique_ptr<TfrmRapportSaisie> form;
};

TEST(EntryReportTexts, EmptyTextsAndEarlyDatesAreNotEntered) {
  EXPECT_EQ(EntryReportText(QString()), "<Non saisi>");
  EXPECT_EQ(EntryReportText(QStringLiteral("Usine")), "Usine");
  struct TCase {
    QDateTime moment;
    const char* shown;
  };
  // The limit is a moment, not a day, and is itself excluded: midnight on 2010-01-01 counts as not
  // entered, while noon of the same day prints "2010-01-01".
  for (const TCase& c : {TCase{QDateTime(), "<Non saisi>"},
                         TCase{QDateTime(QDate(2010, 1, 1), QTime(0, 0)), "<Non saisi>"},
                         TCase{QDateTime(QDate(2010, 1, 1), QTime(12, 0)), "2010-01-01"},
                         TCase{QDateTime(QDate(2009, 12, 31), QTime(23, 0)), "<Non saisi>"},
                         TCase{QDateTime(QDate(2018, 2, 1), QTime(0, 0)), "2018-02-01"}}) {
    EXPECT_EQ(EntryReportDate(c.moment), c.shown) << c.moment.toString().toStdString();
  }
}

TEST_F(EntryReport, ProjectRowWithPartner) {
  project->SetTitre({});
  // Midnight of this day is the limit checked in the test above, so the date is printed as not
  // entered although the project has one.
  project->SetDateDebutTravaux(QDate(2010, 1, 1));
  const TReportData data = Tables();
  const TReportDataSet& row = Table(data, "frdProjet");
  ASSERT_EQ(row.RowCount(), 1);
  EXPECT_EQ(CellText(row, 0, "ProjetTitre"), "<Non saisi>");
  EXPECT_EQ(CellText(row, 0, "DateDebutTravaux"), "<Non saisi>");
  EXPECT_EQ(CellText(row, 0, "DateFinTravaux"), "2018-06-30");
  EXPECT_EQ(CellText(row, 0, "PresentePar"), project->OptionParticipation()->Description());
  EXPECT_EQ(Cell(row, 0, "NbBatiement").toLongLong(), project->Sites().Count());
  EXPECT_EQ(CellText(row, 0, "EntrepriseNom"), "Fermes & Usines Beaulieu inc.");
  EXPECT_EQ(CellText(row, 0, "ParticipantExemptImpot"), "Non");
  EXPECT_EQ(CellText(row, 0, "NomFichier"), "Usine A.kvarn");
  // The folder is expected with its closing separator, in the platform's own form.
  EXPECT_EQ(CellText(row, 0, "DossierFichier"), QDir::toNativeSeparators(folder.path() + '/'));
  EXPECT_EQ(CellText(row, 0, "VersionOutil"), "5.1");
  EXPECT_TRUE(Cell(row, 0, "PartenaireVisibile").toBool());
  EXPECT_EQ(CellText(row, 0, "PartenaireNomEntreprise"), "Conseils Énergie Lavoie");
  // The column has to exist and hold no value: an empty text would fail here, and a missing column
  // would throw in Cell.
  EXPECT_TRUE(Cell(row, 0, "ProgrammeKVID").isNull());
  EXPECT_TRUE(Cell(row, 0, "FichierNom").isNull());
  const TKVARNIdentificationParticipant* kind = project->IdentificationParticipant();
  EXPECT_EQ(CellText(row, 0, "ParticipantNoId"), kind->RequireNoIdentification() ? "9999999999" : "Non requis");
}

// The participant's people in the project's order, then the partner's when
// the option has a partner; without one, the partner's people are left out.
TEST_F(EntryReport, PeopleByOption) {
  // Only a role and a mail address are set, so this person's name and telephone must come out as
  // "<Non saisi>" in row 1 below.
  TKVARNResponsable& added = project->Responsables().Ajouter();
  added.SetRole(&AppARN()->ListeRoleResponsable().ResponsableInterne());
  added.SetCourriel(QStringLiteral("ajout@exemple.qc"));
  QStringList participants, partners;
  // The expected order is taken from the project itself. Mail addresses go through EntryReportText
  // because a person without one appears in the table as "<Non saisi>".
  for (const auto& person : project->Responsables()) {
    (person->EstParticipant() ? participants : partners) << EntryReportText(person->Courriel());
  }
  ASSERT_EQ(participants, QStringList({"h.lavoie@exemple.qc", "ajout@exemple.qc"}));
  // Has to be fatal: if the address were missing, indexOf would give -1 and the row computed below
  // would be a participant's.
  ASSERT_TRUE(partners.contains("m.tremblay@exemple.qc"));
  const auto mails = [](const TReportDataSet& people) {
    QStringList shown;
    for (int row = 0; row < people.RowCount(); ++row) shown << CellText(people, row, "Courriel");
    return shown;
  };
  {
    const TReportData data = Tables();
    const TReportDataSet& people = Table(data, "frdResponsableExterne");
    EXPECT_EQ(mails(people), participants + partners);
    EXPECT_EQ(CellText(people, 0, "EntrepriseNom"), "Non requis");
    EXPECT_EQ(CellText(people, 1, "ResponsableNom"), "<Non saisi>");
    EXPECT_EQ(CellText(people, 1, "Telephone"), "<Non saisi>");
    EXPECT_EQ(CellText(people, 1, "EstPrincipal"), "Non");
    // Partners follow all the participants. With two participants, a partner at index 0 of his own
    // list is in row 2 of the table.
    const int tremblay = static_cast<int>(participants.size() + partners.indexOf("m.tremblay@exemple.qc"));
    EXPECT_EQ(CellText(people, tremblay, "ResponsableNom"), "Tremblay, Marc");
    EXPECT_EQ(CellText(people, tremblay, "EntrepriseNom"), "Conseils Énergie Lavoie");
    EXPECT_EQ(CellText(people, tremblay, "EstPrincipal"), "Oui");
  }
  // This option has no partner, as the two expectations that follow show: his people leave the
  // table and his section is marked as hidden.
  project->SetOptionParticipation(&AppARN()->ListeOptionParticipation().Items(1));
  const TReportData data = Tables();
  EXPECT_EQ(mails(Table(data, "frdResponsableExterne")), participants);
  EXPECT_FALSE(Cell(Table(data, "frdProjet"), 0, "PartenaireVisibile").toBool());
}

TEST_F(EntryReport, BuildingsAndMeasures) {
  TKVARNBatiment& first = project->Sites().Items(0);
  // Without a supplier the name reads as not entered, the contract and meter numbers as not
  // required, and the address becomes required.
  first.SetFournisseurElectricite(nullptr);
  const TReportData data = Tables();
  const TReportDataSet& buildings = Table(data, "frdBatiment");
  ASSERT_EQ(buildings.RowCount(), project->Sites().Count());
  EXPECT_EQ(CellText(buildings, 0, "FournisseurNom"), "<Non saisi>");
  EXPECT_EQ(CellText(buildings, 0, "FournNoContrat"), "Non requis");
  EXPECT_EQ(CellText(buildings, 0, "FournNoCompteur"), "Non requis");
  EXPECT_TRUE(Cell(buildings, 0, "AdresseRequise").toBool());
  // The total goes through the same conversion as the cell, so whole numbers are compared and not
  // two doubles that could differ in their last digits.
  EXPECT_EQ(Cell(buildings, 0, "AppuiFinancier").value<TReportCurrency>().TenThousandths,
            TReportCurrency::FromDouble(first.GetAppuiTotal()).TenThousandths);
  const TKVARNBatiment& second = project->Sites().Items(1);
  // Checked only when the second building's supplier answers EstKV; then the contract number is
  // printed and the address is not required, the reverse of the first building.
  if (second.FournisseurElectricite() && second.FournisseurElectricite()->EstKV()) {
    EXPECT_EQ(CellText(buildings, 1, "FournNoContrat"), "312345678");
    EXPECT_FALSE(Cell(buildings, 1, "AdresseRequise").toBool());
  }
  // Every measure, linked to its own building, in the building's order.
  const TReportDataSet& measures = Table(data, "frdMesure");
  // Runs on from one building to the next and is never reset: if the first building had two
  // measures, the second one's would start at row 2.
  int row = 0;
  for (int b = 0; b < buildings.RowCount(); ++b) {
    for (const auto& measure : project->Sites().Items(b).MesuresImplantees().Values()) {
      // Fatal, so that a table with too few rows stops the test before Cell reads past its end.
      ASSERT_LT(row, measures.RowCount());
      EXPECT_EQ(Cell(measures, row, "BatimentID"), Cell(buildings, b, "BatimentID"));
      EXPECT_EQ(Cell(measures, row, "MesureNo").toLongLong(), measure->NoSequentiel());
      EXPECT_EQ(CellText(measures, row, "Nom"), measure->MesureInfo()->Nom());
      // An active X whose input type is 100 must still be reported as inactive.
      EXPECT_EQ(Cell(measures, row, "XActif").toBool(),
                measure->MesureInfo()->X().Actif && measure->MesureInfo()->X().TypeSaisiCODE != 100);
      EXPECT_EQ(Cell(measures, row, "NoteJustActif").toBool(), !measure->NoteComplementaire().isEmpty());
      ++row;
    }
  }
  // Catches surplus rows, which the loop above would never look at.
  EXPECT_EQ(row, measures.RowCount());
  // If two buildings shared an identifier, the link checks above would pass and yet say nothing
  // about which building a measure belongs to.
  EXPECT_NE(Cell(buildings, 0, "BatimentID"), Cell(buildings, 1, "BatimentID"));
}

TEST_F(EntryReport, NoOptionNoReport) {
  // Shown once with the option still set, so that the second showing also proves nothing is kept
  // from an earlier report.
  Show();
  project->SetOptionParticipation(nullptr);
  EXPECT_FALSE(FillEntryReportTables(*project, {}).has_value());
  Show([](TfrmRapportSaisie& shown) {
    EXPECT_FALSE(shown.PreparedReport().has_value());
    EXPECT_EQ(shown.Preview()->Report(), nullptr);
  });
}

// The form as shown: its size, buttons and the preview of every page; the
// wheel scrolls it by 20 pixels.
TEST_F(EntryReport, FormShowsThePreview) {
  EXPECT_EQ(form->Preview(), nullptr);
  Show([](TfrmRapportSaisie& shown) {
    Kvarn::Testing::ExpectReportFormLayout(shown, "Rapport de saisie", "Enregistrer");
  });
  // The prepared report lasts only while the form is open, so tests read it inside the function
  // they pass to Show.
  EXPECT_FALSE(form->PreparedReport().has_value());
}

// The PDF of the built-in template: title, page sizes, embedded fonts, every
// page numbered out of the total, amounts in the French format, a page per
// building, and no line whose condition is false.
TEST_F(EntryReport, ExportsThePdf) {
  // The default locale belongs to the whole process. It is put back right after the form closes,
  // before the first ASSERT that could leave the test early.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
  const QString pdf = folder.filePath(QStringLiteral("Usine A-Rapport de saisie.pdf"));
  files.answers.push_back(pdf);
  int pages = 0;
  Show([&](TfrmRapportSaisie& shown) {
    // Counted while the form is open, because the prepared report is gone once it has closed.
    pages = static_cast<int>(shown.PreparedReport()->Pages.size());
    shown.findChild<QPushButton*>(QStringLiteral("btnEnvoyer"))->click();
  });
  QLocale::setDefault(saved);
  ASSERT_EQ(files.shown.size(), 1u);
  EXPECT_EQ(files.shown[0].title, "Sélectionner le nom du fichier");
  EXPECT_EQ(files.shown[0].filter, "Fichiers PDF|*.pdf");
  EXPECT_EQ(files.shown[0].defaultExt, ".pdf");
  EXPECT_EQ(files.shown[0].fileName, "Usine A-Rapport de saisie.pdf");
  EXPECT_EQ(files.shown[0].initialDir, folder.path());
  EXPECT_TRUE(files.shown[0].overwritePrompt);
  EXPECT_TRUE(files.shown[0].pathMustExist);
  ASSERT_TRUE(QFile::exists(pdf)) << Messages().toStdString();

  // With a page range pdfinfo prints one "Page N size:" line for each page; without it there is a
  // single "Page size:" line, which the expression below would not match.
  const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QString::number(pages), pdf});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("^Title: +Rapport de saisie$"),
                                               QRegularExpression::MultilineOption)));
  QStringList sizes;
  const QRegularExpression size(QStringLiteral("^Page +\\d+ size: +([\\d.]+) x ([\\d.]+)"),
                                QRegularExpression::MultilineOption);
  for (auto it = size.globalMatch(info); it.hasNext();) {
    const auto match = it.next();
    // The second capture is the height in points: Letter is 792 high and Legal 1008, so 800 tells
    // them apart.
    sizes << (match.captured(2).toDouble() > 800 ? "Legal" : "Letter");
  }
  const int buildingCount = project->Sites().Count();
  // The project page and the people page come first, then a Legal page for each building, then a
  // closing page. Two buildings give Letter, Letter, Legal, Legal, Letter.
  QStringList expected{"Letter", "Letter"};
  for (int i = 0; i < buildingCount; ++i) expected << "Legal";
  expected << "Letter";
  EXPECT_EQ(sizes, expected);

  // The first two lines pdffonts prints are the column titles and the dashes under them.
  const QStringList fonts = RunTool(QStringLiteral("pdffonts"), {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
  EXPECT_FALSE(fonts.isEmpty());
  for (const QString& font : fonts) {
    const QStringList columns = font.split(' ', Qt::SkipEmptyParts);
    ASSERT_GE(columns.size(), 5);
    // Counted from the right because a font's type can contain spaces, as in "CID TrueType". The
    // last five words are emb, sub, uni and the two numbers of the object ID, so the fifth from
    // the end says whether the font is embedded.
    EXPECT_EQ(columns[columns.size() - 5], "yes") << font.toStdString();
  }

  const QStringList text = PdfPages(pdf);
  // Lets a developer keep the PDF, which otherwise disappears with the temporary folder.
  // QFile::copy does not overwrite, so the path given must be free.
  if (qEnvironmentVariableIsSet("KVARN_KEEP_REPORT")) QFile::copy(pdf, qEnvironmentVariable("KVARN_KEEP_REPORT"));
  ASSERT_EQ(text.size(), pages);
  for (int i = 0; i < pages; ++i) {
    EXPECT_TRUE(text[i].contains(QStringLiteral("Page %1 de %2").arg(i + 1).arg(pages))) << i;
    EXPECT_TRUE(text[i].contains("Programme Tremvalis"));
    EXPECT_TRUE(text[i].contains("Rapport de saisie du progiciel ARN"));
  }
  for (const char* label : {"Informations sur le Projet", "Titre du projet :", "Projet présenté par :",
                            "Informations sur le Partenaire", "Estimation du montant de l’appui financier",
                            "Appui financier pour le projet1", "Les montants sont indiqués à titre informatif"}) {
    EXPECT_TRUE(text[0].contains(QString::fromUtf8(label))) << label;
  }
  // pdftotext gives the thin and no-break spaces of the French grouping
  // as plain ones.
  QString total = QLocale(QLocale::French, QLocale::Canada).toString(project->GetAppuiTotal(), 'f', 2);
  total.replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ');
  // The page's spaces are replaced as well as the total's, so the comparison holds whichever kind
  // the tool gives. An amount of 12345.6 is looked for as "12 345,60 $".
  EXPECT_TRUE(QString(text[0]).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ').contains(total + " $"))
      << total.toStdString();
  EXPECT_TRUE(text[1].contains("Identification des responsables au projet"));
  EXPECT_TRUE(text[1].contains("Tremblay, Marc"));
  for (int b = 0; b < buildingCount; ++b) {
    // The two pages before the buildings shift the index: building 0 is on text[2].
    const QString& page = text[2 + b];
    EXPECT_TRUE(page.contains(project->Sites().Items(b).Nom()));
    for (const auto& measure : project->Sites().Items(b).MesuresImplantees().Values()) {
      EXPECT_TRUE(page.contains(QStringLiteral("(%1)").arg(measure->NoSequentiel())));
    }
    // Every building here has the programme's utility as supplier.
    EXPECT_FALSE(page.contains("Adresse de l’entreprise :"));
  }
  EXPECT_TRUE(text.last().contains("NOM DU FICHIER PROJET :"));
  EXPECT_TRUE(text.last().contains("VERSION OUTIL UTILISÉE :"));
  // Both sides are booleans: the reference line must be there when the project was submitted for
  // analysis and absent when it was not.
  EXPECT_EQ(text.last().contains("N° DE RÉFÉRENCE DU PROJET SOUMIS"), project->SoumisAnalyseEnergetique());
}

TEST_F(EntryReport, CancelledDialogWritesNothing) {
  // No answer was queued, so the dialog reports a cancel. The count below proves it was really
  // asked, and that the missing PDF is not due to a click without effect.
  Show([](TfrmRapportSaisie& shown) { shown.btnEnvoyerClick(); });
  ASSERT_EQ(files.shown.size(), 1u);
  EXPECT_EQ(QDir(folder.path()).entryList({"*.pdf"}, QDir::Files), QStringList());
}

// A folder that cannot be written (here, even by root: a file stands where
// a folder of the path should be) leaves no file and says why.
TEST_F(EntryReport, UnwritableFolderLeavesNoFileAndSaysSo) {
  const QString blocker = folder.filePath(QStringLiteral("pas un dossier"));
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString target = blocker + QStringLiteral("/Usine A-Rapport de saisie.pdf");
  files.answers.push_back(target);
  Show([](TfrmRapportSaisie& shown) { shown.findChild<QPushButton*>(QStringLiteral("btnEnvoyer"))->click(); });
  EXPECT_FALSE(QFileInfo::exists(target));
  // Hidden files are listed too, so a partly written PDF left under a name starting with a dot
  // would also be found.
  EXPECT_EQ(QDir(folder.path()).entryList({"*.pdf"}, QDir::Files | QDir::Hidden), QStringList());
  EXPECT_TRUE(Messages().contains(QStringLiteral("Impossible d’enregistrer le fichier « %1 »").arg(target)))
      << Messages().toStdString();
}

// To be called only while the form is open with a report prepared: the optional is dereferenced
// without a check.
QString PreparedText(const TfrmRapportSaisie& form) {
  QStringList pages;
  for (const auto& page : form.PreparedReport()->Pages) pages << page.PlainText();
  return pages.join('\n');
}

// "RapportSaisie.fr3" in the template folder replaces the built-in
// template; a faulty one is reported with its place and the built-in one
// is used.
TEST_F(EntryReport, TemplateOverride) {
  QFile file(QDir(folder.path()).filePath(QStringLiteral("RapportSaisie.fr3")));
  // Truncating keeps the end of a longer, earlier template out of the new one, and closing flushes
  // it before the form reads it. The ASSERT only leaves this lambda, not the test that calls it.
  const auto write = [&](const QByteArray& json) {
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    file.close();
  };
  write(R"({"pages": [{"body": [{"bands": [{"height": 8, "objects": [
    {"width": 150, "height": 6, "text": "Projet modifié : [frdProjet.\"ProjetTitre\"]"}]}]}]}]})");
  Show([](TfrmRapportSaisie& shown) {
    // The whole text is compared, so anything still printed from the built-in template would fail
    // here.
    EXPECT_EQ(PreparedText(shown), "Projet modifié : Projet d’exemple");
  });
  EXPECT_EQ(Messages(), "");

  struct TFault {
    QByteArray json;
    const char* place;
  };
  // Measures, each followed by every measure: all of them have SActif false.
  const auto nested = [](int details) {
    QByteArray group = R"({"dataset": "frdMesure", "bands": [{"height": 6, "objects": [{"width": 100, "height": 5, "text": "[frdMesure.\"Nom\"]"}]}])";
    QByteArray json = group + "}";
    for (int level = 0; level < details; ++level) json = group + R"(, "detail": )" + json.insert(1, R"("link": "SActif", )") + "}";
    return R"({"pages": [{"body": [)" + json + "]}]}";
  };
  // `place` is where the message must locate the fault. Ten nested details are reported at the
  // fifth, four at the innermost. In the broken JSON, the second line has a space, the brace in
  // column 2, "size" in 3 to 8, the colon in 9 and a space in 10, so the unexpected brace is in
  // column 11.
  for (const TFault& fault : {TFault{nested(10), "pages[0].body[0].detail.detail.detail.detail.detail"},
                              TFault{nested(4), "pages[0].body[0].detail.detail.detail.detail"},
                              TFault{"{\"pages\": [\n {\"size\": }]}", "ligne 2, colonne 11"},
                              TFault{R"({"pages": [{"body": [{"dataset": "frdBatiments"}]}]})", "pages[0].body[0]"},
                              TFault{R"({"pages": [{"body": [{"bands": [{"height": 1, "objects": [{"width": 1, "height": 1, "text": "[frdProjet.\"Titre\"]"}]}]}]}]})",
                                     "pages[0].body[0].bands[0].objects[0]"},
                              TFault{R"({"pages": [{"header": [{"height": 1, "objects": [{"width": 1, "height": 1, "text": "", "style": "Titre"}]}]}]})",
                                     "pages[0].header[0].objects[0].style"}}) {
    write(fault.json);
    // Taken before each showing, so the message of one fault cannot satisfy the check of the next.
    const std::size_t from = boxes->Records().size();
    Show([](TfrmRapportSaisie& shown) {
      EXPECT_TRUE(PreparedText(shown).contains("Informations sur le Projet"));
    });
    const QString shown = Messages(from);
    EXPECT_TRUE(shown.contains(QStringLiteral("« %1 », %2").arg(file.fileName(), fault.place))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Le modèle intégré du rapport de saisie est utilisé.")) << shown.toStdString();
  }
}

// A "RapportSaisie.fr3" that is no regular file is a template that cannot be
// read: it is told, as for a file the user may not read, and the built-in
// template is used. A pipe is refused on what it is, never waited on.
TEST_F(EntryReport, TemplateThatIsNoFileIsTold) {
  const QString path = QDir(folder.path()).filePath(QStringLiteral("RapportSaisie.fr3"));
  struct Case {
    const char* what;
    std::function<bool()> make;
    const char* cause;
  };
  // Reading /dev/zero would never reach an end, so the link's target has to be recognised before
  // anything is read. The link to nothing must be told apart from having no template at all, which
  // is silent, as the end of the test checks.
  const Case cases[] = {
      {"a folder", [&] { return QDir().mkdir(path); }, "c’est un dossier"},
      {"a pipe", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
       "ce n’est pas un fichier ordinaire"},
      {"a link to a device", [&] { return QFile::link(QStringLiteral("/dev/zero"), path); },
       "ce n’est pas un fichier ordinaire"},
      {"a link to nothing", [&] { return QFile::link(folder.filePath(QStringLiteral("absent")), path); },
       "le fichier ou le dossier n’existe pas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.make());
    const std::size_t from = boxes->Records().size();
    Show([](TfrmRapportSaisie& shown) {
      EXPECT_TRUE(PreparedText(shown).contains("Informations sur le Projet"));
    });
    EXPECT_EQ(Messages(from), QStringLiteral("Modèle de rapport « %1 » illisible : %2\nLe modèle intégré du rapport "
                                             "de saisie est utilisé.")
                                  .arg(path, QString::fromUtf8(c.cause)));
    // Each case needs the name free again. isDir follows links, so a link is ruled out first: only
    // a real folder is removed recursively, and a link is removed without touching its target.
    ASSERT_TRUE(QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir(path).removeRecursively()
                                                                         : QFile::remove(path));
  }
  // Nothing of that name: the built-in template, without a word.
  const std::size_t from = boxes->Records().size();
  Show([](TfrmRapportSaisie&) {});
  EXPECT_EQ(Messages(from), QString());
}

// Texts of a million letters without a break, in the project, a building and
// a measure, each print whole and the report is shown.
TEST_F(EntryReport, TextsWithoutABreakPrintWhole) {
  // That is 1,048,576 letters. The building's name, its address and the measure's note each end in
  // a letter of their own, which shows that the end was printed and tells which text is missing.
  const QString run(1 << 20, QChar(0xE9));
  project->SetTitre(run);
  TKVARNBatiment& building = project->Sites().Items(0);
  building.SetNom(run + QLatin1Char('N'));
  // Without a supplier the address is required, which is what brings it into the report.
  building.SetFournisseurElectricite(nullptr);
  building.SetAdresse(run + QLatin1Char('A'));
  building.MesuresImplantees().Values().front()->SetNoteComplementaire(run + QLatin1Char('C'));
  Show([&](TfrmRapportSaisie& shown) {
    const QString text = PreparedText(shown);
    // The title has no letter of its own, and the bare run would also be found inside the other
    // texts. The line break after it proves that the title was printed as a text by itself.
    for (const QString& value : {run + '\n', run + 'N', run + 'A', run + 'C'}) {
      // Only the last letter is shown on failure, not the million before it.
      EXPECT_TRUE(text.contains(value)) << value.right(1).toStdString();
    }
  });
  EXPECT_EQ(Messages(), "");
}

// A building named like markup and placeholders prints as typed.
TEST_F(EntryReport, UserTextsPrintAsTyped) {
  project->Sites().Items(0).SetNom(QStringLiteral("<b>[PAGE#]</b> & [TotalPages#]"));
  Show([](TfrmRapportSaisie& shown) {
    // Templates write their fields in square brackets, so a name expanded a second time would lose
    // [PAGE#] to a page number, and one read as markup would lose its tags.
    EXPECT_TRUE(PreparedText(shown).contains("<b>[PAGE#]</b> & [TotalPages#]"));
  });
}

}  // namespace
