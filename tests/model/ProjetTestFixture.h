#pragma once

// Projects created as the program creates them, over the application object
// and the reference database that the build ships: the example
// buildings B1 to B5 of its comments, the threshold measure 240 (a unit
// support of 25 $ per thermostat, 50 $ for a bonus building) and the
// administrative data that complete a project for sending.

#include "ARNApp.h"
#include "Projet.h"
#include "VeskScriptedDialogs.h"

#include <QDate>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace Kvarn::Testing {

/// The program's application object over the shipped reference database,
/// initialised as at start-up (the calculation queries its reference
/// connection), its boxes answered by `script` and recorded.
class ReferenceExpediee {
public:
  explicit ReferenceExpediee(const QString& script = {}) {
    Kvarn::Framework::SetDialogDisplayFactory([this, script] {
      auto display = std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(script);
      m_display = display.get();
      return display;
    });
    if (!Kvarn::Framework::CreateApplication<Kvarn::TKVAppARN>())
      throw std::runtime_error(Kvarn::Framework::CreateApplicationError().toStdString());
    App().Initialize();
  }
  ~ReferenceExpediee() {
    Kvarn::Framework::FreeApplication();
    Kvarn::Framework::SetDialogDisplayFactory({});
  }
  ReferenceExpediee(const ReferenceExpediee&) = delete;
  ReferenceExpediee& operator=(const ReferenceExpediee&) = delete;

  static Kvarn::TKVAppARN& App() { return *Kvarn::AppARN(); }
  /// A project over the application's context, as the main window creates
  /// one (without the project-file store, which the file tests give).
  static std::unique_ptr<Kvarn::TKVARNProject> NouveauProjet() {
    return std::make_unique<Kvarn::TKVARNProject>(App().ContexteProjet());
  }

  static const Kvarn::TKVARNMesureInfo& Mesure(int id) { return *App().ListeFamilleMesure().FindMesureByID(id); }
  static const Kvarn::TKVARNOptionParticipation& Option(int id) { return App().ListeOptionParticipation().Items(id); }
  static const Kvarn::TKVARNIdentificationParticipant& Identification(int id) {
    return App().ListeIdentificationParticipant().Items(id);
  }
  static const Kvarn::TKVARNRoleResponsableDict& Roles() { return App().ListeRoleResponsable(); }
  static const Kvarn::TKVARNFournisseurElectricite& VelorMaudin() {
    return App().ListeFourniseurElectricite().Items(1);
  }
  static const Kvarn::TKVARNFournisseurElectricite& AutreFournisseur() {
    return App().ListeFourniseurElectricite().Items(2);
  }

  /// "kind: text" of each box shown, in order.
  QStringList Boxes() const {
    QStringList boxes;
    if (m_display)
      for (const auto& r : m_display->Records()) boxes << r.kind + QStringLiteral(": ") + r.text;
    return boxes;
  }

private:
  Kvarn::Framework::TVeskScriptedDialogDisplay* m_display = nullptr;
};

/// The example buildings of the reference data.
enum class Exemple {
  B1,  // commercial, existing, electricity, tariff 11: bonus
  B2,  // industrial, new, multi-source, tariff 13
  B3,  // agricultural, existing, electricity, tariff 14
  B4,  // private institutional, new, electricity, tariff 11: bonus
  B5,  // institutional, existing, fuel, tariff 11: not bonus
};

inline void Caracteriser(Kvarn::TKVARNBatiment& site, Exemple exemple) {
  using namespace Kvarn;
  using MD = TKVARNMarcheDetaille;
  using ND = TKVARNNatureDetaillee;
  using S = TKVARNSourceEnergie;
  struct Caracteristiques {
    MD marche;
    ND nature;
    S source;
    TKVARNTarifDetaille tarif;
  };
  static const Caracteristiques kExemples[] = {
      {MD::Commercial, ND::BatimentExistant, S::Electrique, 11},
      {MD::Industriel, ND::NouveauBatiment, S::Multiple, 13},
      {MD::Agricole, ND::BatimentExistant, S::Electrique, 14},
      {MD::InstitutionnelPrive, ND::NouveauBatiment, S::Electrique, 11},
      {MD::Institutionnel, ND::BatimentExistant, S::Combustible, 11},
  };
  const Caracteristiques& c = kExemples[static_cast<int>(exemple)];
  site.SetMarcheDetaille(c.marche);
  site.SetNatureDetaillee(c.nature);
  site.SetSource(c.source);
  site.SetTarifDetaille(c.tarif);
}

/// A building of `prj`, numbered and named as the main window does, with the
/// characteristics of `exemple`.
inline Kvarn::TKVARNBatiment& AjouterBatiment(Kvarn::TKVARNProject& prj, Exemple exemple) {
  auto site = std::make_unique<Kvarn::TKVARNBatiment>(&prj);
  site->SetNo(prj.GetProchainNoBatiment());
  site->SetNom(QStringLiteral("Bâtiment %1").arg(site->No()));
  Caracteriser(*site, exemple);
  return prj.Sites().Add(std::move(site));
}

/// Catalogue measure `id` with inputs X and Y (the others neutral) in
/// `etat`, added to `site` as the measure wizard adds it: computed.
inline Kvarn::TKVARNMesureImplantee& AjouterMesure(Kvarn::TKVARNProject& prj, Kvarn::TKVARNBatiment& site,
                                                     int id, double x, double y, Kvarn::TKVARNEtatMesure etat) {
  auto m = std::make_unique<Kvarn::TKVARNMesureImplantee>(prj.GetProchainNoMesure());
  m->SetNoMesureID(id);
  m->SetMesureInfo(&ReferenceExpediee::Mesure(id));
  m->ViderTousLesValeurs();
  m->SetValeurX(x);
  m->SetValeurY(y);
  m->SetEtat(etat);
  return site.MesuresImplantees().Ajouter(std::move(m));
}

/// `x` thermostats (measure 240) in `site`, valid and computed.
inline Kvarn::TKVARNMesureImplantee& AjouterThermostats(Kvarn::TKVARNProject& prj, Kvarn::TKVARNBatiment& site,
                                                          double x) {
  return AjouterMesure(prj, site, 240, x, 1, Kvarn::TKVARNEtatMesure::Valide);
}

// Identifiers that pass their checks.
inline const QString kNEQValide = QStringLiteral("9999999999");
inline const QString kCompteValide = QStringLiteral("299 123 456 789");  // 12 digits, not a big customer
inline const QString kContratValide = QStringLiteral("312345678");
inline const QString kCompteurValide = QStringLiteral("12345678901");

/// The administrative data of a building supplied by the maker, complete
/// and valid.
inline void CompleterBatiment(Kvarn::TKVARNBatiment& site) {
  site.SetFournisseurElectricite(&ReferenceExpediee::VelorMaudin());
  site.SetNoCompteFournElec(kCompteValide);
  site.SetKVNoContrat(kContratValide);
  site.SetKVNoCompteur(kCompteurValide);
  site.SetAdresse(QStringLiteral("12, rue des Érables, Valbrune"));
}

/// A complete person responsible of `role`, principal.
inline Kvarn::TKVARNResponsable& AjouterResponsable(Kvarn::TKVARNProject& prj,
                                                      const Kvarn::TKVARNRoleResponsable& role) {
  Kvarn::TKVARNResponsable& p = prj.Responsables().Ajouter();
  p.SetNomPrenom(QStringLiteral("Lavoie, Hélène"));
  p.SetTelephone(QStringLiteral("819 555-0142"));
  p.SetCourriel(QStringLiteral("h.lavoie@exemple.qc"));
  p.SetRole(&role);
  prj.Responsables().SetResponsablePrincipale(p);
  return p;
}

/// A project of one building B2 that validates for sending: sealed, 100
/// thermostats (2,500.00 $, the threshold), option "client alone" with its
/// principal internal person, the participant's data, works dates in 2018,
/// and the building's administrative data.
inline std::unique_ptr<Kvarn::TKVARNProject> ProjetCompletPourEnvoi() {
  using Ref = ReferenceExpediee;
  auto prj = Ref::NouveauProjet();
  Kvarn::TKVARNBatiment& site = AjouterBatiment(*prj, Exemple::B2);
  prj->SealIt();
  AjouterThermostats(*prj, site, 100);
  CompleterBatiment(site);
  prj->SetTitre(QStringLiteral("Thermostats de l’usine"));
  prj->ChangerOptionParticipation(&Ref::Option(1));
  prj->SetIdentificationParticipant(&Ref::Identification(1));
  prj->SetParticipantNoIdentification(kNEQValide);
  prj->SetParticipantNomEntreprise(QStringLiteral("Usinage Beaulieu inc."));
  prj->SetDateDebutTravaux(QDate(2018, 2, 1));
  prj->SetDateFinTravaux(QDate(2018, 6, 30));
  AjouterResponsable(*prj, Ref::Roles().ResponsableInterne());
  return prj;
}

}  // namespace Kvarn::Testing
