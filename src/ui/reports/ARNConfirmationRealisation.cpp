/*
 * Runs the confirmation of a project from preview to submission. Afficher fills the report, shows
 * the form modally and returns FEnvoyer once the form closes. In between, btnEnvoyerClick collects
 * the acknowledgements, prepares the report again with the moment of confirmation, and tries
 * SendByOutlook before falling back to a folder beside the project. Both roads write their
 * documents through WriteSubmissionFiles, which needs a prepared report. FxProjet and the reload
 * callback are borrowed from the caller of Afficher, so the sending methods work during that call.
 */
#include "ARNConfirmationRealisation.h"

#include "ARNConfirmationRealisationData.h"
#include "ARNEnums.h"
#include "ARNErrors.h"
#include "ARNMessageErreurOutlook.h"
#include "ARNMessagePartExterne.h"
#include "ARNOfficeLib.h"
#include "ARNReportPreview.h"
#include "DevLog.h"
#include "FailureCauses.h"
#include "FileReplace.h"
#include "KVMail.h"
#include "Projet.h"
#include "ReportPdf.h"
#include "SystemInformation.h"
#include "VeskAppCustom.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskFileUtils.h"
#include "VeskFormat.h"
#include "VeskSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

// The template is a resource of this library, which a program may link
// without the units that register its resources otherwise.
static void RegisterConfirmationResources() { Q_INIT_RESOURCE(kvarn_ui); }

namespace Kvarn::inline Ui {

namespace {

// The programme has not given its submission address yet: a reserved name
// stands in.
const Kvarn::Framework::TVeskSetting kSubmissionMailbox{"SubmissionMailbox", "transmission.tremvalis@velor-maudin.example"};

const QString kPdfFileName = kConfirmationPdfTitle + QStringLiteral(".pdf");

// Asks the window system for the keys as they are now; keyboardModifiers would give them as of the
// last event handled.
bool ShiftHeldNow() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// While the desktop is asked for the mail program and the compose is
// watched: the window paints, and takes no input.
struct TWaitCursor {
  // Qt stacks override cursors, so each one set needs one restore; the destructor gives it when an
  // exception leaves the scope too.
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The project copy's name: the project file's own.
QString CopyName(const TKVARNProject& project) { return QFileInfo(project.Filename()).fileName(); }

// Translates a storage failure into the program's own exception, whose French message names the
// path and the system's reason.
void WriteWhole(const QString& path, const QByteArray& bytes) {
  try {
    Kvarn::Storage::WriteFileWhole(path, bytes);
  } catch (const Kvarn::Storage::EFileError& e) {
    throw Kvarn::Framework::EVeskException(Kvarn::Framework::VeskFormat(
        u"Impossible d’enregistrer le fichier « %s » : %s", {Native(path), Kvarn::Framework::SystemErrorText(e.OsError())}));
  }
}

}  // namespace

const TReportTemplate& BuiltInConfirmationTemplate() {
  // Built on the first call and shared afterwards. The resources must be registered before
  // FromFile runs, or the ":/" path would not be found when this code is linked from a library.
  static const TReportTemplate builtIn = [] {
    RegisterConfirmationResources();
    return TReportTemplate::FromFile(QStringLiteral(":/reports/ConfirmationRealisation.json"));
  }();
  return builtIn;
}

QString SubmissionMailbox() { return Kvarn::Framework::TVeskSettings::Get(kSubmissionMailbox); }

QString DefaultSubmissionMailFolder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // An empty answer is passed on as it is; appending to it would give a path at the root of the
  // disk. SendByOutlook treats an empty mail folder as a failure of the mail.
  if (data.isEmpty()) return {};
  return QDir::cleanPath(data + QStringLiteral("/Velor-Maudin/ARN/Transmission"));
}

TfrmConfirmationRealisation::TfrmConfirmationRealisation(TConfirmationServices services)
    : TKVReportForm("frmConfirmationRealisation", kConfirmationPdfTitle, QStringLiteral("Confirmer et Envoyer")),
      m_services(std::move(services)) {
  // Filled in once here, so that btnEnvoyerClick can call it without a test: calling an empty
  // std::function throws.
  if (!m_services.ShiftHeld) m_services.ShiftHeld = ShiftHeldNow;
  if (m_services.MailFolder.isEmpty()) m_services.MailFolder = DefaultSubmissionMailFolder();
}

// Defined here and not in the header, where the two notice classes are just declared: unique_ptr
// needs the complete type to delete its object.
TfrmConfirmationRealisation::~TfrmConfirmationRealisation() = default;

// The program's form is looked for at each call, so it takes precedence even after this form has
// made one of its own.
TfrmMessagePartExterne& TfrmConfirmationRealisation::Avertissements() {
  if (frmMessagePartExterne) return *frmMessagePartExterne;
  if (!m_ownAvertissements) m_ownAvertissements = std::make_unique<TfrmMessagePartExterne>();
  return *m_ownAvertissements;
}

TfrmMessageErreurOutlook& TfrmConfirmationRealisation::AvisDossier() {
  if (frmMessageErreurOutlook) return *frmMessageErreurOutlook;
  if (!m_ownAvisDossier) m_ownAvisDossier = std::make_unique<TfrmMessageErreurOutlook>();
  return *m_ownAvisDossier;
}

bool TfrmConfirmationRealisation::Afficher(TKVARNProject& xProjet, std::function<void()> avantRechargement) {
  FxProjet = &xProjet;
  m_avantRechargement = std::move(avantRechargement);
  CreateWidgets();
  PrepareConfirmationReport(xProjet, true);
  // The form serves several projects in turn, so the answer of an earlier submission must not be
  // returned for this one.
  FEnvoyer = false;
  CentreOnOwner();
  Preview()->setFocus(Qt::OtherFocusReason);
  exec();
  // btnEnvoyerClick has run inside exec, so the report and the project are no longer needed. The
  // pointer is cleared because the project belongs to the caller.
  CloseReportTables();
  FxProjet = nullptr;
  m_avantRechargement = nullptr;
  return FEnvoyer;
}

void TfrmConfirmationRealisation::PrepareConfirmationReport(TKVARNProject& xProjet, bool bPreview) {
  std::optional<TReportData> tables = FillConfirmationTables(xProjet, bPreview, QDateTime::currentDateTime());
  if (!tables) return;
  TPreparedReport report = PrepareReport(BuiltInConfirmationTemplate(), *tables);
  // The report is prepared in a statement of its own, before the tables are moved away; within one
  // call the order of the two would not be certain.
  ShowReport(std::move(*tables), std::move(report));
}

void TfrmConfirmationRealisation::btnEnvoyerClick() {
  // Read first: the acknowledgements take time, and the key may be let go.
  const bool shift = m_services.ShiftHeld();
  if (!FxProjet) return;
  const TKVARNOptionParticipation* option = FxProjet->OptionParticipation();
  TfrmMessagePartExterne& avertissements = Avertissements();
  // A missing option counts as no partner here; FillConfirmationTables gives no report for it.
  avertissements.FPartenaire = option && !option->EstInterne();
  avertissements.FAgricole = FxProjet->ProgrammeAppuiKV() == TKVARNProgrammeAppui::Agricole;
  // A refusal leaves the form open with its preview, since nothing has been stamped or written
  // yet.
  if (!avertissements.Confimer()) return;

  // The time is read inside this call, after the acknowledgements, so the report carries the
  // moment they were given and not the moment the form was opened.
  PrepareConfirmationReport(*FxProjet, false);
  if (!PreparedReport()) return;
  // Shift asks nothing of the desktop: the mail program is found by the
  // mail's own road, once.
  if (shift || !SendByOutlook()) {
    const QString folder = SubmissionFolder(FxProjet->Filename());
    WriteSubmissionFiles(folder);
    // Hiding a dialog also asks its exec loop to end, but that loop resumes once this handler
    // returns. The notice and the lines after it therefore still run before Afficher reads
    // FEnvoyer.
    hide();
    AvisDossier().Afficher(Native(folder));
  }
  FEnvoyer = true;
  accept();
}

// Tries the mail and reports failure as false instead of raising, so that the caller can write the
// folder instead. The two paths are built before the try block because the clean-up after it needs
// them as well.
bool TfrmConfirmationRealisation::SendByOutlook() {
  const QString folder = Kvarn::Framework::IncludeTrailingPathDelimiter(m_services.MailFolder);
  const QString pdf = folder + kPdfFileName;
  const QString copy = folder + CopyName(*FxProjet);
  bool sent = false;
  try {
    TVOutlookApplication outlook;
    bool found = false;
    {
      // The inner block gives the cursor back before CopyAddresses, which may open a warning that
      // the user has to answer.
      const TWaitCursor wait;
      found = outlook.OutlookCreate(false);
    }
    if (!found)
      throw Kvarn::Framework::EVeskException(
          QStringLiteral("Aucun logiciel de messagerie ne peut recevoir les pièces jointes du courriel."));
    const QStringList copies = CopyAddresses();
    const TWaitCursor wait;
    if (m_services.MailFolder.isEmpty() || !Kvarn::Platform::MakePrivateFolder(m_services.MailFolder))
      throw Kvarn::Framework::EVeskException(
          Kvarn::Framework::VeskFormat(u"Le dossier « %s » n’a pu être créé.", {Native(m_services.MailFolder)}));
    // The files must exist before the mail is made, since they are attached by path.
    WriteSubmissionFiles(folder);
    QString body;
    WriteMailBody(body, *FxProjet, QLocale());
    outlook.CreerNouveauCourrielHTML(SubmissionMailbox(), copies, SubmissionSubject(*FxProjet), body, {pdf, copy});
    sent = true;
  } catch (const std::exception& e) {
    const QString message = Kvarn::Framework::ExceptionMessage(e);
    Kvarn::Framework::DevLog::Warning(QStringLiteral("Courriel de transmission non préparé : ") + message);
    // The reason goes to the log in each case; a dialog shows it just to someone running the
    // program under a debugger.
    if (Kvarn::Platform::SystemInformation().DebuggerAttached()) {
      if (Kvarn::Framework::TVeskAppCustom* app = Kvarn::Framework::VeskApp(); app && app->Dialogs()) app->Dialogs()->ShowDialogError(message);
    }
  }
  // The mail holds its own copies by now; the instructions page stays.
  QFile::remove(pdf);
  // Reached after success and failure alike. Removing a file that was not written merely returns
  // false.
  QFile::remove(copy);
  return sent;
}

// Sorts the trimmed e-mails: blank ones are skipped silently, those PlainMailAddress answers with
// nothing are gathered for one warning, and the rest are returned in the order of the people,
// repeats included. A refused address does not stop the mail.
QStringList TfrmConfirmationRealisation::CopyAddresses() const {
  QStringList copies;
  QStringList refused;
  for (const auto& person : FxProjet->Responsables()) {
    const QString address = person->Courriel().trimmed();
    if (address.isEmpty()) continue;
    if (Kvarn::Platform::PlainMailAddress(address).isEmpty())
      refused << QStringLiteral("« ") + address + QStringLiteral(" »");
    else
      copies << address;
  }
  if (!refused.isEmpty()) {
    if (Kvarn::Framework::TVeskAppCustom* app = Kvarn::Framework::VeskApp(); app && app->Dialogs())
      app->Dialogs()->ShowDialogWarning(
          (refused.size() == 1 ? QStringLiteral("Le courriel d’un responsable n’est pas une adresse de courriel : ")
                               : QStringLiteral("Des courriels de responsables ne sont pas des adresses de courriel : ")) +
          refused.join(QStringLiteral(", ")) +
          QStringLiteral(". Le courriel de transmission est préparé sans les mettre en copie."));
  }
  return copies;
}

void TfrmConfirmationRealisation::WriteSubmissionFiles(const QString& folder) {
  // Without a file name CopyName would be empty and the export would be aimed at the folder
  // itself.
  if (FxProjet->Filename().isEmpty())
    throw Kvarn::Framework::EVeskException(QStringLiteral("Le projet doit être enregistré avant d’être transmis."));
  const QString dossier = Kvarn::Framework::IncludeTrailingPathDelimiter(folder);
  if (!QDir().mkpath(dossier))
    throw Kvarn::Framework::EVeskException(Kvarn::Framework::VeskFormat(u"Le dossier « %s » n’a pu être créé.", {Native(dossier)}));

  QString error;
  if (!ExportReportPdf(*PreparedReport(), dossier + kPdfFileName, kConfirmationPdfTitle, error))
    throw Kvarn::Framework::EVeskException(error);
  // Called as late as possible: up to here the caller's pointers into the project are still good,
  // and ExportFinal is about to replace what they point at.
  if (m_avantRechargement) m_avantRechargement();
  FxProjet->ExportFinal(dossier + CopyName(*FxProjet));

  // Fetched after the export, not before, because the export reads the project again in place.
  const TKVARNOptionParticipation* option = FxProjet->OptionParticipation();
  if (!option || !(option->EstInterne() || option->EstAgregateur() || option->EstClientAvecPartenaire()))
    throw EKVARNAssertionFailed(QStringLiteral("Ne devrait pas arriver !"));
  QString page;
  WriteInstructionsPage(page, *FxProjet, QLocale());
  WriteWhole(dossier + kInstructionsPageName, InstructionsPageBytes(page));
}

}  // namespace Kvarn::Ui
