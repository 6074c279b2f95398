// Reading the rows of a project file, with the column lists of the file
// versions from "1.0" to "5.1".
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "ARNErrors.h"
#include "ARNLog.h"
#include "Database.h"
#include "FichierProjet.h"
#include "FailureCauses.h"
#include "FichierProjetFormat.h"
#include "MesureImplantee.h"
#include "Monnaie.h"
#include "VeskDialogs.h"
#include "VeskFormat.h"

namespace Kvarn::inline ProjectFile::FichierProjet {
namespace {

using Kvarn::Storage::TDbQuery;
using V = TKVARNProject::TVERSION;

/// A column that the files of versions `De` to `A` lack, and what stands
/// for it there: a constant, or the column that held the value then.
struct TConstante {
  // Both bounds are inclusive, as Remplacement tests them with >= and <=. A range from V1 to V1
  // therefore matches version 1.0 alone.
  V De;
  V A;
  // The name as the current table definition spells it. It is compared by text with
  // TColonneDef::Nom, so a spelling that differs from the definition never matches and the column
  // is then selected by its own name.
  const char* Colonne;
  // An SQL fragment placed in the SELECT exactly as written. Text constants therefore carry their
  // own quotes, as in "'NEQ'", while an unquoted word such as Projet_ParticipantNEQ is read as a
  // column of the old file.
  const char* Expression;
};

// Each column appears once, so the order of the rows does not affect the result. A 4.0 file gets
// the constants that run to V4_1, the partner columns and the participant address, and reads the
// remaining columns under their own names.
const TConstante kProjet[] = {
    {V::V1, V::V4_1, "Projet_IdentificationPartenaireID", "0"},
    {V::V1, V::V4_1, "Projet_IdentificationPartenaireTXT", "''"},
    {V::V1, V::V4_1, "Projet_PartenaireNomEntreprise", "''"},
    {V::V1, V::V4_1, "Projet_PartenaireNoIdentification", "''"},
    {V::V1, V::V4_1, "Projet_PartenaireOrganismeExemptImpot", "NULL"},
    // Read back only from the files whose project table is the current one.
    {V::V1, V::V4_1, "Projet_ParticipantAdresseEntreprise", "''"},
    {V::V1, V::V3_1, "Projet_IdentificationParticipantID", "0"},
    {V::V1, V::V3_1, "Projet_IdentificationParticipantTXT", "'NEQ'"},
    {V::V1, V::V3_1, "Projet_ParticipantNoIdentification", "Projet_ParticipantNEQ"},
    {V::V1, V::V3_1, "Projet_ProgrammeAppuiKVID", "0"},
    {V::V1, V::V3_1, "Projet_ProgrammeAppuiKVTXT", "''"},
    {V::V1, V::V3_1, "Projet_DateDebutTravaux", "NULL"},
    {V::V1, V::V3_1, "Projet_DateFinTravaux", "NULL"},
    {V::V1, V::V3_1, "Projet_OrganismeExemptImpot", "NULL"},
    {V::V1, V::V2_1, "Projet_SoumisAnalyseEnergetique", "'false'"},
    {V::V1, V::V2_1, "Projet_NoProjetsAnalyseEnergetique", "''"},
    {V::V1, V::V2_1, "Projet_SeuilAdmissibilite", "0"},
    {V::V1, V::V1, "Projet_RemunIncitatifAdmissible", "'false'"},
    {V::V1, V::V1, "Projet_RemunIncitatifMntPotentiel", "0"},
    {V::V1, V::V1, "Projet_RemunIncitatifAdmissibleTXT", "''"},
};

// The zeros given for the detailed nature, market and tariff ids make LireBatiments skip the
// matching setters, which run only for values above 0. A 1.0 building thus keeps the nature set
// from its summary id.
const TConstante kBatiment[] = {
    {V::V1, V::V2_1, "Batiment_MarcheDetailleID", "0"}, {V::V1, V::V2_1, "Batiment_TarifID", "0"},
    {V::V1, V::V2_1, "Batiment_TarifDetailleID", "0"},  {V::V1, V::V2_1, "Batiment_AppuiEstBonifie", "'false'"},
    {V::V1, V::V1, "Batiment_NatureDetailleeID", "0"},
};

// From "3.0" on; the files before have a column list of their own below.
#define KVARN_UNITAIRE(De, A, Kind)                                        \
  {De, A, "MesureImplantee_" Kind "PctAppuiFixeUnitaire", "0"},            \
  {De, A, "MesureImplantee_" Kind "NiveauAppuiUnitaire", "0"},             \
  {De, A, "MesureImplantee_" Kind "AppuiUnitaireMultipleX", "'false'"},    \
  {De, A, "MesureImplantee_" Kind "AppuiUnitaireMultipleY", "'false'"},    \
  {De, A, "MesureImplantee_" Kind "AppuiUnitaireMultiple", "0"},           \
  {De, A, "MesureImplantee_" Kind "AppuiUnitaire", "0"}
// Lettre is a string literal joined to its neighbours by the compiler: "N" gives
// "MesureImplantee_ValeurNGain". The version range is a parameter because the N columns are
// missing up to 5.0, but those of K and P only up to 4.1. Gain and dollar default to 1, not 0, and
// the id to -1.
#define KVARN_FACTEUR(De, A, Lettre)                                       \
  {De, A, "MesureImplantee_Valeur" Lettre "ID", "-1"},                     \
  {De, A, "MesureImplantee_Valeur" Lettre "Gain", "1"},                    \
  {De, A, "MesureImplantee_Valeur" Lettre "Dollar", "1"},                  \
  {De, A, "MesureImplantee_Valeur" Lettre "Desc", "''"}

// Ranges start at V3_0 because ExpressionMesure consults this table only from that version on. For
// a 4.1 file the K, P and PuissanceGDP rows apply, while the unit support columns of Energie and
// Puissance, whose range ends at V4_0, are read from the file.
const TConstante kMesure[] = {
    KVARN_FACTEUR(V::V3_0, V::V5_0, "N"),
    {V::V3_0, V::V5_0, "MesureImplantee_EnergyStarUniqueID", "''"},
    {V::V3_0, V::V5_0, "MesureImplantee_ESWizUniqueID", "''"},
    {V::V3_0, V::V5_0, "MesureImplantee_ESWizAPIResponseFrom", "''"},
    {V::V3_0, V::V5_0, "MesureImplantee_ESWizWizResponseJSON", "''"},
    {V::V3_0, V::V5_0, "MesureImplantee_ESWizRepMarque", "''"},
    {V::V3_0, V::V5_0, "MesureImplantee_ESWizRepModele", "''"},
    {V::V3_0, V::V5_0, "MesureImplantee_ESWizRepColdClimat", "'false'"},
    {V::V3_0, V::V5_0, "MesureImplantee_ESWizCoolingCapacity", "0"},
    {V::V3_0, V::V5_0, "MesureImplantee_ESWizHeatingCapacity", "0"},
    {V::V3_0, V::V5_0, "MesureImplantee_ESWizMesureID", "-1"},
    KVARN_FACTEUR(V::V3_0, V::V4_1, "K"),
    KVARN_FACTEUR(V::V3_0, V::V4_1, "P"),
    {V::V3_0, V::V4_1, "MesureImplantee_NoFactureKVRef", "''"},
    {V::V3_0, V::V4_1, "MesureImplantee_PuissanceGDPNiveauAppui", "0"},
    {V::V3_0, V::V4_1, "MesureImplantee_PuissanceGDPMesureCourbeID", "0"},
    {V::V3_0, V::V4_1, "MesureImplantee_PuissanceGDPEconomie", "0"},
    {V::V3_0, V::V4_1, "MesureImplantee_PuissanceGDPMntAppui", "0"},
    {V::V3_0, V::V4_1, "MesureImplantee_PuissanceGDPAppuiFixe", "NULL"},
    KVARN_UNITAIRE(V::V3_0, V::V4_1, "PuissanceGDP"),
    {V::V3_0, V::V4_0, "MesureImplantee_IncitatifExclusAgricole", "'false'"},
    KVARN_UNITAIRE(V::V3_0, V::V4_0, "Energie"),
    KVARN_UNITAIRE(V::V3_0, V::V4_0, "Puissance"),
    {V::V3_0, V::V3_2, "MesureImplantee_NoAHRI", "''"},
    {V::V3_0, V::V3_1, "MesureImplantee_AgricoleNoModele", "''"},
    {V::V3_0, V::V3_1, "MesureImplantee_AgricoleFabricant", "''"},
};
#undef KVARN_UNITAIRE
#undef KVARN_FACTEUR

/// The measure columns that the files "1.0" to "2.1" have.
const char* const kMesureV2[] = {
    "id_MesureImplantee",
    "MesureImplantee_BatimentID",
    "MesureImplantee_NoSequentiel",
    "MesureImplantee_MesureID",
    "MesureImplantee_ValeurXID",
    "MesureImplantee_ValeurX",
    "MesureImplantee_ValeurXDesc",
    "MesureImplantee_ValeurYID",
    "MesureImplantee_ValeurY",
    "MesureImplantee_ValeurYDesc",
    "MesureImplantee_ValeurYFactRecherche",
    "MesureImplantee_ValeurZID",
    "MesureImplantee_ValeurZ",
    "MesureImplantee_ValeurZDesc",
    "MesureImplantee_ValeurSID",
    "MesureImplantee_ValeurS",
    "MesureImplantee_ValeurSDesc",
    "MesureImplantee_DLCModele",
    "MesureImplantee_DLCEstVerifie",
    "MesureImplantee_DLCEstValide",
    "MesureImplantee_DLCDateValidation",
    "MesureImplantee_DLCResultatValidation",
    "MesureImplantee_EtatMesureID",
    "MesureImplantee_EtatMesureTXT",
    "MesureImplantee_EnergieNiveauAppui",
    "MesureImplantee_EnergieMesureCourbeID",
    "MesureImplantee_EnergieEconomieElectrique",
    "MesureImplantee_EnergieEconomieAdmissible",
    "MesureImplantee_EnergieMntAppui",
    "MesureImplantee_PuissanceNiveauAppui",
    "MesureImplantee_PuissanceMesureCourbeID",
    "MesureImplantee_PuissanceEconomie",
    "MesureImplantee_PuissanceMntAppui",
    "MesureImplantee_MontantAppuiTotal",
    "MesureImplantee_FamilleTXT",
    "MesureImplantee_MesureTXT",
};

/// What "1.0" has under other names or lacks beyond "2.0".
const TConstante kMesureV1[] = {
    {V::V1, V::V1, "MesureImplantee_ValeurSID", "0"},
    {V::V1, V::V1, "MesureImplantee_ValeurS", "0"},
    {V::V1, V::V1, "MesureImplantee_ValeurSDesc", "''"},
    {V::V1, V::V1, "MesureImplantee_EtatMesureID", "1"},
    {V::V1, V::V1, "MesureImplantee_EtatMesureTXT", "''"},
    {V::V1, V::V1, "MesureImplantee_EnergieNiveauAppui", "MesureImplantee_NiveauAppui"},
    {V::V1, V::V1, "MesureImplantee_EnergieMesureCourbeID", "MesureImplantee_MesureCourbeID"},
    {V::V1, V::V1, "MesureImplantee_EnergieEconomieElectrique", "MesureImplantee_EconomieElectrique"},
    {V::V1, V::V1, "MesureImplantee_EnergieEconomieAdmissible", "MesureImplantee_EconomieAdmissible"},
    {V::V1, V::V1, "MesureImplantee_EnergieMntAppui", "MesureImplantee_MntAppui"},
    {V::V1, V::V1, "MesureImplantee_MontantAppuiTotal", "MesureImplantee_MntAppui"},
    {V::V1, V::V1, "MesureImplantee_PuissanceNiveauAppui", "0"},
    {V::V1, V::V1, "MesureImplantee_PuissanceMesureCourbeID", "0"},
    {V::V1, V::V1, "MesureImplantee_PuissanceEconomie", "0"},
    {V::V1, V::V1, "MesureImplantee_PuissanceMntAppui", "0"},
};

// Taking the array by reference lets the compiler deduce N, so tables of different lengths share
// this search and need no separate count or end marker.
template <std::size_t N>
const char* Remplacement(const TConstante (&constantes)[N], V version, const char* colonne) {
  // The first row that matches both version and name wins. Names are compared with strcmp because
  // they come from separate tables, where equal literals need not share an address.
  for (const TConstante& c : constantes)
    if (version >= c.De && version <= c.A && std::strcmp(c.Colonne, colonne) == 0) return c.Expression;
  // A null result means that the version has the column, which ListeColonnes then selects by name.
  // It is distinct from the SQL constant "NULL", which is a non-null string here.
  return nullptr;
}

/// What a column that the files "1.0" to "2.1" lack reads as, by its kind:
/// texts empty, flags false, the lighting start date NULL, ids -1, gains
/// and dollar factors 1, other numbers 0.
const char* ConstanteV2(const TColonneDef& c) {
  // Types are matched by substring, so a length or a prefix in the declaration, as in
  // NVARCHAR(50), does not prevent a match.
  const auto contient = [](const char* texte, const char* partie) { return std::strstr(texte, partie) != nullptr; };
  // The type tests come before the name tests below, so a text column whose name ends in ID reads
  // as an empty text and not as -1.
  if (contient(c.Type, "VARCHAR") || contient(c.Type, "NTEXT")) return "''";
  if (contient(c.Type, "BIT")) return "'false'";
  if (contient(c.Type, "DATETIME")) return "NULL";
  const std::size_t n = std::strlen(c.Nom);
  // Compares the last two characters, so MesureImplantee_ValeurKID gives -1. The length test keeps
  // the pointer from being set before the start of a very short name.
  if (n > 2 && std::strcmp(c.Nom + n - 2, "ID") == 0) return "-1";
  // With the ID rule above, this gives the K, N and P factors of the oldest files the same values
  // as KVARN_FACTEUR gives later ones: id -1, gain 1, dollar 1.
  if (contient(c.Nom, "Gain") || contient(c.Nom, "Dollar")) return "1";
  return "0";
}

// Chooses between two schemes: from 3.0 on, a column is present unless kMesure lists it as
// missing; before that, a column is missing unless kMesureV2 lists it as present. A null result
// means that it is read by its own name.
const char* ExpressionMesure(V version, const TColonneDef& c) {
  if (version >= V::V3_0) return Remplacement(kMesure, version, c.Nom);
  // Must come before the search of kMesureV2, which also lists these columns because 2.0 has them.
  // Without this step a 1.0 file would be asked for MesureImplantee_EnergieMntAppui, which it
  // holds as MesureImplantee_MntAppui. For 2.0 and 2.1 no row matches and the search goes on.
  if (const char* v1 = Remplacement(kMesureV1, version, c.Nom)) return v1;
  const bool presente = std::any_of(std::begin(kMesureV2), std::end(kMesureV2),
                                    [&](const char* nom) { return std::strcmp(nom, c.Nom) == 0; });
  return presente ? nullptr : ConstanteV2(c);
}

/// Reads the fields of the current row by name, each name looked up once
/// per query (names are string literals: their address is the key). Every
/// row reads its fields in the same order, so the position of each read in
/// the row gives the field without a lookup; a read out of that order is
/// looked up.
class TLigne {
public:
  // Keeps a reference, so the query must outlive this object. No field is looked up here, which is
  // why the callers may build it before they open the query.
  explicit TLigne(TDbQuery& q) : FQ(q) {}

  /// Before the first field of each row.
  void NouvelleLigne() {
    // Only the position restarts. FOrdre and FIndex are kept, since the columns of a query stay
    // the same from one row to the next.
    FPosition = 0;
    // The note belongs to one row. If it were kept, a single bad measure would cause those after
    // it to be left out too.
    FHorsLimites = nullptr;
  }

  // On the first row each read finds FPosition at the end of FOrdre and is appended; on later rows
  // the same sequence finds its entries by comparing one pointer. If a row stops after two fields,
  // the list holds two entries and the next row that goes further extends it.
  int Index(const char* nom) {
    if (FPosition < FOrdre.size() && FOrdre[FPosition].first == nom) return FOrdre[FPosition++].second;
    const int i = Chercher(nom);
    // Only a read past the recorded end extends the list. A read that differs from the recorded
    // name leaves the list and the position alone, so later fields of that row may go through the
    // hash: slower, but with the same result.
    if (FPosition == FOrdre.size()) {
      FOrdre.emplace_back(nom, i);
      ++FPosition;
    }
    return i;
  }
  int Entier(const char* nom) { return FQ.AsInteger(Index(nom)); }
  /// A real; one that is not a finite number is noted out of range, and so
  /// is a text other than blanks ("NaN", "Infinity"), which SQLite reads as 0.
  double Reel(const char* nom) {
    // Index is called once and its result reused, because each call that follows the recorded
    // order advances the position.
    const int i = Index(nom);
    // A text stays a text in a real column only when it is no number. Its
    // type is asked before the value is read as a number: SQLite does not
    // tell a value's type once it has converted it.
    const bool texte = FQ.IsText(i);
    const double v = FQ.AsFloat(i);
    // The text "NaN" reads as 0.0, is a text and is not blank, so it is noted; a blank text reads
    // as 0 and is accepted. Nothing is thrown: the row is read to its end and the note is examined
    // afterwards.
    if (!std::isfinite(v) || (v == 0.0 && texte && !FQ.AsString(i).trimmed().isEmpty())) HorsLimites(nom);
    return v;
  }
  /// A real with four decimals, as currency; 0 beyond its range.
  double Monnaie(const char* nom) {
    // Going through Reel means that an infinite value is already noted here, whatever the
    // conversion below does with it.
    const double v = Reel(nom);
    try {
      // The round trip through the currency type rounds the value to what that type can hold. A
      // value outside its range raises EKVARNRangeError, which is turned into a note on the row so
      // that reading can continue.
      return TKVARNMonnaie::DeReel(v).EnReel();
    } catch (const EKVARNRangeError&) {
      HorsLimites(nom);
      return 0.0;
    }
  }
  /// The first column of the row read so far whose real is not a finite
  /// number or a currency beyond its range; nullptr when none.
  const char* HorsLimites() const { return FHorsLimites; }
  bool Booleen(const char* nom) { return FQ.AsBoolean(Index(nom)); }
  QString Texte(const char* nom) { return FQ.AsString(Index(nom)); }
  // Counts as a read of its own in the recorded order, so testing a column and then reading it
  // places the same name in FOrdre twice in a row.
  bool EstNul(const char* nom) { return FQ.IsNull(Index(nom)); }
  /// Day 0 and NULL read as a null date.
  QDate Date(const char* nom) {
    const QDate d = FQ.AsDate(Index(nom));
    return d == kJourZero ? QDate() : d;
  }
  QDateTime DateHeure(const char* nom) {
    const QDateTime d = FQ.AsDateTime(Index(nom));
    // Only midnight on day 0 stands for no date; day 0 with another time is returned as it is.
    return d.date() == kJourZero && d.time() == QTime(0, 0) ? QDateTime() : d;
  }

private:
  void HorsLimites(const char* nom) {
    // Keeps the first offending column, the one that the reason for leaving out the measure will
    // name.
    if (!FHorsLimites) FHorsLimites = nom;
  }

  // The slower path of Index: the hash first, then the query by name. The same name written as a
  // literal at another address merely costs one more query lookup and one more entry.
  int Chercher(const char* nom) {
    const auto it = FIndex.constFind(nom);
    if (it != FIndex.constEnd()) return it.value();
    const int i = FQ.FieldIndex(QLatin1String(nom));
    // The exception ends the load when it comes from the project, people or building rows. Inside
    // the try block of LireMesures it only causes that measure to be left out.
    if (i < 0) {
      // A table read whole ("SELECT *") that lacks a column the program reads.
      const Kvarn::Storage::TDbConnection* cnx = FQ.Connection();
      const QString fichier = cnx ? cnx->Param(QStringLiteral("Database")) : QString();
      throw Kvarn::Storage::EDbError(
          Kvarn::Framework::CauseText(Kvarn::Framework::TFailureCause::MissingColumn, fichier, QLatin1String(nom)));
    }
    FIndex.insert(nom, i);
    return i;
  }

  TDbQuery& FQ;
  // Keyed by the address of the name, not its text, so callers must pass literals or other strings
  // that stay in place as long as this object lives.
  QHash<const void*, int> FIndex;
  // The name and field index of each read, in the order in which the rows made them.
  std::vector<std::pair<const char*, int>> FOrdre;
  std::size_t FPosition = 0;
  const char* FHorsLimites = nullptr;
};

/// The reference item of a stored id greater than 0; a missing one is
/// logged (outside report mode) under the column's name.
template <typename Dict>
auto Resoudre(const Dict& dict, int id, const char* colonne, bool modeRapport) -> decltype(dict.Find(id)) {
  // Zero or less means that no reference was stored, which is not an anomaly and is not logged.
  // The 0 that kProjet supplies for an old file's missing ids ends here.
  if (id <= 0) return nullptr;
  auto* item = dict.Find(id);
  if (!item && !modeRapport) LogAnomalie(QLatin1String(colonne) + QStringLiteral(" Non trouvé ! "));
  return item;
}

// The replaced columns are aliased to their current names, so the readers below use one set of
// names whatever the file version.
QString Select(TTable table, TKVARNProject::TVERSION version) {
  return QStringLiteral("SELECT ") + ListeColonnes(table, version) + QStringLiteral(" FROM ") +
         QLatin1String(Table(table).Nom);
}

void LireProjet(const TKVARNFichierProjetEnv& env, TKVARNProject& prj) {
  // The version chooses the column list, so it must be set on the project before this call.
  TDbQuery q(env.Connexion, Select(TTable::Projet, prj.VersionFichier()));
  q.SetFetchLimit(1);
  q.Open();
  // NouvelleLigne is not needed for a single row: a new TLigne already starts at position 0 with
  // nothing noted.
  TLigne l(q);
  prj.SetDBID(l.Entier("id_Projet"));
  prj.SetTitre(l.Texte("Projet_Titre"));
  prj.SetDernNoMesure(l.Entier("Projet_DernNoMesure"));
  prj.SetDernNoBatiment(l.Entier("Projet_DernNoBatiment"));
  prj.SetOptionParticipationTXT(l.Texte("Projet_OptionParticipationTXT"));
  prj.SetParticipantNomEntreprise(l.Texte("Projet_ParticipantNomEntreprise"));
  // For files up to 3.1 this value comes from the column Projet_ParticipantNEQ, selected under the
  // current name.
  prj.SetParticipantNoIdentification(l.Texte("Projet_ParticipantNoIdentification"));
  // Written only for an aggregator; read back so that a reload keeps it.
  prj.SetParticipantAdresseEntreprise(l.Texte("Projet_ParticipantAdresseEntreprise"));
  prj.SetRemunerationIncitativeAdmissible(l.Booleen("Projet_RemunIncitatifAdmissible"));
  prj.SetRemunerationIncitativeMontant(l.Reel("Projet_RemunIncitatifMntPotentiel"));
  prj.SetSoumisAnalyseEnergetique(l.Booleen("Projet_SoumisAnalyseEnergetique"));
  prj.SetNoProjetsAnalyseEnergetique(l.Texte("Projet_NoProjetsAnalyseEnergetique"));
  prj.SetProgrammeAppuiKV(DeOrd<TKVARNProgrammeAppui>(l.Entier("Projet_ProgrammeAppuiKVID")));
  prj.SetIdentificationParticipantTXT(l.Texte("Projet_IdentificationParticipantTXT"));
  prj.SetPartenaireNomEntreprise(l.Texte("Projet_PartenaireNomEntreprise"));
  prj.SetPartenaireNoIdentification(l.Texte("Projet_PartenaireNoIdentification"));
  prj.SetIdentificationPartenaireTXT(l.Texte("Projet_IdentificationPartenaireTXT"));

  prj.SetOptionParticipation(
      Resoudre(env.Options, l.Entier("Projet_OptionParticipationID"), "Projet_OptionParticipationID", env.ModeRapport));
  // Participant and partner identifications are resolved in the same dictionary; only the column
  // name passed for the log tells them apart.
  prj.SetIdentificationParticipant(Resoudre(env.Identifications, l.Entier("Projet_IdentificationParticipantID"),
                                            "Projet_IdentificationParticipantID", env.ModeRapport));
  prj.SetIdentificationPartenaire(Resoudre(env.Identifications, l.Entier("Projet_IdentificationPartenaireID"),
                                           "Projet_IdentificationPartenaireID", env.ModeRapport));

  prj.SetDateDebutTravaux(l.Date("Projet_DateDebutTravaux"));
  prj.SetDateFinTravaux(l.Date("Projet_DateFinTravaux"));
  prj.SetOrganismeExemptImpot(l.Booleen("Projet_OrganismeExemptImpot"));
  prj.SetPartenaireOrganismeExemptImpot(l.Booleen("Projet_PartenaireOrganismeExemptImpot"));
}

void LireResponsables(const TKVARNFichierProjetEnv& env, TKVARNProject& prj) {
  // Reads the table whole because no version has replacements for it. A column missing from the
  // file is therefore not found by the SELECT but by the first read of that field, which raises in
  // TLigne.
  TDbQuery q(env.Connexion, QStringLiteral("SELECT *   FROM tblResponsable"));
  TLigne l(q);
  for (q.Open(); !q.Eof(); q.Next()) {
    l.NouvelleLigne();
    auto r = std::make_unique<TKVARNResponsable>(l.Entier("id_Responsable"));
    r->SetNomPrenom(l.Texte("Responsable_NomPrenom"));
    r->SetEstPrincipal(l.Booleen("Responsable_EstPrincipal"));
    r->SetRoleTXT(l.Texte("Responsable_RoleTXT"));
    r->SetNomEntrepriseExterne(l.Texte("Responsable_NomEntrepriseExterne"));
    r->SetTelephone(l.Texte("Responsable_Telephone"));
    r->SetCourriel(l.Texte("Responsable_Courriel"));
    r->SetRole(Resoudre(env.Roles, l.Entier("Responsable_RoleID"), "Responsable_RoleID", env.ModeRapport));
    // The project takes ownership of the person once its fields are filled, so an exception during
    // the reads above adds no half-read person.
    prj.Responsables().Add(std::move(r));
  }
}

void LireBatiments(const TKVARNFichierProjetEnv& env, TKVARNProject& prj) {
  TDbQuery q(env.Connexion, Select(TTable::Batiment, prj.VersionFichier()));
  TLigne l(q);
  for (q.Open(); !q.Eof(); q.Next()) {
    l.NouvelleLigne();
    auto b = std::make_unique<TKVARNBatiment>(&prj);
    // LireMesures finds the building of a measure by this id, not by the building number set next.
    b->SetDBID(l.Entier("id_Batiment"));
    b->SetNo(l.Entier("Batiment_No"));
    b->SetNom(l.Texte("Batiment_Nom"));
    // The detailed values come after the summary ones, which they set again.
    if (const int v = l.Entier("Batiment_NatureID"); v > 0) b->SetNature(DeOrd<TKVARNNature>(v));
    if (const int v = l.Entier("Batiment_NatureDetailleeID"); v > 0)
      b->SetNatureDetaillee(DeOrd<TKVARNNatureDetaillee>(v));
    if (const int v = l.Entier("Batiment_MarcheDetailleID"); v > 0)
      b->SetMarcheDetaille(DeOrd<TKVARNMarcheDetaille>(v));
    // As with the other ids here, 0 or less leaves the building's current value in place instead
    // of setting a meaningless one.
    if (const int v = l.Entier("Batiment_TarifDetailleID"); v > 0)
      b->SetTarifDetaille(static_cast<TKVARNTarifDetaille>(v));
    if (const int v = l.Entier("Batiment_SourceEnergieID"); v > 0) b->SetSource(DeOrd<TKVARNSourceEnergie>(v));
    b->SetSourceTXT(l.Texte("Batiment_SourceEnergieTXT"));
    b->SetConfirme(l.Booleen("Batiment_Confirme"));
    b->SetNoCompteFournElec(l.Texte("Batiment_NoCompteFournElec"));
    b->SetAdresse(l.Texte("Batiment_Adresse"));
    b->SetKVNoContrat(l.Texte("Batiment_KVNoContrat"));
    b->SetKVNoCompteur(l.Texte("Batiment_KVNoCompteur"));
    b->SetDateFinTravaux(l.Date("Batiment_DateFinTravaux"));
    b->SetFournisseurElectriciteTXT(l.Texte("Batiment_FournisseurElectriciteTXT"));
    b->SetFournisseurElectricite(Resoudre(env.Fournisseurs, l.Entier("Batiment_FournisseurElectriciteID"),
                                          "Batiment_FournisseurElectriciteID", env.ModeRapport));
    // Must stay after the setters above, so that a building just loaded does not count as
    // modified.
    b->SetValeurModifiee(false);
    prj.Sites().Add(std::move(b));
  }
}

// Uses the variables m and l of the function around it. Kind is pasted into the setter name and
// quoted into the column name: Energie gives m.SetEnergieNiveauAppuiUnitaire and
// "MesureImplantee_EnergieNiveauAppuiUnitaire". The last line has no semicolon, so the caller
// supplies it.
#define KVARN_LIRE_UNITAIRE(Kind)                                                                \
  m.Set##Kind##PctAppuiUnitaire(l.Entier("MesureImplantee_" #Kind "PctAppuiFixeUnitaire"));      \
  m.Set##Kind##NiveauAppuiUnitaire(l.Reel("MesureImplantee_" #Kind "NiveauAppuiUnitaire"));      \
  m.Set##Kind##AppuiUnitaireMultX(l.Booleen("MesureImplantee_" #Kind "AppuiUnitaireMultipleX")); \
  m.Set##Kind##AppuiUnitaireMultY(l.Booleen("MesureImplantee_" #Kind "AppuiUnitaireMultipleY")); \
  m.Set##Kind##AppuiUnitaireMultiple(l.Reel("MesureImplantee_" #Kind "AppuiUnitaireMultiple"))

// The reads are unconditional and in a fixed order, which lets TLigne::Index find the fields by
// position from the second full row on. A new field may go anywhere, but a read made only for some
// rows would send the rest of the row through the hash. Reals out of range are noted in l, and the
// caller must check them.
void LireMesure(TLigne& l, TKVARNMesureImplantee& m) {
  using T = TKVARNTypeEconomie;
  m.SetValeurXID(l.Entier("MesureImplantee_ValeurXID"));
  m.SetValeurX(l.Reel("MesureImplantee_ValeurX"));
  m.SetValeurXDesc(l.Texte("MesureImplantee_ValeurXDesc"));
  m.SetValeurYID(l.Entier("MesureImplantee_ValeurYID"));
  m.SetValeurY(l.Reel("MesureImplantee_ValeurY"));
  m.SetValeurYDesc(l.Texte("MesureImplantee_ValeurYDesc"));
  m.SetValeurYFactRecherche(l.Reel("MesureImplantee_ValeurYFactRecherche"));
  m.SetValeurZID(l.Entier("MesureImplantee_ValeurZID"));
  m.SetValeurZ(l.Reel("MesureImplantee_ValeurZ"));
  m.SetValeurZDesc(l.Texte("MesureImplantee_ValeurZDesc"));
  // Files up to 4.1 have no K columns: the id then reads as -1 and both factors as 1, from kMesure
  // or, before 3.0, from ConstanteV2.
  m.SetValeurKID(l.Entier("MesureImplantee_ValeurKID"));
  m.SetValeurK_Gain(l.Reel("MesureImplantee_ValeurKGain"));
  m.SetValeurK_Dollars(l.Reel("MesureImplantee_ValeurKDollar"));
  m.SetValeurKDesc(l.Texte("MesureImplantee_ValeurKDesc"));
  m.SetValeurNID(l.Entier("MesureImplantee_ValeurNID"));
  m.SetValeurN_Gain(l.Reel("MesureImplantee_ValeurNGain"));
  m.SetValeurN_Dollars(l.Reel("MesureImplantee_ValeurNDollar"));
  m.SetValeurNDesc(l.Texte("MesureImplantee_ValeurNDesc"));
  m.SetValeurPID(l.Entier("MesureImplantee_ValeurPID"));
  m.SetValeurP_Gain(l.Reel("MesureImplantee_ValeurPGain"));
  m.SetValeurP_Dollars(l.Reel("MesureImplantee_ValeurPDollar"));
  m.SetValeurPDesc(l.Texte("MesureImplantee_ValeurPDesc"));
  m.SetValeurSID(l.Entier("MesureImplantee_ValeurSID"));
  m.SetValeurS(l.Reel("MesureImplantee_ValeurS"));
  m.SetValeurSDesc(l.Texte("MesureImplantee_ValeurSDesc"));

  m.SetDLCModele(l.Texte("MesureImplantee_DLCModele"));
  m.SetDLCEstVerifie(l.Booleen("MesureImplantee_DLCEstVerifie"));
  m.SetDLCEstValide(l.Booleen("MesureImplantee_DLCEstValide"));
  m.SetDLCDateValidation(l.DateHeure("MesureImplantee_DLCDateValidation"));
  m.SetDLCResultatValidation(l.Texte("MesureImplantee_DLCResultatValidation"));
  m.SetDLCModeleHorticole(l.Texte("MesureImplantee_DLCModeleHorticole"));
  m.SetNoteComplementaire(l.Texte("MesureImplantee_NoteComplementaire"));
  m.SetNoAHRI(l.Texte("MesureImplantee_NoAHRI"));
  m.SetNoFactureKVRef(l.Texte("MesureImplantee_NoFactureKVRef"));
  m.SetAgricoleNoModele(l.Texte("MesureImplantee_AgricoleNoModele"));
  m.SetAgricoleFabricant(l.Texte("MesureImplantee_AgricoleFabricant"));
  m.SetWizUsed(static_cast<TKVARNWizard>(l.Entier("MesureImplantee_WizardUsed")));

  m.SetWizDLCIsDown(l.Booleen("MesureImplantee_DLCWizDLCDown"));
  m.SetWizDLCProductID(l.Texte("MesureImplantee_DLCWizProductID"));
  m.SetWizDLCDateDebutTravauxRequise(l.Booleen("MesureImplantee_DLCWizDateDebutRequis"));
  // NULL has to be tested apart, because DateHeure gives a null date both for NULL and for a
  // stored day 0. NULL, which files before 3.0 yield here, becomes 1 January 2000 UTC, while a
  // stored day 0 stays a null date.
  const bool sansDebut = l.EstNul("MesureImplantee_DLCWizDateDebut");
  const QDateTime debut = l.DateHeure("MesureImplantee_DLCWizDateDebut");
  m.SetWizDLCDateDebutTravaux(sansDebut ? QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC) : debut);
  m.SetWizDLCReponseJSON(l.Texte("MesureImplantee_DLCWizResponseJSON"));
  m.SetWizDLCRepFabricant(l.Texte("MesureImplantee_DLCWizRepFabricant"));
  m.SetWizDLCRepMarque(l.Texte("MesureImplantee_DLCWizRepMarque"));
  m.SetWizDLCRepModele(l.Texte("MesureImplantee_DLCWizRepModele"));
  m.SetWizDLCRepFlux(l.Reel("MesureImplantee_DLCWizRepFlux"));
  m.SetWizDLCRepMesureID(l.Entier("MesureImplantee_DLCWizRepMesureSuggID"));
  m.SetWizDLCRepMesureSuggeree(l.Texte("MesureImplantee_DLCWizRepMesureSuggTXT"));
  m.SetWizDLCMesureSuggereeAcceptee(l.Booleen("MesureImplantee_DLCWizMesureSuggAcceptee"));
  m.SetWizDLCNoteJustificative(l.Texte("MesureImplantee_DLCWizNoteJustificative"));

  m.SetEnergyStarUniqueID(l.Texte("MesureImplantee_EnergyStarUniqueID"));
  m.SetWizESUniqueID(l.Texte("MesureImplantee_ESWizUniqueID"));
  m.SetWizESReponseFrom(l.Texte("MesureImplantee_ESWizAPIResponseFrom"));
  m.SetWizESReponseJSON(l.Texte("MesureImplantee_ESWizWizResponseJSON"));
  m.SetWizESRepMarque(l.Texte("MesureImplantee_ESWizRepMarque"));
  m.SetWizESRepModele(l.Texte("MesureImplantee_ESWizRepModele"));
  m.SetWizESRepColdClimat(l.Booleen("MesureImplantee_ESWizRepColdClimat"));
  m.SetWizESRepCoolingCapacity(l.Reel("MesureImplantee_ESWizCoolingCapacity"));
  m.SetWizESRepHeatingCapacity(l.Reel("MesureImplantee_ESWizHeatingCapacity"));
  m.SetWizESRepMesureID(l.Entier("MesureImplantee_ESWizMesureID"));

  m.SetEtat(DeOrd<TKVARNEtatMesure>(l.Entier("MesureImplantee_EtatMesureID")));
  // The fixed supports are amounts of money, so they are read through the currency type with its
  // four decimals, while the rates and savings below stay plain reals.
  m.SetEnergieAppuiFixe(l.Monnaie("MesureImplantee_EnergieAppuiFixe"));
  m.SetPuissanceAppuiFixe(l.Monnaie("MesureImplantee_PuissanceAppuiFixe"));
  m.SetExclusIncitatifAgricole(l.Booleen("MesureImplantee_IncitatifExclusAgricole"));
  KVARN_LIRE_UNITAIRE(Energie);
  KVARN_LIRE_UNITAIRE(Puissance);
  KVARN_LIRE_UNITAIRE(PuissanceGDP);

  m.SetEnergieNiveauAppui(l.Reel("MesureImplantee_EnergieNiveauAppui"));
  m.SetEnergieMesureCourbeID(l.Entier("MesureImplantee_EnergieMesureCourbeID"));
  m.SetEnergieEcono(T::Electrique, l.Entier("MesureImplantee_EnergieEconomieElectrique"));
  m.SetEnergieEcono(T::Admissible, l.Entier("MesureImplantee_EnergieEconomieAdmissible"));
  m.SetPuissanceNiveauAppui(l.Reel("MesureImplantee_PuissanceNiveauAppui"));
  m.SetPuissanceMesureCourbeID(l.Entier("MesureImplantee_PuissanceMesureCourbeID"));
  // The file holds one figure for power savings, used for both the electrical and the admissible
  // kind; energy savings have a column for each kind and are read as integers.
  const double puissance = l.Reel("MesureImplantee_PuissanceEconomie");
  m.SetPuissanceEcono(T::Electrique, puissance);
  m.SetPuissanceEcono(T::Admissible, puissance);
  m.SetPuissanceGDPNiveauAppui(l.Reel("MesureImplantee_PuissanceGDPNiveauAppui"));
  m.SetPuissanceGDPMesureCourbeID(l.Entier("MesureImplantee_PuissanceGDPMesureCourbeID"));
  const double gdp = l.Reel("MesureImplantee_PuissanceGDPEconomie");
  m.SetPuissanceGDPEcono(T::Electrique, gdp);
  m.SetPuissanceGDPEcono(T::Admissible, gdp);
}
#undef KVARN_LIRE_UNITAIRE

/// Why the measure just read cannot take part in the project's totals: a
/// real of its row that is not a finite number or an amount beyond the
/// currency's range, or a support the currency
/// cannot hold, or power savings beyond 32 bits, which every total, step
/// and report would refuse. Empty when it can.
QString HorsLimites(const TLigne& l, const TKVARNMesureImplantee& m) {
  using T = TKVARNTypeEconomie;
  // The values as stored are checked first, so the reason names the faulty column instead of a
  // total derived from it.
  if (const char* colonne = l.HorsLimites()) return QStringLiteral("%1 hors limites").arg(QLatin1String(colonne));
  // These totals are obtained from the measure, so they can leave the currency's range even when
  // each stored amount fits in it.
  for (const double appui : {m.GetAppuiTotal(), m.GetEnergieAppuiTotal(), m.GetPuissanceAppuiTotal(),
                             m.GetPuissanceGDPAppuiTotal(), m.GetUnitaireAppui(), m.GetFixeAppui()}) {
    try {
      // The converted value is not used; only the exception matters.
      TKVARNMonnaie::DeReel(appui);
    } catch (const EKVARNRangeError&) {
      return QStringLiteral("appui financier de %1 $ hors limites").arg(appui);
    }
  }
  for (const double economie : {m.GetPuissanceEconomie(T::Electrique), m.GetPuissanceEconomie(T::Admissible),
                                m.GetPuissanceGDPEconomie(T::Electrique), m.GetPuissanceGDPEconomie(T::Admissible)}) {
    // The comparison is negated so that a value that is not a number is refused as well, since any
    // comparison with it is false. 2147483647 passes and 2147483648 does not; neither does
    // -2147483648, whose absolute value is one above the limit.
    if (!(std::abs(economie) <= std::numeric_limits<std::int32_t>::max()))
      return QStringLiteral("économie de puissance de %1 kW hors limites").arg(economie);
  }
  return {};
}

/// Reads every measure row; returns those left out.
TMesuresEcartees LireMesures(const TKVARNFichierProjetEnv& env, TKVARNProject& prj, bool debuggerAttache) {
  // Plain pointers into the project's buildings, which stay the owners. The map is filled once, so
  // the buildings must be loaded before; if two shared an id, the later one would receive the
  // measures.
  QHash<int, TKVARNBatiment*> batiments;
  for (const auto& b : prj.Sites()) batiments.insert(b->DBID(), b.get());

  TDbQuery q(env.Connexion, Select(TTable::Mesure, prj.VersionFichier()));
  TLigne l(q);
  TMesuresEcartees ecartees;
  // The single way out for a measure left out: it counts it, logs the cause and, with a debugger
  // attached and dialogs available, also shows the message. It does not skip the row, so the
  // callers in the loop body follow it with continue.
  const auto ecarter = [&](int id, int mesureID, const QString& cause, const QString& message) {
    ++ecartees.Nombre;
    LogAnomalie(QStringLiteral("Mesure %1 du fichier (MesureID %2) non lue : %3").arg(id).arg(mesureID).arg(cause));
    if (debuggerAttache && env.Dialogs) env.Dialogs->ShowMessage(message);
  };
  for (q.Open(); !q.Eof(); q.Next()) {
    l.NouvelleLigne();
    // Both ids are read before the try block because the handler needs them for its message. An
    // exception on these two reads is not caught here and ends the load.
    const int id = l.Entier("id_MesureImplantee");
    const int mesureID = l.Entier("MesureImplantee_MesureID");
    try {
      // A measure unknown to the catalogue is dropped before anything is built, since the steps
      // below need its description.
      const TKVARNMesureInfo* info = env.Familles.FindMesureByID(mesureID);
      if (!info) {
        ecarter(id, mesureID, QStringLiteral("mesure absente du catalogue"),
                Kvarn::Framework::VeskFormat(u"MesureID : %d non trouvée !", {mesureID}));
        continue;
      }
      TKVARNBatiment* site = batiments.value(l.Entier("MesureImplantee_BatimentID"), nullptr);
      // Thrown to reach the handler below, so a measure without its building is logged and left
      // out and the loop goes on to the next row.
      if (!site)
        throw Kvarn::Framework::EVeskException(
            QStringLiteral("bâtiment %1 absent du fichier").arg(l.Entier("MesureImplantee_BatimentID")));
      // Held by a unique_ptr until it joins its building, so a measure left out on any path below
      // is destroyed and leaves no trace in the project.
      auto m = std::make_unique<TKVARNMesureImplantee>(l.Entier("MesureImplantee_NoSequentiel"));
      m->SetNoMesureID(mesureID);
      m->SetMesureInfo(info);
      // Comes before LireMesure, so that the stored values are the last ones set.
      m->InitValeur(&prj, site);
      // Read before it joins its building: it takes the stored state with
      // the figures stored for it, not a computation.
      LireMesure(l, *m);
      // Weighed as a measure that counts: a measure waiting for its
      // conditions counts as soon as the building meets them.
      const TKVARNEtatMesure etat = m->Etat();
      m->SetEtat(TKVARNEtatMesure::Valide);
      const QString cause = HorsLimites(l, *m);
      // The stored state is put back before the measure is either kept or dropped, so the
      // temporary Valide never reaches the project.
      m->SetEtat(etat);
      if (!cause.isEmpty()) {
        // Only this cause adds to the list; an unknown measure, a missing building or a failed
        // read adds to Nombre alone. Both names go into one arg call, which replaces them in a
        // single pass, so a percent sign followed by a digit in a name is not taken for a
        // placeholder.
        ecartees.HorsLimites << QStringLiteral("la mesure n° %1 « %2 » du bâtiment « %3 »")
                                    .arg(m->NoSequentiel())
                                    .arg(info->Nom(), site->Nom());
        ecarter(id, mesureID, cause, Kvarn::Framework::VeskFormat(u"Erreur dans lecture de la mesureID : %d !", {mesureID}));
        continue;
      }
      site->MesuresImplantees().Add(std::move(m));
    } catch (const std::exception& e) {
      // Covers any standard exception from the reads, the setters or the checks, so one bad row
      // costs one measure and not the whole file.
      ecarter(id, mesureID, Kvarn::Framework::ExceptionMessage(e),
              Kvarn::Framework::VeskFormat(u"Erreur dans lecture de la mesureID : %d !", {mesureID}));
    }
  }
  return ecartees;
}

}  // namespace

// Produces, for example, "0 AS Batiment_TarifID" for a 2.1 file and plain "Batiment_TarifID" for a
// 3.0 one. For a 1.0 file a renamed column gives "MesureImplantee_MntAppui AS
// MesureImplantee_EnergieMntAppui".
QString ListeColonnes(TTable table, TKVARNProject::TVERSION version) {
  QStringList colonnes;
  for (const TColonneDef& c : Table(table).Colonnes) {
    const char* expression = nullptr;
    // The switch has no default, so a compiler that warns about unhandled enumerators will point
    // here when a table is added.
    switch (table) {
      case TTable::Projet:
        expression = Remplacement(kProjet, version, c.Nom);
        break;
      case TTable::Batiment:
        expression = Remplacement(kBatiment, version, c.Nom);
        break;
      case TTable::Mesure:
        expression = ExpressionMesure(version, c);
        break;
      // These two tables have no replacements in any version, so their columns are always listed
      // by name.
      case TTable::Entete:
      case TTable::Responsable:
        break;
    }
    colonnes << (expression ? QLatin1String(expression) + QStringLiteral(" AS ") + QLatin1String(c.Nom)
                            : QString(QLatin1String(c.Nom)));
  }
  return colonnes.join(QStringLiteral(", "));
}

// The order matters at its end: measures are attached to buildings already in the project. An
// exception in the first three steps leaves prj partly filled, with what was read until then.
TMesuresEcartees LireContenu(const TKVARNFichierProjetEnv& env, TKVARNProject& prj, bool debuggerAttache) {
  LireProjet(env, prj);
  LireResponsables(env, prj);
  LireBatiments(env, prj);
  return LireMesures(env, prj, debuggerAttache);
}

}  // namespace Kvarn::ProjectFile::FichierProjet
