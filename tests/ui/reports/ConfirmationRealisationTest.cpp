// The confirmation of completion and the submission: the report's table
// and pages for each participation option, the bytes of the instructions
// page and of the mail, and the form run offscreen through its warnings and
// notice over a mail double, a desktop that opens nothing and the scripted
// dialog service; the compose that a mail program of the test's own gets is
// read from the desktop's journal, its PDF with poppler's tools and its
// project copy with the model's loader.
#include "AnsiCodec.h"
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "ARNConfirmationRealisation.h"
#include "ARNConfirmationRealisationData.h"
#include "ARNMessageErreurOutlook.h"
#include "ARNReportPreview.h"
#include "ARNSkins.h"
#include "FichierProjet.h"
#include "KVDesktop.h"
#include "KVMail.h"
#include "ModalDriver.h"
#include "ReportFormSupport.h"
#include "ProjectMaker.h"
#include "Projet.h"
#include "SystemInformation.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskScriptedDialogs.h"
#include "XdgHandlers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kvarn;
using namespace Kvarn::Testing;
using Kvarn::Testing::PdfPages;
using Kvarn::Testing::TModalScript;
using Kvarn::Testing::TXdgHandlers;

namespace {

const QString kForm = QStringLiteral("frmConfirmationRealisation");
const QString kWarnings = QStringLiteral("frmMessagePartExterne");
const QString kNotice = QStringLiteral("frmMessageErreurOutlook");

// A mail that reads its attachments as the real one does, so that what it
// holds is known after their files are gone.
class TReadingMail final : public Kvarn::Platform::IKVMail {
public:
  Kvarn::Platform::TKVMailProgram Program() override {
    ++lookups;
    return available ? recorder.Program() : Kvarn::Platform::TKVMailProgram{};
  }
  QString Compose(const Kvarn::Platform::TKVMailProgram&, const Kvarn::Platform::TKVMailDraft& draft) override {
    drafts.push_back(draft);
    QList<QByteArray> files;
    for (const QString& path : draft.Attachments) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) throw Kvarn::Framework::EVeskException(QStringLiteral("illisible : ") + path);
      files << file.readAll();
    }
    attached.push_back(files);
    if (refuses) throw Kvarn::Framework::EVeskException(QStringLiteral("Le logiciel de messagerie n’a pu être lancé."));
    return {};
  }

  Kvarn::Platform::TKVMailRecorder recorder;
  bool available = true;
  bool refuses = false;
  int lookups = 0;
  std::vector<Kvarn::Platform::TKVMailDraft> drafts;
  std::vector<QList<QByteArray>> attached;
};

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariant Field(const TReportData& data, const char* column) {
  const TReportDataSet* set = data.Find(QStringLiteral("frdProjet"));
  if (!set || set->RowCount() != 1) throw std::runtime_error("frdProjet absente");
  return set->Value(0, set->ColumnIndex(QString::fromLatin1(column)));
}

QString AllPages(const TPreparedReport& report) {
  QStringList pages;
  for (const auto& page : report.Pages) pages << page.PlainText();
  return pages.join('\n');
}

// Ticks every shown warning and goes on.
void AcceptWarnings(QWidget* warnings) {
  for (QCheckBox* box : warnings->findChildren<QCheckBox*>()) {
    if (box->isVisibleTo(warnings)) box->setChecked(true);
  }
  warnings->findChild<QPushButton*>(QStringLiteral("btnPoursuivre"))->click();
}

void Click(QWidget* window, const char* button) {
  QPushButton* b = window->findChild<QPushButton*>(QString::fromLatin1(button));
  ASSERT_NE(b, nullptr) << button;
  b->click();
}

// Makes a folder that nobody may write into, root included (the immutable
// flag, where the file system has it); undone when it goes.
class TReadOnlyFolder {
public:
  explicit TReadOnlyFolder(QString path) : m_path(std::move(path)) {
    m_native = QFile::encodeName(m_path);
    ::chmod(m_native.constData(), 0555);
    if (::geteuid() != 0) {
      m_done = true;
      return;
    }
    const int fd = ::open(m_native.constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      m_immutable = m_done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
  ~TReadOnlyFolder() {
    if (m_immutable) {
      const int fd = ::open(m_native.constData(), O_RDONLY | O_DIRECTORY);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) ::close(fd);
    }
    ::chmod(m_native.constData(), 0755);
  }
  /// Writing into it fails.
  bool Done() const { return m_done; }

private:
  QString m_path;
  QByteArray m_native;
  bool m_immutable = false;
  bool m_done = false;
};

class Confirmation : public ::testing::Test {
protected:
  void SetUp() override {
    Kvarn::Framework::SetDialogDisplayFactory([this] {
      auto display = std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString());
      boxes = display.get();
      return display;
    });
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<TKVAppARN>()) << Kvarn::Framework::CreateApplicationError().toStdString();
    ASSERT_TRUE(dir.isValid());
    AppARN()->Initialize();
    previousMail = Kvarn::Platform::SetMail(mail);
    previousDesktop = Kvarn::Platform::SetDesktop(desktop);
    projectFolder = dir.filePath(QStringLiteral("projets"));
    ASSERT_TRUE(QDir().mkpath(projectFolder));
    mailFolder = dir.filePath(QStringLiteral("donnees/Transmission"));
    MakeProject({});
  }
  void TearDown() override {
    form.reset();
    project.reset();
    Kvarn::Platform::SetSystemInformation(nullptr);
    Kvarn::Platform::SetDesktop(previousDesktop);
    Kvarn::Platform::SetMail(previousMail);
    Kvarn::Framework::FreeApplication();
    Kvarn::Framework::SetDialogDisplayFactory({});
  }

  void MakeProject(const TExampleProject& example, const QString& name = QStringLiteral("Usine A.kvarn")) {
    project = BuildExampleProject(example);
    projectFile = QDir(projectFolder).filePath(name);
    ASSERT_TRUE(project->SaveToFile(projectFile));
  }

  TfrmConfirmationRealisation& Form() {
    if (!form) {
      TConfirmationServices services;
      services.ShiftHeld = [this] { return shift; };
      services.MailFolder = mailFolder;
      form = std::make_unique<TfrmConfirmationRealisation>(services);
    }
    return *form;
  }

  // Shows the form; the script acts on it and on what it opens.
  bool Show(TModalScript& script) {
    const bool result = Form().Afficher(*project);
    EXPECT_FALSE(script.Seen().isEmpty()) << "no modal window was shown";
    return result;
  }

  // Confirms with every warning ticked; the notice, when it shows, has its
  // folder opened (unless told not to) and is closed.
  bool Submit(bool openFolder = true) {
    TModalScript script;
    script.On(kForm, [](QWidget* w) { Click(w, "btnEnvoyer"); });
    script.On(kWarnings, AcceptWarnings);
    script.On(kNotice, [this, openFolder](QWidget* w) {
      notice = static_cast<TfrmMessageErreurOutlook*>(w)->Dossier();
      if (openFolder) Click(w, "btnOuvrirDossier");
      Click(w, "btnFermer");
    });
    const bool result = Show(script);
    seen = script.Seen();
    SCOPED_TRACE(seen.join(' ').toStdString());
    return result;
  }

  // Confirms with every warning ticked when the submission fails: the form
  // comes back and is cancelled. True when it was still open then, with
  // nothing sent.
  bool SubmitFailing() {
    bool stillShown = false;
    TModalScript script;
    script.On(kForm, [](QWidget* w) { Click(w, "btnEnvoyer"); });
    script.On(kWarnings, AcceptWarnings);
    script.On(kForm, [&](QWidget* w) {
      stillShown = w->isVisible() && !Form().Envoyer();
      Click(w, "cxButton1");
    });
    EXPECT_FALSE(Show(script));
    EXPECT_EQ(script.Seen(), QStringList({kForm, kWarnings, kForm}));
    return stillShown;
  }

  // The texts of the boxes shown, from the `from`th one.
  QString Messages(size_t from = 0) const {
    QStringList lines;
    const auto& records = boxes->Records();
    for (size_t i = from; i < records.size(); ++i) lines << records[i].text;
    return lines.join('\n');
  }

  QString SubmissionDir() const { return SubmissionFolder(projectFile); }

  // The project read back from `path` through the model's loader.
  std::unique_ptr<TKVARNProject> Load(const QString& path) {
    auto loaded = std::make_unique<TKVARNProject>(ContexteProjetAvecFichier(*AppARN(), *ARNDM()));
    EXPECT_TRUE(loaded->LoadFromFile(path, false)) << path.toStdString();
    return loaded;
  }

  void ExpectSameProject(const TKVARNProject& copy) {
    EXPECT_EQ(copy.Titre(), project->Titre());
    EXPECT_EQ(copy.ParticipantNomEntreprise(), project->ParticipantNomEntreprise());
    EXPECT_EQ(copy.OptionParticipation(), project->OptionParticipation());
    EXPECT_EQ(copy.Sites().Count(), project->Sites().Count());
    EXPECT_EQ(copy.Responsables().Count(), project->Responsables().Count());
    EXPECT_DOUBLE_EQ(copy.GetAppuiTotal(), project->GetAppuiTotal());
  }

  QTemporaryDir dir;
  QString projectFolder;
  QString projectFile;
  QString mailFolder;
  bool shift = false;
  QString notice;
  QStringList seen;
  Kvarn::Framework::TVeskScriptedDialogDisplay* boxes = nullptr;
  std::shared_ptr<TReadingMail> mail = std::make_shared<TReadingMail>();
  std::shared_ptr<Kvarn::Platform::TKVDesktopRecorder> desktop =
      std::make_shared<Kvarn::Platform::TKVDesktopRecorder>();
  std::shared_ptr<Kvarn::Platform::IKVMail> previousMail;
  std::shared_ptr<Kvarn::Platform::IKVDesktop> previousDesktop;
  std::unique_ptr<TKVARNProject> project;
  std::unique_ptr<TfrmConfirmationRealisation> form;
};

// The code follows the option tests, not the ids, and chooses the pages:
// the partner's fields are filled for the partner's pages alone.
TEST_F(Confirmation, OptionCodeChoosesThePages) {
  struct TCase {
    int id;
    qlonglong code;
    const char* declaration;
    int pages;
  };
  const char* declarations[] = {"Déclaration du Participant", "Déclaration de l’Agrégateur",
                                "Déclaration du Partenaire ou du Participant"};
  const QDateTime now(QDate(2024, 5, 6), QTime(14, 30, 59));
  // Option 2 first: the others make every person internal.
  for (const TCase& c : {TCase{2, 3, declarations[2], 2}, TCase{1, 1, declarations[0], 1},
                         TCase{3, 2, declarations[1], 1}}) {
    SCOPED_TRACE(c.id);
    project->ChangerOptionParticipation(&AppARN()->ListeOptionParticipation().Items(c.id));
    const std::optional<TReportData> data = FillConfirmationTables(*project, false, now);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(Field(*data, "CodeOptionParticipation").toLongLong(), c.code);
    EXPECT_EQ(Field(*data, "ResponsableNom").toString(), "Lavoie, Hélène");
    EXPECT_EQ(Field(*data, "FichierNom").toString(), "Usine A.kvarn");
    EXPECT_EQ(Field(*data, "Confirmer").toBool(), false);
    EXPECT_EQ(Field(*data, "PartenaireResponsableNom").toString(), c.code == 3 ? "Tremblay, Marc" : "");
    EXPECT_EQ(Field(*data, "PartenaireEntrepriseNom").toString(), c.code == 3 ? "Conseils Énergie Lavoie" : "");
    EXPECT_EQ(data->Variables.value("varDateConfirmation"), "2024-05-06 14:30");

    const TPreparedReport report = PrepareReport(BuiltInConfirmationTemplate(), *data);
    ASSERT_EQ(static_cast<int>(report.Pages.size()), c.pages);
    const QString text = AllPages(report);
    for (const char* declaration : declarations) {
      EXPECT_EQ(text.contains(QString::fromUtf8(declaration)), declaration == c.declaration) << declaration;
    }
    for (int i = 0; i < c.pages; ++i) {
      const QString page = report.Pages[i].PlainText();
      for (const char* line : {"Programme Tremvalis", "Offre simplifiée", "Confirmation de la réalisation du Projet",
                               "Projet d’exemple", "Date de confirmation : 2024-05-06 14:30"}) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(line))) << line;
      }
      EXPECT_TRUE(page.contains(QStringLiteral("page %1 de %2").arg(i + 1).arg(c.pages)));
    }
    EXPECT_TRUE(text.contains("Usine A.kvarn"));
  }
  EXPECT_EQ(FillConfirmationTables(*project, true, now)->Variables.value("varDateConfirmation"), " ");
  project->SetOptionParticipation(nullptr);
  EXPECT_FALSE(FillConfirmationTables(*project, true, now).has_value());
}

// The page and the mail, byte for byte, with texts that are markup, quotes
// and characters of both halves of the code page.
TEST_F(Confirmation, InstructionsPageAndMailBytes) {
  project->SetTitre(QStringLiteral("Usine <Nord> « l’été »"));
  project->SetParticipantNomEntreprise(QStringLiteral("Fermes & Usines <b>Beaulieu</b>"));
  project->SetFilename(QDir(projectFolder).filePath(QStringLiteral("Projet <1>.kvarn")));
  const QLocale locale(QLocale::English, QLocale::Canada);
  const QString amount = locale.toString(project->GetAppuiTotal(), 'f', 2);
  ASSERT_TRUE(amount.contains(',')) << "a total with a thousands separator";

  const QString body = QStringLiteral(
      "<p>Bonjour,</p>\r\n"
      "<p>Au nom de l’entreprise « Fermes &amp; Usines &lt;b&gt;Beaulieu&lt;/b&gt; », je vous présente le projet "
      "réalisé dans le cadre du programme Tremvalis.</p>\r\n"
      "<p>Vous trouverez ci-joint le fichier du projet « Projet &lt;1&gt;.kvarn » dûment enregistré qui indique "
      "notamment le montant calculé par l’ARN, lequel s’élève à « %1 $ ».</p>\r\n"
      "<p><font color=\"#0000FF\"><b>Note</b> : Vous devez joindre à votre courriel toutes les copies électroniques "
      "des factures ou documents équivalents attestant de l’achat et de l’installation de tous les équipements "
      "soumis. L’absence d’un ou de plusieurs de ces documents pourrait retarder le traitement de votre "
      "dossier.</font></p>\r\n").arg(amount);
  QString written;
  WriteMailBody(written, *project, locale);
  EXPECT_EQ(written, body);

  QString page;
  WriteInstructionsPage(page, *project, locale);
  const QByteArray bytes = InstructionsPageBytes(page);
  const QByteArray expected =
      "<html>\r\n<head>\r\n</head>\r\n<body>\r\n"
      "<p>Dest. : h.lavoie@exemple.qc</p>\r\n"
      "<p>Objet : Usine &lt;Nord&gt; \xAB l\x92\xE9t\xE9 \xBB - Confirmation de r\xE9" "alisation du projet</p>\r\n" +
      Kvarn::Framework::Ansi::FromUnicode(body) + "</body>\r\n</html>\r\n";
  EXPECT_EQ(bytes, expected);
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_FALSE(bytes.contains("charset"));
  EXPECT_EQ(SubmissionSubject(*project), "Usine <Nord> « l’été » - Confirmation de réalisation du projet");

  // What the code page lacks stays readable, a character outside the BMP
  // included; nothing becomes "?".
  EXPECT_EQ(InstructionsPageBytes(QStringLiteral("1\u202F234,56 \u20AC \u0153 \U0001F600")),
            QByteArray("1&#8239;234,56 \x80 \x9C &#128512;"));

  // Without a principal person of the participant's side, "Dest. : " is
  // empty.
  for (const auto& person : project->Responsables()) person->SetEstPrincipal(false);
  page.clear();
  WriteInstructionsPage(page, *project, locale);
  EXPECT_TRUE(page.contains("<p>Dest. : </p>\r\n"));
}

// Each option writes its page, the same bytes as the texts above, through
// the folder road; the folder is named after the project file.
TEST_F(Confirmation, EachOptionWritesItsSubmissionFolder) {
  shift = true;
  for (const int id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    project->ChangerOptionParticipation(&AppARN()->ListeOptionParticipation().Items(id));
    ASSERT_TRUE(project->SaveToFile(projectFile));
    ASSERT_TRUE(Submit()) << Messages().toStdString();
    const QString folder = QDir(projectFolder).filePath(QStringLiteral("Usine A(À transmettre à Velor-Maudin)/"));
    EXPECT_EQ(SubmissionDir(), folder);
    EXPECT_EQ(notice, QDir::toNativeSeparators(folder));
    EXPECT_EQ(FilesIn(folder),
              QStringList({"Confirmation de la réalisation du projet.pdf", "Instruction.HTML", "Usine A.kvarn"}));
    QString page;
    WriteInstructionsPage(page, *project, QLocale());
    EXPECT_EQ(ReadAll(folder + "Instruction.HTML"), InstructionsPageBytes(page));
    ExpectSameProject(*Load(folder + "Usine A.kvarn"));
    EXPECT_FALSE(project->IsModified());
    const QString pdf = folder + "Confirmation de la réalisation du projet.pdf";
    EXPECT_TRUE(Kvarn::Testing::RunTool(QStringLiteral("pdfinfo"), {pdf})
                    .contains(QRegularExpression(QStringLiteral("^Title: +Confirmation de la réalisation du projet$"),
                                                 QRegularExpression::MultilineOption)));
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), id == 2 ? 2 : 1);
    EXPECT_TRUE(pages.last().contains(id == 1 ? "Déclaration du Participant"
                                      : id == 2 ? "Déclaration du Partenaire ou du Participant"
                                                : "Déclaration de l’Agrégateur"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
  }
}

// Which road a confirmation takes, and what each leaves: the mail (its
// files deleted once it holds them, the page kept in the private folder),
// or the submission folder with its notice, whose button opens the folder.
// True on both roads.
TEST_F(Confirmation, RoadsOfTheSubmission) {
  struct TCase {
    const char* name;
    bool shift, available, refuses, debugger;
    bool mailed;
    size_t drafts;
  };
  for (const TCase& c : {TCase{"mail", false, true, false, false, true, 1},
                         TCase{"Shift held, mail available", true, true, false, false, false, 0},
                         TCase{"no mail handler", false, false, false, false, false, 0},
                         TCase{"refusing desktop", false, true, true, false, false, 1},
                         TCase{"refusing desktop under a debugger", false, true, true, true, false, 1}}) {
    SCOPED_TRACE(c.name);
    shift = c.shift;
    mail->available = c.available;
    mail->refuses = c.refuses;
    mail->drafts.clear();
    mail->attached.clear();
    mail->lookups = 0;
    desktop->Clear();
    notice.clear();
    const size_t from = boxes->Records().size();
    Kvarn::Platform::SetSystemInformation(
        std::make_shared<Kvarn::Platform::TFixedSystemInformation>(c.debugger, QString(), QString()));
    QDir(SubmissionDir()).removeRecursively();
    QDir(mailFolder).removeRecursively();

    EXPECT_TRUE(Submit()) << Messages(from).toStdString();
    EXPECT_EQ(seen, c.mailed ? QStringList({kForm, kWarnings}) : QStringList({kForm, kWarnings, kNotice}));
    // The desktop is asked once for its mail program, and not with Shift.
    EXPECT_EQ(mail->lookups, c.shift ? 0 : 1);
    ASSERT_EQ(mail->drafts.size(), c.drafts);
    if (c.drafts > 0) {
      const Kvarn::Platform::TKVMailDraft& draft = mail->drafts[0];
      EXPECT_EQ(draft.To, SubmissionMailbox());
      EXPECT_EQ(draft.Subject, "Projet d’exemple - Confirmation de réalisation du projet");
      QString body;
      WriteMailBody(body, *project, QLocale());
      EXPECT_EQ(draft.Body, body);
      EXPECT_EQ(draft.BodyFormat, Kvarn::Platform::TKVMailDraft::Format::Html);
      EXPECT_EQ(draft.Attachments, QStringList({mailFolder + "/Confirmation de la réalisation du projet.pdf",
                                                mailFolder + "/Usine A.kvarn"}));
      ASSERT_EQ(mail->attached[0].size(), 2);
      EXPECT_TRUE(mail->attached[0][0].startsWith("%PDF-"));
      const QString copy = dir.filePath(QStringLiteral("copie.kvarn"));
      QFile out(copy);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(mail->attached[0][1]);
      out.close();
      ExpectSameProject(*Load(copy));
      // Only the user may enter the folder of the mail's files, and only
      // the page stays there.
      EXPECT_EQ(FilesIn(mailFolder), QStringList({"Instruction.HTML"}));
      struct stat status {};
      ASSERT_EQ(::stat(QFile::encodeName(mailFolder).constData(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    if (c.mailed) {
      EXPECT_FALSE(QFileInfo::exists(SubmissionDir()));
      EXPECT_TRUE(desktop->Calls().empty());
    } else {
      EXPECT_EQ(notice, QDir::toNativeSeparators(SubmissionDir()));
      EXPECT_EQ(FilesIn(SubmissionDir()).size(), 3);
      ASSERT_EQ(desktop->Calls().size(), 1u);
      EXPECT_EQ(desktop->Calls()[0].url, QUrl::fromLocalFile(QDir(SubmissionDir()).absolutePath()));
    }
    // The failure's own message is shown under a debugger only.
    EXPECT_EQ(Messages(from).contains("Le logiciel de messagerie n’a pu être lancé."), c.debugger)
        << Messages(from).toStdString();
  }
}

// The copies: every person's e-mail in the project's order, the empty ones
// left out; one that is not an address is told, and left out.
TEST_F(Confirmation, CopiesInOrderWithoutTheEmptyOnes) {
  const TKVARNRoleResponsableDict& roles = AppARN()->ListeRoleResponsable();
  TKVARNResponsable& sansCourriel = project->Responsables().Ajouter();
  sansCourriel.SetRole(&roles.ResponsableInterne());
  sansCourriel.SetNomPrenom(QStringLiteral("Sans courriel"));
  TKVARNResponsable& apostrophe = project->Responsables().Ajouter();
  apostrophe.SetRole(&roles.ResponsableExterne());
  apostrophe.SetCourriel(QStringLiteral("o'brien@exemple.qc"));
  TKVARNResponsable& faute = project->Responsables().Ajouter();
  faute.SetRole(&roles.ResponsableExterne());
  faute.SetCourriel(QStringLiteral("m.roy@exemple qc"));
  TKVARNResponsable& dernier = project->Responsables().Ajouter();
  dernier.SetRole(&roles.ResponsableExterne());
  dernier.SetCourriel(QStringLiteral("dernier@exemple.qc"));
  ASSERT_TRUE(project->SaveToFile(projectFile));
  ASSERT_TRUE(Submit());
  ASSERT_EQ(mail->drafts.size(), 1u);
  EXPECT_EQ(mail->drafts[0].Cc, QStringList({"h.lavoie@exemple.qc", "m.tremblay@exemple.qc", "o'brien@exemple.qc",
                                             "dernier@exemple.qc"}));
  ASSERT_EQ(boxes->Records().size(), 1u);
  EXPECT_EQ(boxes->Records()[0].kind, QStringLiteral("warning"));
  EXPECT_EQ(Messages(), QStringLiteral("Le courriel d’un responsable n’est pas une adresse de courriel : « m.roy@exemple "
                                       "qc ». Le courriel de transmission est préparé sans les mettre en copie."));
}

// Refused warnings write nothing and leave the form on its preview;
// "Annuler" then closes it with false.
TEST_F(Confirmation, RefusedWarningsWriteNothing) {
  bool stillShown = false;
  TModalScript script;
  script.On(kForm, [](QWidget* w) { Click(w, "btnEnvoyer"); });
  script.On(kWarnings, [](QWidget* w) { Click(w, "btnAnnuler"); });
  script.On(kForm, [&](QWidget* w) {
    stillShown = w->isVisible() && !Form().Envoyer() && Form().Preview()->Report() != nullptr;
    Click(w, "cxButton1");
  });
  EXPECT_FALSE(Show(script));
  EXPECT_TRUE(stillShown);
  EXPECT_TRUE(mail->drafts.empty());
  EXPECT_FALSE(QFileInfo::exists(SubmissionDir()));
  EXPECT_FALSE(QFileInfo::exists(mailFolder));
  EXPECT_EQ(FilesIn(projectFolder), QStringList({"Usine A.kvarn"}));
}

// A submission folder that cannot be written: its message is shown, the
// form stays open and reports nothing sent, and no file is left half
// written.
TEST_F(Confirmation, UnwritableSubmissionFolderKeepsTheFormOpen) {
  shift = true;
  struct TCase {
    const char* name;
    std::function<std::shared_ptr<void>()> block;
    QStringList left;  // what the folder holds afterwards
  };
  const QString pdf = QStringLiteral("Confirmation de la réalisation du projet.pdf");
  const auto blockWith = [this](const QString& entry) {
    return [this, entry]() -> std::shared_ptr<void> {
      EXPECT_TRUE(QDir().mkpath(SubmissionDir() + entry));
      return nullptr;
    };
  };
  for (const TCase& c : {
           TCase{"a file where the folder goes",
                 [this]() -> std::shared_ptr<void> {
                   QFile file(QDir::cleanPath(SubmissionDir()));
                   EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                   return nullptr;
                 },
                 {}},
           TCase{"a folder where the PDF goes", blockWith(pdf), {pdf}},
           TCase{"a folder where the page goes", blockWith("Instruction.HTML"),
                 {pdf, "Instruction.HTML", "Usine A.kvarn"}},
           TCase{"a read-only parent folder",
                 [this]() -> std::shared_ptr<void> {
                   auto folder = std::make_shared<TReadOnlyFolder>(projectFolder);
                   EXPECT_TRUE(folder->Done()) << "the folder could not be made read-only";
                   return folder;
                 },
                 {}},
       }) {
    SCOPED_TRACE(c.name);
    QFile::remove(QDir::cleanPath(SubmissionDir()));
    QDir(SubmissionDir()).removeRecursively();
    const size_t from = boxes->Records().size();
    {
      const std::shared_ptr<void> blocked = c.block();
      EXPECT_TRUE(SubmitFailing());
    }
    ASSERT_EQ(boxes->Records().size(), from + 1) << Messages(from).toStdString();
    EXPECT_EQ(boxes->Records()[from].kind, "error");
    EXPECT_TRUE(Messages(from).contains(QDir::toNativeSeparators(QDir::cleanPath(SubmissionDir()))))
        << Messages(from).toStdString();
    if (QFileInfo(SubmissionDir()).isDir()) {
      EXPECT_EQ(FilesIn(SubmissionDir()), c.left);
    }
    // The project's own folder holds no leftover either.
    for (const QString& entry : FilesIn(projectFolder)) {
      EXPECT_TRUE(entry == "Usine A.kvarn" || entry.startsWith("Usine A(")) << entry.toStdString();
    }
  }
}

// An option of none of the three kinds writes no instructions page: the
// internal error is shown and the form stays open.
TEST_F(Confirmation, UnknownOptionWritesNoInstructionsPage) {
  shift = true;
  // Saved so: the copy's reload reads the option back from the file.
  const TKVARNOptionParticipation inconnue(4, QStringLiteral("Option inconnue"), false, 4);
  project->SetOptionParticipation(&inconnue);
  ASSERT_TRUE(project->SaveToFile(projectFile));
  EXPECT_TRUE(SubmitFailing());
  EXPECT_TRUE(Messages().contains("Ne devrait pas arriver !")) << Messages().toStdString();
  EXPECT_FALSE(QFileInfo::exists(SubmissionDir() + "Instruction.HTML"));
}

// A title with a quote prints that quote once in the footer.
TEST_F(Confirmation, TitleWithAQuotePrintsItOnce) {
  shift = true;
  TExampleProject example;
  example.Title = QStringLiteral("L'usine d'Hélène");
  MakeProject(example);
  ASSERT_TRUE(Submit());
  const QStringList pages = PdfPages(SubmissionDir() + "Confirmation de la réalisation du projet.pdf");
  ASSERT_FALSE(pages.isEmpty());
  for (const QString& page : pages) {
    EXPECT_TRUE(page.contains("L'usine d'Hélène")) << page.toStdString();
    EXPECT_FALSE(page.contains("''"));
  }
}

// The form as shown: caption, size, buttons under the preview, the
// preview without a confirmation date; the wheel scrolls it by 20 pixels.
TEST_F(Confirmation, FormShowsThePreview) {
  EXPECT_EQ(Form().Preview(), nullptr);
  // Under the program's skin, whose buttons are padded.
  TKVSkinController skin;
  skin.SetUseNativeStyle(false);
  skin.SetSkinName(QStringLiteral("VA2018Deda"));
  ASSERT_FALSE(qApp->styleSheet().isEmpty());
  TModalScript script;
  script.On(kForm, [](QWidget* w) {
    auto& shown = *static_cast<TfrmConfirmationRealisation*>(w);
    Kvarn::Testing::ExpectReportFormLayout(shown, "Confirmation de la réalisation du projet", "Confirmer et Envoyer");
    EXPECT_EQ(shown.ReportTables()->Variables.value("varDateConfirmation"), " ");
    EXPECT_TRUE(AllPages(*shown.PreparedReport()).contains("Date de confirmation :"));
    shown.close();
  });
  EXPECT_FALSE(Show(script));
  qApp->setStyleSheet({});
  EXPECT_FALSE(Form().PreparedReport().has_value());
  EXPECT_EQ(Form().Preview()->Report(), nullptr);
}

// The real mail and xdg-mime, a mail program of the test's own as the
// mailto handler: its compose addressed to the programme's mailbox with the
// copies, the PDF stamped to the minute with the option's page and the
// project copy the same project, both in the private folder of the mail.
TEST_F(Confirmation, TheMailProgramComposesTheSubmission) {
  TExampleProject complete;
  complete.Sealed = true;
  MakeProject(complete);
  bool erronees = false;
  ASSERT_TRUE(project->ValidePourEnvoi(erronees)) << "a project complete for the submission";
  TXdgHandlers xdg;
  xdg.AddHandler(QStringLiteral("courrielleur"), QStringLiteral("thunderbird"), QStringLiteral("%u"),
                 {QStringLiteral("x-scheme-handler/mailto")});
  const QString mails = dir.filePath(QStringLiteral("Courriels"));
  const QString log = dir.filePath(QStringLiteral("bureau.jsonl"));
  Kvarn::Platform::SetMail(std::make_shared<Kvarn::Platform::TKVComposeMail>(mails));
  Kvarn::Platform::SetDesktop(std::make_shared<Kvarn::Platform::TKVDesktopJournal>(log, true));
  const QDateTime before = QDateTime::currentDateTime();
  ASSERT_TRUE(Submit()) << Messages().toStdString();
  const QDateTime after = QDateTime::currentDateTime();
  EXPECT_EQ(seen, QStringList({kForm, kWarnings}));

  QStringList arguments;
  for (const QByteArray& line : ReadAll(log).split('\n')) {
    const QJsonObject call = QJsonDocument::fromJson(line).object();
    if (call.value("kind") == "Run") {
      EXPECT_EQ(call.value("program").toString(), xdg.Path(QStringLiteral("bin/thunderbird")));
      for (const QJsonValue& a : call.value("arguments").toArray()) arguments << a.toString();
    }
  }
  ASSERT_EQ(arguments.size(), 2) << ReadAll(log).toStdString();
  EXPECT_EQ(arguments[0], "-compose");
  const QString compose = arguments[1];
  EXPECT_TRUE(compose.startsWith("to='" + SubmissionMailbox() + "',cc='h.lavoie@exemple.qc,m.tremblay@exemple.qc',"
                                 "subject='Projet d’exemple - Confirmation de réalisation du projet',body='<p>"))
      << compose.toStdString();
  EXPECT_TRUE(compose.contains("« Fermes &amp; Usines Beaulieu inc. »"));
  EXPECT_TRUE(compose.contains("',format=html,attachment='"));
  const QStringList urls =
      QRegularExpression("attachment='([^']*)'$").match(compose).captured(1).split(u',');
  ASSERT_EQ(urls.size(), 2) << compose.toStdString();
  const QString pdf = QUrl(urls[0]).toLocalFile();
  const QString copy = QUrl(urls[1]).toLocalFile();
  EXPECT_EQ(QFileInfo(pdf).fileName(), "Confirmation de la réalisation du projet.pdf");
  EXPECT_EQ(QFileInfo(copy).fileName(), "Usine A.kvarn");
  EXPECT_EQ(QFileInfo(QFileInfo(pdf).absolutePath()).absolutePath(), mails);

  const QStringList pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[1].contains("Déclaration du Partenaire ou du Participant"));
  const auto stamped = [&](const QDateTime& moment) {
    return pages[0].contains("Date de confirmation : " + moment.toString("yyyy-MM-dd HH:mm"));
  };
  EXPECT_TRUE(stamped(before) || stamped(after)) << pages[0].toStdString();
  ExpectSameProject(*Load(copy));
  EXPECT_EQ(FilesIn(mailFolder), QStringList({"Instruction.HTML"}));
}

// The real desktop, a file manager of the test's own for folders.
class RealDesktop {
public:
  explicit RealDesktop(TXdgHandlers& xdg) : m_previous(Kvarn::Platform::SetDesktop(std::make_shared<Kvarn::Platform::TKVSystemDesktop>())) {
    xdg.AddHandler(QStringLiteral("fichiers"), QStringLiteral("fichiers"), QStringLiteral("%u"),
                   {QStringLiteral("inode/directory")});
  }
  ~RealDesktop() { Kvarn::Platform::SetDesktop(m_previous); }

private:
  std::shared_ptr<Kvarn::Platform::IKVDesktop> m_previous;
};

// No mail handler on the real desktop, or one that fails at once (its
// status 1), or a query of the handler that does not answer: the folder
// road and its notice, whose folder the file manager opens; no mail file is
// left.
TEST_F(Confirmation, EveryFailureOfTheMailTakesTheFolderRoad) {
  struct TCase {
    const char* name;
    QByteArray handler;  // the mail program's shell lines after its record; none when null
    bool queryHangs;
  };
  for (const TCase& c : {TCase{"no mail program", {}, false}, TCase{"a mail program that fails", "exit 1\n", false},
                         TCase{"a query that hangs", "", true}}) {
    SCOPED_TRACE(c.name);
    TXdgHandlers xdg;
    const RealDesktop real(xdg);
    const QString mails = dir.filePath(QStringLiteral("Courriels"));
    Kvarn::Platform::SetMail(std::make_shared<Kvarn::Platform::TKVComposeMail>(mails));
    if (!c.handler.isNull())
      xdg.AddHandler(QStringLiteral("courrielleur"), QStringLiteral("thunderbird"), QStringLiteral("%u"),
                     {QStringLiteral("x-scheme-handler/mailto")}, c.handler);
    // It would name the handler, long after the folder road was taken.
    if (c.queryHangs) xdg.AddProgram(QStringLiteral("xdg-mime"), "sleep 30\necho courrielleur.desktop\n");
    QDir(SubmissionDir()).removeRecursively();
    notice.clear();

    ASSERT_TRUE(Submit(!c.queryHangs)) << Messages().toStdString();
    EXPECT_EQ(seen, QStringList({kForm, kWarnings, kNotice}));
    EXPECT_EQ(notice, QDir::toNativeSeparators(SubmissionDir()));
    EXPECT_EQ(FilesIn(SubmissionDir()),
              QStringList({"Confirmation de la réalisation du projet.pdf", "Instruction.HTML", "Usine A.kvarn"}));
    EXPECT_TRUE(FilesIn(mails).isEmpty());
    EXPECT_EQ(xdg.Received(QStringLiteral("thunderbird"), 0).has_value(), !c.handler.isNull() && !c.queryHangs);
    if (!c.queryHangs) {
      const std::optional<QStringList> opened = xdg.Received(QStringLiteral("fichiers"));
      ASSERT_TRUE(opened.has_value());
      // xdg-open gives a file address's path.
      EXPECT_EQ(opened->value(0), QDir::cleanPath(SubmissionDir()));
    }
  }
}

// A mail program in a snap reads the mail's files where its sandbox lets
// it: under the documents folder, where they stay; the PDF and the copy
// leave the folder of the submission's files.
TEST_F(Confirmation, ASnapComposesWithTheFilesUnderTheDocumentsFolder) {
  TXdgHandlers xdg;
  const RealDesktop real(xdg);
  xdg.AddSnapHandler(QStringLiteral("thunderbird_thunderbird"), QStringLiteral("thunderbird"),
                     {QStringLiteral("x-scheme-handler/mailto")});
  Kvarn::Platform::SetMail(std::make_shared<Kvarn::Platform::TKVComposeMail>());
  ASSERT_TRUE(Submit()) << Messages().toStdString();
  EXPECT_EQ(seen, QStringList({kForm, kWarnings}));

  const QStringList recorded = xdg.Recorded(QStringLiteral("thunderbird"));
  ASSERT_GE(recorded.size(), 2);
  EXPECT_EQ(recorded[0], "-compose");
  const QString documents = xdg.Path(QStringLiteral("home/Documents/Velor-Maudin/ARN/Courriels"));
  const QStringList courriels = QDir(documents).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(courriels.size(), 1);
  const QString copies = QFileInfo(QDir(documents).filePath(courriels[0])).canonicalFilePath();
  const qsizetype end = recorded.indexOf(QStringLiteral("--"));
  ASSERT_EQ(recorded.size(), end + 3) << recorded.join(u'\n').toStdString();
  EXPECT_TRUE(recorded[end + 1].startsWith("lu " + copies + "/Confirmation de la réalisation du projet.pdf %PDF-"))
      << recorded[end + 1].toStdString();
  EXPECT_TRUE(recorded[end + 2].startsWith("lu " + copies + "/Usine A.kvarn ")) << recorded[end + 2].toStdString();
  EXPECT_EQ(FilesIn(copies), QStringList({"Confirmation de la réalisation du projet.pdf", "Usine A.kvarn"}));
  EXPECT_EQ(FilesIn(mailFolder), QStringList({"Instruction.HTML"}));
  EXPECT_FALSE(QFileInfo::exists(SubmissionDir()));
}

}  // namespace
