/*
 * Copies the answers of one lookup into a new measure: the lighting lookup wins over the heat-pump
 * one, and with neither the measure is left untouched. In the lighting case X is filled only for
 * an accepted suggestion, the product code and outcome flags are recorded in all cases, and the
 * details of the answer only when the service replied.
 */
#include "ARNModeleWiz.h"

#include "Batiment.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"

namespace Kvarn::inline Model {

void CopierRecherches(TKVARNMesureImplantee& m, const IDLCModeleWiz* dlc, const IESModeleWiz* es,
                      const TKVARNBatiment* site, const TKVARNListeChoixDict& listes) {
  if (dlc) {
    if (dlc->GetMesureSuggereeAcceptee() && m.MesureInfo()) {
      const auto& x = m.MesureInfo()->X();
      const int typeX = static_cast<int>(x.TypeSaisiCODE);
      if (typeX == kTypeSaisiXFluxLumineux) m.SetValeurX(dlc->GetFlux());
      if (typeX == kTypeSaisiXChoixFluxLumineux && site) {
        if (const TKVARNListeChoix* liste = listes.Find(x.ListeChoixID))
          if (const TKVARNListeChoixValeur* v = liste->WizFindMatchingValue(dlc->GetFlux(), site->Nature()))
            m.SetValeurXID(v->ID());
      }
    }
    m.SetDLCModele(dlc->GetProductID());
    m.SetWizUsed(TKVARNWizard::DLC_SolidState);
    m.SetWizDLCIsDown(dlc->GetDLCDown());
    m.SetWizDLCProductID(dlc->GetProductID());
    m.SetDLCEstVerifie(dlc->IsMeasureFound());
    m.SetDLCEstValide(dlc->IsMeasureFound());
    // When the service is down the fields below keep their earlier values, though the verified and
    // valid flags above have already been set.
    if (!dlc->GetDLCDown()) {
      m.SetWizDLCDateDebutTravauxRequise(dlc->GetDateDebutTravauxRequise());
      m.SetWizDLCDateDebutTravaux(dlc->GetDateDebutTravaux());
      m.SetWizDLCReponseJSON(dlc->GetJSON());
      m.SetWizDLCRepFabricant(dlc->GetFabricant());
      m.SetWizDLCRepMarque(dlc->GetMarque());
      m.SetWizDLCRepModele(dlc->GetModele());
      m.SetWizDLCRepFlux(dlc->GetFlux());
      m.SetWizDLCRepMesureID(dlc->GetMesureID());
      m.SetWizDLCRepMesureSuggeree(dlc->GetMesureSuggeree());
      m.SetWizDLCMesureSuggereeAcceptee(dlc->GetMesureSuggereeAcceptee());
      m.SetWizDLCNoteJustificative(dlc->GetNoteJustificative());
    }
  } else if (es) {
    // The heating capacity becomes X without a condition, including the 0 of an answer that gives
    // none.
    m.SetValeurX(es->GetHeatingCapacity());
    m.SetEnergyStarUniqueID(es->GetUniqueID());
    m.SetWizESUniqueID(es->GetUniqueID());
    m.SetWizUsed(TKVARNWizard::EnerygyStar);
    m.SetWizESReponseJSON(es->GetJSON());
    m.SetWizESReponseFrom(es->GetReponseFrom());
    m.SetWizESRepMarque(es->GetMarque());
    m.SetWizESRepModele(es->GetModele());
    m.SetWizESRepColdClimat(es->GetColdClimate());
    m.SetWizESRepCoolingCapacity(es->GetCoolingCapacity());
    m.SetWizESRepHeatingCapacity(es->GetHeatingCapacity());
  }
}

}  // namespace Kvarn::Model
