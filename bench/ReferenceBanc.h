#pragma once

// The small reference data that the project benchmarks refer to: the two
// roles, the option "client alone", the enterprise-number identification,
// the maker and another supplier, and a dialog service that answers nothing;
// the commercial buildings the benchmarks are made of.

#include "Batiment.h"
#include "Projet.h"
#include "ReferenceItems.h"
#include "VeskDialogs.h"
#include "VeskScriptedDialogs.h"

#include <memory>

namespace Kvarn::Bench {

struct TReferenceBanc {
  TReferenceBanc() {
    roles.AddRoleResponsable(1, QStringLiteral("Responsable chez le participant"), true, 1);
    roles.AddRoleResponsable(2, QStringLiteral("Responsable chez le partenaire"), false, 2);
    options.AddOptionParticipation(1, QStringLiteral("Participant seul"), true, 1);
    identifications.AddIdentificationParticipant(1, QStringLiteral("NEQ"), true, true, 1);
    fournisseurs.AddFournisseurElectricite(1, QStringLiteral("Velor-Maudin"), true, 1);
    fournisseurs.AddFournisseurElectricite(2, QStringLiteral("Hydro-Lanoraie"), false, 2);
  }

  Kvarn::TKVARNRoleResponsableDict roles;
  Kvarn::TKVARNOptionParticipationDict options;
  Kvarn::TKVARNIdentificationParticipantDict identifications;
  Kvarn::TKVARNFournisseurElectriciteDict fournisseurs;
  std::shared_ptr<Kvarn::Framework::IVeskDialogs> dialogs =
      std::make_shared<Kvarn::Framework::TVeskDialogs>(std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString()));
};

/// Building `b` of `p`, named `nom` and its number: an existing commercial
/// building on electricity, tariff 11 or 12 in turn, supplied by
/// `fournisseur` with valid account, contract and meter numbers.
inline std::unique_ptr<Kvarn::TKVARNBatiment> BatimentCommercial(Kvarn::TKVARNProject& p, int b,
                                                                  const Kvarn::TKVARNFournisseurElectricite& fournisseur,
                                                                  const QString& nom) {
  auto site = std::make_unique<TKVARNBatiment>(&p);
  site->SetNo(p.GetProchainNoBatiment());
  site->SetNom(QStringLiteral("%1 %2").arg(nom).arg(site->No()));
  site->SetMarcheDetaille(TKVARNMarcheDetaille::Commercial);
  site->SetNatureDetaillee(TKVARNNatureDetaillee::BatimentExistant);
  site->SetSource(TKVARNSourceEnergie::Electrique);
  site->SetTarifDetaille(b % 2 ? 11 : 12);
  site->SetFournisseurElectricite(&fournisseur);
  site->SetNoCompteFournElec(QStringLiteral("299 123 456 789"));
  site->SetKVNoContrat(QStringLiteral("312345678"));
  site->SetKVNoCompteur(QStringLiteral("12345678901"));
  return site;
}

}  // namespace Kvarn::Bench
