#pragma once

// A focus that a person always sees.
//
// The styles draw a focus frame only in a window where a key has already
// moved the focus; here every window draws it from its first showing. And
// a dialog that opens with its focus nowhere in sight (none, a widget that
// is hidden, disabled or no Tab stop) gives it to the first input of its
// Tab path, else to its default button, else to its first Tab stop. A
// dialog that chose its focus keeps it; one that chooses while it shows
// has the last word. Whatever brings the focus to a widget (Tab, a
// mnemonic, a command), the scroll areas around it bring it into their
// view, and a grid its current cell.

#include <QObject>

class QWidget;

namespace Kvarn::inline Ui {

class TKVFocusCues final : public QObject {
  Q_OBJECT

public:
  /// Watches every window of the application while it lives.
  explicit TKVFocusCues(QObject* parent = nullptr);
  ~TKVFocusCues() override;

  /// What `window` gives the focus to when it opens: the first of its Tab
  /// stops that is not a plain push or tool button, else its default
  /// button, else its first Tab stop; null when it has no Tab stop.
  static QWidget* FirstInput(const QWidget* window);
  /// Brings `focused` into the view of every scroll area around it, and
  /// the current cell of a grid it is in (or that it is).
  static void BringIntoView(QWidget* focused);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace Kvarn::Ui
