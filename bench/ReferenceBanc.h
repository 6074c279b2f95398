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

struct TReferenceBanc {
  TReferenceBanc() {
    roles.AddRoleResponsable(1, QStringLiteral("Responsable chez le participant"), true, 1);
    roles.AddRoleResponsable(2, QStringLiteral("Responsable chez le partenaire"), false, 2);
    options.AddOptionParticipation(1, QStringLiteral("Participant seul"), true, 1);
    identifications.AddIdentificationParticipant(1, QStringLiteral("NEQ"), true, true, 1);
    fournisseurs.AddFournisseurElectricite(1, QStringLiteral("Velor-Maudin"), true, 1);
    fournisseurs.AddFournisseurElectricite(2, QStringLiteral("Hydro-Lanoraie"), false, 2);
  }

  KV::ARN::TKVARNRoleResponsableDict roles;
  KV::ARN::TKVARNOptionParticipationDict options;
  KV::ARN::TKVARNIdentificationParticipantDict identifications;
  KV::ARN::TKVARNFournisseurElectriciteDict fournisseurs;
  std::shared_ptr<Morvex::IVeskDialogs> dialogs =
      std::make_shared<Morvex::TVeskDialogs>(std::make_unique<Morvex::TVeskScriptedDialogDisplay>(QString()));
};

/// Building `b` of `p`, named `nom` and its number: an existing commercial
/// building on electricity, tariff 11 or 12 in turn, supplied by
/// `fournisseur` with valid account, contract and meter numbers.
inline std::unique_ptr<KV::ARN::TKVARNBatiment> BatimentCommercial(KV::ARN::TKVARNProject& p, int b,
                                                                  const KV::ARN::TKVARNFournisseurElectricite& fournisseur,
                                                                  const QString& nom) {
  using namespace KV::ARN;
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
