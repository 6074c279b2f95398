/*
 * Keeps a date in step with the text of a line edit. Typed text is shaped by TDateShape, then
 * TextEdited parses it and emits DateChanged if the date differs from the one held; a day picked
 * in the calendar takes the same last step. Text that Parse refuses leaves m_date alone, which is
 * what lets CheckOnLeave put the last good date back.
 */
#include "KVDateEdit.h"

#include "KVLeaveCheck.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QValidator>
#include <QWidgetAction>

namespace Kvarn::inline Ui {
namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd");

// Digits only, at most eight, shown with a dash after the year and the
// month; a dash typed is absorbed.
class TDateShape final : public QValidator {
public:
  using QValidator::QValidator;
  // Rebuilds the text from its digits and places the cursor by the digits before it. Typing 1
  // after "2024" gives "20241" with the cursor at 5; the text becomes "2024-1" and the cursor
  // moves to 6, past the new dash.
  State validate(QString& input, int& pos) const override {
    QString digits;
    int before = 0;
    for (int i = 0; i < input.size(); ++i) {
      const QChar c = input[i];
      if (c == u'-') continue;
      if (c < u'0' || c > u'9') return Invalid;
      digits += c;
      if (i < pos) ++before;
    }
    if (digits.size() > 8) return Invalid;
    QString shaped = digits.left(4);
    if (digits.size() > 4) shaped += QLatin1Char('-') + digits.mid(4, 2);
    if (digits.size() > 6) shaped += QLatin1Char('-') + digits.mid(6, 2);
    input = shaped;
    pos = before + (before > 4 ? 1 : 0) + (before > 6 ? 1 : 0);
    // Eight digits pass even when they form no real date, such as 2024-02-31; Parse refuses those.
    return digits.isEmpty() || digits.size() == 8 ? Acceptable : Intermediate;
  }
};

}  // namespace

TKVDateEdit::TKVDateEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new TDateShape(this));
  setPlaceholderText(QStringLiteral("aaaa-mm-jj"));
  setMaxLength(10);
  // Qt emits textEdited for the user's edits but not for setText, so SetDate does not come through
  // here.
  connect(this, &QLineEdit::textEdited, this, [this] { TextEdited(); });
  new TKVLeaveCheck(this, [this] { return CheckOnLeave(); });
}

void TKVDateEdit::SetRange(const QDate& minimum, const QDate& maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
  if (m_calendar) m_calendar->setDateRange(minimum, maximum);
}

void TKVDateEdit::SetDate(const QDate& date) {
  m_date = date.isValid() ? date : QDate();
  setText(m_date.isValid() ? m_date.toString(kFormat) : QString());
}

std::optional<QDate> TKVDateEdit::Parse() const {
  if (text().isEmpty()) return QDate();
  const QDate date = QDate::fromString(text(), kFormat);
  // Both bounds are inclusive, and a null bound leaves its side open.
  if (!date.isValid() || (m_minimum.isValid() && date < m_minimum) || (m_maximum.isValid() && date > m_maximum))
    return std::nullopt;
  return date;
}

void TKVDateEdit::TextEdited() {
  const std::optional<QDate> date = Parse();
  // Half-typed text keeps the date held, and an unchanged date emits nothing.
  if (!date || *date == m_date) return;
  m_date = *date;
  emit DateChanged(m_date);
}

bool TKVDateEdit::CheckOnLeave() {
  if (Parse()) return true;
  // The old date is back in the editor before the refusal callback runs.
  SetDate(m_date);
  if (m_refusal) m_refusal();
  return false;
}

void TKVDateEdit::ShowCalendar() {
  // The popup is built on first use and then reused; SetRange keeps its calendar's range current.
  if (!m_popup) {
    m_popup = new QMenu(this);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setObjectName(objectName() + QStringLiteral("Calendrier"));
    m_calendar->setGridVisible(true);
    m_calendar->setDateRange(m_minimum, m_maximum);
    auto* holder = new QWidgetAction(m_popup);
    holder->setDefaultWidget(m_calendar);
    m_popup->addAction(holder);
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& date) {
      m_popup->close();
      setText(date.toString(kFormat));
      // setText does not emit textEdited, so the picked date is passed on by hand.
      TextEdited();
      setFocus(Qt::PopupFocusReason);
    });
  }
  m_calendar->setSelectedDate(m_date.isValid() ? m_date : QDate::currentDate());
  m_popup->popup(mapToGlobal(QPoint(0, height())));
  m_calendar->setFocus(Qt::PopupFocusReason);
}

void TKVDateEdit::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) ||
      (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
    ShowCalendar();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace Kvarn::Ui
