/*
 * Reports how the check of an identifier ended. ShowPending sets a provisional result, and
 * ShowLookup replaces it with the final one along with the identifier and the cause.
 */
#include "ARNESErreurPage.h"

#include "ARNLookupPageParts.h"
#include "ARNProduitWiz.h"
#include "ARNSaisieMesure.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

using namespace LookupParts;

TARNESErreurPage::TARNESErreurPage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(this);
  QFormLayout* form = Form(box);
  // The value label's object name ends in "Valeur", while the caption below takes the name without
  // it. A search by the member's name therefore finds the caption, not the value.
  lblESWizErrUniqueID = ValueLabel(box, "lblESWizErrUniqueIDValeur");
  auto* idCaption = new QLabel(QStringLiteral("Identifiant unique (Unique ID) ENERGY STAR :"), box);
  idCaption->setObjectName(QStringLiteral("lblESWizErrUniqueID"));
  form->addRow(idCaption, lblESWizErrUniqueID);
  lblESWizErrResultat = ValueLabel(box, "lblESWizErrResultatValeur");
  auto* resultCaption = new QLabel(QStringLiteral("Résultat de la validation ENERGY STAR :"), box);
  resultCaption->setObjectName(QStringLiteral("lblESWizErrResultat"));
  auto* result = new QHBoxLayout;
  result->addWidget(lblESWizErrResultat, 1);
  result->addWidget(HelpButton(box, "btnCodeValidationEnergyStar", 11987), 0, Qt::AlignTop);
  form->addRow(resultCaption, result);
  lblESWizErrCause = CauseLabel(box, "lblESWizErrCause");
  form->addRow(QString(), lblESWizErrCause);
  layout->addWidget(box);
  layout->addStretch(1);
}

// Only the result changes; the identifier and the cause keep their text until ShowLookup runs.
void TARNESErreurPage::ShowPending() { lblESWizErrResultat->setText(QStringLiteral("non-vérifié")); }

void TARNESErreurPage::ShowLookup(const TKVARNESModeleWiz& lookup) {
  lblESWizErrUniqueID->setText(lookup.GetUniqueID());
  QString result;
  // A failed connection is tested first. The identifier is called nonexistent only if the service
  // was up and had no such model. When the service is down, ModeleTrouve is not consulted and the
  // state's description is shown, as it is for a model that was found.
  if (lookup.InternetDown())
    result = QStringLiteral("Non vérifié");
  else if (!lookup.ESDown() && !lookup.ModeleTrouve())
    result = QStringLiteral("L’identifiant unique ENERGY STAR saisi est inexistant");
  else
    result = lookup.GetDescriptionEtatValidation();
  lblESWizErrResultat->setText(result);
  ShowCause(lblESWizErrCause, lookup.Echec());
}

}  // namespace Kvarn::Ui
