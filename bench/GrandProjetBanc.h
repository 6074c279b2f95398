/*
 * Builds in memory a large project with fixed, repeatable content. Constructing the bench fills
 * the catalogue once; NouveauProjet then makes a project over the inherited roles, options and
 * dialogs, and Remplir puts the buildings and measures into it. The filling step looks its
 * catalogue entries up by id, so it relies on what the constructor added. Projects are handed
 * addresses of entries held by the bench object, so keep that object alive for as long as they are
 * in use.
 */
#pragma once

// The project of the project-file and entry-report benchmarks: 50 commercial
// buildings of 20 lighting measures each, every field filled, over the small
// reference data and a catalogue family of five measures.

#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "ReferenceBanc.h"

#include <memory>

namespace Kvarn::Bench {

inline constexpr int kBatiments = 50;
// With 50 buildings this makes 1,000 measures; as 20 is a multiple of the five catalogue entries,
// each entry is used four times per building.
inline constexpr int kMesuresParBatiment = 20;

struct TGrandProjetBanc : TReferenceBanc {
  TGrandProjetBanc() {
    auto famille = std::make_unique<TKVARNFamilleMesureInfo>(familles);
    famille->SetID(1);
    famille->SetNom(QStringLiteral("Éclairage"));
    // The list takes ownership and `famille` is empty after the move, so the measures below are
    // added through the returned reference.
    TKVARNFamilleMesureInfo& f = familles.Add(1, std::move(famille));
    for (int id = 1; id <= 5; ++id) {
      auto m = std::make_unique<TKVARNMesureInfo>(f.Mesures());
      m->SetID(id);
      m->SetNom(QStringLiteral("Luminaire DEL intérieur homologué n°%1").arg(id));
      f.Mesures().Add(id, std::move(m));
    }
  }

  std::unique_ptr<Kvarn::TKVARNProject> NouveauProjet() {
    return std::make_unique<TKVARNProject>(TKVARNProjetReference{roles, options, dialogs, {}, false, {}});
  }

  /// Fills `p` with the buildings and measures, every field filled.
  void Remplir(Kvarn::TKVARNProject& p) {
    // Buildings and people are added to what the project already holds, so start from a fresh one
    // to get the intended size.
    p.SetTitre(QStringLiteral("Rénovation de l’éclairage de 50 entrepôts"));
    p.ChangerOptionParticipation(&options.Items(1));
    p.SetIdentificationParticipant(&identifications.Items(1));
    p.SetParticipantNoIdentification(QStringLiteral("9999999999"));
    p.SetParticipantNomEntreprise(QStringLiteral("Entrepôts Beaulieu inc."));
    p.SetDateDebutTravaux(QDate(2018, 2, 1));
    p.SetDateFinTravaux(QDate(2018, 6, 30));
    for (int r = 0; r < 3; ++r) {
      TKVARNResponsable& resp = p.Responsables().Ajouter();
      resp.SetNomPrenom(QStringLiteral("Responsable %1").arg(r));
      resp.SetTelephone(QStringLiteral("819 555-0100"));
      resp.SetCourriel(QStringLiteral("r%1@exemple.qc").arg(r));
      resp.SetRole(&roles.ResponsableInterne());
    }
    for (int b = 0; b < kBatiments; ++b) {
      // Odd buildings get supplier entry 1 and even ones entry 2, 25 of each.
      auto site = BatimentCommercial(p, b, fournisseurs.Items(b % 2 ? 1 : 2), QStringLiteral("Entrepôt"));
      site->SetConfirme(true);
      site->SetAdresse(QStringLiteral("%1, rue des Érables, Valbrune").arg(b));
      site->SetDateFinTravaux(QDate(2018, 6, 1));
      for (int i = 0; i < kMesuresParBatiment; ++i) {
        // The number is drawn from the project because `i` starts again at 0 in each building.
        auto m = std::make_unique<TKVARNMesureImplantee>(p.GetProchainNoMesure());
        m->SetNoMesureID(1 + i % 5);
        // Must use the same id as the line above, within the constructor's 1 to 5: `i` = 7 gives 3
        // in both.
        m->SetMesureInfo(familles.FindMesureByID(1 + i % 5));
        m->SetValeurXID(1 + i % 3);
        m->SetValeurX(10 + i);
        m->SetValeurXDesc(QStringLiteral("Puissance avant : %1 W").arg(100 + i));
        m->SetValeurY(2 + i);
        m->SetValeurYFactRecherche(1);
        m->SetValeurYDesc(QStringLiteral("Heures d’utilisation"));
        m->SetValeurK_Gain(1);
        m->SetValeurK_Dollars(1);
        m->SetValeurN_Gain(1);
        m->SetValeurN_Dollars(1);
        m->SetValeurP_Gain(1);
        m->SetValeurP_Dollars(1);
        m->SetDLCModele(QStringLiteral("LED-PANEL-2X4-%1").arg(i));
        m->SetDLCEstVerifie(true);
        m->SetDLCEstValide(true);
        // Stated in UTC so that the instant does not depend on the machine's time zone.
        m->SetDLCDateValidation(QDateTime(QDate(2018, 3, 1), QTime(10, 30), Qt::UTC));
        m->SetDLCResultatValidation(QStringLiteral("Produit homologué"));
        m->SetWizUsed(TKVARNWizard::DLC_SolidState);
        m->SetWizDLCProductID(QStringLiteral("P%1").arg(100000 + i));
        m->SetWizDLCDateDebutTravaux(QDateTime(QDate(2018, 2, 1), QTime(0, 0), Qt::UTC));
        // Carries the same product id as the field above, P100000 to P100019; the manufacturer,
        // brand, model and lumens set below repeat this answer's values, so change them together.
        m->SetWizDLCReponseJSON(QStringLiteral("{\"productId\": \"P%1\", \"manufacturer\": \"Lumière\", "
                                               "\"brand\": \"Lumière\", \"model\": \"LED-PANEL-2X4\", "
                                               "\"lumens\": 4200, \"status\": \"qualified\"}")
                                    .arg(100000 + i));
        m->SetWizDLCRepFabricant(QStringLiteral("Lumière"));
        m->SetWizDLCRepMarque(QStringLiteral("Lumière"));
        m->SetWizDLCRepModele(QStringLiteral("LED-PANEL-2X4"));
        m->SetWizDLCRepFlux(4200);
        m->SetNoteComplementaire(QStringLiteral("Remplacement de luminaires fluorescents T8."));
        m->SetEtat(TKVARNEtatMesure::Valide);
        for (auto t : {TKVARNTypeEconomie::Electrique, TKVARNTypeEconomie::Admissible}) {
          m->SetEnergieEcono(t, 1000 + i);
          m->SetPuissanceEcono(t, 2);
          m->SetPuissanceGDPEcono(t, 1);
        }
        m->SetEnergieNiveauAppui(0.05);
        m->SetEnergieMesureCourbeID(10 + i);
        m->SetPuissanceNiveauAppui(50);
        m->SetPuissanceMesureCourbeID(20 + i);
        m->SetEnergieNiveauAppuiUnitaire(25);
        m->SetEnergiePctAppuiUnitaire(100);
        m->SetEnergieAppuiUnitaireMultX(true);
        m->SetEnergieAppuiFixe(120);
        site->MesuresImplantees().Add(std::move(m));
      }
      // Ownership passes to the project only once the building holds its 20 measures.
      p.Sites().Add(std::move(site));
    }
  }

  // Initialized before the constructor's body runs, which is why that body can already fill it.
  Kvarn::TKVARNFamilleMesureList familles{Kvarn::TKVZEPDictionnaryType::Master};
};

}  // namespace Kvarn::Bench
