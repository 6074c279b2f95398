#pragma once

// The HTML report viewer: shows a report given as HTML text, prints it and
// saves it as an HTML file. It is created at start-up with the other forms
// and makes its widgets the first time it is shown or used.
//
// The report is shown as the program's ANSI code page carries it: the text
// is encoded to Windows-1252 bytes (a character outside it becomes "?"),
// those bytes are what the viewer shows and what "Enregistrer sous" writes.
//
// Nothing the HTML names leaves the viewer: every image, style sheet or page
// the document asks for is refused, whether a file or a network address, and
// a click on a link goes nowhere. The viewer's menu replaces its browsers'
// own context menu; no other browser of the program is touched.

#include "ARNFileDialog.h"
#include "ARNUiApplication.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>

#include <memory>
#include <optional>

class QAction;
class QFrame;
class QMenu;
class QPrinter;
class QPushButton;

namespace Kvarn::inline Ui {

/// What lets the user choose the printer and its settings.
class IKVPrintDialog {
public:
  virtual ~IKVPrintDialog() = default;
  /// Sets up `printer` as the user chooses, over `parent`; false when the
  /// user cancelled.
  virtual bool Execute(QPrinter& printer, QWidget* parent) = 0;
};

/// Qt's print dialog.
class TKVWidgetPrintDialog final : public IKVPrintDialog {
public:
  bool Execute(QPrinter& printer, QWidget* parent) override;
};

/// A browser of the viewer: shows HTML text, refuses every resource the
/// document asks for, follows no link, and hands its context menu to its
/// owner.
class TKVReportBrowser final : public QTextBrowser {
  Q_OBJECT

public:
  explicit TKVReportBrowser(QWidget* parent);

  /// Every resource the document asked for, in order; none was given.
  const QList<QUrl>& RefusedResources() const { return m_refused; }

  /// Answers every request with nothing, so that the document neither reads
  /// a file nor falls back on its own loading.
  QVariant loadResource(int type, const QUrl& name) override;

signals:
  /// A right click, the menu key or Shift+F10 over the browser, at
  /// `globalPos`.
  void MenuRequested(const QPoint& globalPos);

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QList<QUrl> m_refused;
};

/// The viewer. Its messages go through the dialog service of the
/// application object, its save dialog through the data module's file
/// dialogs.
class TfrmHTMLReportView final : public TKVFormShell {
  Q_OBJECT

public:
  TfrmHTMLReportView();
  ~TfrmHTMLReportView() override;

  /// Clears the browser; with `Showme`, shows the HTML of `Contenu` (one
  /// line per entry) and the viewer modally until it is closed. `Filename`
  /// is not used. Always 0.
  int CreateReport(const QStringList& Contenu, bool Showme, const QString& Filename);

  /// "Imprimer" (the button and the menu item): the print dialog, then the
  /// document printed on the printer chosen.
  void Btn_PrintClick();
  /// "Enregistrer sous": the save dialog, then the report's bytes as they
  /// were loaded written to the file chosen, which is replaced whole or not
  /// at all. "aucun document" when nothing is loaded, "erreur durant
  /// l’enregistrement" when the file cannot be written.
  void mi_SaveClick();

  /// The form's own settings and its menu; nothing outside the form.
  void FormCreate();
  /// Lets go of the document.
  void FormDestroy();

  /// Replaces the print dialog (tests print without a person).
  void SetPrintDialog(std::unique_ptr<IKVPrintDialog> dialog);

  /// The report browser; null until the widgets are made.
  TKVReportBrowser* Browser() const { return m_WB_Preview; }

  void setVisible(bool visible) override;

private:
  void MakeWidgets();
  void ShowReport(const QStringList& Contenu);
  void ClearReport();
  void PopupMenu(const QPoint& globalPos);
  static void Message(const QString& text);

  QMenu* m_Pop_WebBrowser = nullptr;
  QAction* m_mi_Print = nullptr;
  QAction* m_mi_Save = nullptr;
  std::optional<TKVARNFileDialog> m_SD_Report;
  std::unique_ptr<IKVPrintDialog> m_printDialog;

  QFrame* m_Panel = nullptr;
  QPushButton* m_Btn_Print = nullptr;
  TKVReportBrowser* m_WB_Preview = nullptr;
  TKVReportBrowser* m_WebBrowser1 = nullptr;

  /// The report as loaded, in the ANSI code page; nullopt: no document.
  std::optional<QByteArray> m_document;
};

/// The form while it exists (ARNForms.h creates it).
inline TfrmHTMLReportView* frmHTMLReportView = nullptr;

}  // namespace Kvarn::Ui
