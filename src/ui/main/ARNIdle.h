#pragma once

// The window's idle work (task help, action update) runs in one coalesced
// pass after input and model changes: user input (keys, mouse buttons,
// wheel, focus and window activation) and Arm() each ask for a pass, and the
// pass runs once, from a zero-delay single shot, when the event loop has
// nothing else queued. Nothing re-arms it by itself, so an idle window uses
// no processor time.

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace Kvarn::inline Ui {

class TKVIdlePass final : public QObject {
  Q_OBJECT

public:
  /// Watches the input of the whole application while it lives.
  explicit TKVIdlePass(QObject* parent = nullptr);
  ~TKVIdlePass() override;

  /// Adds a handler; handlers run in the order added, each guarded (an
  /// exception is reported and the next handler still runs).
  void AddHandler(std::function<void()> handler);
  /// Asks for a pass (several asks before it runs give one pass).
  void Arm();
  bool IsArmed() const { return m_timer.isActive(); }
  /// Runs a pass now.
  void RunNow();
  /// Passes run so far.
  int PassCount() const { return m_passes; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QTimer m_timer;
  std::vector<std::function<void()>> m_handlers;
  int m_passes = 0;
  bool m_running = false;
  bool m_again = false;
};

}  // namespace Kvarn::Ui
