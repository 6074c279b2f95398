/*
 * An event filter on the application sees windows as they show, and a focusChanged connection sees
 * the focus move. The two meet when the filter gives a dialog its first focus: that change, once
 * it takes effect, leads to BringIntoView, so the filter does no scrolling itself. The filter
 * returns false on every path, so events still reach their receivers.
 */
#include "ARNFocusCues.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace Kvarn::inline Ui {
namespace {

// A widget of `window` that Tab reaches now.
bool IsTabStop(const QWidget* widget, const QWidget* window) {
  // isVisibleTo judges the widget as if the window were shown, so the answer holds before the
  // window is on screen.
  return widget && widget != window && widget->window() == window && widget->isVisibleTo(window) &&
         widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// A button that runs a command; a box that ticks is an input.
bool IsCommandButton(const QWidget* widget) {
  const auto* button = qobject_cast<const QAbstractButton*>(widget);
  return button && !button->isCheckable() && (qobject_cast<const QPushButton*>(widget) || qobject_cast<const QToolButton*>(widget));
}

bool IsDefaultButton(const QWidget* widget) {
  const auto* button = qobject_cast<const QPushButton*>(widget);
  return button && button->isDefault();
}

}  // namespace

TKVFocusCues::TKVFocusCues(QObject* parent) : QObject(parent) {
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
    if (now) BringIntoView(now);
  });
}

TKVFocusCues::~TKVFocusCues() {
  if (qApp) qApp->removeEventFilter(this);
}

QWidget* TKVFocusCues::FirstInput(const QWidget* window) {
  QWidget* firstStop = nullptr;
  QWidget* defaultButton = nullptr;
  // The focus chain is a ring, so coming back to the window ends the walk. With Help, OK (default)
  // and an edit in that order, the edit wins; without the edit, OK does.
  for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
    if (!IsTabStop(w, window)) continue;
    if (!IsCommandButton(w)) return w;
    if (!firstStop) firstStop = w;
    if (!defaultButton && IsDefaultButton(w)) defaultButton = w;
  }
  return defaultButton ? defaultButton : firstStop;
}

void TKVFocusCues::BringIntoView(QWidget* focused) {
  for (QWidget* w = focused->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(w);
    // The focus may sit inside the area but outside its content, where there is nothing to scroll
    // to.
    if (area && area->widget() && area->widget()->isAncestorOf(focused)) area->ensureWidgetVisible(focused, 16, 16);
  }
  // A grid shows its current cell (and brings it into the areas' view).
  for (QWidget* w = focused; w && !w->isWindow(); w = w->parentWidget())
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      if (view->currentIndex().isValid()) view->scrollTo(view->currentIndex());
      break;
    }
}

bool TKVFocusCues::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return false;
  auto* window = qobject_cast<QWidget*>(watched);
  if (!window || !window->isWindow() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
    return false;
  window->setAttribute(Qt::WA_KeyboardFocusChange);
  // The filter runs before the dialog's own show handler, which can therefore still move the
  // focus.
  if (!qobject_cast<QDialog*>(window) || IsTabStop(window->focusWidget(), window)) return false;
  if (QWidget* first = FirstInput(window)) first->setFocus(Qt::TabFocusReason);
  return false;
}

}  // namespace Kvarn::Ui
