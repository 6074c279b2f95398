#pragma once

// A date edit without buttons or time: the date typed as "aaaa-mm-jj"
// (ISO order, as the regional settings of the programme's users write it).
// It starts empty, refuses every keystroke that cannot lead to a valid date
// and any whole date outside its bounds, and holds a date only once one is
// typed whole.

#include <QDate>
#include <QLineEdit>

namespace KV::ARN {

class TKVDateEdit final : public QLineEdit {
  Q_OBJECT

public:
  explicit TKVDateEdit(QWidget* parent = nullptr);

  /// The date typed; null while none is typed whole.
  QDate Date() const;
  /// Shows `date`, or empties the edit for a null date or one out of bounds.
  void SetDate(const QDate& date);
  void SetRange(const QDate& minimum, const QDate& maximum);
  const QDate& MaximumDate() const { return FMaximum; }
  const QDate& MinimumDate() const { return FMinimum; }

private:
  QDate FMinimum;
  QDate FMaximum;
};

}  // namespace KV::ARN
