#include "KVScrollingPage.h"

#include <QApplication>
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
  QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget*, QWidget* now) {
    if (now && scroll->widget() && scroll->widget()->isAncestorOf(now)) scroll->ensureWidgetVisible(now, 16, 16);
  });
  return scroll;
}

}  // namespace Kvarn::Ui
