/*
 * Gives views a common look for selection and keyboard focus. A view's row painting asks
 * IsFocusedRow, then either softens the selection with UsePaleSelection before the cells are drawn
 * or adds DrawFocusFrame over RowFrameRect afterwards. The functions keep no state between calls.
 */
#include "KVFocusFrame.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace Kvarn::inline Ui {

QColor PaleSelection(const QColor& highlight, const QColor& base) {
  // One part highlight to three parts base, rounded down: 0 over 255 gives 765 / 4 = 191.
  const auto mix = [](int h, int b) { return (h + 3 * b) / 4; };
  return QColor(mix(highlight.red(), base.red()), mix(highlight.green(), base.green()),
                mix(highlight.blue(), base.blue()));
}

void DrawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette) {
  painter.save();
  QPen pen(palette.color(QPalette::Active, QPalette::Text), kFocusFrameWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The pen straddles its line: half a width in from the edges.
  const qreal in = kFocusFrameWidth / 2.0;
  painter.drawRect(QRectF(rect).adjusted(in, in, -in, -in));
  painter.restore();
}

void UsePaleSelection(QStyleOptionViewItem& option) {
  // Both colours are read before the loop, which overwrites the highlight they come from.
  const QColor pale = PaleSelection(option.palette.color(QPalette::Active, QPalette::Highlight),
                                    option.palette.color(QPalette::Active, QPalette::Base));
  const QColor text = option.palette.color(QPalette::Active, QPalette::Text);
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    option.palette.setColor(group, QPalette::Highlight, pale);
    option.palette.setColor(group, QPalette::HighlightedText, text);
  }
}

QRect RowFrameRect(const QTreeView& view, const QRect& row) {
  const QHeaderView* header = view.header();
  // The header's offset is the horizontal scroll. Scrolled by 50 with columns 120 wide, the row
  // spans -50 to 70, and the cut to the viewport leaves 0 to 70.
  const QRect columns(-header->offset(), row.y(), header->length(), row.height());
  return columns.intersected(QRect(0, row.y(), view.viewport()->width(), row.height()));
}

bool IsFocusedRow(const QTreeView& view, const QModelIndex& index) {
  const QModelIndex current = view.currentIndex();
  // The column is not compared, so any cell of the current row counts.
  if (!current.isValid() || current.row() != index.row() || current.parent() != index.parent()) return false;
  const QWidget* focused = QApplication::focusWidget();
  // Focus in a child widget, such as a cell's editor, counts as the view's own.
  return focused && (focused == &view || view.isAncestorOf(focused));
}

}  // namespace Kvarn::Ui
