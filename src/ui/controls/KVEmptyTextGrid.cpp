/*
 * Extends a tree widget, set up as flat rows, with a text for the empty state, a frame round the
 * focused row and a Space key that toggles a check box. drawRow decides each row's look from the
 * keyboard focus, so both focus handlers repaint the whole viewport.
 */
#include "KVEmptyTextGrid.h"

#include "KVFocusFrame.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace Kvarn::inline Ui {

TKVEmptyTextGrid::TKVEmptyTextGrid(const QString& emptyText, QWidget* parent)
    : QTreeWidget(parent), m_emptyText(emptyText) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAllColumnsShowFocus(true);
}

void TKVEmptyTextGrid::paintEvent(QPaintEvent* event) {
  QTreeWidget::paintEvent(event);
  if (topLevelItemCount() > 0) return;
  // A scroll area's content is painted on its viewport, so the painter opens there and not on the
  // widget.
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, m_emptyText);
}

void TKVEmptyTextGrid::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool focused = IsFocusedRow(*this, index);
  QStyleOptionViewItem row = option;
  // The frame is the grid's own: not the style's dotted one as well.
  row.state &= ~QStyle::State_HasFocus;
  if (!focused) UsePaleSelection(row);
  QTreeWidget::drawRow(painter, row, index);
  // The frame is drawn after the row, or the cells would paint over it.
  if (focused) DrawFocusFrame(*painter, RowFrameRect(*this, option.rect), palette());
}

void TKVEmptyTextGrid::focusInEvent(QFocusEvent* event) {
  const bool tab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  // The current row is set before the base handler runs, so that handler finds one already chosen.
  // With three rows, Tab takes row 0 and Shift+Tab row 2.
  if (tab && !currentItem() && topLevelItemCount() > 0)
    setCurrentItem(topLevelItem(event->reason() == Qt::TabFocusReason ? 0 : topLevelItemCount() - 1), 0);
  QTreeWidget::focusInEvent(event);
  // The look of every row follows the focus.
  viewport()->update();
}

void TKVEmptyTextGrid::focusOutEvent(QFocusEvent* event) {
  QTreeWidget::focusOutEvent(event);
  viewport()->update();
}

void TKVEmptyTextGrid::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    QTreeWidgetItem* current = currentItem();
    if (current && (current->flags() & Qt::ItemIsUserCheckable) && (current->flags() & Qt::ItemIsEnabled)) {
      for (int column = 0; column < columnCount(); ++column) {
        // A cell without a box has no check state; the first column that has one is toggled and
        // the search ends.
        if (!current->data(column, Qt::CheckStateRole).isValid()) continue;
        // A partly checked box becomes checked.
        current->setCheckState(column, current->checkState(column) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        event->accept();
        return;
      }
    }
  }
  QTreeWidget::keyPressEvent(event);
}

}  // namespace Kvarn::Ui
