// The measure wizard's product-lookup pages: the lighting product's code,
// its works start date, the failed lookup and the (never shown) confirmation
// of the measure found; the heat pump's identifier and its failed lookup.
// The lookup objects (ARNProduitWiz.h) hold the answer and the rules; these
// pages route on them.

#include "ARNAjoutMesure.h"

#include "ARNApp.h"
#include "ARNGuard.h"
#include "ARNProduitWiz.h"
#include "ARNSaisieMesure.h"
#include "KVDateEdit.h"
#include "MesureCatalogue.h"
#include "VeskDialogs.h"
#include "VeskDisplayFormat.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

namespace {

using EtatDLC = TKVARNDLCWizardEtatValidation;
using EtatES = TKVARNESWizardEtatValidation;

// Works start dates are accepted from the day after this one.
const QDate kPremiereDateDebut(2000, 1, 1);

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

// The cause of a failed lookup, in the colour of an error, under the result.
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

}  // namespace

// ---------------------------------------------------------------------------
// Building the pages.

QWidget* TfrmAjoutMesure::BuildDLCModelePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(page);
  auto* row = new QHBoxLayout(box);
  auto* caption = new QLabel(QStringLiteral("Code DLC (Product ID)"), box);
  teDLCWizCodeDLC = new QLineEdit(box);
  teDLCWizCodeDLC->setObjectName(QStringLiteral("teDLCWizCodeDLC"));
  teDLCWizCodeDLC->setMaxLength(20);
  SetHelpContext(teDLCWizCodeDLC, 11022);
  caption->setBuddy(teDLCWizCodeDLC);
  teDLCWizCodeDLC->setMaximumWidth(240);
  row->addWidget(caption);
  row->addWidget(teDLCWizCodeDLC);
  row->addWidget(HelpButton(box, "btnAideDLCWizCodeDLC", 11022));
  row->addStretch(1);
  layout->addWidget(box);
  layout->addStretch(1);
  connect(teDLCWizCodeDLC, &QLineEdit::editingFinished, this, [this] {
    GuardedCall([this] { teDLCWizCodeDLC->setText(teDLCWizCodeDLC->text().trimmed().toUpper()); });
  });
  return page;
}

QWidget* TfrmAjoutMesure::BuildDLCDatePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(page);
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
  return page;
}

QWidget* TfrmAjoutMesure::BuildDLCErreurPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(page);
  QFormLayout* form = Form(box);
  lblDLCWizErrCodeDLC = ValueLabel(box, "lblDLCWizErrCodeDLC");
  form->addRow(QStringLiteral("Code DLC (Product ID) :"), lblDLCWizErrCodeDLC);
  lblDLCWizErrDateDebut = ValueLabel(box, "lblDLCWizErrDateDebut");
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
  return page;
}

QWidget* TfrmAjoutMesure::BuildDLCDetailPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* produit = new QGroupBox(QStringLiteral("Informations récupérés au DLC"), page);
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

  auto* mesure = new QGroupBox(QStringLiteral("Mesure associée dans ARN"), page);
  QFormLayout* mesureForm = Form(mesure);
  lblDLCWizDetailMesure = ValueLabel(mesure, "lblDLCWizDetailMesure");
  mesureForm->addRow(QStringLiteral("Nom de la mesure :"), lblDLCWizDetailMesure);
  layout->addWidget(mesure);

  auto* question = new QLabel(
      QStringLiteral("Les informations récupérées du DLC représentent-elles les caractéristiques et l’usage réel "
                     "(intérieur ou extérieur) du produit que vous présentez ?"),
      page);
  question->setWordWrap(true);
  layout->addWidget(question);
  actDLCWizAccepteOui = new QAction(QStringLiteral("Oui"), this);
  actDLCWizAccepteOui->setObjectName(QStringLiteral("actDLCWizAccepteOui"));
  actDLCWizAccepteNon = new QAction(QStringLiteral("Non"), this);
  actDLCWizAccepteNon->setObjectName(QStringLiteral("actDLCWizAccepteNon"));
  m_acceptationGroup = new QActionGroup(this);
  auto* answers = new QHBoxLayout;
  for (QAction* action : {actDLCWizAccepteOui, actDLCWizAccepteNon}) {
    action->setCheckable(true);
    m_acceptationGroup->addAction(action);
    auto* box = new QCheckBox(action->text(), page);
    box->setObjectName(QStringLiteral("chk") + action->objectName().mid(3));
    connect(box, &QCheckBox::clicked, action, [action, box] {
      action->setChecked(true);
      box->setChecked(true);
    });
    connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
    answers->addWidget(box);
  }
  answers->addStretch(1);
  layout->addLayout(answers);
  lgDLCWizJustificatif = new QGroupBox(QStringLiteral("Note justificative"), page);
  lgDLCWizJustificatif->setObjectName(QStringLiteral("lgDLCWizJustificatif"));
  auto* note = new QVBoxLayout(lgDLCWizJustificatif);
  memDLCWizJustificatif = new QPlainTextEdit(lgDLCWizJustificatif);
  memDLCWizJustificatif->setObjectName(QStringLiteral("memDLCWizJustificatif"));
  note->addWidget(memDLCWizJustificatif);
  lgDLCWizJustificatif->hide();
  layout->addWidget(lgDLCWizJustificatif, 1);
  layout->addStretch(1);
  connect(actDLCWizAccepteNon, &QAction::toggled, lgDLCWizJustificatif, &QWidget::setVisible);
  return page;
}

QWidget* TfrmAjoutMesure::BuildESModelePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(page);
  auto* row = new QHBoxLayout(box);
  auto* caption = new QLabel(QStringLiteral("Identifiant unique (Unique ID) ENERGY STAR"), box);
  meESWizUniqueID = new QLineEdit(box);
  meESWizUniqueID->setObjectName(QStringLiteral("meESWizUniqueID"));
  meESWizUniqueID->setMaxLength(7);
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
  return page;
}

QWidget* TfrmAjoutMesure::BuildESErreurPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(page);
  QFormLayout* form = Form(box);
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
  return page;
}

// ---------------------------------------------------------------------------
// Entering the lookups.

void TfrmAjoutMesure::ViderSaisieDLC() {
  teDLCWizCodeDLC->clear();
  deDLCWizDebutTravaux->SetRange(kPremiereDateDebut.addDays(1), QDate::currentDate());
  deDLCWizDebutTravaux->SetDate({});
  // Neither answer checked: the group lets go of its choice for a moment.
  m_acceptationGroup->setExclusive(false);
  actDLCWizAccepteOui->setChecked(false);
  actDLCWizAccepteNon->setChecked(false);
  m_acceptationGroup->setExclusive(true);
  memDLCWizJustificatif->clear();
}

void TfrmAjoutMesure::StartDLCLookup() {
  ViderSaisieDLC();
  SetTabVisible(tsDLCWizard1Modele, true);
  ActivatePage(tsDLCWizard1Modele);
  teDLCWizCodeDLC->setFocus();
}

void TfrmAjoutMesure::StartESLookup() {
  meESWizUniqueID->clear();
  SetTabVisible(tsESWizardModele, true);
  ActivatePage(tsESWizardModele);
  meESWizUniqueID->setFocus();
}

bool TfrmAjoutMesure::LookupPageNextEnabled(int page) const {
  switch (page) {
    case tsESWizardModele: return meESWizUniqueID->text().size() == 7;
    case tsDLCWizard1Modele: return !teDLCWizCodeDLC->text().trimmed().isEmpty();
    case tsDLCWizard1Date: {
      const QDate date = deDLCWizDebutTravaux->Date();
      return date.isValid() && date > kPremiereDateDebut;
    }
    case tsDLCWizard2Detail:
      return actDLCWizAccepteOui->isChecked() ||
             (actDLCWizAccepteNon->isChecked() && !memDLCWizJustificatif->toPlainText().isEmpty());
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// The lighting road.

void TfrmAjoutMesure::DLCModeleSuivant() {
  // The code looked up is the one shown once the edit is left.
  const QString code = teDLCWizCodeDLC->text().trimmed().toUpper();
  teDLCWizCodeDLC->setText(code);
  const TKVARNBatiment* site = FLstSiteAAppliquer.empty() ? nullptr : FLstSiteAAppliquer.front();
  FDLCWiz.reset();
  std::unique_ptr<TKVARNDLCModeleWiz> wiz;
  const auto done = RunWebRequest([&] {
    wiz = std::make_unique<TKVARNDLCModeleWiz>(site, code, AppARN()->ListeFamilleMesure());
  });
  // A cancelled lookup leaves the page as typed, without a lookup object.
  if (done != TKVWebRequestRunner::TResult::Done || !wiz) return;
  // Only a product that does not exist is "inexistant": one that needs a
  // date goes on to the date page, one of a kind without a measure to its
  // "Non admissible".
  if (wiz->InternetDown())
    wiz->SetEtatValidation(EtatDLC::NonAdmissible);
  else if (wiz->GetDLCDown())
    wiz->SetEtatValidation(EtatDLC::NonValidable);
  else if (!wiz->DLCExist())
    wiz->SetEtatValidation(EtatDLC::NonValide_inexistant);
  else
    wiz->TrouverMesureID(site);
  TKVARNDLCModeleWiz& lookup = *wiz;
  FDLCWiz = std::move(wiz);

  if (lookup.InternetDown()) {
    ShowDLCErreur(lookup);
  } else if (lookup.GetDLCDown()) {
    ContinueAfterFailedLookup(lookup.Echec());
  } else if (lookup.ErreurValidationDLC()) {
    ShowDLCErreur(lookup);
  } else if (lookup.GetDateRequired()) {
    lblDLCWiz2CodeDLC->setText(lookup.GetProductID());
    deDLCWizDebutTravaux->SetDate({});
    ActivatePage(tsDLCWizard1Date);
    deDLCWizDebutTravaux->setFocus();
  } else if (lookup.GetMesureID() < 1) {
    ShowDLCErreur(lookup);
  } else {
    OpenInputPage(AppARN()->ListeFamilleMesure().FindMesureByID(lookup.GetMesureID()));
  }
}

void TfrmAjoutMesure::DLCDateSuivant() {
  TKVARNDLCModeleWiz* lookup = DLCLookup();
  if (!lookup) return;
  const QDate date = deDLCWizDebutTravaux->Date();
  lookup->SetDateDebut(date);
  if (lookup->IsValideForDate(date) && lookup->IsMeasureFound()) {
    OpenInputPage(AppARN()->ListeFamilleMesure().FindMesureByID(lookup->GetMesureID()));
    return;
  }
  // A start on or after the delisting day is refused even when the entry in
  // force chose a measure: its page must not read "Valide".
  if (lookup->EtatValidation() == EtatDLC::Valide) lookup->SetEtatValidation(EtatDLC::NonValide_expire);
  ShowDLCErreur(*lookup);
}

void TfrmAjoutMesure::ShowDLCErreur(const TKVARNDLCModeleWiz& lookup) {
  lblDLCWizErrCodeDLC->setText(lookup.GetProductID());
  const bool showDate =
      lookup.DLCExist() && lookup.GetDateRequired() && !lookup.GetDateDebutTravaux().isNull();
  lblDLCWizErrDateDebut->setText(
      showDate ? Kvarn::Framework::VeskFormatDateTime(u"d mmmm yyyy", lookup.GetDateDebutTravaux()) : QString());
  lblDLCWizErrDateDebut->setVisible(showDate);
  lblDLCWizErrDateDebutCaption->setVisible(showDate);
  QString result;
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
  ActivatePage(tsDLCWizard2Erreur);
}

void TfrmAjoutMesure::FillDLCDetail() {
  const TKVARNDLCModeleWiz* lookup = DLCLookup();
  if (!lookup) return;
  lblDLCWizDetailCodeDLC->setText(lookup->GetProductID());
  lblDLCWizDetailDateDebut->setText(
      lookup->GetDateDebutTravaux().isNull() ? QString()
                                             : Kvarn::Framework::VeskFormatDateTime(u"d mmmm yyyy", lookup->GetDateDebutTravaux()));
  lblDLCWizDetailFabricant->setText(lookup->GetFabricant());
  lblDLCWizDetailMarque->setText(lookup->GetMarque());
  lblDLCWizDetailModele->setText(lookup->GetModele());
  lblDLCWizDetailMesure->setText(lookup->GetMesureSuggeree());
}

void TfrmAjoutMesure::DLCPagePrecedente() {
  TKVARNDLCModeleWiz* lookup = DLCLookup();
  const bool dateRequise = lookup && lookup->DLCExist() && lookup->GetDateRequired();
  if (ActivePage() == tsDLCWizard2Erreur) {
    ActivatePage(dateRequise && lookup->IsMeasureFound() ? tsDLCWizard1Date : tsDLCWizard1Modele);
    return;
  }
  memDLCWizJustificatif->clear();
  if (lookup) lookup->ViderNoteJustificative();
  ActivatePage(dateRequise ? tsDLCWizard1Date : tsDLCWizard1Modele);
}

// ---------------------------------------------------------------------------
// The heat-pump road.

void TfrmAjoutMesure::ESModeleSuivant() {
  lblESWizErrResultat->setText(QStringLiteral("non-vérifié"));
  const QString identifiant = meESWizUniqueID->text();
  const TKVARNBatiment* site = FLstSiteAAppliquer.empty() ? nullptr : FLstSiteAAppliquer.front();
  FESWiz.reset();
  std::unique_ptr<TKVARNESModeleWiz> wiz;
  const auto done = RunWebRequest([&] {
    wiz = std::make_unique<TKVARNESModeleWiz>(site, identifiant, AppARN()->ListeFamilleMesure());
  });
  if (done != TKVWebRequestRunner::TResult::Done || !wiz) return;
  // As for the lighting lookup, "inexistant" is kept for a model that does
  // not exist: a measure not offered stays "Non admissible".
  if (wiz->InternetDown())
    wiz->SetEtatValidation(EtatES::NonAdmissible);
  else if (wiz->ESDown())
    wiz->SetEtatValidation(EtatES::NonValidable);
  else if (!wiz->ESExist())
    wiz->SetEtatValidation(EtatES::NonValide_inexistant);
  else
    wiz->TrouverMesureID(site);
  TKVARNESModeleWiz& lookup = *wiz;
  FESWiz = std::move(wiz);

  if (lookup.InternetDown()) {
    ShowESErreur(lookup);
  } else if (lookup.ESDown()) {
    // The measure chosen by hand must not take the answer of a lookup that
    // gave none.
    const TKVHTTPEchec echec = lookup.Echec();
    FESWiz.reset();
    ContinueAfterFailedLookup(echec);
  } else if (lookup.ErreurValidation() || lookup.GetMesureID() < 1) {
    ShowESErreur(lookup);
  } else {
    OpenInputPage(AppARN()->ListeFamilleMesure().FindMesureByID(lookup.GetMesureID()));
  }
}

void TfrmAjoutMesure::ShowESErreur(const TKVARNESModeleWiz& lookup) {
  lblESWizErrUniqueID->setText(lookup.GetUniqueID());
  QString result;
  if (lookup.InternetDown())
    result = QStringLiteral("Non vérifié");
  else if (!lookup.ESDown() && !lookup.ModeleTrouve())
    result = QStringLiteral("L’identifiant unique ENERGY STAR saisi est inexistant");
  else
    result = lookup.GetDescriptionEtatValidation();
  lblESWizErrResultat->setText(result);
  ShowCause(lblESWizErrCause, lookup.Echec());
  ActivatePage(tsESWizardErr);
}

// ---------------------------------------------------------------------------
// Where a lookup leads.

void TfrmAjoutMesure::ContinueAfterFailedLookup(const TKVHTTPEchec& echec) {
  if (echec.EstEchec())
    AppARN()->Dialogs()->ShowDialogInformation(
        QStringLiteral("La recherche n’a pas pu être faite : %1 Choisissez la mesure dans la catégorie.")
            .arg(echec.Cause()));
  ContinueWithoutLookup();
}

// ---------------------------------------------------------------------------
// The lookup objects.

TKVARNDLCModeleWiz* TfrmAjoutMesure::DLCLookup() const { return dynamic_cast<TKVARNDLCModeleWiz*>(FDLCWiz.get()); }
TKVARNESModeleWiz* TfrmAjoutMesure::ESLookup() const { return dynamic_cast<TKVARNESModeleWiz*>(FESWiz.get()); }

}  // namespace Kvarn::Ui
