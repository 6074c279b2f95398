/*
 * Paints the label's text cut to the current width while text() stays whole. The cut is worked out
 * at each paint, so a resize or font change leaves nothing stale.
 */
#include "KVElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace Kvarn::inline Ui {

TKVElidedLabel::TKVElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), m_mode(mode) {
  // Eliding counts characters, so markup would be cut like ordinary text.
  setTextFormat(Qt::PlainText);
}

QString TKVElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), m_mode, contentsRect().width() - 2 * margin());
}

QSize TKVElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void TKVElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                        ShownText(), foregroundRole());
}

}  // namespace Kvarn::Ui
