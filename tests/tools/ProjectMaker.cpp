/*
 * Builds complete example projects in memory from fixed tables of buildings and measures, on top
 * of the reference data of the running application, which must be initialised first.
 * BuildExampleProject calls Build with a growing number of thermostats until the project falls on
 * the side of the support threshold that was asked. Build adds the buildings first, then seals the
 * project if asked, then adds the people and the measures, and at the end validates the measures
 * and clears the modified mark. Parsing a programme name and listing building names need no
 * application.
 */
#include "ProjectMaker.h"

#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "FichierProjet.h"
#include "Batiment.h"
#include "MesureImplantee.h"
#include "Projet.h"

#include <QDate>

#include <stdexcept>
#include <vector>

namespace Kvarn::Testing {
namespace {

using MD = TKVARNMarcheDetaille;
using ND = TKVARNNatureDetaillee;
using S = TKVARNSourceEnergie;
using TProgramme = TExampleProject::TProgramme;

// The name is UTF-8 text and is converted with fromUtf8 wherever it is used.
struct TSiteRow {
  const char* name;
  MD marche;
  ND nature;
  S source;
  TKVARNTarifDetaille tarif;
};

// The first building of each programme carries the thermostats that put the
// total on the side of the threshold asked.
const std::vector<TSiteRow>& Sites(TProgramme programme) {
  // Static, so the reference returned stays valid for the whole run.
  static const std::vector<TSiteRow> principal = {
      {"Siège social & entrepôt", MD::Commercial, ND::BatimentExistant, S::Electrique, 11},
      {"Usine Nord", MD::Industriel, ND::ModernisationEquipements, S::Multiple, 13},
      {"Collège Saint-Roch", MD::InstitutionnelPrive, ND::NouveauBatiment, S::Combustible, 12},
  };
  static const std::vector<TSiteRow> agricole = {
      {"Serres du rang 4", MD::Agricole, ND::BatimentExistant, S::Electrique, 14},
      {"Étable & laiterie", MD::Agricole, ND::Agrandissement, S::Combustible, 11},
  };
  // Copies the first row of each of the two tables above, so it has to come after them. Both rows
  // are electric buildings.
  static const std::vector<TSiteRow> mixte = {principal[0], agricole[0]};
  switch (programme) {
    case TProgramme::Agricole:
      return agricole;
    case TProgramme::Mixte:
      return mixte;
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumeration.
    case TProgramme::Principal:
      break;
  }
  return principal;
}

// Creates a measure from its catalogue id, fills it and hands it to the building, which owns it
// from then on; the result refers to the stored object.
TKVARNMesureImplantee& AddMeasure(TKVARNProject& prj, TKVARNBatiment& site, int id, double x, TKVARNEtatMesure etat,
                                  const QString& note, const QString& justification = {}) {
  const TKVARNMesureInfo* info = AppARN()->ListeFamilleMesure().FindMesureByID(id);
  // An id that the reference data lacks stops the build with that id in the message, rather than
  // leaving a measure without its catalogue information.
  if (!info) throw std::runtime_error("mesure absente des données de référence : " + std::to_string(id));
  auto m = std::make_unique<TKVARNMesureImplantee>(prj.GetProchainNoMesure());
  m->SetNoMesureID(id);
  m->SetMesureInfo(info);
  // Comes before the values are set, so that clearing cannot remove them.
  m->ViderTousLesValeurs();
  m->SetValeurX(x);
  // The text form of the same X: 4000 gives "4000". QString::number keeps six significant digits
  // by default, so 1000000 would read "1e+06"; the values used here stay below that.
  m->SetValeurXDesc(QString::number(x));
  m->SetNoteComplementaire(note);
  m->SetWizDLCNoteJustificative(justification);
  m->SetEtat(etat);
  return site.MesuresImplantees().Ajouter(std::move(m));
}

// The further measures of ManyMeasures: catalogue measure, building (by
// position, wrapped), X, state, note, justification.
struct TMeasureRow {
  int id;
  // Taken modulo the number of buildings, so a row never points past the last one.
  size_t site;
  double x;
  TKVARNEtatMesure etat;
  const char* note;
  const char* justification;
};
// With three buildings the first gets five of these rows and the others two each. With two
// buildings, position 2 wraps to 2 % 2 = 0, and the first gets seven.
const TMeasureRow kMoreMeasures[] = {
    {30, 0, 4000, TKVARNEtatMesure::Valide, "Gradation & détecteurs", ""},
    {40, 0, 120, TKVARNEtatMesure::Valide, "", ""},
    {220, 0, 2000, TKVARNEtatMesure::NonValide, "", ""},
    {222, 0, 4, TKVARNEtatMesure::DLCWizSuggestionRefusee, "", "Produit équivalent, fiche jointe"},
    {230, 0, 21, TKVARNEtatMesure::Valide, "", ""},
    {214, 1, 300, TKVARNEtatMesure::Valide, "", ""},
    {232, 1, 4, TKVARNEtatMesure::DLCWizNonVerifiee, "", ""},
    {241, 2, 10000, TKVARNEtatMesure::Valide, "", ""},
    {501, 2, 10, TKVARNEtatMesure::Valide, "Remplace la chaudière de 1998", ""},
};

TKVARNResponsable& AddPerson(TKVARNProject& prj, const TKVARNRoleResponsable& role, const QString& name,
                             const QString& mail) {
  TKVARNResponsable& p = prj.Responsables().Ajouter();
  p.SetNomPrenom(name);
  p.SetTelephone(QStringLiteral("819 555-0142"));
  p.SetCourriel(mail);
  p.SetRole(&role);
  prj.Responsables().SetResponsablePrincipale(p);
  return p;
}

// Makes one whole project; thermostats becomes the X of measure 240 in the first building, the
// quantity that the caller varies to move the total.
std::unique_ptr<TKVARNProject> Build(const TExampleProject& example, int thermostats) {
  TKVAppARN& app = *AppARN();
  TARNDM* dm = ARNDM();
  if (!dm) throw std::runtime_error("no data module");
  auto prj = std::make_unique<TKVARNProject>(ContexteProjetAvecFichier(app, *dm));
  prj->SetTitre(example.Title);
  // The option alone: fitting the people to it now would add an empty
  // partner, and the people made below fit it already.
  prj->SetOptionParticipation(&app.ListeOptionParticipation().Items(2));
  // Entries are picked by position here and for the supplier below, so the example follows the
  // order of the reference lists. Participant and partner share the same kind of identification.
  prj->SetIdentificationParticipant(&app.ListeIdentificationParticipant().Items(1));
  prj->SetIdentificationPartenaire(&app.ListeIdentificationParticipant().Items(1));
  prj->SetParticipantNomEntreprise(QStringLiteral("Fermes & Usines Beaulieu inc."));
  prj->SetParticipantNoIdentification(QStringLiteral("9999999999"));
  prj->SetParticipantAdresseEntreprise(QStringLiteral("12, rue des Érables, Valbrune"));
  prj->SetPartenaireNomEntreprise(QStringLiteral("Conseils Énergie Lavoie"));
  prj->SetPartenaireNoIdentification(QStringLiteral("8888888888"));
  prj->SetDateDebutTravaux(QDate(2018, 2, 1));
  prj->SetDateFinTravaux(QDate(2018, 6, 30));

  // Plain pointers for adding measures later; the project owns the buildings.
  std::vector<TKVARNBatiment*> sites;
  for (const TSiteRow& row : Sites(example.Programme)) {
    auto site = std::make_unique<TKVARNBatiment>(prj.get());
    site->SetNo(prj->GetProchainNoBatiment());
    site->SetNom(QString::fromUtf8(row.name));
    site->SetMarcheDetaille(row.marche);
    site->SetNatureDetaillee(row.nature);
    site->SetSource(row.source);
    site->SetTarifDetaille(row.tarif);
    site->SetFournisseurElectricite(&app.ListeFourniseurElectricite().Items(1));
    site->SetNoCompteFournElec(QStringLiteral("299 123 456 789"));
    site->SetKVNoContrat(QStringLiteral("312345678"));
    site->SetKVNoCompteur(QStringLiteral("12345678901"));
    // The street number comes from the building number: building 2 is at "20, chemin du Lac,
    // Valbrune".
    site->SetAdresse(QStringLiteral("%1, chemin du Lac, Valbrune").arg(site->No() * 10));
    sites.push_back(&prj->Sites().Add(std::move(site)));
  }
  // Once all the buildings are in, and before any person or measure is added.
  if (example.Sealed) prj->SealIt();

  const TKVARNRoleResponsableDict& roles = app.ListeRoleResponsable();
  AddPerson(*prj, roles.ResponsableInterne(), QStringLiteral("Lavoie, Hélène"), QStringLiteral("h.lavoie@exemple.qc"));
  TKVARNResponsable& partner =
      AddPerson(*prj, roles.ResponsableExterne(), QStringLiteral("Tremblay, Marc"), QStringLiteral("m.tremblay@exemple.qc"));
  // Reads back the partner's company set above, so the person and the project name the same firm.
  partner.SetNomEntrepriseExterne(prj->PartenaireNomEntreprise());

  // Measures of four families in four states, some with a note.
  AddMeasure(*prj, *sites[0], 240, thermostats, TKVARNEtatMesure::Valide,
             QStringLiteral("Thermostats « communicants » & programmables"));
  // Index 1 needs no check, as every programme has at least two buildings; only the main one has a
  // third.
  AddMeasure(*prj, *sites[1], 40, 20, TKVARNEtatMesure::EnAttente, QStringLiteral("Attend la gradation"));
  AddMeasure(*prj, *sites[1], 230, 50, TKVARNEtatMesure::NonValide, {});
  if (sites.size() > 2) AddMeasure(*prj, *sites[2], 41, 200, TKVARNEtatMesure::Valide, {});
  if (example.ManyMeasures)
    for (const TMeasureRow& row : kMoreMeasures)
      AddMeasure(*prj, *sites[row.site % sites.size()], row.id, row.x, row.etat, QString::fromUtf8(row.note),
                 QString::fromUtf8(row.justification));
  // Only after all the measures are in place, so that each building is validated with its full
  // set.
  for (TKVARNBatiment* site : sites) site->ValiderMesures();
  // Last, so that none of the setters above leaves the new project marked as modified.
  prj->ClearModified();
  return prj;
}

}  // namespace

// The match is exact, case included. On an unknown word the result is false and programme keeps
// its former value.
bool ParseProgramme(const QString& text, TExampleProject::TProgramme& programme) {
  if (text == QLatin1String("principal"))
    programme = TProgramme::Principal;
  else if (text == QLatin1String("agricole"))
    programme = TProgramme::Agricole;
  else if (text == QLatin1String("mixte"))
    programme = TProgramme::Mixte;
  else
    return false;
  return true;
}

std::unique_ptr<TKVARNProject> BuildExampleProject(const TExampleProject& example) {
  // The fewest thermostats that reach the threshold, or a single one below.
  for (int thermostats : example.ThresholdReached ? std::vector<int>{20, 60, 120, 250, 500} : std::vector<int>{1}) {
    // Each try starts from an empty project, so nothing of a rejected one carries over.
    auto prj = Build(example, thermostats);
    // If 20 thermostats stay below the threshold, that project is dropped and 60 is tried, up to
    // 500. For the other side, a single thermostat is the only try.
    if (prj->GetSeuilAppuiAtteint() == example.ThresholdReached) return prj;
  }
  // Reached when no try fits. The message tells the state that was met, the opposite of the one
  // asked.
  throw std::runtime_error(example.ThresholdReached ? "le seuil n’est pas atteint" : "le seuil est atteint");
}

// Gives the names in the order in which Build adds the buildings, without making a project.
QStringList ExampleBuildingNames(TExampleProject::TProgramme programme) {
  QStringList names;
  for (const TSiteRow& row : Sites(programme)) names << QString::fromUtf8(row.name);
  return names;
}

}  // namespace Kvarn::Testing
