#pragma once

// Every window of the program keeps to the free area of the screen it is on
// (the screen less the desktop's bars), its frame included: a window whose
// least size, fixed size or size would not hold there gets the area's
// instead, and its own back where the area holds it. What a window set
// itself when it first showed (its design sizes) stays what it asks for:
// the fit only ever takes off what the area lacks.
//
// The fit runs when a window opens (shows), when its screen changes (moved
// to another screen) and when its screen's free area changes (a desktop bar
// added, another resolution). A window the program placed, or one already
// framed by the window manager, is moved back inside the area when it
// opens; a dialog that the program did not place opens centred on its
// owner, with a size that its owner's screen holds; a window moved by the
// user to another screen keeps its place, with a size that the new screen
// holds.
//
// The frame of a window is known once the window manager has framed it.
// Before, a window takes the frame of another window of the program, else a
// title bar and thin borders as most window managers draw them; it is fitted
// again once its own frame is known.
//
// Menus, lists that drop down, hints and splash windows are not windows of
// this kind and are left alone.

#include <QMargins>
#include <QObject>
#include <QSize>

class QWidget;

namespace Kvarn::inline Ui {

class TKVScreenFit final : public QObject {
  Q_OBJECT

public:
  /// Fits every window of the application from now on, until destroyed.
  /// The QApplication must exist.
  explicit TKVScreenFit(QObject* parent = nullptr);
  ~TKVScreenFit() override;

  /// The room that the free area of `window`'s screen leaves its client
  /// area, once its frame is counted.
  static QSize Room(const QWidget& window);

  /// The frame that `window` has, or is expected to have (see above).
  static QMargins Frame(const QWidget& window);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace Kvarn::Ui
