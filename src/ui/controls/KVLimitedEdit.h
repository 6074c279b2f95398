#pragma once

// A line editor whose limits bind the user, never the program: typing (or
// pasting) stops at `maxTyped` characters and, when asked, takes digits
// only; a text set by code (a file's) is kept whole, so that storing it back
// never cuts it. QLineEdit's own length limit would cut such a text.

#include <QLineEdit>

namespace Kvarn::inline Ui {

class TKVLimitedEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit TKVLimitedEdit(int maxTyped, QWidget* parent = nullptr);

  /// Only the digits 0 to 9 are taken from the keyboard or a paste; the
  /// other characters of a text set by code stay.
  void SetDigitsOnly(bool digitsOnly) { m_digitsOnly = digitsOnly; }

private:
  int m_maxTyped;
  bool m_digitsOnly = false;
  QString m_accepted;  // the text before the change being validated
};

}  // namespace Kvarn::Ui
