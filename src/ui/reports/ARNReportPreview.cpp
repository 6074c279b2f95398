/*
 * Lays a prepared report's pages out in one tall child widget that the scroll area moves, and
 * paints those in view. Setting a report or a new zoom ends in a relayout, which recomputes the
 * page tops and the child's size; painting then finds its pages from those tops. The child keeps
 * no report or zoom of its own but reads both from the preview, so any change to either must be
 * followed by a relayout.
 */
#include "ARNReportPreview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

namespace Kvarn::inline Ui {

namespace {

// Screen pixels around and between the pages, the same at any zoom.
constexpr int kGap = 12;
constexpr int kWheelStep = 20;

}  // namespace

class TKVReportPreview::TPages final : public QWidget {
public:
  explicit TPages(TKVReportPreview& owner) : m_owner(owner) {
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(ground);
  }

  // Pixels a point at the preview's zoom.
  double Scale() const { return m_owner.Zoom() * logicalDpiX() / 72.0; }

  // Places the pages of the owner's report one under the other at its zoom;
  // its size follows.
  void Layout() {
    // At 96 dpi and zoom 1 a page 842 points high takes 1123 pixels, so the tops run 12, 1147,
    // 2282.
    m_tops.clear();
    int top = kGap;
    int width = 0;
    if (const TPreparedReport* report = m_owner.Report()) {
      m_tops.reserve(report->Pages.size());
      for (const auto& page : report->Pages) {
        m_tops.push_back(top);
        top += qRound(page.SizePoints.height() * Scale()) + kGap;
        width = std::max(width, qRound(page.SizePoints.width() * Scale()));
      }
    }
    resize(m_tops.empty() ? QSize(1, 1) : QSize(width + 2 * kGap, top));
    // A new report of the same size makes the resize do nothing, so the repaint is asked for here.
    update();
  }

  // Needs a report and an index already laid out; a page narrower than the widest is centred.
  QRect PageRect(int index) const {
    const QSize size = (m_owner.Report()->Pages[index].SizePoints * Scale()).toSize();
    return QRect(QPoint((width() - size.width()) / 2, m_tops[index]), size);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    const TPreparedReport* report = m_owner.Report();
    if (!report || report->Pages.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Only the pages that the area to paint meets, from the last one that
    // starts above it: the time does not grow with the pages before them.
    const int pages = static_cast<int>(std::min(m_tops.size(), report->Pages.size()));
    // With tops 12, 1147, 2282 and an area starting at 1200, this finds index 2 and the loop
    // starts at 1; above the first page the step back is held at 0.
    const auto below = std::upper_bound(m_tops.begin(), m_tops.begin() + pages, event->rect().top());
    for (int i = std::max(0, static_cast<int>(below - m_tops.begin()) - 1); i < pages; ++i) {
      const QRect rect = PageRect(i);
      if (rect.top() > event->rect().bottom()) break;
      if (!rect.adjusted(0, 0, 3, 3).intersects(event->rect())) continue;
      painter.fillRect(rect.translated(3, 3), QColor(0x50, 0x50, 0x50));
      painter.fillRect(rect, Qt::white);
      painter.save();
      painter.setClipRect(rect);
      painter.translate(rect.topLeft());
      painter.scale(Scale(), Scale());
      report->Pages[i].Draw(painter);
      painter.restore();
    }
  }

private:
  TKVReportPreview& m_owner;
  // The top of each page in pixels, at the zoom of the last layout.
  std::vector<int> m_tops;
};

// The child is built before the report and zoom members are initialised, so its constructor may
// only keep the reference.
TKVReportPreview::TKVReportPreview(QWidget* parent) : QScrollArea(parent), m_pages(new TPages(*this)) {
  setObjectName(QStringLiteral("frxPreview1"));
  setWidget(m_pages);
  setWidgetResizable(false);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(kWheelStep);
  Relayout();
}

// The pointer is read at each paint, so the owner must pass null before destroying the report, as
// CloseReportTables does.
void TKVReportPreview::SetReport(const TPreparedReport* report) {
  m_report = report;
  Relayout();
  verticalScrollBar()->setValue(0);
}

void TKVReportPreview::SetZoom(double zoom) {
  zoom = std::clamp(zoom, 0.25, 4.0);
  if (zoom == m_zoom) return;
  // The point at the top of the view stays there.
  const double ratio = zoom / m_zoom;
  // Read before the relayout, which changes the bar's range: 600 at zoom 1 becomes 750 at 1.25.
  const int top = verticalScrollBar()->value();
  m_zoom = zoom;
  Relayout();
  verticalScrollBar()->setValue(qRound(top * ratio));
}

void TKVReportPreview::ScrollByWheel(int delta) {
  verticalScrollBar()->setValue(verticalScrollBar()->value() - delta);
}

int TKVReportPreview::PageTop(int index) const { return m_pages->PageRect(index).top(); }

void TKVReportPreview::Relayout() { m_pages->Layout(); }

void TKVReportPreview::wheelEvent(QWheelEvent* event) {
  // A fine wheel's turn of 30 gives 0 notches and falls back on its direction, one step of 20;
  // -240 gives -2, so 40 pixels down.
  const int notches = event->angleDelta().y() / 120;
  const int direction = event->angleDelta().y() > 0 ? 1 : event->angleDelta().y() < 0 ? -1 : 0;
  if (event->modifiers() & Qt::ControlModifier) {
    SetZoom(m_zoom * (direction > 0 ? 1.25 : direction < 0 ? 0.8 : 1.0));
  } else {
    ScrollByWheel(kWheelStep * (notches != 0 ? notches : direction));
  }
  // Left unaccepted, the event would reach the parent form, whose own wheel handler would scroll
  // the preview again.
  event->accept();
}

void TKVReportPreview::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
    SetZoom(m_zoom * 1.25);
  } else if (event->key() == Qt::Key_Minus) {
    SetZoom(m_zoom * 0.8);
  } else {
    QScrollArea::keyPressEvent(event);
  }
}

}  // namespace Kvarn::Ui
