#pragma once

// What the tests of windows on the test program's screens share
// (TestMain.cpp): a screen by its name, a window placed on it, and what of a
// window shows cut there.

#include "ARNClippedTexts.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QScreen>
#include <QWidget>

#include <string>

namespace Kvarn::Testing {

/// "bureau", "portable", "petit" or "zoom"; null for another name.
inline QScreen* ScreenNamed(const char* name) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == QLatin1String(name)) return screen;
  return nullptr;
}

/// `window` placed by the program near the top left of the screen's free
/// area, as a form is centred on its owner.
inline void PlaceOn(QWidget& window, const QScreen& screen) {
  window.move(screen.availableGeometry().topLeft() + QPoint(40, 30));
}

/// The texts, buttons and frame of `window` that do not show whole; empty
/// when none.
inline std::string CutOf(const QWidget& window) {
  const QJsonArray cut = Kvarn::Ui::DescribeClippedTexts(window);
  return cut.isEmpty() ? std::string() : QJsonDocument(cut).toJson().toStdString();
}

}  // namespace Kvarn::Testing
