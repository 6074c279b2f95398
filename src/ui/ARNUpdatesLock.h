#pragma once

#include <QWidget>

namespace KV::ARN {

// Window updates stay off while the window rebuilds what it shows; the
// previous state comes back at the end of the scope.
class TUpdatesLock {
public:
  explicit TUpdatesLock(QWidget* widget) : m_widget(widget), m_was(widget->updatesEnabled()) {
    widget->setUpdatesEnabled(false);
  }
  ~TUpdatesLock() { m_widget->setUpdatesEnabled(m_was); }
  TUpdatesLock(const TUpdatesLock&) = delete;
  TUpdatesLock& operator=(const TUpdatesLock&) = delete;

private:
  QWidget* m_widget;
  bool m_was;
};

}  // namespace KV::ARN
