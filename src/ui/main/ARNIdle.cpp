#include "ARNIdle.h"

#include "ARNGuard.h"

#include <QCoreApplication>
#include <QEvent>

namespace Kvarn::inline Ui {

TKVIdlePass::TKVIdlePass(QObject* parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(0);
  connect(&m_timer, &QTimer::timeout, this, &TKVIdlePass::RunNow);
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TKVIdlePass::~TKVIdlePass() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void TKVIdlePass::AddHandler(std::function<void()> handler) { m_handlers.push_back(std::move(handler)); }

void TKVIdlePass::Arm() {
  if (m_running) {
    m_again = true;
    return;
  }
  if (!m_timer.isActive()) m_timer.start();
}

void TKVIdlePass::RunNow() {
  m_timer.stop();
  // A handler that shows a box runs an event loop of its own: the input it
  // sees there asks for one more pass once this one is over, instead of
  // entering this one again.
  if (m_running) {
    m_again = true;
    return;
  }
  m_running = true;
  ++m_passes;
  for (const auto& handler : m_handlers) GuardedCall(handler);
  m_running = false;
  if (m_again) {
    m_again = false;
    Arm();
  }
}

bool TKVIdlePass::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
      Arm();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace Kvarn::Ui
