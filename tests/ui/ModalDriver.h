#pragma once

// Drives the modal windows that a call shows: the call blocks in the window's
// own event loop while a timer finds the window and acts on it.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace kvarn::test {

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

}  // namespace kvarn::test
