#pragma once

#include <QTreeWidget>

namespace Kvarn::inline Ui {

/// A grid of rows that writes a text in its empty area when it has none.
/// It shows where the keyboard is (KVFocusFrame.h): entered by Tab with no
/// current row it starts on its first row (by Shift+Tab on its last), and
/// Space ticks the box of the current row, whichever of its cells is the
/// current one.
class TKVEmptyTextGrid final : public QTreeWidget {
  Q_OBJECT

public:
  TKVEmptyTextGrid(const QString& emptyText, QWidget* parent);
  const QString& EmptyText() const { return m_emptyText; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QString m_emptyText;
};

}  // namespace Kvarn::Ui
