#pragma once

// The base of the report forms: a window of 1063 by 556 pixels with the
// system menu and the maximise box, the preview of a prepared report above
// a right-aligned row of the form's action button (150 pixels) and
// "Annuler" (75 pixels). The widgets are made the first time the form is
// shown; the report and its tables are the form's until it lets them go.

#include "ReportEngine.h"

#include <QDialog>
#include <QString>

#include <optional>

class QHBoxLayout;
class QPushButton;

namespace Kvarn::inline Ui {

class TKVReportPreview;

class TKVReportForm : public QDialog {
  Q_OBJECT

public:
  /// Hidden, without widgets; `action` is the caption of the action button
  /// (btnEnvoyer).
  TKVReportForm(const char* name, const QString& caption, const QString& action);
  ~TKVReportForm() override;

  /// The action button.
  virtual void btnEnvoyerClick() = 0;
  /// "Annuler": closes the form.
  void cxButton1Click();
  /// The wheel's handlers: scroll the preview by a delta of -20 and +20.
  void FormMouseWheelDown();
  void FormMouseWheelUp();

  /// Null until the form is first shown.
  TKVReportPreview* Preview() const { return frxPreview1; }
  /// The report prepared, or none.
  const std::optional<TPreparedReport>& PreparedReport() const { return m_report; }
  /// The tables of the report prepared, or none.
  const std::optional<TReportData>& ReportTables() const { return m_tables; }

protected:
  void wheelEvent(QWheelEvent* event) override;

  /// Makes the widgets once; the buttons run their handlers guarded.
  void CreateWidgets();
  /// The row of the buttons, after its stretch: a widget inserted at 1
  /// stands left of the buttons.
  QHBoxLayout* ButtonRow() const { return m_buttons; }
  /// Keeps `tables` and the report prepared from them, and shows it.
  void ShowReport(TReportData tables, TPreparedReport report);
  /// Lets the report and its tables go; the preview shows none.
  void CloseReportTables();
  /// Centres the form on the window that is active, before it is shown.
  void CentreOnOwner();

  QPushButton* btnEnvoyer = nullptr;
  QPushButton* cxButton1 = nullptr;

private:
  QString m_action;
  std::optional<TReportData> m_tables;
  std::optional<TPreparedReport> m_report;
  TKVReportPreview* frxPreview1 = nullptr;
  QHBoxLayout* m_buttons = nullptr;
};

}  // namespace Kvarn::Ui
