#pragma once

// Projects over the reference database that the build ships: the example
// buildings B1 to B5 of its comments, the threshold measure 240 (a unit
// support of 25 $ per thermostat, 50 $ for a bonus building) and the
// administrative data that complete a project for sending.

#include "ARNReference.h"
#include "CatalogueTestFixture.h"
#include "Database.h"
#include "Projet.h"
#include "ReferenceDatabase.h"
#include "ScriptedDialogs.h"

#include <QDate>

#include <memory>

/// The shipped reference database made the application's reference
/// connection for the life of the object, with the dictionaries a project
/// refers to and the catalogue measures, read from it.
class ReferenceExpediee {
public:
  ReferenceExpediee() {
    using Kvarn::Storage::TDbQuery;
    db.SetParams({QStringLiteral("Database=" KVARN_BINARY_DIR "/bin/") +
                      QLatin1String(Kvarn::Storage::kReferenceDatabaseFileName),
                  QStringLiteral("OpenMode=ReadOnly"),
                  QStringLiteral("Password=") + Morvex::TVeskSettings::Get(Kvarn::Storage::ReferenceDatabasePassword),
                  QStringLiteral("DriverID=SQLite")});
    db.Open();
    KV::ARN::DefinirReferenceApplication(&db, false);

    const auto lignes = [this](const char* sql, const auto& lire) {
      TDbQuery q(db, QString::fromUtf8(sql));
      for (q.Open(); !q.Eof(); q.Next()) lire(q);
    };
    lignes("SELECT * FROM tblFournisseurElectricite", [&](TDbQuery& q) {
      fournisseurs.AddFournisseurElectricite(q.AsInteger(0), q.AsString(1), q.AsBoolean(2), q.AsInteger(3));
    });
    lignes("SELECT * FROM tblRoleResponsable", [&](TDbQuery& q) {
      roles.AddRoleResponsable(q.AsInteger(0), q.AsString(1), q.AsBoolean(2), q.AsInteger(3));
    });
    lignes("SELECT * FROM tblOptionParticipation", [&](TDbQuery& q) {
      options.AddOptionParticipation(q.AsInteger(0), q.AsString(1), q.AsBoolean(2), q.AsInteger(3));
    });
    lignes("SELECT * FROM tblIdentificationParticipant", [&](TDbQuery& q) {
      identifications.AddIdentificationParticipant(q.AsInteger(0), q.AsString(1), q.AsBoolean(2), q.AsBoolean(3),
                                                   q.AsInteger(4));
    });
    // One family holds the whole catalogue: the projects here do not sort.
    auto& famille = catalogue.Famille(1, QStringLiteral("Catalogue"), 0);
    lignes("SELECT id_Mesure, Mesure_Nom, Mesure_IncitatifExclusAgricole FROM tblMesure", [&](TDbQuery& q) {
      catalogue.Mesure(famille, q.AsInteger(0), q.AsString(1)).SetExclusIncitatifAgricole(q.AsBoolean(2));
    });
  }
  ~ReferenceExpediee() { KV::ARN::DefinirReferenceApplication(nullptr, false); }

  KV::ARN::TKVARNProjetReference Reference() { return {roles, options, dialogs.service}; }
  std::unique_ptr<KV::ARN::TKVARNProject> NouveauProjet() {
    return std::make_unique<KV::ARN::TKVARNProject>(Reference());
  }
  const KV::ARN::TKVARNMesureInfo& Mesure(int id) const { return *catalogue.familles.FindMesureByID(id); }
  const KV::ARN::TKVARNFournisseurElectricite& VelorMaudin() const { return fournisseurs.Items(1); }
  const KV::ARN::TKVARNFournisseurElectricite& AutreFournisseur() const { return fournisseurs.Items(2); }

  Kvarn::Storage::TDbConnection db;
  KV::ARN::TKVARNFournisseurElectriciteDict fournisseurs;
  KV::ARN::TKVARNRoleResponsableDict roles;
  KV::ARN::TKVARNOptionParticipationDict options;
  KV::ARN::TKVARNIdentificationParticipantDict identifications;
  CatalogueBuilder catalogue;
  ScriptedDialogs dialogs;
};

/// The example buildings of the reference data.
enum class Exemple {
  B1,  // commercial, existing, electricity, tariff 11: bonus
  B2,  // industrial, new, multi-source, tariff 13
  B3,  // agricultural, existing, electricity, tariff 14
  B4,  // private institutional, new, electricity, tariff 11: bonus
  B5,  // institutional, existing, fuel, tariff 11: not bonus
};

inline void Caracteriser(KV::ARN::TKVARNBatiment& site, Exemple exemple) {
  using namespace KV::ARN;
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
inline KV::ARN::TKVARNBatiment& AjouterBatiment(KV::ARN::TKVARNProject& prj, Exemple exemple) {
  auto site = std::make_unique<KV::ARN::TKVARNBatiment>(&prj);
  site->SetNo(prj.GetProchainNoBatiment());
  site->SetNom(QStringLiteral("Bâtiment %1").arg(site->No()));
  Caracteriser(*site, exemple);
  return prj.Sites().Add(std::move(site));
}

/// `x` thermostats (measure 240) in `site`, valid and computed.
inline KV::ARN::TKVARNMesureImplantee& AjouterThermostats(const ReferenceExpediee& ref, KV::ARN::TKVARNProject& prj,
                                                          KV::ARN::TKVARNBatiment& site, double x) {
  auto m = std::make_unique<KV::ARN::TKVARNMesureImplantee>(prj.GetProchainNoMesure());
  m->SetNoMesureID(240);
  m->SetMesureInfo(&ref.Mesure(240));
  m->ViderTousLesValeurs();
  m->SetValeurX(x);
  m->SetEtat(KV::ARN::TKVARNEtatMesure::Valide);
  return site.MesuresImplantees().Ajouter(std::move(m));
}

// Identifiers that pass their checks.
inline const QString kNEQValide = QStringLiteral("9999999999");
inline const QString kCompteValide = QStringLiteral("299 123 456 789");  // 12 digits, not a big customer
inline const QString kContratValide = QStringLiteral("312345678");
inline const QString kCompteurValide = QStringLiteral("12345678901");

/// The administrative data of a building supplied by the maker, complete
/// and valid.
inline void CompleterBatiment(const ReferenceExpediee& ref, KV::ARN::TKVARNBatiment& site) {
  site.SetFournisseurElectricite(&ref.VelorMaudin());
  site.SetNoCompteFournElec(kCompteValide);
  site.SetKVNoContrat(kContratValide);
  site.SetKVNoCompteur(kCompteurValide);
  site.SetAdresse(QStringLiteral("12, rue des Érables, Valbrune"));
}

/// A complete person responsible of `role`, principal.
inline KV::ARN::TKVARNResponsable& AjouterResponsable(KV::ARN::TKVARNProject& prj,
                                                      const KV::ARN::TKVARNRoleResponsable& role) {
  KV::ARN::TKVARNResponsable& p = prj.Responsables().Ajouter();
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
inline std::unique_ptr<KV::ARN::TKVARNProject> ProjetCompletPourEnvoi(ReferenceExpediee& ref) {
  auto prj = ref.NouveauProjet();
  KV::ARN::TKVARNBatiment& site = AjouterBatiment(*prj, Exemple::B2);
  prj->SealIt();
  AjouterThermostats(ref, *prj, site, 100);
  CompleterBatiment(ref, site);
  prj->SetTitre(QStringLiteral("Thermostats de l’usine"));
  prj->ChangerOptionParticipation(&ref.options.Items(1));
  prj->SetIdentificationParticipant(&ref.identifications.Items(1));
  prj->SetParticipantNoIdentification(kNEQValide);
  prj->SetParticipantNomEntreprise(QStringLiteral("Usinage Beaulieu inc."));
  prj->SetDateDebutTravaux(QDate(2018, 2, 1));
  prj->SetDateFinTravaux(QDate(2018, 6, 30));
  AjouterResponsable(*prj, ref.roles.ResponsableInterne());
  return prj;
}
