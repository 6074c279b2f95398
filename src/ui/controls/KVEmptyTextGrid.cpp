#include "KVEmptyTextGrid.h"

#include <QPainter>

namespace Kvarn::inline Ui {

TKVEmptyTextGrid::TKVEmptyTextGrid(const QString& emptyText, QWidget* parent)
    : QTreeWidget(parent), m_emptyText(emptyText) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TKVEmptyTextGrid::paintEvent(QPaintEvent* event) {
  QTreeWidget::paintEvent(event);
  if (topLevelItemCount() > 0) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, m_emptyText);
}

}  // namespace Kvarn::Ui
