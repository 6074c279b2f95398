/*
 * Shows the product details and measure taken from a lookup, then asks for a yes or no on whether
 * they fit. The answer is held by two exclusive actions, and the two check boxes only mirror them.
 * FillDetail writes the labels alone, Clear and ClearNote reset what the user entered, and
 * NextEnabled reads the actions and the note.
 */
#include "ARNDLCDetailPage.h"

#include "ARNLookupPageParts.h"
#include "ARNProduitWiz.h"
#include "VeskDisplayFormat.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

using namespace LookupParts;

TARNDLCDetailPage::TARNDLCDetailPage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* produit = new QGroupBox(QStringLiteral("Informations récupérés au DLC"), this);
  QFormLayout* form = Form(produit);
  lblDLCWizDetailCodeDLC = ValueLabel(produit, "lblDLCWizDetailCodeDLC");
  form->addRow(QStringLiteral("Code DLC (Product ID) :"), lblDLCWizDetailCodeDLC);
  lblDLCWizDetailDateDebut = ValueLabel(produit, "lblDLCWizDetailDateDebut");
  form->addRow(QStringLiteral("Date de début de travaux :"), lblDLCWizDetailDateDebut);
  lblDLCWizDetailFabricant = ValueLabel(produit, "lblDLCWizDetailFabricant");
  form->addRow(QStringLiteral("Fabricant : "), lblDLCWizDetailFabricant);
  lblDLCWizDetailMarque = ValueLabel(produit, "lblDLCWizDetailMarque");
  form->addRow(QStringLiteral("Nom de marque :"), lblDLCWizDetailMarque);
  lblDLCWizDetailModele = ValueLabel(produit, "lblDLCWizDetailModele");
  form->addRow(QStringLiteral("N° du modèle :"), lblDLCWizDetailModele);
  layout->addWidget(produit);

  auto* mesure = new QGroupBox(QStringLiteral("Mesure associée dans ARN"), this);
  QFormLayout* mesureForm = Form(mesure);
  lblDLCWizDetailMesure = ValueLabel(mesure, "lblDLCWizDetailMesure");
  mesureForm->addRow(QStringLiteral("Nom de la mesure :"), lblDLCWizDetailMesure);
  layout->addWidget(mesure);

  auto* question = new QLabel(
      QStringLiteral("Les informations récupérées du DLC représentent-elles les caractéristiques et l’usage réel "
                     "(intérieur ou extérieur) du produit que vous présentez ?"),
      this);
  question->setWordWrap(true);
  layout->addWidget(question);
  actDLCWizAccepteOui = new QAction(QStringLiteral("Oui"), this);
  actDLCWizAccepteOui->setObjectName(QStringLiteral("actDLCWizAccepteOui"));
  actDLCWizAccepteNon = new QAction(QStringLiteral("Non"), this);
  actDLCWizAccepteNon->setObjectName(QStringLiteral("actDLCWizAccepteNon"));
  // An action group is exclusive by default, so checking one answer unchecks the other, and that
  // action's toggled signal then clears its box.
  m_acceptationGroup = new QActionGroup(this);
  auto* answers = new QHBoxLayout;
  for (QAction* action : {actDLCWizAccepteOui, actDLCWizAccepteNon}) {
    action->setCheckable(true);
    m_acceptationGroup->addAction(action);
    auto* box = new QCheckBox(action->text(), this);
    // The box takes the action's name with its three-letter prefix replaced: actDLCWizAccepteOui
    // gives chkDLCWizAccepteOui.
    box->setObjectName(QStringLiteral("chk") + action->objectName().mid(3));
    // Clicking a box always selects its answer and never takes it back. A second click on a ticked
    // box has already unticked it by the time this runs, and since the action is still checked it
    // emits no toggled signal, so the box must be ticked again by hand. Listening to clicked,
    // which setChecked does not emit, keeps the two connections from calling each other in a loop.
    connect(box, &QCheckBox::clicked, action, [action, box] {
      action->setChecked(true);
      box->setChecked(true);
    });
    // The way back from action to box. It unticks the other box when the answer changes, and both
    // boxes when Clear unchecks the actions.
    connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
    answers->addWidget(box);
  }
  answers->addStretch(1);
  layout->addLayout(answers);
  lgDLCWizJustificatif = new QGroupBox(QStringLiteral("Note justificative"), this);
  lgDLCWizJustificatif->setObjectName(QStringLiteral("lgDLCWizJustificatif"));
  auto* note = new QVBoxLayout(lgDLCWizJustificatif);
  memDLCWizJustificatif = new QPlainTextEdit(lgDLCWizJustificatif);
  memDLCWizJustificatif->setObjectName(QStringLiteral("memDLCWizJustificatif"));
  note->addWidget(memDLCWizJustificatif);
  // Neither action is checked at the start and no toggled signal has been sent, so the note has to
  // be hidden explicitly.
  lgDLCWizJustificatif->hide();
  layout->addWidget(lgDLCWizJustificatif, 1);
  layout->addStretch(1);
  // The note follows the "Non" action alone: choosing "Oui" unchecks "Non" through the group and
  // hides the note, but its text is kept.
  connect(actDLCWizAccepteNon, &QAction::toggled, lgDLCWizJustificatif, &QWidget::setVisible);
}

void TARNDLCDetailPage::Clear() {
  // Neither answer checked: the group lets go of its choice for a moment.
  m_acceptationGroup->setExclusive(false);
  actDLCWizAccepteOui->setChecked(false);
  // If "Non" was checked, this also hides the note box through its toggled signal.
  actDLCWizAccepteNon->setChecked(false);
  m_acceptationGroup->setExclusive(true);
  memDLCWizJustificatif->clear();
}

// The answer stays as it is, so with "Non" checked NextEnabled turns false until a new note is
// typed.
void TARNDLCDetailPage::ClearNote() { memDLCWizJustificatif->clear(); }

// Answers and note are not touched here; a caller showing another product resets them with Clear.
void TARNDLCDetailPage::FillDetail(const TKVARNDLCModeleWiz& lookup) {
  lblDLCWizDetailCodeDLC->setText(lookup.GetProductID());
  // A null date gives an empty label instead of being passed to the formatter.
  lblDLCWizDetailDateDebut->setText(
      lookup.GetDateDebutTravaux().isNull() ? QString()
                                            : Kvarn::Framework::VeskFormatDateTime(u"d mmmm yyyy", lookup.GetDateDebutTravaux()));
  lblDLCWizDetailFabricant->setText(lookup.GetFabricant());
  lblDLCWizDetailMarque->setText(lookup.GetMarque());
  lblDLCWizDetailModele->setText(lookup.GetModele());
  lblDLCWizDetailMesure->setText(lookup.GetMesureSuggeree());
}

// With no answer checked both sides are false. With "Oui" the note is not looked at, even if text
// remains from an earlier "Non".
bool TARNDLCDetailPage::NextEnabled() const {
  return actDLCWizAccepteOui->isChecked() ||
         (actDLCWizAccepteNon->isChecked() && !memDLCWizJustificatif->toPlainText().isEmpty());
}

}  // namespace Kvarn::Ui
