/*
 * Shows a report given as lines of HTML, and prints or saves it from a button and a menu.
 * ShowReport passes the lines through the ANSI codec, displays the result and keeps the bytes in
 * m_document; saving writes those bytes, while printing uses the document on screen. The menu and
 * the print dialog exist from construction, the other widgets from the first call of MakeWidgets,
 * which has to come before the browser is used. The browser follows no links and loads no
 * resources, so a page is limited to its own text.
 */
#include "ARNHTMLReportView.h"

#include "AnsiCodec.h"
#include "ARNGuard.h"
#include "VeskAppCustom.h"
#include "VeskDialogs.h"
#include "VeskException.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

// The dialog stores the user's choices in the printer itself; false means it was cancelled and
// nothing should be printed.
bool TKVWidgetPrintDialog::Execute(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

TKVReportBrowser::TKVReportBrowser(QWidget* parent) : QTextBrowser(parent) {
  // With both off, a click on a link neither replaces the report nor opens another program.
  setOpenLinks(false);
  setOpenExternalLinks(false);
}

QVariant TKVReportBrowser::loadResource(int /*type*/, const QUrl& name) {
  // Each name asked for is recorded, repeats included.
  m_refused.append(name);
  // An empty answer, not a null one: on a null answer the document reads
  // local files itself.
  return QVariant(QByteArray());
}

void TKVReportBrowser::contextMenuEvent(QContextMenuEvent* event) {
  // Replaces the browser's built-in menu: the form receives the position and opens its own menu
  // there.
  emit MenuRequested(event->globalPos());
  event->accept();
}

void TKVReportBrowser::keyPressEvent(QKeyEvent* event) {
  // The menu's other key, where the desktop maps only the menu key.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    QPoint at = cursorRect().bottomLeft();
    // The text cursor may have been scrolled out of view; the menu then opens at the centre of the
    // visible part instead of off the page.
    if (!viewport()->rect().contains(at)) at = viewport()->rect().center();
    emit MenuRequested(viewport()->mapToGlobal(at));
    event->accept();
    return;
  }
  QTextBrowser::keyPressEvent(event);
}

TfrmHTMLReportView::TfrmHTMLReportView()
    : TKVFormShell("frmHTMLReportView", QStringLiteral("Rapport différentiel")) {
  FormCreate();
}

TfrmHTMLReportView::~TfrmHTMLReportView() { FormDestroy(); }

void TfrmHTMLReportView::FormCreate() {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setMinimumSize(600, 450);
  resize(847, 660);

  m_Pop_WebBrowser = new QMenu(this);
  m_Pop_WebBrowser->setObjectName(QStringLiteral("Pop_WebBrowser"));
  m_mi_Print = m_Pop_WebBrowser->addAction(QStringLiteral("&Imprimer"));
  m_mi_Print->setObjectName(QStringLiteral("mi_Print"));
  m_mi_Save = m_Pop_WebBrowser->addAction(QStringLiteral("&Enregistrer sous"));
  m_mi_Save->setObjectName(QStringLiteral("mi_Save"));
  connect(m_mi_Print, &QAction::triggered, this, [this] { GuardedCall([this] { Btn_PrintClick(); }); });
  connect(m_mi_Save, &QAction::triggered, this, [this] { GuardedCall([this] { mi_SaveClick(); }); });

  m_printDialog = std::make_unique<TKVWidgetPrintDialog>();
}

void TfrmHTMLReportView::FormDestroy() { m_document.reset(); }

void TfrmHTMLReportView::SetPrintDialog(std::unique_ptr<IKVPrintDialog> dialog) {
  // Passing null brings back the standard dialog, so Btn_PrintClick can use the pointer without a
  // test.
  m_printDialog = dialog ? std::move(dialog) : std::make_unique<TKVWidgetPrintDialog>();
}

// Qt's ways of showing a window pass through this virtual method, so the widgets exist before the
// window first appears, whichever way it is shown.
void TfrmHTMLReportView::setVisible(bool visible) {
  if (visible) MakeWidgets();
  TKVFormShell::setVisible(visible);
}

void TfrmHTMLReportView::MakeWidgets() {
  // m_WB_Preview stands for the whole set: once it exists the rest has been made, and a second run
  // would add a second panel and layout.
  if (m_WB_Preview) return;

  m_Panel = new QFrame(this);
  m_Panel->setObjectName(QStringLiteral("Panel1"));
  auto* haut = new QHBoxLayout(m_Panel);
  haut->setContentsMargins(8, 6, 8, 6);
  m_Btn_Print = new QPushButton(QStringLiteral("Imprimer"), m_Panel);
  m_Btn_Print->setObjectName(QStringLiteral("Btn_Print"));
  // Buttons in a dialog are auto-default otherwise, and Enter could then start a print while the
  // report is being read.
  m_Btn_Print->setAutoDefault(false);
  haut->addWidget(m_Btn_Print);
  haut->addStretch(1);
  // Placed on the panel and never used: it takes no focus and shows nothing.
  m_WebBrowser1 = new TKVReportBrowser(m_Panel);
  m_WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  m_WebBrowser1->setFixedSize(24, 16);
  m_WebBrowser1->setFrameShape(QFrame::NoFrame);
  m_WebBrowser1->setFocusPolicy(Qt::NoFocus);
  m_WebBrowser1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_WebBrowser1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_WebBrowser1->viewport()->setAutoFillBackground(false);
  haut->addWidget(m_WebBrowser1);

  m_WB_Preview = new TKVReportBrowser(this);
  m_WB_Preview->setObjectName(QStringLiteral("WB_Preview"));
  // Tab goes on to "Imprimer" instead of from link to link.
  m_WB_Preview->setTabChangesFocus(true);
  // A page's margin, as a browser leaves around its body.
  m_WB_Preview->document()->setDocumentMargin(8);

  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  racine->setSpacing(0);
  racine->addWidget(m_Panel);
  racine->addWidget(m_WB_Preview, 1);

  connect(m_Btn_Print, &QPushButton::clicked, this, [this] { GuardedCall([this] { Btn_PrintClick(); }); });
  for (TKVReportBrowser* browser : {m_WB_Preview, m_WebBrowser1})
    connect(browser, &TKVReportBrowser::MenuRequested, this, &TfrmHTMLReportView::PopupMenu);
  // Focus given to the form goes to the report, so the scrolling keys work at once.
  setFocusProxy(m_WB_Preview);
}

// The previous report is dropped in each case. Contenu is loaded just when Showme is true, and the
// call then returns after the form is closed; the result is 0 either way.
int TfrmHTMLReportView::CreateReport(const QStringList& Contenu, bool Showme, const QString& /*Filename*/) {
  MakeWidgets();
  ClearReport();
  if (Showme) {
    ShowReport(Contenu);
    exec();
  }
  return 0;
}

// Screen and bytes are emptied together, so that a save cannot write a report that is no longer
// displayed. The browser must have been made before.
void TfrmHTMLReportView::ClearReport() {
  m_WB_Preview->clear();
  m_document.reset();
}

void TfrmHTMLReportView::ShowReport(const QStringList& Contenu) {
  // The text of a list of lines: every line ended by a line break, the
  // system's own.
  QString texte;
  for (const QString& ligne : Contenu) texte += ligne + QStringLiteral("\r\n");
  QByteArray octets = Kvarn::Framework::Ansi::FromUnicode(texte);
  // The text is decoded back from the bytes instead of being shown directly: whatever the
  // conversion changes is then seen on screen as it will be in the saved file.
  m_WB_Preview->setHtml(Kvarn::Framework::Ansi::ToUnicode(octets));
  // The bytes are moved last, after the preview has been made from them.
  m_document = std::move(octets);
}

void TfrmHTMLReportView::Btn_PrintClick() {
  MakeWidgets();
  QPrinter printer(QPrinter::HighResolution);
  if (!m_printDialog->Execute(printer, this)) return;
  m_WB_Preview->print(&printer);
}

void TfrmHTMLReportView::mi_SaveClick() {
  // Made on the first save and kept, so later saves reuse the same dialog and its settings.
  if (!m_SD_Report) {
    TKVARNFileDialog::TOptions options;
    options.OverwritePrompt = true;
    options.HideReadOnly = true;
    options.EnableSizing = true;
    Kvarn::Framework::TVeskAppCustom* app = Kvarn::Framework::VeskApp();
    m_SD_Report.emplace(TKVARNFileDialog::TKind::Save, options, app ? app->Dialogs() : nullptr);
    m_SD_Report->SetTitle(QStringLiteral("Enregistrement du rapport"));
    m_SD_Report->SetDefaultExt(QStringLiteral("html"));
    m_SD_Report->SetFilter(QStringLiteral("Fichier HTML|*.html"));
  }
  if (!m_SD_Report->Execute()) return;
  // Tested after the dialog, so the message comes once a file has been chosen. m_document is empty
  // until ShowReport has run and again after ClearReport; a report with no lines still counts as a
  // document.
  if (!m_document) {
    Message(QStringLiteral("aucun document"));
    return;
  }
  // QSaveFile writes to a temporary file and replaces the target at commit, so a failed save
  // leaves an existing report as it was.
  QSaveFile fichier(m_SD_Report->FileName());
  // The order counts: commit is reached after a complete write alone, and a short write leaves the
  // temporary file to be discarded.
  const bool ecrit = fichier.open(QIODevice::WriteOnly) && fichier.write(*m_document) == m_document->size() &&
                     fichier.commit();
  if (!ecrit) Message(QStringLiteral("erreur durant l’enregistrement"));
}

void TfrmHTMLReportView::PopupMenu(const QPoint& globalPos) { m_Pop_WebBrowser->popup(globalPos); }

void TfrmHTMLReportView::Message(const QString& text) {
  Kvarn::Framework::VeskAppDialogs()->ShowMessage(text);
}

}  // namespace Kvarn::Ui
