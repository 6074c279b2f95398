#pragma once

// A date editor that can be empty (a project without works dates), which
// QDateEdit cannot. The date reads and is typed as "aaaa-mm-jj"; the dashes
// come by themselves after the year and the month. Alt+Down opens a
// calendar.
//
// The date is kept within a range: a complete date outside it, or a text
// that is not a date, is refused when the user leaves the editor (the
// editor shows the last date it held again and keeps the focus), after the
// message given, if any.

#include <QDate>
#include <QLineEdit>

#include <functional>
#include <optional>

class QCalendarWidget;
class QMenu;

namespace Kvarn::inline Ui {

class TKVDateEdit final : public QLineEdit {
  Q_OBJECT

public:
  explicit TKVDateEdit(QWidget* parent = nullptr);

  void SetRange(const QDate& minimum, const QDate& maximum);
  QDate Minimum() const { return m_minimum; }
  QDate Maximum() const { return m_maximum; }
  /// The date held; null when empty.
  QDate Date() const { return m_date; }
  /// Shows `date`; a null date empties the editor. Emits nothing.
  void SetDate(const QDate& date);
  /// Shown when a date is refused; none: refused without a word.
  void SetRefusal(std::function<void()> refusal) { m_refusal = std::move(refusal); }
  /// Opens the calendar under the editor.
  void ShowCalendar();

signals:
  /// The user changed the date: emptied, or typed (or picked) a whole date
  /// within the range.
  void DateChanged(const QDate& date);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  // The text's date: null for an empty text; invalid when it is no whole
  // date within the range.
  std::optional<QDate> Parse() const;
  void TextEdited();
  bool CheckOnLeave();

  QDate m_minimum;
  QDate m_maximum;
  QDate m_date;
  std::function<void()> m_refusal;
  QMenu* m_popup = nullptr;
  QCalendarWidget* m_calendar = nullptr;
};

}  // namespace Kvarn::Ui
