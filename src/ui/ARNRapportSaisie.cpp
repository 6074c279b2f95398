/*
 * Shows the entry report of a project in a modal dialog and exports it as a PDF. Afficher looks
 * for a template in the template folder, builds the widgets, fills the tables from the project,
 * prepares the report and runs the dialog. A template from the folder that cannot be read or
 * prepared is reported to the user and gives way to the built-in one. The preview works on the
 * address of m_report, so the report is replaced or freed through CloseReportTables, which
 * detaches the preview first.
 */
#include "ARNRapportSaisie.h"

#include "ARNApp.h"
#include "ARNFileDialog.h"
#include "ARNGuard.h"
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
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

// The template is a resource of this library, which a program may link
// without the units that register its resources otherwise.
static void RegisterReportResources() { Q_INIT_RESOURCE(kvarn_ui); }

namespace KV::ARN {

namespace {

const QString kTemplateFileName = QStringLiteral("RapportSaisie.fr3");
const QString kTitle = QStringLiteral("Rapport de saisie");

// Throws rather than return null, so callers use the result unchecked.
std::shared_ptr<Morvex::IVeskDialogs> Dialogs() {
  Morvex::TVeskAppCustom* app = Morvex::VeskApp();
  if (!app || !app->Dialogs()) throw Morvex::EVeskException(QStringLiteral("Objet application non disponible"));
  return app->Dialogs();
}

QString ProgramVersion() {
  const TKVAppARN* app = AppARN();
  return app ? app->ProgVersion() : QString();
}

void ReportRefusedTemplate(const QString& message) {
  Dialogs()->ShowDialogError(message + QStringLiteral("\nLe modèle intégré du rapport de saisie est utilisé."));
}

}  // namespace

// The template is read at the first call and kept for the rest of the run. Its resources are
// registered first, since the ":/" path is not found otherwise. If reading throws, the static
// stays uninitialised and the next call tries again.
const TReportTemplate& BuiltInEntryReportTemplate() {
  static const TReportTemplate builtIn = [] {
    RegisterReportResources();
    return TReportTemplate::FromFile(QStringLiteral(":/reports/RapportSaisie.json"));
  }();
  return builtIn;
}

TfrmRapportSaisie::TfrmRapportSaisie(QString templateFolder) : m_templateFolder(std::move(templateFolder)) {
  setObjectName(QStringLiteral("frmRapportSaisie"));
  setWindowTitle(kTitle);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(1063, 556);
}

TfrmRapportSaisie::~TfrmRapportSaisie() = default;

void TfrmRapportSaisie::CreateWidgets() {
  // The widgets are built at the first display and kept for later ones. Until then frxPreview1 is
  // null, which the wheel handlers and CloseReportTables check.
  if (frxPreview1) return;
  frxPreview1 = new TKVReportPreview(this);
  btnEnvoyer = new QPushButton(QStringLiteral("Enregistrer"), this);
  btnEnvoyer->setObjectName(QStringLiteral("btnEnvoyer"));
  btnEnvoyer->setFixedWidth(150);
  cxButton1 = new QPushButton(QStringLiteral("Annuler"), this);
  cxButton1->setObjectName(QStringLiteral("cxButton1"));
  cxButton1->setFixedWidth(75);
  // Return in the preview must not close the form: no default button.
  btnEnvoyer->setAutoDefault(false);
  cxButton1->setAutoDefault(false);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("pbExport"));
  m_progress->setFixedWidth(200);
  m_progress->setFormat(QStringLiteral("Page %v de %m"));
  m_progress->hide();
  connect(btnEnvoyer, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnEnvoyerClick(); }); });
  connect(cxButton1, &QPushButton::clicked, this, [this] { GuardedCall([this] { cxButton1Click(); }); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_progress);
  buttons->addWidget(btnEnvoyer);
  buttons->addWidget(cxButton1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frxPreview1, 1);
  layout->addLayout(buttons);
  setTabOrder(frxPreview1, btnEnvoyer);
  setTabOrder(btnEnvoyer, cxButton1);
}

// Gives nothing both for a missing file and for a refused one, but only the refusal is shown to
// the user. An empty template folder stands for the program's own.
std::optional<TReportTemplate> TfrmRapportSaisie::LoadOverride() const {
  const QString folder = m_templateFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_templateFolder;
  const QString path = QDir(folder).filePath(kTemplateFileName);
  // A missing file is no error: the built-in template is the usual one.
  if (!QFileInfo(path).isFile()) return std::nullopt;
  try {
    return TReportTemplate::FromFile(path);
  } catch (const Morvex::EVeskException& e) {
    ReportRefusedTemplate(e.Message());
    return std::nullopt;
  }
}

bool TfrmRapportSaisie::Afficher(TKVARNProject& xProjet) {
  // Kept by address for the export, so the project must outlive the dialog's run.
  FxProjet = &xProjet;
  // Read again at each display, so a changed file counts without a restart. It must come before
  // the tables are filled, where the template is used.
  m_override = LoadOverride();
  CreateWidgets();
  FillEntryReportData(xProjet, true);
  frxPreview1->SetReport(m_report ? &*m_report : nullptr);
  if (QWidget* owner = QApplication::activeWindow(); owner && owner != this) {
    // Both centres are made to meet: with the owner's at (800, 500) and a dialog of 1063x556,
    // whose centre is (531, 277), the top left corner goes to (269, 223).
    move(owner->frameGeometry().center() - rect().center());
  }
  frxPreview1->setFocus(Qt::OtherFocusReason);
  // Blocks until the dialog closes; the report and its tables are needed up to then and released
  // just after.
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
  m_tables = std::move(tables);
  if (m_override) {
    try {
      m_report = PrepareReport(*m_override, *m_tables);
      return;
    } catch (const Morvex::EVeskException& e) {
      // Dropped before the message, so the code below falls through to the built-in template. An
      // error in that one is not caught here and goes to the caller.
      m_override.reset();
      ReportRefusedTemplate(e.Message());
    }
  }
  m_report = PrepareReport(BuiltInEntryReportTemplate(), *m_tables);
}

void TfrmRapportSaisie::CloseReportTables() {
  // The preview lets go of the report before it is destroyed.
  if (frxPreview1) frxPreview1->SetReport(nullptr);
  m_report.reset();
  m_tables.reset();
}

void TfrmRapportSaisie::btnEnvoyerClick() { ExportEntryReportPdf(); }

void TfrmRapportSaisie::cxButton1Click() { reject(); }

void TfrmRapportSaisie::FormMouseWheelDown() {
  if (frxPreview1) frxPreview1->ScrollByWheel(-20);
}

void TfrmRapportSaisie::FormMouseWheelUp() {
  if (frxPreview1) frxPreview1->ScrollByWheel(20);
}

void TfrmRapportSaisie::wheelEvent(QWheelEvent* event) {
  // A negative delta means the wheel turned towards the user. A purely horizontal turn has y = 0
  // and scrolls nothing.
  if (event->angleDelta().y() < 0) {
    FormMouseWheelDown();
  } else if (event->angleDelta().y() > 0) {
    FormMouseWheelUp();
  }
  event->accept();
}

void TfrmRapportSaisie::ExportEntryReportPdf() {
  // There is nothing to export when the project has no participation option, as no report was
  // prepared.
  if (!FxProjet || !m_report) return;
  TKVARNFileDialog::TOptions options;
  options.OverwritePrompt = true;
  options.PathMustExist = true;
  options.HideReadOnly = true;
  TKVARNFileDialog dialog(TKVARNFileDialog::TKind::Save, options, Dialogs());
  dialog.SetTitle(QStringLiteral("Sélectionner le nom du fichier"));
  dialog.SetFilter(QStringLiteral("Fichiers PDF|*.pdf"));
  dialog.SetDefaultExt(QStringLiteral(".pdf"));
  const QFileInfo project(FxProjet->Filename());
  // Only the last suffix is removed: "Ecole.v2.xyz" proposes "Ecole.v2-Rapport de saisie.pdf".
  dialog.SetFileName(project.completeBaseName() + QStringLiteral("-Rapport de saisie.pdf"));
  // The project's folder: the program's own is often not writable.
  if (!FxProjet->Filename().isEmpty()) dialog.SetInitialDir(project.absolutePath());
  if (!dialog.Execute()) return;
  m_progress->setRange(0, static_cast<int>(m_report->Pages.size()));
  m_progress->setValue(0);
  m_progress->show();
  QString error;
  const bool written = ExportReportPdf(*m_report, dialog.FileName(), kTitle, error, [this](int done, int) {
    m_progress->setValue(done);
    // Draws the bar at once instead of waiting for control to return to the event loop.
    m_progress->repaint();
  });
  // Hidden before the result is checked, so a failed export leaves no bar behind when it throws.
  m_progress->hide();
  if (!written) throw Morvex::EVeskException(error);
}

}  // namespace KV::ARN
