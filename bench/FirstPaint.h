#pragma once

// The mark of the start-up benchmark's peer programs, the same as arn's
// ("wait-for painted", then "echo"): one line on the standard output once
// the main window has drawn its first frame, then the window closes. The
// frame begins with the first paint event of one of the window's widgets
// while the window is on the screen; its other widgets are painted and the
// frame is flushed within that same event, so that the frame is whole once
// the loop turns again.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace Kvarn::Bench {

class TFirstPaintMark final : public QObject {
public:
  /// Watches `window`, to be shown after.
  explicit TFirstPaintMark(QWidget& window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    const QWindow* shown = m_window.windowHandle();
    if (static_cast<QWidget*>(watched)->window() != &m_window || !shown || !shown->isExposed()) return false;
    QCoreApplication::instance()->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] {
      std::puts("{\"shown\":true}");
      std::fflush(stdout);
      m_window.close();
    });
    return false;
  }

private:
  QWidget& m_window;
};

}  // namespace Kvarn::Bench
