#include "ARNRapportSaisie.h"

#include "ARNApp.h"
#include "ARNFileDialog.h"
#include "ARNReportPreview.h"
#include "Projet.h"
#include "ReportPdf.h"
#include "VeskAppCustom.h"
#include "VeskDialogs.h"
#include "VeskException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>

// The template is a resource of this library, which a program may link
// without the units that register its resources otherwise.
static void RegisterReportResources() { Q_INIT_RESOURCE(kvarn_ui); }

namespace Kvarn::inline Ui {

namespace {

const QString kTemplateFileName = QStringLiteral("RapportSaisie.fr3");
const QString kTitle = QStringLiteral("Rapport de saisie");


QString ProgramVersion() {
  const TKVAppARN* app = AppARN();
  return app ? app->ProgVersion() : QString();
}

void ReportRefusedTemplate(const QString& message) {
  Kvarn::Framework::VeskAppDialogs()->ShowDialogError(message + QStringLiteral("\nLe modèle intégré du rapport de saisie est utilisé."));
}

}  // namespace

const TReportTemplate& BuiltInEntryReportTemplate() {
  static const TReportTemplate builtIn = [] {
    RegisterReportResources();
    return TReportTemplate::FromFile(QStringLiteral(":/reports/RapportSaisie.json"));
  }();
  return builtIn;
}

TfrmRapportSaisie::TfrmRapportSaisie(QString templateFolder)
    : TKVReportForm("frmRapportSaisie", kTitle, QStringLiteral("Enregistrer")),
      m_templateFolder(std::move(templateFolder)) {}

TfrmRapportSaisie::~TfrmRapportSaisie() = default;

void TfrmRapportSaisie::CreateWidgets() {
  if (m_progress) return;
  TKVReportForm::CreateWidgets();
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("pbExport"));
  m_progress->setFixedWidth(200);
  m_progress->setFormat(QStringLiteral("Page %v de %m"));
  m_progress->hide();
  ButtonRow()->insertWidget(1, m_progress);
}

std::optional<TReportTemplate> TfrmRapportSaisie::LoadOverride() const {
  const QString folder = m_templateFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_templateFolder;
  const QString path = QDir(folder).filePath(kTemplateFileName);
  // A missing file is no error: the built-in template is the usual one.
  // Anything else of that name (a folder, a pipe, a link to a device or to
  // nothing) is a template that cannot be read, and told as such.
  const QFileInfo file(path);
  if (!file.exists() && !file.isSymLink()) return std::nullopt;
  try {
    return TReportTemplate::FromFile(path);
  } catch (const Kvarn::Framework::EVeskException& e) {
    ReportRefusedTemplate(e.Message());
    return std::nullopt;
  }
}

bool TfrmRapportSaisie::Afficher(TKVARNProject& xProjet) {
  FxProjet = &xProjet;
  m_override = LoadOverride();
  CreateWidgets();
  FillEntryReportData(xProjet, true);
  CentreOnOwner();
  Preview()->setFocus(Qt::OtherFocusReason);
  exec();
  CloseReportTables();
  return true;
}

void TfrmRapportSaisie::FillEntryReportData(TKVARNProject& xProjet, bool /*bPreview*/) {
  std::optional<TReportData> tables =
      FillEntryReportTables(xProjet, TEntryReportContext{QDateTime::currentDateTime(), ProgramVersion()});
  // Without a participation option nothing is reported; the previous report
  // is not left on show either.
  CloseReportTables();
  if (!tables) return;
  if (m_override) {
    try {
      TPreparedReport report = PrepareReport(*m_override, *tables);
      ShowReport(std::move(*tables), std::move(report));
      return;
    } catch (const Kvarn::Framework::EVeskException& e) {
      m_override.reset();
      ReportRefusedTemplate(e.Message());
    }
  }
  TPreparedReport report = PrepareReport(BuiltInEntryReportTemplate(), *tables);
  ShowReport(std::move(*tables), std::move(report));
}

void TfrmRapportSaisie::btnEnvoyerClick() { ExportEntryReportPdf(); }

void TfrmRapportSaisie::ExportEntryReportPdf() {
  if (!FxProjet || !PreparedReport()) return;
  TKVARNFileDialog::TOptions options;
  options.OverwritePrompt = true;
  options.PathMustExist = true;
  options.HideReadOnly = true;
  TKVARNFileDialog dialog(TKVARNFileDialog::TKind::Save, options, Kvarn::Framework::VeskAppDialogs());
  dialog.SetTitle(QStringLiteral("Sélectionner le nom du fichier"));
  dialog.SetFilter(QStringLiteral("Fichiers PDF|*.pdf"));
  dialog.SetDefaultExt(QStringLiteral(".pdf"));
  const QFileInfo project(FxProjet->Filename());
  dialog.SetFileName(project.completeBaseName() + QStringLiteral("-Rapport de saisie.pdf"));
  // The project's folder: the program's own is often not writable.
  if (!FxProjet->Filename().isEmpty()) dialog.SetInitialDir(project.absolutePath());
  if (!dialog.Execute()) return;
  m_progress->setRange(0, static_cast<int>(PreparedReport()->Pages.size()));
  m_progress->setValue(0);
  m_progress->show();
  QString error;
  const bool written = ExportReportPdf(*PreparedReport(), dialog.FileName(), kTitle, error, [this](int done, int) {
    m_progress->setValue(done);
    m_progress->repaint();
  });
  m_progress->hide();
  if (!written) throw Kvarn::Framework::EVeskException(error);
}

}  // namespace Kvarn::Ui
