#pragma once

// Every line edit of the program that does not have the focus shows the
// start of a text too long for its field: the text reads from its first
// word, not its last, once the user has left the field (Tab, a click
// elsewhere) and whenever the program sets it while the user is elsewhere.
// Leaving the window or opening a menu over the field keeps the place of
// its cursor, as the field is still the one the user works in; so does a
// text that the field shows whole. The program that gives such a field the
// focus finds its cursor at the end, as a text it sets leaves it.

#include <QObject>

class QLineEdit;

namespace Kvarn::inline Ui {

/// The width that the field of `edit` gives its text.
int TextRoom(const QLineEdit& edit);

class TKVEditStart final : public QObject {
  Q_OBJECT

public:
  /// Watches every line edit of the application from now on, until
  /// destroyed. The QApplication must exist.
  explicit TKVEditStart(QObject* parent = nullptr);
  ~TKVEditStart() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace Kvarn::Ui
