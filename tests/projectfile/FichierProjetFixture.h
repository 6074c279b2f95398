/*
 * FichierEssai holds the reference data, the project connection and the folder, and builds a new
 * store over them for each save or load. ProjetComplet and ProjetGrand fill projects through
 * AjouterMesureComplete, whose seed tells one measure from another. A round trip saves such a
 * project with Store().Enregistrer, reloads it with Charger, turns both into lines with Decrire
 * and compares these with AttendreMemesChamps. Valeur and Modifier reach the saved file through
 * connections of their own, to check or change it without the store.
 */
#pragma once

// Project files over the application object and the shipped reference
// data: a store with a project connection of its own in a temporary folder, a project whose every field
// holds a value other than its default, and a field-by-field description of
// a project to compare one with its reloaded self.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include "CalculTestFixture.h"
#include "CatalogueTestFixture.h"
#include "FichierProjet.h"
#include "ModelTestHelpers.h"
#include "ProjetTestFixture.h"
#include "ScriptedDialogs.h"

namespace Kvarn::Testing {

// Shared by the store's environment and by the direct connections of Valeur and Modifier, which
// must give the same password to open what the store wrote.
inline const QString kMotDePasseEssai = QStringLiteral("TarnWisp");

// The tests set `debugger` and `etape` directly, before the save or load they are meant to
// influence.
class FichierEssai {
public:
  // Empty texts count as NULL on the project connection. The connections that Valeur and Modifier
  // open do not set this.
  FichierEssai() { cnx.SetEmptyTextAsNull(true); }

  /// The store's environment; `familles` replaces the catalogue (a
  /// catalogue from which measures were withdrawn since the file was saved).
  Kvarn::TKVARNFichierProjetEnv Env(const Kvarn::TKVARNFamilleMesureList* familles = nullptr) {
    Kvarn::TKVAppARN& app = ReferenceExpediee::App();
    // The environment is built anew at each call. The debugger callback reads the member through
    // `this` when it is called, so the environment must not outlive this object; set `etape`
    // before asking for a store.
    return {cnx,
            [] { return kMotDePasseEssai; },
            QStringLiteral("KV-ARN"),
            QStringLiteral("5.1"),
            QStringLiteral("5.1.0.1"),
            familles ? *familles : app.ListeFamilleMesure(),
            app.ListeFourniseurElectricite(),
            app.ListeRoleResponsable(),
            app.ListeOptionParticipation(),
            app.ListeIdentificationParticipant(),
            app.Dialogs(),
            false,
            [this] { return debugger; },
            etape};
  }
  // A store lasts for one use here; what links a save to a later load is the connection `cnx`,
  // which stays between calls.
  Kvarn::TKVARNFichierProjet Store(const Kvarn::TKVARNFamilleMesureList* familles = nullptr) {
    return Kvarn::TKVARNFichierProjet(Env(familles));
  }

  // Only builds the path and creates nothing, so `nom` may name a file that does not exist or one
  // in a subfolder.
  QString Chemin(const QString& nom) const { return QDir(dir.path()).filePath(nom); }

  /// A new project loaded from `fichier`; `resultat` receives LoadFromFile's answer.
  std::unique_ptr<Kvarn::TKVARNProject> Charger(const QString& fichier, bool* resultat = nullptr,
                                                  const Kvarn::TKVARNFamilleMesureList* familles = nullptr,
                                                  bool ignoreProgAndVersion = false) {
    // The load starts from a new project, so no value can be left over from the one that was
    // saved. The project is returned even when the answer is false: a caller that cares must pass
    // `resultat`. An exception from the store goes through to the caller.
    auto prj = ref.NouveauProjet();
    const bool ok = Store(familles).Charger(*prj, fichier, ignoreProgAndVersion);
    if (resultat) *resultat = ok;
    return prj;
  }

  /// The first column of the first row of `sql` in the saved `fichier`.
  QVariant Valeur(const QString& fichier, const QString& sql) {
    // A separate connection shows what the file really holds, whatever the state of `cnx`, and the
    // read-only mode keeps a check from changing the file.
    Kvarn::Storage::TDbConnection db({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + fichier,
                                      QStringLiteral("OpenMode=ReadOnly"),
                                      QStringLiteral("Password=") + kMotDePasseEssai});
    db.Open();
    return db.ExecuteScalar(sql);
  }

  /// Saves `prj` as `nom` in the folder, closes the project connection and
  /// runs `sql` on the file, as another program would have written it.
  QString EcrireEtModifier(Kvarn::TKVARNProject& prj, const QString& nom, const QString& sql) {
    const QString fichier = Chemin(nom);
    // The answer of the save is not looked at; a save that throws leaves before the SQL runs.
    Store().Enregistrer(prj, fichier);
    // A save can leave the connection open on the file. It is closed first because SQLite locks
    // could stop the second connection from writing, and because the next load must see the
    // changed content.
    cnx.Close();
    Modifier(fichier, sql);
    return fichier;
  }

  /// Runs `sql` (a script) on the saved `fichier`.
  void Modifier(const QString& fichier, const QString& sql) {
    // This does not close `cnx`: a caller that has just saved closes it first, as EcrireEtModifier
    // does.
    Kvarn::Storage::TDbConnection db({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + fichier,
                                      QStringLiteral("OpenMode=ReadWrite"),
                                      QStringLiteral("Password=") + kMotDePasseEssai});
    db.Open();
    db.Execute(sql);
  }

  // Hidden files are included so that a leftover temporary file with a leading dot would show, and
  // the order by name lets tests compare with a fixed list. Subfolders are left out.
  QStringList Fichiers() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  // Declared first, so it is built before the connection and destroyed after it.
  ReferenceExpediee ref;
  Kvarn::Storage::TDbConnection cnx;
  QTemporaryDir dir;
  JournalEssai journal;
  // What the environment's debugger callback answers; false unless a test changes it.
  bool debugger = false;
  // Called during a save with the step reached. The failure tests use it to kill the process at a
  // chosen step; it is empty by default.
  std::function<void(Kvarn::TKVARNEtapeEnregistrement)> etape;
};

/// A measure of catalogue measure `mesureID` with every field set from
/// `graine` (distinct values for distinct seeds), in a state that counts.
inline Kvarn::TKVARNMesureImplantee& AjouterMesureComplete(Kvarn::TKVARNProject& prj,
                                                             Kvarn::TKVARNBatiment& site, int mesureID,
                                                             Kvarn::TKVARNWizard wizard, int graine) {
  using namespace Kvarn;
  using T = TKVARNTypeEconomie;
  // The sequence number is drawn from the project and not from the seed, so it follows the order
  // in which measures are added.
  auto m = std::make_unique<TKVARNMesureImplantee>(prj.GetProchainNoMesure());
  const double g = graine;
  // The suffix carries a degree sign, a dash, guillemets and an accent, so a wrong text encoding
  // shows on reload. Seed 7 gives "X n°7 – « é »" for the X description.
  const QString s = QStringLiteral(" n°%1 – « é »").arg(graine);
  m->SetNoMesureID(mesureID);
  // The ID and the catalogue entry are set separately, and Decrire reports them on separate lines.
  // `mesureID` must exist in the shipped catalogue.
  m->SetMesureInfo(&ReferenceExpediee::Mesure(mesureID));
  // The seven value IDs are offset from one another so that swapped columns show: seed 1 gives 2
  // for X, 3 for Y, 4 for Z, up to 8 for S.
  m->SetValeurXID(graine + 1);
  m->SetValeurX(100.5 + g);
  m->SetValeurXDesc(QStringLiteral("X") + s);
  m->SetValeurYID(graine + 2);
  m->SetValeurY(2.25 + g);
  m->SetValeurYDesc(QStringLiteral("Y") + s);
  m->SetValeurYFactRecherche(1.5 + g);
  m->SetValeurZID(graine + 3);
  m->SetValeurZ(3.125 + g);
  m->SetValeurZDesc(QStringLiteral("Z") + s);
  m->SetValeurKID(graine + 4);
  m->SetValeurK_Gain(1.1 + g);
  // The dollar factors 0.9, 0.8 and 0.7, and 0.45 for S, are the same for every seed. None has an
  // exact binary form, so a loss of digits on the way to the file and back would show.
  m->SetValeurK_Dollars(0.9);
  m->SetValeurKDesc(QStringLiteral("K") + s);
  m->SetValeurNID(graine + 5);
  m->SetValeurN_Gain(1.2 + g);
  m->SetValeurN_Dollars(0.8);
  m->SetValeurNDesc(QStringLiteral("N") + s);
  m->SetValeurPID(graine + 6);
  m->SetValeurP_Gain(1.3 + g);
  m->SetValeurP_Dollars(0.7);
  m->SetValeurPDesc(QStringLiteral("P") + s);
  m->SetValeurSID(graine + 7);
  m->SetValeurS(0.45);
  m->SetValeurSDesc(QStringLiteral("S") + s);
  m->SetDLCModele(QStringLiteral("Modèle DLC") + s);
  m->SetDLCEstVerifie(true);
  m->SetDLCEstValide(true);
  // The milliseconds are not zero, so cutting the time to whole seconds would show. UTC keeps the
  // machine's time zone out of the comparison.
  m->SetDLCDateValidation(QDateTime(QDate(2019, 3, 4), QTime(13, 14, 15, 167), Qt::UTC));
  m->SetDLCResultatValidation(QStringLiteral("Produit homologué") + s);
  m->SetDLCModeleHorticole(QStringLiteral("Horticole") + s);
  // The line break must survive the round trip. It does not upset the comparison, since Decrire
  // returns list entries and does not split on line ends.
  m->SetNoteComplementaire(QStringLiteral("Note\nsur deux lignes") + s);
  m->SetNoAHRI(QStringLiteral("AHRI-") + QString::number(graine));
  m->SetNoFactureKVRef(QStringLiteral("F-") + QString::number(graine));
  m->SetAgricoleNoModele(QStringLiteral("AG-") + QString::number(graine));
  m->SetAgricoleFabricant(QStringLiteral("Fabricant agricole") + s);
  m->SetEnergyStarUniqueID(QStringLiteral("ES-") + QString::number(graine));
  m->SetWizUsed(wizard);
  m->SetWizDLCIsDown(true);
  m->SetWizDLCProductID(QStringLiteral("P") + QString::number(graine));
  m->SetWizDLCDateDebutTravauxRequise(true);
  // 10 ms needs its leading zero: the description reads 07:08:09.010, which differs from .100 or
  // .1.
  m->SetWizDLCDateDebutTravaux(QDateTime(QDate(2018, 5, 6), QTime(7, 8, 9, 10), Qt::UTC));
  m->SetWizDLCReponseJSON(QStringLiteral("{\"dlc\": %1}").arg(graine));
  m->SetWizDLCRepFabricant(QStringLiteral("Fabricant") + s);
  m->SetWizDLCRepMarque(QStringLiteral("Marque") + s);
  m->SetWizDLCRepModele(QString(600, QLatin1Char('M')) + s);  // beyond its declared length of 500
  m->SetWizDLCRepFlux(4200.5 + g);
  // A negative ID, so a reader that turned it into 0 or dropped the sign would be noticed.
  m->SetWizDLCRepMesureID(-1);
  m->SetWizDLCRepMesureSuggeree(QStringLiteral("Suggestion") + s);
  m->SetWizDLCMesureSuggereeAcceptee(true);
  m->SetWizDLCNoteJustificative(QStringLiteral("Justification") + s);
  m->SetWizESUniqueID(QStringLiteral("U") + QString::number(graine));
  m->SetWizESReponseFrom(QStringLiteral("jeu de données") + s);
  m->SetWizESReponseJSON(QStringLiteral("{\"es\": %1}").arg(graine));
  m->SetWizESRepMarque(QStringLiteral("Marque ES") + s);
  m->SetWizESRepModele(QStringLiteral("Modèle ES") + s);
  m->SetWizESRepColdClimat(true);
  m->SetWizESRepCoolingCapacity(36000.5 + g);
  m->SetWizESRepHeatingCapacity(42000.25 + g);
  m->SetWizESRepMesureID(315);
  // Odd seeds give Valide and even ones the accepted suggestion, so a project with consecutive
  // seeds has both states.
  m->SetEtat(graine % 2 ? TKVARNEtatMesure::Valide : TKVARNEtatMesure::DLCWizSuggestionAcceptee);
  m->SetExclusIncitatifAgricole(true);
  // `k` runs from 1 to 3 over the curve types so that each curve has its own figures. With seed 1,
  // Energie gets a unit level of 0.05 + 0.01 = 0.06 and 51 percent, and Puissance gets 0.10 + 0.01
  // = 0.11 and 52 percent.
  int k = 0;
  for (TKVARNTypeCourbe type :
       {TKVARNTypeCourbe::Energie, TKVARNTypeCourbe::Puissance, TKVARNTypeCourbe::PuissanceGDP}) {
    // A reference into the measure itself: the assignments below change it in place.
    TKVARNAppuiCourbe& a = m->Appui(type);
    ++k;
    a.NiveauAppuiUnitaire = 0.05 * k + g / 100;
    a.PctAppuiUnitaire = 50 + k;
    a.AppuiUnitaireMultX = true;
    // False for Puissance alone (k is 2), so this flag differs from the X one on one curve and
    // exchanging the two would show.
    a.AppuiUnitaireMultY = k != 2;
    // The GDP fixed support is never written.
    a.AppuiFixe = type == TKVARNTypeCourbe::PuissanceGDP ? 0.0 : TKVARNMonnaie::DeReel(150.1234 * k + g).EnReel();
    a.NiveauAppui = 0.0123 * k + g / 1000;
    // Seed 7 gives 1007, 2007 and 3007. The IDs stay distinct between measures as long as the
    // seeds are below 1000.
    a.MesureCourbeID = 1000 * k + graine;
  }
  // The two kinds of energy differ, 12346 and 12001 for seed 1, so exchanging them would show. The
  // power figures below cannot differ in this way.
  m->SetEnergieEcono(T::Electrique, 12345 + graine);
  m->SetEnergieEcono(T::Admissible, 12000 + graine);
  // One power figure is written and read back into both kinds.
  m->SetPuissanceEcono(T::Electrique, 12.5 + g);
  m->SetPuissanceEcono(T::Admissible, 12.5 + g);
  m->SetPuissanceGDPEcono(T::Electrique, 3.25 + g);
  m->SetPuissanceGDPEcono(T::Admissible, 3.25 + g);
  // The building takes ownership; the reference returned is to the measure it now holds.
  return site.MesuresImplantees().Add(std::move(m));
}

/// A project whose every stored field holds a value other than its default:
/// the aggregator option, three buildings (supplied by the maker, by another
/// supplier, by none) of three measures each (lighting lookup, heat-pump
/// lookup, none), an internal and an external person. The texts kept from
/// a file already hold what a reload gives them.
inline std::unique_ptr<Kvarn::TKVARNProject> ProjetComplet() {
  using namespace Kvarn;
  using Ref = ReferenceExpediee;
  auto prj = Ref::NouveauProjet();
  prj->SetTitre(QStringLiteral("Rénovation « complète » de l’usine"));
  // The same option gives the reference and its text, so both agree with what a reload finds in
  // the reference data.
  const TKVARNOptionParticipation& option = Ref::Option(3);
  prj->SetOptionParticipation(&option);
  prj->SetOptionParticipationTXT(option.Description());
  prj->SetIdentificationParticipant(&Ref::Identification(2));
  prj->SetIdentificationParticipantTXT(Ref::Identification(2).Description());
  prj->SetParticipantNomEntreprise(QStringLiteral("Agrégation Beaulieu inc."));
  prj->SetParticipantNoIdentification(QStringLiteral("1234567890TQ0001"));
  prj->SetParticipantAdresseEntreprise(QStringLiteral("8, chemin du Lac, Valbrune"));
  prj->SetOrganismeExemptImpot(true);
  prj->SetIdentificationPartenaire(&Ref::Identification(3));
  prj->SetIdentificationPartenaireTXT(Ref::Identification(3).Description());
  prj->SetPartenaireNoIdentification(QStringLiteral("P-998877"));
  prj->SetPartenaireOrganismeExemptImpot(true);
  prj->SetProgrammeAppuiKV(TKVARNProgrammeAppui::OffreSimplifie);
  prj->SetRemunerationIncitativeAdmissible(true);
  prj->SetRemunerationIncitativeMontant(1234.56);
  prj->SetSoumisAnalyseEnergetique(true);
  prj->SetNoProjetsAnalyseEnergetique(QStringLiteral("WOQ-1234567;WOQ-7654321"));
  prj->SetDateDebutTravaux(QDate(2018, 2, 1));
  prj->SetDateFinTravaux(QDate(2018, 11, 30));

  TKVARNResponsable& interne = AjouterResponsable(*prj, Ref::Roles().ResponsableInterne());
  interne.SetRoleTXT(interne.Role()->Description());
  TKVARNResponsable& externe = AjouterResponsable(*prj, Ref::Roles().ResponsableExterne());
  externe.SetNomPrenom(QStringLiteral("Tremblay, Marc-André"));
  externe.SetRoleTXT(externe.Role()->Description());
  prj->SetPartenaireNomEntreprise(QStringLiteral("Partenaire Énergie ltée"));

  // Read in parallel with `fournisseurs`: building i takes example i and supplier i.
  const Exemple exemples[] = {Exemple::B1, Exemple::B2, Exemple::B4};
  // The null entry is the building without a supplier; it gets no account number, contract, meter,
  // address or end date from the loop below.
  const TKVARNFournisseurElectricite* fournisseurs[] = {&Ref::VelorMaudin(), &Ref::AutreFournisseur(), nullptr};
  // One counter for the whole project: the first building's measures take seeds 1 to 3, the
  // second's 4 to 6 and the third's 7 to 9.
  int graine = 0;
  for (int i = 0; i < 3; ++i) {
    TKVARNBatiment& site = AjouterBatiment(*prj, exemples[i]);
    site.SetConfirme(true);
    site.SetSourceTXT(SourceEnergieTXT(site.Source()));
    if (const TKVARNFournisseurElectricite* f = fournisseurs[i]) {
      site.SetFournisseurElectricite(f);
      site.SetFournisseurElectriciteTXT(f->Nom());
      site.SetNoCompteFournElec(kCompteValide);
      // The contract and meter numbers are set only for a supplier whose EstKV() is true; the
      // other supplier's building gets an address instead, "101, boulevard Industriel, Valbrune"
      // for i = 1.
      if (f->EstKV()) {
        site.SetKVNoContrat(kContratValide);
        site.SetKVNoCompteur(kCompteurValide);
      } else {
        site.SetAdresse(QStringLiteral("%1, boulevard Industriel, Valbrune").arg(100 + i));
      }
      // 15 October for the first building and 16 October for the second, both before the project's
      // own end date of 30 November.
      site.SetDateFinTravaux(QDate(2018, 10, 15 + i));
    }
    // The increment comes before the use, so seed 0 never occurs.
    AjouterMesureComplete(*prj, site, 30, TKVARNWizard::DLC_SolidState, ++graine);
    AjouterMesureComplete(*prj, site, 315, TKVARNWizard::EnerygyStar, ++graine);
    AjouterMesureComplete(*prj, site, 240, TKVARNWizard::Aucun, ++graine);
    // Done after all the changes to the building, because Decrire includes this flag and it must
    // not depend on which setters ran.
    site.SetValeurModifiee(false);
  }
  return prj;
}

/// Every stored field of `prj`, one "name=value" line each, in a fixed
/// order: equal descriptions are equal projects as the file keeps them.
inline QStringList Decrire(const Kvarn::TKVARNProject& prj) {
  using namespace Kvarn;
  QStringList l;
  // Values become text by type. Seventeen significant digits tell any two different doubles apart:
  // 0.9 prints as 0.90000000000000002. A null text and an empty one print alike, so storing an
  // empty text as NULL makes no difference.
  const auto v = [&l](const QString& nom, const QVariant& valeur) {
    QString texte =
        valeur.typeId() == QMetaType::Double ? QString::number(valeur.toDouble(), 'g', 17) : valeur.toString();
    // Date-times get a format with milliseconds, so losing them on reload counts as a difference.
    if (valeur.typeId() == QMetaType::QDateTime) texte = valeur.toDateTime().toString(Qt::ISODateWithMs);
    l << nom + u'=' + texte;
  };
  // References are compared by database ID and not by address, so two projects can be compared
  // even over separate catalogues. No reference gives 0.
  const auto id = [](const auto* reference) { return reference ? reference->DBID() : 0; };
  v("Projet.Version", TKVARNProject::TexteVersion(prj.VersionFichier()));
  // Database IDs belong to the description; the failure tests take theirs after the first save,
  // not before it.
  v("Projet.DBID", prj.DBID());
  v("Projet.Titre", prj.Titre());
  v("Projet.DernNoMesure", prj.DernNoMesure());
  v("Projet.DernNoBatiment", prj.DernNoBatiment());
  v("Projet.Option", id(prj.OptionParticipation()));
  v("Projet.OptionTXT", prj.OptionParticipationTXT());
  v("Projet.IdentificationParticipant", id(prj.IdentificationParticipant()));
  v("Projet.IdentificationParticipantTXT", prj.IdentificationParticipantTXT());
  v("Projet.ParticipantNom", prj.ParticipantNomEntreprise());
  v("Projet.ParticipantNo", prj.ParticipantNoIdentification());
  v("Projet.ParticipantAdresse", prj.ParticipantAdresseEntreprise());
  v("Projet.ExemptImpot", prj.OrganismeExemptImpot());
  v("Projet.IdentificationPartenaire", id(prj.IdentificationPartenaire()));
  v("Projet.IdentificationPartenaireTXT", prj.IdentificationPartenaireTXT());
  v("Projet.PartenaireNom", prj.PartenaireNomEntreprise());
  v("Projet.PartenaireNo", prj.PartenaireNoIdentification());
  v("Projet.PartenaireExemptImpot", prj.PartenaireOrganismeExemptImpot());
  v("Projet.Programme", Ord(prj.ProgrammeAppuiKV()));
  v("Projet.RemunAdmissible", prj.GetRemunerationIncitativeAdmissible());
  v("Projet.RemunMontant", prj.RemunerationIncitativeMontant());
  v("Projet.SoumisAnalyse", prj.SoumisAnalyseEnergetique());
  v("Projet.NoProjetsAnalyse", prj.NoProjetsAnalyseEnergetique());
  v("Projet.DateDebut", prj.GetDateDebutTravaux());
  v("Projet.DateFin", prj.GetDateFinTravaux());
  // The totals are described next to the fields they rest on, so a reloaded project must also
  // arrive at the same support.
  v("Projet.AppuiTotal", prj.GetAppuiTotal());
  // Lines carry no index: a person is known by position alone, so a changed order on reload
  // appears as differing fields.
  for (const auto& r : prj.Responsables()) {
    v("Responsable.Nom", r->NomPrenom());
    v("Responsable.Principal", r->EstPrincipal());
    v("Responsable.Role", id(r->Role()));
    v("Responsable.RoleTXT", r->RoleTXT());
    v("Responsable.Entreprise", r->NomEntrepriseExterne());
    v("Responsable.Telephone", r->Telephone());
    v("Responsable.Courriel", r->Courriel());
  }
  // Each building is followed by its own measures, so a measure reloaded under another building
  // shifts the lines and is noticed.
  for (const auto& b : prj.Sites()) {
    v("Batiment.DBID", b->DBID());
    v("Batiment.No", b->No());
    v("Batiment.Nom", b->Nom());
    v("Batiment.Confirme", b->Confirme());
    v("Batiment.Nature", Ord(b->Nature()));
    v("Batiment.NatureDetaillee", Ord(b->NatureDetaillee()));
    v("Batiment.Source", Ord(b->Source()));
    v("Batiment.SourceTXT", b->SourceTXT());
    v("Batiment.Marche", Ord(b->Marche()));
    v("Batiment.MarcheDetaille", Ord(b->MarcheDetaille()));
    v("Batiment.Tarif", b->Tarif());
    v("Batiment.TarifDetaille", b->TarifDetaille());
    v("Batiment.Fournisseur", id(b->FournisseurElectricite()));
    v("Batiment.FournisseurTXT", b->FournisseurElectriciteTXT());
    v("Batiment.Compte", b->NoCompteFournElec());
    v("Batiment.Adresse", b->Adresse());
    v("Batiment.Contrat", b->KVNoContrat());
    v("Batiment.Compteur", b->KVNoCompteur());
    v("Batiment.DateFin", b->DateFinTravaux());
    v("Batiment.ValeurModifiee", b->ValeurModifiee());
    v("Batiment.AppuiTotal", b->GetAppuiTotal());
    for (const auto& m : b->MesuresImplantees().Values()) {
      using T = TKVARNTypeEconomie;
      v("Mesure.NoSequentiel", m->NoSequentiel());
      v("Mesure.MesureID", m->NoMesureID());
      // A measure without a catalogue entry still shows its ID on the line above and 0 here.
      v("Mesure.Catalogue", m->MesureInfo() ? m->MesureInfo()->ID() : 0);
      // Related values share one line, separated by bars: a measure with seed 1 gives "2|101.5|X
      // n°1 – « é »".
      v("Mesure.X", QStringLiteral("%1|%2|%3").arg(m->ValeurXID()).arg(m->ValeurX(), 0, 'g', 17).arg(m->ValeurXDesc()));
      v("Mesure.Y", QStringLiteral("%1|%2|%3|%4")
                        .arg(m->ValeurYID())
                        .arg(m->ValeurY(), 0, 'g', 17)
                        .arg(m->ValeurYDesc())
                        .arg(m->ValeurYFactRecherche(), 0, 'g', 17));
      v("Mesure.Z", QStringLiteral("%1|%2|%3").arg(m->ValeurZID()).arg(m->ValeurZ(), 0, 'g', 17).arg(m->ValeurZDesc()));
      v("Mesure.K", QStringLiteral("%1|%2|%3|%4")
                        .arg(m->ValeurKID())
                        .arg(m->ValeurK_Gain(), 0, 'g', 17)
                        .arg(m->ValeurK_Dollars(), 0, 'g', 17)
                        .arg(m->ValeurKDesc()));
      v("Mesure.N", QStringLiteral("%1|%2|%3|%4")
                        .arg(m->ValeurNID())
                        .arg(m->ValeurN_Gain(), 0, 'g', 17)
                        .arg(m->ValeurN_Dollars(), 0, 'g', 17)
                        .arg(m->ValeurNDesc()));
      v("Mesure.P", QStringLiteral("%1|%2|%3|%4")
                        .arg(m->ValeurPID())
                        .arg(m->ValeurP_Gain(), 0, 'g', 17)
                        .arg(m->ValeurP_Dollars(), 0, 'g', 17)
                        .arg(m->ValeurPDesc()));
      v("Mesure.S", QStringLiteral("%1|%2|%3").arg(m->ValeurSID()).arg(m->ValeurS(), 0, 'g', 17).arg(m->ValeurSDesc()));
      v("Mesure.DLCModele", m->DLCModele());
      v("Mesure.DLCEstVerifie", m->DLCEstVerifie());
      v("Mesure.DLCEstValide", m->DLCEstValide());
      v("Mesure.DLCDateValidation", m->DLCDateValidation());
      v("Mesure.DLCResultatValidation", m->DLCResultatValidation());
      v("Mesure.DLCModeleHorticole", m->DLCModeleHorticole());
      v("Mesure.NoteComplementaire", m->NoteComplementaire());
      v("Mesure.NoAHRI", m->NoAHRI());
      v("Mesure.NoFactureKVRef", m->NoFactureKVRef());
      v("Mesure.AgricoleNoModele", m->AgricoleNoModele());
      v("Mesure.AgricoleFabricant", m->AgricoleFabricant());
      v("Mesure.EnergyStarUniqueID", m->EnergyStarUniqueID());
      v("Mesure.WizUsed", static_cast<int>(m->WizUsed()));
      v("Mesure.WizDLCIsDown", m->WizDLCIsDown());
      v("Mesure.WizDLCProductID", m->WizDLCProductID());
      v("Mesure.WizDLCDateDebutRequise", m->WizDLCDateDebutTravauxRequise());
      v("Mesure.WizDLCDateDebut", m->WizDLCDateDebutTravaux());
      v("Mesure.WizDLCReponseJSON", m->WizDLCReponseJSON());
      v("Mesure.WizDLCRepFabricant", m->WizDLCRepFabricant());
      v("Mesure.WizDLCRepMarque", m->WizDLCRepMarque());
      v("Mesure.WizDLCRepModele", m->WizDLCRepModele());
      v("Mesure.WizDLCRepFlux", m->WizDLCRepFlux());
      v("Mesure.WizDLCRepMesureID", m->WizDLCRepMesureID());
      v("Mesure.WizDLCRepMesureSuggeree", m->WizDLCRepMesureSuggeree());
      v("Mesure.WizDLCMesureSuggereeAcceptee", m->WizDLCMesureSuggereeAcceptee());
      v("Mesure.WizDLCNoteJustificative", m->WizDLCNoteJustificative());
      v("Mesure.WizESUniqueID", m->WizESUniqueID());
      v("Mesure.WizESReponseFrom", m->WizESReponseFrom());
      v("Mesure.WizESReponseJSON", m->WizESReponseJSON());
      v("Mesure.WizESRepMarque", m->WizESRepMarque());
      v("Mesure.WizESRepModele", m->WizESRepModele());
      v("Mesure.WizESRepColdClimat", m->WizESRepColdClimat());
      v("Mesure.WizESRepCoolingCapacity", m->WizESRepCoolingCapacity());
      v("Mesure.WizESRepHeatingCapacity", m->WizESRepHeatingCapacity());
      v("Mesure.WizESRepMesureID", m->WizESRepMesureID());
      v("Mesure.Etat", Ord(m->Etat()));
      v("Mesure.ExclusIncitatifAgricole", m->ExclusIncitatifAgricole());
      for (TKVARNTypeCourbe type :
           {TKVARNTypeCourbe::Energie, TKVARNTypeCourbe::Puissance, TKVARNTypeCourbe::PuissanceGDP}) {
        const TKVARNAppuiCourbe& a = m->Appui(type);
        // The curve type's number is part of the name, so a difference points to its curve; the
        // two flags print as 1 or 0.
        v(QStringLiteral("Mesure.Appui%1").arg(static_cast<int>(type)), QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                                                            .arg(a.NiveauAppuiUnitaire, 0, 'g', 17)
                                                                            .arg(a.PctAppuiUnitaire)
                                                                            .arg(a.AppuiUnitaireMultX)
                                                                            .arg(a.AppuiUnitaireMultY)
                                                                            .arg(a.AppuiFixe, 0, 'g', 17)
                                                                            .arg(a.NiveauAppui, 0, 'g', 17)
                                                                            .arg(a.MesureCourbeID));
      }
      // AjouterMesureComplete sets none of the three multiples, so these lines compare what the
      // measure itself answers for them.
      v("Mesure.EnergieAppuiUnitaireMultiple", m->EnergieAppuiUnitaireMultiple());
      v("Mesure.PuissanceAppuiUnitaireMultiple", m->PuissanceAppuiUnitaireMultiple());
      v("Mesure.PuissanceGDPAppuiUnitaireMultiple", m->PuissanceGDPAppuiUnitaireMultiple());
      // Electrique comes first, then Admissible: "12346|12001" for seed 1.
      v("Mesure.EnergieEcono",
        QStringLiteral("%1|%2").arg(m->EnergieEcono(T::Electrique)).arg(m->EnergieEcono(T::Admissible)));
      v("Mesure.PuissanceEcono",
        QStringLiteral("%1|%2").arg(m->PuissanceEcono(T::Electrique)).arg(m->PuissanceEcono(T::Admissible)));
      v("Mesure.PuissanceGDPEcono",
        QStringLiteral("%1|%2").arg(m->PuissanceGDPEcono(T::Electrique)).arg(m->PuissanceGDPEcono(T::Admissible)));
      v("Mesure.AppuiTotal", m->GetAppuiTotal());
    }
  }
  return l;
}

/// The lines of two descriptions that differ, for a readable failure.
inline void AttendreMemesChamps(const QStringList& attendu, const QStringList& obtenu) {
  // The sizes are checked first because the loop would otherwise read past the end of a shorter
  // `obtenu`. ASSERT leaves only this function: the calling test goes on.
  ASSERT_EQ(attendu.size(), obtenu.size()) << "attendu:\n"
                                           << attendu.join(u'\n').toStdString() << "\nobtenu:\n"
                                           << obtenu.join(u'\n').toStdString();
  // EXPECT lets the loop continue, so one run lists all the differing lines.
  for (int i = 0; i < attendu.size(); ++i) EXPECT_EQ(attendu[i], obtenu[i]) << "ligne " << i;
}

/// ProjetComplet with `batiments` buildings of `mesures` measures each.
inline std::unique_ptr<Kvarn::TKVARNProject> ProjetGrand(int batiments, int mesures) {
  using namespace Kvarn;
  // The count comes on top of the complete project: ProjetGrand(5, 4) has 3 + 5 = 8 buildings and
  // 9 + 20 = 29 measures.
  auto prj = ProjetComplet();
  // The first seed used is 101, well above the 1 to 9 of ProjetComplet, so the added measures
  // repeat none of its values that follow the seed.
  int graine = 100;
  for (int i = 0; i < batiments; ++i) {
    // The examples are taken in turn, so the sixth building uses the same one as the first.
    TKVARNBatiment& site = AjouterBatiment(*prj, static_cast<Exemple>(i % 5));
    // The text is set as in ProjetComplet, so that it already holds what a reload gives.
    site.SetSourceTXT(SourceEnergieTXT(site.Source()));
    // Even positions take catalogue measure 240 and odd ones 30. With four measures per building,
    // the third measure of the second building has seed 100 + 4 + 3 = 107.
    for (int j = 0; j < mesures; ++j)
      AjouterMesureComplete(*prj, site, j % 2 ? 30 : 240, TKVARNWizard::DLC_SolidState, ++graine);
  }
  return prj;
}

}  // namespace Kvarn::Testing
