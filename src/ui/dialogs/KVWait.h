#pragma once

// The wait window: a small modeless window that asks the user to wait while
// a long operation runs over another window, which it disables meanwhile.
// The application object makes one, hidden, when it is constructed
// (SetWaitDisplayFactory), and shows it through StartWait and EndWait.

#include "VelorApplication.h"
#include "VelorLocalizer.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace Kvarn::inline Framework {

class TfrmAttendre final : public QWidget, public IVeskWaitDisplay, private IKVLocalizerListener {
  Q_OBJECT

public:
  /// Without owner; a listener of the localiser while it lives.
  TfrmAttendre();
  ~TfrmAttendre() override;

  /// Centres the window over `parent` (null: the program's main form; no
  /// window at all: the screen), disables that window, lets the pending
  /// events other than user input run, and shows itself without being modal.
  /// A parent that was disabled already stays so after DisplayEnd.
  void DisplayStart(QObject* parent) override;
  void DisplayEnd() override;

  QLabel* cxLabel1;
  QTimer* Timer1;

private:
  void LocalizerChanged() override;
  void UpdateCaptions();

  QPointer<QWidget> FParent;
  bool FParentWasDisabled = false;
  bool FShown = false;
};

/// Where the wait window of `size` goes over `parent`: centred on the
/// parent's place on the screen (its frame for a window), each half
/// truncated toward zero; null: centred on the primary screen.
QPoint WaitWindowPosition(const QWidget* parent, const QSize& size);

}  // namespace Kvarn::Framework
