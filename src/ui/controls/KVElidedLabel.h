#pragma once

// A label of one line that shows a text too long for its room cut with
// « … » (in the middle by default, where a path keeps its start and its
// name); its text stays whole (text()), and so does its hint where one is
// set.

#include <QLabel>

namespace Kvarn::inline Ui {

class TKVElidedLabel final : public QLabel {
  Q_OBJECT

public:
  explicit TKVElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);

  Qt::TextElideMode ElideMode() const { return m_mode; }
  /// The text as it shows in the label's room.
  QString ShownText() const;
  /// Any width will do: the text is cut to it.
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Qt::TextElideMode m_mode;
};

}  // namespace Kvarn::Ui
