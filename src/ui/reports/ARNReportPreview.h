#pragma once

// The preview of a prepared report: its pages one under the other, each at
// its own size, on a grey ground. The wheel scrolls by 20 pixels a notch
// (Ctrl and the wheel zoom); the keyboard scrolls as in any scrolled view,
// "+" and "-" zoom.

#include "ReportEngine.h"

#include <QScrollArea>

namespace Kvarn::inline Ui {

class TKVReportPreview final : public QScrollArea {
  Q_OBJECT

public:
  explicit TKVReportPreview(QWidget* parent = nullptr);

  /// Shows `report` (not owned, kept until the next call); null shows none.
  void SetReport(const TPreparedReport* report);
  const TPreparedReport* Report() const { return m_report; }

  /// 1 shows a page at its printed size on the screen.
  double Zoom() const { return m_zoom; }
  /// Between 0.25 and 4.
  void SetZoom(double zoom);
  /// Scrolls as a wheel turned by `delta` does: a positive delta goes up.
  void ScrollByWheel(int delta);
  /// The top of page `index` (from 0) in the preview's pixels.
  int PageTop(int index) const;

protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  class TPages;
  void Relayout();

  TPages* m_pages;
  const TPreparedReport* m_report = nullptr;
  double m_zoom = 1.0;
};

}  // namespace Kvarn::Ui
