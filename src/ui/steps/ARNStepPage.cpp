#include "ARNStepPage.h"

#include "ARNApp.h"

#include <QScopeGuard>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

TARNStepPage::TARNStepPage(QWidget* parent, const char* pageName, const char* layoutName, int helpContext)
    : QWidget(parent), m_layout(new QWidget(this)) {
  setObjectName(QString::fromLatin1(pageName));
  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  m_layout->setObjectName(QString::fromLatin1(layoutName));
  if (helpContext != 0) m_layout->setProperty(kHelpContextProperty, helpContext);
  pageLayout->addWidget(m_layout);
}

void TARNStepPage::EnsureBuilt() const {
  if (m_built) return;
  auto* self = const_cast<TARNStepPage*>(this);
  self->m_built = true;
  // Widgets join their window's Tab path in the order they are made, after
  // all that the window holds already; the page's own keyboard handling
  // walks the path from the page on. A hidden page of a stack leaves it
  // while its controls are made and takes its place again whole, so that
  // the page and its controls stay one run of the path, as when they are
  // made with the window. A page being shown is made where it is.
  auto* stack = qobject_cast<QStackedWidget*>(parentWidget());
  const int index = stack && isHidden() ? stack->indexOf(self) : -1;
  if (index < 0) {
    self->BuildControls();
    return;
  }
  stack->removeWidget(self);
  self->setParent(nullptr);
  const auto back = qScopeGuard([stack, self, index] { stack->insertWidget(index, self); });
  self->BuildControls();
}

void TARNStepPage::setVisible(bool visible) {
  if (visible && !m_built) {
    m_built = true;
    BuildControls();
  }
  QWidget::setVisible(visible);
}

void TARNStepPage::FocusEntry() {
  EnsureBuilt();
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

}  // namespace Kvarn::Ui
