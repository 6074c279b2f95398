// The measure wizard's product-lookup roads: the lighting product's code,
// its works start date, the failed lookup and the (never shown) confirmation
// of the measure found; the heat pump's identifier and its failed lookup.
// The lookup objects (ARNProduitWiz.h) hold the answer and the rules, the
// pages (ARNDLC*Page.h, ARNES*Page.h) show them; the form routes on them
// from page to page.

#include "ARNAjoutMesure.h"

#include "ARNApp.h"
#include "ARNDLCDatePage.h"
#include "ARNDLCDetailPage.h"
#include "ARNDLCErreurPage.h"
#include "ARNDLCModelePage.h"
#include "ARNESErreurPage.h"
#include "ARNESModelePage.h"
#include "ARNProduitWiz.h"
#include "KVDateEdit.h"
#include "MesureCatalogue.h"
#include "VeskDialogs.h"

#include <QLineEdit>

namespace Kvarn::inline Ui {

namespace {

using EtatDLC = TKVARNDLCWizardEtatValidation;
using EtatES = TKVARNESWizardEtatValidation;

}  // namespace

// ---------------------------------------------------------------------------
// Entering the lookups.

void TfrmAjoutMesure::ViderSaisieDLC() {
  m_dlcModele->Clear();
  m_dlcDate->Clear();
  m_dlcDetail->Clear();
}

void TfrmAjoutMesure::StartDLCLookup() {
  ViderSaisieDLC();
  SetTabVisible(tsDLCWizard1Modele, true);
  ActivatePage(tsDLCWizard1Modele);
  m_dlcModele->CodeEdit()->setFocus();
}

void TfrmAjoutMesure::StartESLookup() {
  m_esModele->Clear();
  SetTabVisible(tsESWizardModele, true);
  ActivatePage(tsESWizardModele);
  m_esModele->UniqueIDEdit()->setFocus();
}

bool TfrmAjoutMesure::LookupPageNextEnabled(int page) const {
  switch (page) {
    case tsESWizardModele: return m_esModele->NextEnabled();
    case tsDLCWizard1Modele: return m_dlcModele->NextEnabled();
    case tsDLCWizard1Date: return m_dlcDate->NextEnabled();
    case tsDLCWizard2Detail: return m_dlcDetail->NextEnabled();
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// The lighting road.

void TfrmAjoutMesure::DLCModeleSuivant() {
  // The code looked up is the one shown once the edit is left.
  const QString code = m_dlcModele->TakeCode();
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
    m_dlcDate->AskDate(lookup.GetProductID());
    ActivatePage(tsDLCWizard1Date);
    m_dlcDate->DateEdit()->setFocus();
  } else if (lookup.GetMesureID() < 1) {
    ShowDLCErreur(lookup);
  } else {
    OpenInputPage(AppARN()->ListeFamilleMesure().FindMesureByID(lookup.GetMesureID()));
  }
}

void TfrmAjoutMesure::DLCDateSuivant() {
  TKVARNDLCModeleWiz* lookup = DLCLookup();
  if (!lookup) return;
  const QDate date = m_dlcDate->Date();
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
  m_dlcErreur->ShowLookup(lookup);
  ActivatePage(tsDLCWizard2Erreur);
}

void TfrmAjoutMesure::FillDLCDetail() {
  if (const TKVARNDLCModeleWiz* lookup = DLCLookup()) m_dlcDetail->FillDetail(*lookup);
}

void TfrmAjoutMesure::DLCPagePrecedente() {
  TKVARNDLCModeleWiz* lookup = DLCLookup();
  const bool dateRequise = lookup && lookup->DLCExist() && lookup->GetDateRequired();
  if (ActivePage() == tsDLCWizard2Erreur) {
    ActivatePage(dateRequise && lookup->IsMeasureFound() ? tsDLCWizard1Date : tsDLCWizard1Modele);
    return;
  }
  m_dlcDetail->ClearNote();
  if (lookup) lookup->ViderNoteJustificative();
  ActivatePage(dateRequise ? tsDLCWizard1Date : tsDLCWizard1Modele);
}

// ---------------------------------------------------------------------------
// The heat-pump road.

void TfrmAjoutMesure::ESModeleSuivant() {
  m_esErreur->ShowPending();
  const QString identifiant = m_esModele->UniqueID();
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
  m_esErreur->ShowLookup(lookup);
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
