/*
 * Checks a typed date at each keystroke and converts between the text and a QDate. The validator
 * reads the edit's bounds afresh each time, so SetRange takes effect without a new validator.
 */
#include "KVDateEdit.h"

#include <QRegularExpression>
#include <QValidator>

namespace KV::ARN {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd");

class TDateValidator final : public QValidator {
public:
  explicit TDateValidator(TKVDateEdit& edit) : QValidator(&edit), FEdit(edit) {}

  State validate(QString& input, int&) const override {
    static const QRegularExpression partial(QStringLiteral("^\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?$"));
    static const QRegularExpression whole(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Clearing the field is allowed.
    if (input.isEmpty()) return Acceptable;
    if (!partial.match(input).hasMatch()) return Invalid;
    // "2024-0" may still become a date, so typing goes on.
    if (!whole.match(input).hasMatch()) return Intermediate;
    const QDate date = QDate::fromString(input, kFormat);
    // "2023-02-30" has the right shape but is no day of the calendar, so its last digit is
    // refused.
    if (!date.isValid()) return Invalid;
    if ((FEdit.MinimumDate().isValid() && date < FEdit.MinimumDate()) ||
        (FEdit.MaximumDate().isValid() && date > FEdit.MaximumDate()))
      return Invalid;
    return Acceptable;
  }

private:
  TKVDateEdit& FEdit;
};

}  // namespace

TKVDateEdit::TKVDateEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new TDateValidator(*this));
  setMaxLength(10);
  setPlaceholderText(QStringLiteral("aaaa-mm-jj"));
}

QDate TKVDateEdit::Date() const {
  if (text().size() != 10) return {};
  return QDate::fromString(text(), kFormat);
}

void TKVDateEdit::SetDate(const QDate& date) {
  const bool inRange = date.isValid() && !(FMinimum.isValid() && date < FMinimum) &&
                       !(FMaximum.isValid() && date > FMaximum);
  setText(inRange ? date.toString(kFormat) : QString());
}

void TKVDateEdit::SetRange(const QDate& minimum, const QDate& maximum) {
  FMinimum = minimum;
  FMaximum = maximum;
  // Setting the date again empties the field if the new bounds exclude it; a date half typed is
  // left alone.
  if (!text().isEmpty() && Date().isValid()) SetDate(Date());
}

}  // namespace KV::ARN
