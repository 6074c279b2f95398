/*
 * Shows a product code and asks for a works start date next to it. Clear sets the accepted range
 * and empties the date, AskDate then puts up a code with the date empty, and Date and NextEnabled
 * read the edit back. The lower limit is shared between the range and the final test.
 */
#include "ARNDLCDatePage.h"

#include "ARNLookupPageParts.h"
#include "KVDateEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

namespace {

// Works start dates are accepted from the day after this one.
const QDate kPremiereDateDebut(2000, 1, 1);

}  // namespace

using namespace LookupParts;

TARNDLCDatePage::TARNDLCDatePage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(this);
  QFormLayout* form = Form(box);
  lblDLCWiz2CodeDLC = ValueLabel(box, "lblDLCWiz2CodeDLC");
  form->addRow(QStringLiteral("Code DLC (Product ID) :"), lblDLCWiz2CodeDLC);
  deDLCWizDebutTravaux = new TKVDateEdit(box);
  deDLCWizDebutTravaux->setObjectName(QStringLiteral("deDLCWizDebutTravaux"));
  deDLCWizDebutTravaux->setMaximumWidth(160);
  auto* caption = new QLabel(QStringLiteral("Date de début des travaux"), box);
  caption->setBuddy(deDLCWizDebutTravaux);
  form->addRow(caption, deDLCWizDebutTravaux);
  layout->addWidget(box);
  layout->addStretch(1);
}

// The first selectable day is 2 January 2000. Today is read here and not again, so the upper limit
// is the day of the latest Clear.
void TARNDLCDatePage::Clear() {
  deDLCWizDebutTravaux->SetRange(kPremiereDateDebut.addDays(1), QDate::currentDate());
  deDLCWizDebutTravaux->SetDate({});
}

// The range is left as Clear set it, so Clear has to run first.
void TARNDLCDatePage::AskDate(const QString& code) {
  lblDLCWiz2CodeDLC->setText(code);
  deDLCWizDebutTravaux->SetDate({});
}

QDate TARNDLCDatePage::Date() const { return deDLCWizDebutTravaux->Date(); }

// An empty edit gives an invalid date and is refused. The comparison is strict, in step with the
// range: 2000-01-01 fails, 2000-01-02 passes.
bool TARNDLCDatePage::NextEnabled() const {
  const QDate date = deDLCWizDebutTravaux->Date();
  return date.isValid() && date > kPremiereDateDebut;
}

}  // namespace Kvarn::Ui
