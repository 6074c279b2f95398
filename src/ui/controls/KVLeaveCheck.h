#pragma once

// An editor whose value is checked when the user leaves it. QLineEdit says
// nothing on leaving while its validator finds the text incomplete (no
// editingFinished), so the check hangs on the focus itself.
//
// The check runs once the focus has gone to another widget of the window,
// not when the window loses activation or a popup opens, nor when the
// editor has the focus back by then (a value posted by code). When it
// refuses, the editor takes the focus back. While it runs (and shows its
// message) it is not run again.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace Kvarn::inline Ui {

class TKVLeaveCheck final : public QObject {
public:
  /// `check` answers whether the value may be left; owned by `editor`.
  TKVLeaveCheck(QWidget* editor, std::function<bool()> check);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Run();

  QPointer<QWidget> m_editor;
  std::function<bool()> m_check;
  bool m_running = false;
};

}  // namespace Kvarn::Ui
