/*
 * Builds a page around one inner widget that fills it without margins, and gives the focus to the
 * page's first usable control.
 */
#include "ARNStepPage.h"

#include "ARNApp.h"

#include <QVBoxLayout>

namespace KV::ARN {

TARNStepPage::TARNStepPage(QWidget* parent, const char* pageName, const char* layoutName, int helpContext)
    : QWidget(parent), m_layout(new QWidget(this)) {
  setObjectName(QString::fromLatin1(pageName));
  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  m_layout->setObjectName(QString::fromLatin1(layoutName));
  if (helpContext != 0) m_layout->setProperty(kHelpContextProperty, helpContext);
  pageLayout->addWidget(m_layout);
}

void TARNStepPage::FocusEntry() {
  // The focus chain is a ring, so the walk ends back at the page; if no control qualifies, the
  // focus stays put.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

}  // namespace KV::ARN
