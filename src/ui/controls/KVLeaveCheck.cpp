/*
 * Watches an editor's focus-out events and, once the event loop is reached again, runs the check
 * given at construction; a refusal sends the focus back to the editor.
 */
#include "KVLeaveCheck.h"

#include "ARNGuard.h"

#include <QFocusEvent>
#include <QScopeGuard>
#include <QTimer>

namespace Kvarn::inline Ui {

TKVLeaveCheck::TKVLeaveCheck(QWidget* editor, std::function<bool()> check)
    : QObject(editor), m_editor(editor), m_check(std::move(check)) {
  editor->installEventFilter(this);
}

bool TKVLeaveCheck::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_editor && event->type() == QEvent::FocusOut && !m_running) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Run() is posted because during the event the focus is still moving; with this as context,
    // the call is dropped when the editor, and so this object, is destroyed first.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      QTimer::singleShot(0, this, [this] { GuardedCall([this] { Run(); }); });
  }
  return QObject::eventFilter(watched, event);
}

void TKVLeaveCheck::Run() {
  if (!m_editor || m_running || m_editor->hasFocus() || !m_editor->isVisible()) return;
  m_running = true;
  // Clears the flag should m_check() throw; otherwise a check that failed once would never run
  // again.
  auto done = qScopeGuard([this] { m_running = false; });
  const bool leave = m_check();
  done.dismiss();
  m_running = false;
  if (!leave && m_editor && m_editor->isVisible() && m_editor->isEnabled()) m_editor->setFocus(Qt::OtherFocusReason);
}

}  // namespace Kvarn::Ui
