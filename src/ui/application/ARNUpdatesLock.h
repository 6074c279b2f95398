#pragma once

#include <QWidget>

namespace Kvarn::inline Ui {

// Window updates stay off while the window rebuilds what it shows, and come
// back at the end of the scope. A widget whose updates are already off (its
// own lock, or one of a parent) is left alone: turning them off on a child
// explicitly would keep them off after the parent's lock ends.
class TUpdatesLock {
public:
  explicit TUpdatesLock(QWidget* widget) : m_widget(widget), m_locked(widget->updatesEnabled()) {
    if (m_locked) widget->setUpdatesEnabled(false);
  }
  ~TUpdatesLock() {
    if (m_locked) m_widget->setUpdatesEnabled(true);
  }
  TUpdatesLock(const TUpdatesLock&) = delete;
  TUpdatesLock& operator=(const TUpdatesLock&) = delete;

private:
  QWidget* m_widget;
  bool m_locked;
};

}  // namespace Kvarn::Ui
