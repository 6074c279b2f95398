/*
 * Turns the state of a lookup into a short result text, with the code, sometimes the date, and the
 * cause of a failure. All of it happens in ShowLookup, which rewrites every value label on each
 * call, so nothing from an earlier lookup remains.
 */
#include "ARNDLCErreurPage.h"

#include "ARNLookupPageParts.h"
#include "ARNProduitWiz.h"
#include "ARNSaisieMesure.h"
#include "VeskDisplayFormat.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

using namespace LookupParts;

TARNDLCErreurPage::TARNDLCErreurPage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(this);
  QFormLayout* form = Form(box);
  lblDLCWizErrCodeDLC = ValueLabel(box, "lblDLCWizErrCodeDLC");
  form->addRow(QStringLiteral("Code DLC (Product ID) :"), lblDLCWizErrCodeDLC);
  lblDLCWizErrDateDebut = ValueLabel(box, "lblDLCWizErrDateDebut");
  // The caption is kept as a member because ShowLookup hides it together with its value; hiding
  // the value alone would leave the caption on an empty row.
  lblDLCWizErrDateDebutCaption = new QLabel(QStringLiteral("Date de début de travaux :"), box);
  form->addRow(lblDLCWizErrDateDebutCaption, lblDLCWizErrDateDebut);
  lblDLCWizErrResultat = ValueLabel(box, "lblDLCWizErrResultat");
  auto* result = new QHBoxLayout;
  result->addWidget(lblDLCWizErrResultat, 1);
  result->addWidget(HelpButton(box, "btnAideDLCWizErreur", 11244), 0, Qt::AlignTop);
  form->addRow(QStringLiteral("Résultat de la validation (DLC) :"), result);
  lblDLCWizErrCause = CauseLabel(box, "lblDLCWizErrCause");
  form->addRow(QString(), lblDLCWizErrCause);
  layout->addWidget(box);
  layout->addStretch(1);
}

void TARNDLCErreurPage::ShowLookup(const TKVARNDLCModeleWiz& lookup) {
  lblDLCWizErrCodeDLC->setText(lookup.GetProductID());
  // All three conditions must hold. A date that was given for a product that does not require one
  // is not shown.
  const bool showDate =
      lookup.DLCExist() && lookup.GetDateRequired() && !lookup.GetDateDebutTravaux().isNull();
  lblDLCWizErrDateDebut->setText(
      showDate ? Kvarn::Framework::VeskFormatDateTime(u"d mmmm yyyy", lookup.GetDateDebutTravaux()) : QString());
  lblDLCWizErrDateDebut->setVisible(showDate);
  lblDLCWizErrDateDebutCaption->setVisible(showDate);
  QString result;
  // The order of the tests matters. A failed connection comes first because the other flags are
  // then not consulted. The two middle cases each require the service to be up, so when it is down
  // the result is "Non disponible" whatever DLCExist says. For example, service up, product found
  // and no measure gives "Non admissible"; service up and no product gives "Non valide". The
  // state's description is left for a product that exists and has a measure.
  if (lookup.InternetDown())
    result = QStringLiteral("Non vérifié");
  else if (!lookup.GetDLCDown() && lookup.DLCExist() && !lookup.IsMeasureFound())
    result = QStringLiteral("Non admissible");
  else if (!lookup.GetDLCDown() && !lookup.DLCExist())
    result = QStringLiteral("Non valide");
  else if (lookup.GetDLCDown())
    result = QStringLiteral("Non disponible");
  else
    result = lookup.GetDescriptionEtatValidation();
  lblDLCWizErrResultat->setText(result);
  ShowCause(lblDLCWizErrCause, lookup.Echec());
}

}  // namespace Kvarn::Ui
