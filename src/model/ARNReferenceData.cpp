/*
 * Fills the in-memory reference data from the database, with a loader per table or group of tables
 * that reads whole tables and adds an object or entry per row. The catalogue comes after families
 * and conditions because it files each measure under a family and checks its condition ids. Choice
 * values and measure conditions are each read in one pass and grouped in hash maps by parent id,
 * instead of being queried per parent. A std::exception from a loader comes out as one
 * EVeskException with a common prefix, and the containers keep what was already added.
 */
#include "ARNReferenceData.h"

#include "ARNCatalogueChoix.h"
#include "ARNErrors.h"
#include "Database.h"
#include "VeskException.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Kvarn::inline Model {

using Kvarn::Storage::TDbConnection;
using Kvarn::Storage::TDbQuery;

namespace {

QString F(const char* name) { return QString::fromLatin1(name); }

// Columns are fetched by name here, so the order of the select list is free, unlike in the
// choice-value, catalogue and condition reads, which go by position.
void ChargerFournisseurs(TDbConnection& db, TKVARNFournisseurElectriciteDict& dict) {
  TDbQuery q(db, F("SELECT id_FournisseurElectricite, FournisseurElectricite_Nom, FournisseurElectricite_EstKV,"
                   " FournisseurElectricite_Ordre FROM tblFournisseurElectricite"));
  for (q.Open(); !q.Eof(); q.Next())
    dict.AddFournisseurElectricite(
        q.AsInteger(F("id_FournisseurElectricite")), q.AsString(F("FournisseurElectricite_Nom")),
        q.AsBoolean(F("FournisseurElectricite_EstKV")), q.AsInteger(F("FournisseurElectricite_Ordre")));
}

void ChargerRoles(TDbConnection& db, TKVARNRoleResponsableDict& dict) {
  TDbQuery q(db, F("SELECT id_RoleResponsable, RoleResponsable_Description, RoleResponsable_EstInterne,"
                   " RoleResponsable_Ordre FROM tblRoleResponsable"));
  for (q.Open(); !q.Eof(); q.Next())
    dict.AddRoleResponsable(q.AsInteger(F("id_RoleResponsable")), q.AsString(F("RoleResponsable_Description")),
                            q.AsBoolean(F("RoleResponsable_EstInterne")), q.AsInteger(F("RoleResponsable_Ordre")));
}

void ChargerOptions(TDbConnection& db, TKVARNOptionParticipationDict& dict) {
  TDbQuery q(db, F("SELECT id_OptionParticipation, OptionParticipation_Description, OptionParticipation_EstInterne,"
                   " OptionParticipation_Ordre FROM tblOptionParticipation"));
  for (q.Open(); !q.Eof(); q.Next())
    dict.AddOptionParticipation(
        q.AsInteger(F("id_OptionParticipation")), q.AsString(F("OptionParticipation_Description")),
        q.AsBoolean(F("OptionParticipation_EstInterne")), q.AsInteger(F("OptionParticipation_Ordre")));
}

void ChargerIdentifications(TDbConnection& db, TKVARNIdentificationParticipantDict& dict) {
  TDbQuery q(db, F("SELECT id_IdentificationParticipant, IdentificationParticipant_Description,"
                   " IdentificationParticipant_ARN, IdentificationParticipant_Agricole,"
                   " IdentificationParticipant_Ordre FROM tblIdentificationParticipant"));
  for (q.Open(); !q.Eof(); q.Next())
    dict.AddIdentificationParticipant(
        q.AsInteger(F("id_IdentificationParticipant")), q.AsString(F("IdentificationParticipant_Description")),
        q.AsBoolean(F("IdentificationParticipant_ARN")), q.AsBoolean(F("IdentificationParticipant_Agricole")),
        q.AsInteger(F("IdentificationParticipant_Ordre")));
}

void ChargerFamilles(TDbConnection& db, TKVARNFamilleMesureList& familles) {
  TDbQuery q(db, F("SELECT id_FamilleMesure, FamilleMesure_Nom, FamilleMesure_FamilleMesureParentID,"
                   " FamilleMesure_Ordre, FamilleMesure_NoHelpTopic, FamilleMesure_AssistantNo FROM tblFamilleMesure"));
  for (q.Open(); !q.Eof(); q.Next()) {
    auto famille = std::make_unique<TKVARNFamilleMesureInfo>(familles);
    famille->SetID(q.AsInteger(F("id_FamilleMesure")));
    famille->SetNom(q.AsString(F("FamilleMesure_Nom")));
    famille->SetParentCatID(q.AsInteger(F("FamilleMesure_FamilleMesureParentID")));
    famille->SetOrdre(q.AsInteger(F("FamilleMesure_Ordre")));
    famille->SetNoHelpTopic(q.AsInteger(F("FamilleMesure_NoHelpTopic")));
    famille->SetAssistantNo(q.AsInteger(F("FamilleMesure_AssistantNo")));
    // Read before the move: inside a single call the argument could be moved out of famille before
    // famille->ID() was evaluated, which would dereference a null pointer.
    const int id = famille->ID();
    familles.Add(id, std::move(famille));
  }
}

void ChargerListesChoix(TDbConnection& db, TKVARNListeChoixDict& listes) {
  // Every list is read before the values of the first are asked for. The
  // values are read in one pass and handed to their lists in row order,
  // which is the order of a look-up by list; values of no list are left.
  std::vector<std::pair<int, QString>> lignes;
  {
    // The enclosing block ends this query's lifetime before the query on the values is created on
    // the same connection.
    TDbQuery q(db, F("SELECT id_ListeChoix, ListeChoix_Code FROM tblListeChoix"));
    for (q.Open(); !q.Eof(); q.Next())
      lignes.emplace_back(q.AsInteger(F("id_ListeChoix")), q.AsString(F("ListeChoix_Code")));
  }
  std::unordered_map<int, std::vector<TKVARNListeChoixValeurDonnees>> valeursParListe;
  // Without lists no value could find a parent, so the value table is then not queried.
  if (!lignes.empty()) {
    TDbQuery valeurs(db, F("SELECT id_ListeChoixValeur, ListeChoixValeur_ListeChoixID, ListeChoixValeur_Description,"
                           " ListeChoixValeur_WizValeurMax, ListeChoixValeur_Ordre, ListeChoixValeur_ActifBE,"
                           " ListeChoixValeur_ActifNB, ListeChoixValeur_ValeurBE, ListeChoixValeur_ValeurNB,"
                           " ListeChoixValeur_Actif2BE, ListeChoixValeur_Actif2NB, ListeChoixValeur_Valeur2BE,"
                           " ListeChoixValeur_Valeur2NB FROM tblListeChoixValeur"));
    for (valeurs.Open(); !valeurs.Eof(); valeurs.Next()) {
      // Positions follow the select list above: 0 is the value's own id, 1 the id of its list,
      // used below as the map key, and 2 to 12 the data. Inserting or reordering a column there
      // means renumbering these reads.
      TKVARNListeChoixValeurDonnees d;
      d.ID = valeurs.AsInteger(0);
      d.Description = valeurs.AsString(2);
      d.WizValeurMax = valeurs.AsFloat(3);
      d.Ordre = valeurs.AsInteger(4);
      d.ActifBE = valeurs.AsBoolean(5);
      d.ActifNB = valeurs.AsBoolean(6);
      d.ValeurBE = valeurs.AsFloat(7);
      d.ValeurNB = valeurs.AsFloat(8);
      d.Actif2BE = valeurs.AsBoolean(9);
      d.Actif2NB = valeurs.AsBoolean(10);
      d.Valeur2BE = valeurs.AsFloat(11);
      d.Valeur2NB = valeurs.AsFloat(12);
      valeursParListe[valeurs.AsInteger(1)].push_back(std::move(d));
    }
  }
  for (const auto& [id, code] : lignes) {
    auto liste = std::make_unique<TKVARNListeChoix>(id, code);
    // A list without values is still added, with no choices in it; find is used so that the
    // look-up creates no map entry.
    if (const auto found = valeursParListe.find(id); found != valeursParListe.end()) {
      for (TKVARNListeChoixValeurDonnees& d : found->second) {
        // Saved first because d has been handed to the new value object by the time Add runs.
        const int idValeur = d.ID;
        liste->ListeChoix().Add(idValeur, std::make_unique<TKVARNListeChoixValeur>(std::move(d)));
      }
    }
    listes.Add(id, std::move(liste));
  }
}

void ChargerConditions(TDbConnection& db, TKVARNConditionDict& conditions) {
  TDbQuery q(db, F("SELECT id_Condition, Condition_Description FROM tblCondition"));
  for (q.Open(); !q.Eof(); q.Next()) {
    const int id = q.AsInteger(F("id_Condition"));
    conditions.Add(id, std::make_unique<TKVARNCondition>(id, q.AsString(F("Condition_Description"))));
  }
}

void ChargerFiltres(TDbConnection& db, TKVARNFiltresMesures& filtres) {
  TDbQuery q(db, F("SELECT FiltreMesure_FiltreID, FiltreMesure_MesureID FROM tblFiltreMesure"));
  // A filter id collects its measure ids in row order. They are not checked against the catalogue,
  // which is loaded later, and a repeated row gives a repeated id.
  for (q.Open(); !q.Eof(); q.Next())
    filtres[q.AsInteger(F("FiltreMesure_FiltreID"))].push_back(q.AsInteger(F("FiltreMesure_MesureID")));
}

// The inputs of a catalogue row in the order of the select list.
constexpr std::array<char, 7> kEntrees{'X', 'Y', 'Z', 'S', 'K', 'N', 'P'};

// One input of a row as plain numbers, before its code is cast to the input's own type; this lets
// the seven inputs share one array and one reading loop.
struct TEntreeLue {
  bool Actif = false;
  int Code = 0;
  int ListeChoixID = 0;
  double ValeurMin = 0.0;
  double ValeurMax = 0.0;
};

// A catalogue row held between reading and building, so that the catalogue query has ended before
// the condition queries run and the measures are created.
struct TLigneMesure {
  int ID = 0;
  QString Nom;
  int Ordre = 0;
  int FamilleID = 0;
  int CalculMesureID = 0;
  int NoHelpTopic = 0;
  std::array<TEntreeLue, 7> Entrees;
  // Counted from 0, while the columns count from 1: A[0] holds Mesure_A1Actif.
  std::array<bool, 12> A{};
  bool ExclusIncitatifAgricole = false;
  bool DoublonInterdit = false;
};

// Builds a column name from the input's letter and a suffix: 'X' and "ValeurMin" give
// "Mesure_XValeurMin".
QString ColonneEntree(char entree, const char* suffixe) {
  return QStringLiteral("Mesure_") + QLatin1Char(entree) + QLatin1String(suffixe);
}

// The select list of the catalogue: the measure's own columns, then five
// columns per input in the order of kEntrees, the twelve additional-field
// flags and the two last flags; LireCatalogue reads them by position.
constexpr std::array<const char*, 5> kColonnesEntree{"Actif", "TypeSaisiCODE", "ListeChoixID", "ValeurMin",
                                                     "ValeurMax"};
// The measure's own columns take positions 0 to 5, so the inputs start at 6. Seven inputs of five
// columns fill 6 to 40, the twelve flags 41 to 52, and the two last flags 53 and 54. Adding an own
// column shifts everything after it, and this constant must change with it.
constexpr int kPremiereEntree = 6;
constexpr int kPremierA = kPremiereEntree + int(kEntrees.size() * kColonnesEntree.size());
constexpr int kNombreA = 12;

// The input columns come from the same arrays whose sizes give LireCatalogue its steps, so their
// number stays in agreement. The six leading names and the order of the five suffixes are matched
// by hand in the reads.
QString SelectCatalogue() {
  QStringList colonnes{F("id_Mesure"),
                       F("Mesure_Nom"),
                       F("Mesure_Ordre"),
                       F("Mesure_FamilleMesureID"),
                       F("Mesure_CalculMesureID"),
                       F("Mesure_NoHelpTopic")};
  for (char e : kEntrees)
    for (const char* suffixe : kColonnesEntree) colonnes << ColonneEntree(e, suffixe);
  for (int i = 1; i <= kNombreA; ++i) colonnes << QStringLiteral("Mesure_A%1Actif").arg(i);
  colonnes << F("Mesure_IncitatifExclusAgricole") << F("Mesure_DoublonInterdit");
  return QStringLiteral("SELECT ") + colonnes.join(QStringLiteral(", ")) + QStringLiteral(" FROM tblMesure");
}

std::vector<TLigneMesure> LireCatalogue(TDbConnection& db) {
  std::vector<TLigneMesure> lignes;
  TDbQuery q(db, SelectCatalogue());
  for (q.Open(); !q.Eof(); q.Next()) {
    TLigneMesure l;
    l.ID = q.AsInteger(0);
    l.Nom = q.AsString(1);
    l.Ordre = q.AsInteger(2);
    l.FamilleID = q.AsInteger(3);
    l.CalculMesureID = q.AsInteger(4);
    l.NoHelpTopic = q.AsInteger(5);
    for (std::size_t i = 0; i < kEntrees.size(); ++i) {
      TEntreeLue& e = l.Entrees[i];
      // For Z, i is 2 and c is 6 + 2 * 5 = 16, so its active flag is read at 16 and its minimum at
      // 19.
      const int c = kPremiereEntree + int(i * kColonnesEntree.size());
      e.Actif = q.AsBoolean(c);
      e.Code = q.AsInteger(c + 1);
      e.ListeChoixID = q.AsInteger(c + 2);
      e.ValeurMin = q.AsFloat(c + 3);
      e.ValeurMax = q.AsFloat(c + 4);
    }
    for (int i = 0; i < kNombreA; ++i) l.A[std::size_t(i)] = q.AsBoolean(kPremierA + i);
    l.ExclusIncitatifAgricole = q.AsBoolean(kPremierA + kNombreA);
    l.DoublonInterdit = q.AsBoolean(kPremierA + kNombreA + 1);
    lignes.push_back(std::move(l));
  }
  return lignes;
}

// Generic over the type of the code, so the inputs need not share one enum while the copying stays
// in one place.
template <typename Code>
void Affecter(TKVARNEntreeMesure<Code>& entree, const TEntreeLue& lue) {
  entree.Actif = lue.Actif;
  entree.TypeSaisiCODE = static_cast<Code>(lue.Code);  // stored as read, unchecked
  entree.ListeChoixID = lue.ListeChoixID;
  entree.ValeurMin = lue.ValeurMin;
  entree.ValeurMax = lue.ValeurMax;
}

// The indexes into Entrees must follow the letters of kEntrees. Reordering the letters without
// these calls would load one input's type and limits into another, and nothing here would report
// it.
void Remplir(TKVARNMesureInfo& m, const TLigneMesure& l) {
  m.SetID(l.ID);
  m.SetNom(l.Nom);
  m.SetOrdre(l.Ordre);
  m.SetFamilleID(l.FamilleID);
  m.SetMesureCalculID(l.CalculMesureID);
  m.SetNoHelpTopic(l.NoHelpTopic);
  Affecter(m.X(), l.Entrees[0]);
  Affecter(m.Y(), l.Entrees[1]);
  Affecter(m.Z(), l.Entrees[2]);
  Affecter(m.S(), l.Entrees[3]);
  Affecter(m.K(), l.Entrees[4]);
  Affecter(m.N(), l.Entrees[5]);
  Affecter(m.P(), l.Entrees[6]);
  // SetAActif is called with 1 to 12 and the array is indexed from 0, so field 12 takes its flag
  // from index 11.
  for (int i = 1; i <= 12; ++i) m.SetAActif(i, l.A[std::size_t(i - 1)]);
  m.SetExclusIncitatifAgricole(l.ExclusIncitatifAgricole);
  m.SetDoublonInterdit(l.DoublonInterdit);
}

/// The condition ids of every measure in one of the two condition tables,
/// read in one pass; each measure's ids keep the row order, which is the
/// order of a look-up by measure.
class TLecteurConditions {
public:
  // Table and column names are placed in the SQL text because identifiers cannot be bound as
  // parameters; the callers pass literals. The condition is selected first and the measure second,
  // hence column 1 is the map key and column 0 the stored id.
  TLecteurConditions(TDbConnection& db, const char* table, const char* colonneCondition, const char* colonneMesure) {
    TDbQuery q(db, QStringLiteral("SELECT %2, %3 FROM %1")
                       .arg(QLatin1String(table), QLatin1String(colonneCondition), QLatin1String(colonneMesure)));
    for (q.Open(); !q.Eof(); q.Next()) m_parMesure[q.AsInteger(1)].push_back(q.AsInteger(0));
  }

  // A measure without rows leaves the target untouched. With rows (5, 10) and (7, 10), measure 10
  // gets conditions 5 and then 7. An id absent from the loaded conditions throws, which ends the
  // whole load instead of dropping that condition.
  void Lire(int mesureID, const TKVARNConditionDict& conditions, TKVARNConditionIDDict& cible) const {
    const auto found = m_parMesure.find(mesureID);
    if (found == m_parMesure.end()) return;
    for (int id : found->second) {
      if (!conditions.ContainsKey(id)) throw EKVARNAssertionFailed(QStringLiteral("Condition inexistante"));
      cible.Add(id, true);
    }
  }

private:
  std::unordered_map<int, std::vector<int>> m_parMesure;
};

// Both condition tables are read before the loop, so the catalogue takes three queries whatever
// the number of measures.
void ChargerCatalogue(TDbConnection& db, TKVARNFamilleMesureList& familles, const TKVARNConditionDict& conditions) {
  const std::vector<TLigneMesure> lignes = LireCatalogue(db);
  TLecteurConditions requises(db, "tblConditionRequise", "ConditionRequise_ConditionID", "ConditionRequise_MesureID");
  TLecteurConditions activees(db, "tblConditionActivee", "ConditionActivee_ConditionID", "ConditionActivee_MesureID");
  for (const TLigneMesure& ligne : lignes) {
    // Measures with a family id of 0 or less stay out of the catalogue, and their condition ids
    // are then not checked either.
    if (ligne.FamilleID <= 0) continue;
    TKVARNFamilleMesureInfo& famille = familles.Items(ligne.FamilleID);
    auto mesure = std::make_unique<TKVARNMesureInfo>(famille.Mesures());
    Remplir(*mesure, ligne);
    requises.Lire(ligne.ID, conditions, mesure->ConditionsRequises());
    activees.Lire(ligne.ID, conditions, mesure->ConditionsActivees());
    // Added only once it is filled and its conditions are resolved: if a condition is missing, the
    // unique_ptr frees the measure and the family never holds a half-built one.
    famille.Mesures().Add(ligne.ID, std::move(mesure));
  }
}

}  // namespace

// The containers are filled in place and not emptied first, and nothing is rolled back on failure,
// so after an exception the data must not be taken as complete.
void ChargerDonneesReference(TDbConnection& connection, TKVARNDonneesReference& d) {
  try {
    ChargerFournisseurs(connection, d.LstFournisseurElectricite);
    ChargerRoles(connection, d.LstRoleResponsable);
    ChargerOptions(connection, d.LstOptionParticipation);
    ChargerIdentifications(connection, d.LstIdentificationParticipant);
    ChargerFamilles(connection, d.LstFamilleMesure);
    ChargerListesChoix(connection, d.LstListeChoix);
    ChargerConditions(connection, d.LstConditions);
    ChargerFiltres(connection, d.LstFiltresMesures);
    ChargerCatalogue(connection, d.LstFamilleMesure, d.LstConditions);
    // Called after the catalogue so that the families passed to it already hold their measures.
    MarquerDisponibiliteNatures(d.LstFamilleMesure);
  } catch (const std::exception& e) {
    // The text of the cause follows the prefix, but its type is lost, so a caller can tell one
    // loading failure from another only by the message. What is not a std::exception, such as
    // TKVARNFinProcessus, passes through unchanged.
    throw Kvarn::Framework::EVeskException(kErreurInitialisationReference + Kvarn::Framework::ExceptionMessage(e));
  }
}

}  // namespace Kvarn::Model
