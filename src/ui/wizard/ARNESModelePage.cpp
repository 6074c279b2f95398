/*
 * Takes an identifier of exactly seven digits. The validator and the length limit restrict what
 * can be typed, and NextEnabled then only has to check that it is complete.
 */
#include "ARNESModelePage.h"

#include "ARNSaisieMesure.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

TARNESModelePage::TARNESModelePage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(this);
  auto* row = new QHBoxLayout(box);
  auto* caption = new QLabel(QStringLiteral("Identifiant unique (Unique ID) ENERGY STAR"), box);
  meESWizUniqueID = new QLineEdit(box);
  meESWizUniqueID->setObjectName(QStringLiteral("meESWizUniqueID"));
  meESWizUniqueID->setMaxLength(7);
  // Zero to seven digits are allowed, so that the edit can be empty or partly filled while typing.
  // The edit owns the validator.
  meESWizUniqueID->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}")), meESWizUniqueID));
  meESWizUniqueID->setMaximumWidth(120);
  SetHelpContext(meESWizUniqueID, 11786);
  caption->setBuddy(meESWizUniqueID);
  row->addWidget(caption);
  row->addWidget(meESWizUniqueID);
  row->addWidget(HelpButton(box, "btnAideWizESUniqueID", 11945));
  row->addStretch(1);
  layout->addWidget(box);
  layout->addStretch(1);
}

// Returned as text, so leading zeros are kept: "0012345" stays seven characters.
QString TARNESModelePage::UniqueID() const { return meESWizUniqueID->text(); }

void TARNESModelePage::Clear() { meESWizUniqueID->clear(); }

// The size is enough because the validator refuses typed characters other than digits: "123456" is
// too short, "1234567" passes.
bool TARNESModelePage::NextEnabled() const { return meESWizUniqueID->text().size() == 7; }

}  // namespace Kvarn::Ui
