#include "KVScrollingPage.h"

#include <QScrollArea>

namespace Kvarn::inline Ui {

QScrollArea* ScrollingPage(QWidget* content, const QString& name, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(name);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  // The area fills its content with the palette's window colour: the
  // window's own background (its skin's) shows instead.
  content->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

}  // namespace Kvarn::Ui
