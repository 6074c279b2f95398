/*
 * Builds the small widgets that the lookup pages share, each parented to the page passed in so
 * that Qt deletes it with that page. A cause label starts hidden, and ShowCause later sets its
 * text and visibility together from one failure record.
 */
#include "ARNLookupPageParts.h"

#include "ARNHttpClient.h"

#include <QFormLayout>
#include <QLabel>

namespace Kvarn::inline Ui::LookupParts {

QLabel* ValueLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QLabel* CauseLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  // The skin's style sheet would override a palette.
  label->setStyleSheet(QStringLiteral("color: #b01e1e;"));
  label->hide();
  return label;
}

QFormLayout* Form(QWidget* parent) {
  // Giving the parent here installs the form as that widget's layout, so the widget must not have
  // one already.
  auto* form = new QFormLayout(parent);
  form->setLabelAlignment(Qt::AlignLeft);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setVerticalSpacing(10);
  return form;
}

void ShowCause(QLabel* label, const TKVHTTPEchec& echec) {
  label->setText(echec.Cause());
  label->setVisible(echec.EstEchec());
}

}  // namespace Kvarn::Ui::LookupParts
