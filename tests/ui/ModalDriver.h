#pragma once

// Drives the modal windows that a call shows: the call blocks in the window's
// own event loop while a timer finds the window and acts on it.

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <type_traits>

namespace Kvarn::Testing {

/// Runs `act` on the modal window that `show` opens, then returns what
/// `show` returns. A window still open 10 s after `act` is closed so that the
/// test fails instead of hanging. With KVARN_UI_SNAPSHOT_DIR set, the window
/// is saved there as "<snapshot>.png" before `act` runs.
template <typename Show>
auto WithModal(const std::function<void(QWidget*)>& act, Show&& show, const QString& snapshot = {}) {
  QWidget* acted = nullptr;
  QTimer finder;
  finder.setInterval(5);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "a modal window stayed open";
      w->close();
    }
  });
  QObject::connect(&finder, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    finder.stop();
    acted = w;
    const QString dir = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
    if (!dir.isEmpty() && !snapshot.isEmpty()) w->grab().save(QDir(dir).filePath(snapshot + QStringLiteral(".png")));
    act(w);
    watchdog.start(10000);
  });
  finder.start();
  if constexpr (std::is_void_v<decltype(show())>) {
    show();
    EXPECT_NE(acted, nullptr) << "no modal window was shown";
  } else {
    auto result = show();
    EXPECT_NE(acted, nullptr) << "no modal window was shown";
    return result;
  }
}

/// Acts on the modal windows of a run in the order they come up, each one
/// within the loop of the one under it: every time a window becomes the
/// active modal window and stays so (a window that comes back after the one
/// over it closed counts again), the next action given for its object name runs on
/// it, once the current event is done, so that an action may open another
/// modal window. A window with no action left is closed and the test fails;
/// so is a window still open 10 s after the last action.
class TModalScript {
public:
  TModalScript() {
    m_poll.setInterval(5);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, [] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "a modal window stayed open: " << w->objectName().toStdString();
        w->close();
      }
    });
    m_poll.start();
  }

  /// Queues `action` for the next showing of the window named `name`.
  TModalScript& On(const QString& name, std::function<void(QWidget*)> action) {
    m_actions[name].push_back(std::move(action));
    return *this;
  }
  /// The object names of the windows as they came up.
  const QStringList& Seen() const { return m_seen; }

private:
  void Poll() {
    // The program watches the desktop under the wait cursor, taking no
    // input: no action either.
    if (QApplication::overrideCursor()) return;
    QWidget* w = QApplication::activeModalWidget();
    if (w && !w->isVisible()) w = nullptr;
    // A window counts once it holds over two polls: the one under a window
    // that closes is active for a moment before the next one opens.
    if (w != m_candidate) {
      m_candidate = w;
      return;
    }
    if (w == m_current) return;
    m_current = w;
    if (!w) return;
    m_seen << w->objectName();
    std::deque<std::function<void(QWidget*)>>& queue = m_actions[w->objectName()];
    if (queue.empty()) {
      ADD_FAILURE() << "no action for the modal window " << w->objectName().toStdString();
      w->close();
      return;
    }
    std::function<void(QWidget*)> act = std::move(queue.front());
    queue.pop_front();
    QTimer::singleShot(0, w, [w = QPointer<QWidget>(w), act] {
      if (w) act(w);
    });
    m_watchdog.start(10000);
  }

  QTimer m_poll;
  QTimer m_watchdog;
  QPointer<QWidget> m_candidate;
  QPointer<QWidget> m_current;
  QHash<QString, std::deque<std::function<void(QWidget*)>>> m_actions;
  QStringList m_seen;
};

/// Until the one-shot timer `name` of the modal window shown, when armed,
/// has fired (the measure wizard's catalogue is made again 1 ms after a
/// family is chosen), and what it queued has run.
inline void WaitForModalTimer(const char* name) {
  const QWidget* modal = QApplication::activeModalWidget();
  const QTimer* timer = modal ? modal->findChild<QTimer*>(QString::fromLatin1(name)) : nullptr;
  EXPECT_TRUE(QTest::qWaitFor([timer] { return !timer || !timer->isActive(); }, 5000));
  QCoreApplication::processEvents();
}

}  // namespace Kvarn::Testing
