// The five tables of the project file and the writing of their rows. Each
// column stands once, with its declared type and the value that a row
// writes into it; the CREATE TABLE statements, the INSERTs and the reader's
// column lists are all made from these tables.
#include <QStringList>
#include <array>

#include "ARNEnums.h"
#include "Batiment.h"
#include "Database.h"
#include "FichierProjetFormat.h"
#include "MesureImplantee.h"
#include "Projet.h"
#include "Responsable.h"

namespace Kvarn::inline ProjectFile::FichierProjet {
namespace {

using Kvarn::Storage::TDbConnection;
using Kvarn::Storage::TDbQuery;

/// Binds the values of one row in column order.
class TEcriture {
public:
  // The query is borrowed by reference and must outlive this writer. Ecrire makes a new writer for
  // each row, so the parameter numbering starts again from the first column.
  explicit TEcriture(TDbQuery& q) : FQ(q) {}

  // The index is raised before the bind, so the first value goes to parameter 1. One call uses up
  // exactly one parameter; a column writer that bound twice, or not at all, would shift the values
  // of the columns after it.
  void Entier(std::int64_t v) { FQ.SetInteger(++FI, v); }
  void Reel(double v) { FQ.SetFloat(++FI, v); }
  void Texte(const QString& v) { FQ.SetText(++FI, v); }
  void Booleen(bool v) { FQ.SetBoolean(++FI, v); }
  // An absent value still has to be bound: this moves the index on as the other methods do and
  // replaces what the previous row left in that parameter.
  void Nul() { FQ.SetNull(++FI); }
  /// NULL for an id below 1.
  void IdAuMoins1(int id) { id < 1 ? Nul() : Entier(id); }
  /// A null date as day 0.
  void Date(const QDate& d) { FQ.SetDate(++FI, d.isValid() ? d : kJourZero); }
  // A null date and time becomes midnight UTC of day 0, so the column gets a value and not NULL.
  // DateHeureDes2011 is the variant that writes NULL instead.
  void DateHeure(const QDateTime& d) {
    FQ.SetDateTime(++FI, d.isValid() ? d : QDateTime(kJourZero, QTime(0, 0), Qt::UTC));
  }
  /// NULL for a date before 2011-01-01 (a null date included).
  void DateDes2011(const QDate& d) { d.isValid() && d >= kDebutDates ? FQ.SetDate(++FI, d) : Nul(); }
  // The limit is tested on the date part alone and includes the first day: 2011-01-01 00:00 is
  // written as it is, 2010-12-31 23:59 becomes NULL. Validity is tested first, so a null value
  // never reaches the comparison.
  void DateHeureDes2011(const QDateTime& d) {
    d.isValid() && d.date() >= kDebutDates ? FQ.SetDateTime(++FI, d) : Nul();
  }

private:
  // Shared with the caller: the values bound here stay in the query until Ecrire executes it.
  TDbQuery& FQ;
  // Index of the last parameter bound, 0 before the first bind. After a header row it stands at 3,
  // because that table has three columns with a writer.
  int FI = 0;
};

// One column of a table whose rows are made from a Source. The same entry feeds CREATE TABLE, the
// INSERT text and the binding, so adding a column means adding one line, and its place in the
// array sets its place in all three.
template <typename Source>
struct TColonne {
  // Also serves as the name of the INSERT parameter, with a colon in front, so it must be unique
  // within its table and valid as a parameter name.
  const char* Nom;
  // Copied as it stands into the CREATE TABLE statement, the NULL or NOT NULL clause included.
  // Nothing here checks it against the bind method that the writer calls.
  const char* Type;
  /// Null for a column that no row writes (a generated id, a column left NULL).
  void (*Ecrire)(TEcriture& w, const Source& s);
};

// Columns of this type have no writer, so the INSERT leaves them out and the database assigns the
// number. Ecrire then reads that number back as the id of the new row.
constexpr const char* kIdGenere = "INTEGER PRIMARY KEY autoincrement NOT NULL";

// The writer of one column: `w` receives the value, `s` is the row's source.
#define KVARN_VALEUR(...) [](TEcriture& w, const Source& s) { __VA_ARGS__; }

// Bundles the three header texts so that the header fits the single-source form of Ecrire. It
// holds references and copies nothing, so it may live no longer than the strings given to Entete.
struct TSourceEntete {
  const QString& Prog;
  const QString& Version;
  const QString& ExeVersion;
};

namespace entete {
using Source = TSourceEntete;
// KVARN_VALEUR uses the name Source in the signature of its lambda, so each table sits in its own
// namespace with its own Source alias declared ahead of the array. The lambdas capture nothing,
// which is what lets them convert to the plain function pointer in Ecrire.
const TColonne<Source> kColonnes[] = {
    {"id_VelorMaudin", kIdGenere, nullptr},
    {"KV_PROG", "NVARCHAR(50) NULL", KVARN_VALEUR(w.Texte(s.Prog))},
    {"KV_Version", "NVARCHAR(50) NULL", KVARN_VALEUR(w.Texte(s.Version))},
    {"KV_ExeVersion", "NVARCHAR(50) NULL", KVARN_VALEUR(w.Texte(s.ExeVersion))},
};
}  // namespace entete

namespace projet {
using Source = TKVARNProject;
// An optional choice (participation option, participant or partner identification) fills an ID
// column and a TXT column; when the pointer is null, both get NULL. The participant's address is
// written only under the aggregator option, otherwise an empty text takes its place. The two dates
// of the works become NULL when they are null or before 2011, unlike a building's end date, which
// falls back to day 0.
const TColonne<Source> kColonnes[] = {
    {"id_Projet", kIdGenere, nullptr},
    {"Projet_Titre", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(s.Titre()))},
    {"Projet_DernNoMesure", "INTEGER NOT NULL", KVARN_VALEUR(w.Entier(s.DernNoMesure()))},
    {"Projet_DernNoBatiment", "INTEGER NOT NULL", KVARN_VALEUR(w.Entier(s.DernNoBatiment()))},
    {"Projet_OptionParticipationID", "INTEGER NULL",
     KVARN_VALEUR(s.OptionParticipation() ? w.Entier(s.OptionParticipation()->DBID()) : w.Nul())},
    {"Projet_ParticipantNomEntreprise", "NVARCHAR(200) NULL", KVARN_VALEUR(w.Texte(s.ParticipantNomEntreprise()))},
    {"Projet_ParticipantNoIdentification", "NVARCHAR(25) NULL", KVARN_VALEUR(w.Texte(s.ParticipantNoIdentification()))},
    {"Projet_ParticipantAdresseEntreprise", "NVARCHAR(250) NULL",
     KVARN_VALEUR(w.Texte(s.EstOptionAgregateur() ? s.ParticipantAdresseEntreprise() : QString()))},
    {"Projet_MntAppuiTotal", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.GetAppuiTotal()))},
    {"Projet_RemunIncitatifAdmissible", "BIT NOT NULL",
     KVARN_VALEUR(w.Booleen(s.GetRemunerationIncitativeAdmissible()))},
    {"Projet_RemunIncitatifMntPotentiel", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.RemunerationIncitativeMontant()))},
    {"Projet_SoumisAnalyseEnergetique", "BIT NOT NULL", KVARN_VALEUR(w.Booleen(s.SoumisAnalyseEnergetique()))},
    {"Projet_NoProjetsAnalyseEnergetique", "NVVARCHAR(200) NULL",
     KVARN_VALEUR(w.Texte(s.NoProjetsAnalyseEnergetique()))},
    {"Projet_RemunIncitatifAdmissibleTXT", "NVARCHAR(50) NULL",
     KVARN_VALEUR(w.Texte(s.GetRemunerationIncitativeAdmissibleTXT()))},
    {"Projet_OptionParticipationTXT", "NVARCHAR(50) NULL",
     KVARN_VALEUR(s.OptionParticipation() ? w.Texte(s.OptionParticipation()->Description()) : w.Nul())},
    {"Projet_SeuilAdmissibilite", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.GetSeuil().EnReel()))},
    {"Projet_ProgrammeAppuiKVID", "INTEGER NULL", KVARN_VALEUR(w.Entier(Ord(s.ProgrammeAppuiKV())))},
    {"Projet_ProgrammeAppuiKVTXT", "NVARCHAR(200) NULL",
     KVARN_VALEUR(w.Texte(ProgrammeAppuiTXT(s.ProgrammeAppuiKV())))},
    {"Projet_IdentificationParticipantID", "INTEGER NULL",
     KVARN_VALEUR(s.IdentificationParticipant() ? w.Entier(s.IdentificationParticipant()->DBID()) : w.Nul())},
    {"Projet_IdentificationParticipantTXT", "NVARCHAR(200) NULL",
     KVARN_VALEUR(s.IdentificationParticipant() ? w.Texte(s.IdentificationParticipant()->Description()) : w.Nul())},
    {"Projet_DateDebutTravaux", "DATE NULL", KVARN_VALEUR(w.DateDes2011(s.GetDateDebutTravaux()))},
    {"Projet_DateFinTravaux", "DATE NULL", KVARN_VALEUR(w.DateDes2011(s.GetDateFinTravaux()))},
    {"Projet_OrganismeExemptImpot", "BIT NOT NULL", KVARN_VALEUR(w.Booleen(s.OrganismeExemptImpot()))},
    {"Projet_IdentificationPartenaireID", "INTEGER NULL",
     KVARN_VALEUR(s.IdentificationPartenaire() ? w.Entier(s.IdentificationPartenaire()->DBID()) : w.Nul())},
    {"Projet_IdentificationPartenaireTXT", "NVARCHAR(200) NULL",
     KVARN_VALEUR(s.IdentificationPartenaire() ? w.Texte(s.IdentificationPartenaire()->Description()) : w.Nul())},
    {"Projet_PartenaireNomEntreprise", "NVARCHAR(200) NULL", KVARN_VALEUR(w.Texte(s.PartenaireNomEntreprise()))},
    {"Projet_PartenaireNoIdentification", "NVARCHAR(25) NULL", KVARN_VALEUR(w.Texte(s.PartenaireNoIdentification()))},
    {"Projet_PartenaireOrganismeExemptImpot", "BIT NOT NULL",
     KVARN_VALEUR(w.Booleen(s.PartenaireOrganismeExemptImpot()))},
};
}  // namespace projet

// A responsible person together with the id of the project row it belongs to. The id travels
// beside the object because it is known only once the project row has been inserted.
struct TSourceResponsable {
  const TKVARNResponsable& R;
  // Written unchecked into Responsable_ProjetID; it should be the value that TEcrivain::Projet
  // returned for the owning project.
  std::int64_t ProjetID;
};

namespace responsable {
using Source = TSourceResponsable;
// Without a role, both role columns are NULL. The external company name is written only for a
// person whose role is external; for other roles the column gets an empty text even if the object
// still holds a name.
const TColonne<Source> kColonnes[] = {
    {"id_Responsable", kIdGenere, nullptr},
    {"Responsable_ProjetID", "INTEGER NOT NULL", KVARN_VALEUR(w.Entier(s.ProjetID))},
    {"Responsable_NomPrenom", "NVARCHAR(200) NULL", KVARN_VALEUR(w.Texte(s.R.NomPrenom()))},
    {"Responsable_RoleID", "INTEGER NULL", KVARN_VALEUR(s.R.Role() ? w.Entier(s.R.Role()->DBID()) : w.Nul())},
    {"Responsable_RoleTXT", "NVARCHAR(50) NULL",
     KVARN_VALEUR(s.R.Role() ? w.Texte(s.R.Role()->Description()) : w.Nul())},
    {"Responsable_EstPrincipal", "BIT NOT NULL", KVARN_VALEUR(w.Booleen(s.R.EstPrincipal()))},
    {"Responsable_NomEntrepriseExterne", "NVARCHAR(200) NULL",
     KVARN_VALEUR(w.Texte(s.R.ARoleExterne() ? s.R.NomEntrepriseExterne() : QString()))},
    {"Responsable_Telephone", "NVARCHAR(25) NULL", KVARN_VALEUR(w.Texte(s.R.Telephone()))},
    {"Responsable_Courriel", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(s.R.Courriel()))},
};
}  // namespace responsable

// A building with its project's id, plus the supplier tests that several columns share. Keeping
// the tests here makes the address, contract and meter columns follow the same rule.
struct TSourceBatiment {
  const TKVARNBatiment& B;
  std::int64_t ProjetID;

  // The null test comes first, so a building without a supplier gives false and the pointer is not
  // followed.
  bool FournisseurEstKV() const { return B.FournisseurElectricite() && B.FournisseurElectricite()->EstKV(); }
  // Not the opposite of FournisseurEstKV: with no supplier both are false, and the address, the
  // contract number and the meter number are then all written as empty texts. With a supplier that
  // is not KV, the address is written and the two numbers are empty; with KV, the address is
  // empty.
  bool FournisseurAutreQueKV() const { return B.FournisseurElectricite() && !B.FournisseurElectricite()->EstKV(); }
  /// The contract and meter numbers are kept for the maker when it asks for them.
  bool InfoKV() const { return FournisseurEstKV() && B.InfoKVRequise(); }
};

namespace batiment {
using Source = TSourceBatiment;
// Enumerated values are stored twice, as a number through Ord or the tariff value and as a text in
// the matching TXT column further down, both taken from the same getter so that they agree.
// Without a supplier, its ID and TXT columns are NULL and the account number is an empty text. The
// end date of the works uses Date, so a missing one is stored as day 0 and an early one is kept.
const TColonne<Source> kColonnes[] = {
    {"id_Batiment", kIdGenere, nullptr},
    {"Batiment_ProjetID", "INTEGER NULL", KVARN_VALEUR(w.Entier(s.ProjetID))},
    {"Batiment_No", "INTEGER NULL", KVARN_VALEUR(w.Entier(s.B.No()))},
    {"Batiment_Confirme", "BIT NOT NULL", KVARN_VALEUR(w.Booleen(s.B.Confirme()))},
    {"Batiment_Nom", "NVARCHAR(100) NOT NULL", KVARN_VALEUR(w.Texte(s.B.Nom()))},
    {"Batiment_NatureID", "INTEGER NULL", KVARN_VALEUR(w.Entier(Ord(s.B.Nature())))},
    {"Batiment_NatureDetailleeID", "INTEGER NULL", KVARN_VALEUR(w.Entier(Ord(s.B.NatureDetaillee())))},
    {"Batiment_SourceEnergieID", "INTEGER NULL", KVARN_VALEUR(w.Entier(Ord(s.B.Source())))},
    {"Batiment_MarcheID", "INTEGER NULL", KVARN_VALEUR(w.Entier(Ord(s.B.Marche())))},
    {"Batiment_MarcheDetailleID", "INTEGER NULL", KVARN_VALEUR(w.Entier(Ord(s.B.MarcheDetaille())))},
    {"Batiment_TarifID", "INTEGER NULL", KVARN_VALEUR(w.Entier(s.B.Tarif()))},
    {"Batiment_TarifDetailleID", "INTEGER NULL", KVARN_VALEUR(w.Entier(s.B.TarifDetaille()))},
    {"Batiment_MntAppuiTotal", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.B.GetAppuiTotal()))},
    {"Batiment_PctRemunIncitatifPotentiel", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.B.GetPctRemunerationIncitative()))},
    {"Batiment_RemunIncitatifMntPotentiel", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.B.GetRemunerationIncitative()))},
    {"Batiment_FournisseurElectriciteID", "INTEGER NULL",
     KVARN_VALEUR(s.B.FournisseurElectricite() ? w.Entier(s.B.FournisseurElectricite()->DBID()) : w.Nul())},
    {"Batiment_NoCompteFournElec", "NVARCHAR(20) NULL",
     KVARN_VALEUR(w.Texte(s.B.FournisseurElectricite() ? s.B.NoCompteFournElec() : QString()))},
    {"Batiment_Adresse", "NVARCHAR(250) NULL",
     KVARN_VALEUR(w.Texte(s.FournisseurAutreQueKV() ? s.B.Adresse() : QString()))},
    {"Batiment_KVNoContrat", "NVARCHAR(20) NULL", KVARN_VALEUR(w.Texte(s.InfoKV() ? s.B.KVNoContrat() : QString()))},
    {"Batiment_KVNoCompteur", "NVARCHAR(20) NULL", KVARN_VALEUR(w.Texte(s.InfoKV() ? s.B.KVNoCompteur() : QString()))},
    {"Batiment_DateFinTravaux", "DATE NULL", KVARN_VALEUR(w.Date(s.B.DateFinTravaux()))},
    {"Batiment_AppuiEstBonifie", "BIT NOT NULL", KVARN_VALEUR(w.Booleen(s.B.EstBonifie()))},
    {"Batiment_NatureTXT", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(NatureTXT(s.B.Nature())))},
    {"Batiment_NatureDetailleeTXT", "NVARCHAR(100) NULL",
     KVARN_VALEUR(w.Texte(NatureDetailleeTXT(s.B.NatureDetaillee())))},
    {"Batiment_SourceEnergieTXT", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(SourceEnergieTXT(s.B.Source())))},
    {"Batiment_MarcheTXT", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(MarcheTXT(s.B.Marche())))},
    {"Batiment_MarcheDetailleTXT", "NVARCHAR(100) NULL",
     KVARN_VALEUR(w.Texte(MarcheDetailleTXT(s.B.MarcheDetaille())))},
    {"Batiment_TarifTXT", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(TarifTXT(s.B.Tarif())))},
    {"Batiment_TarifDetailleTXT", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(TarifDetailleTXT(s.B.TarifDetaille())))},
    {"Batiment_FournisseurElectriciteTXT", "NVARCHAR(100) NULL",
     KVARN_VALEUR(s.B.FournisseurElectricite() ? w.Texte(s.B.FournisseurElectricite()->Nom()) : w.Nul())},
};
}  // namespace batiment

// A measure with its building's id and a small scratch value that lets one column writer hand a
// result to the next. A new one is made for each row, so nothing carries over between measures.
struct TSourceMesure {
  const TKVARNMesureImplantee& M;
  // Written unchecked into MesureImplantee_BatimentID; it should be the id that
  // TEcrivain::Batiment returned for the owning building.
  std::int64_t BatimentID;
  /// The unit support of the kind whose multiple was just written.
  mutable double Unitaire = 0.0;

  // When the measure's description object is missing, the number kept by the measure itself is
  // used, so the reference is not lost. The family and name texts have no such fallback and are
  // then written as empty texts.
  int MesureID() const { return M.MesureInfo() ? M.MesureInfo()->ID() : M.NoMesureID(); }
};

namespace mesure {
using Source = TSourceMesure;
using T = TKVARNTypeEconomie;
// Order matters in the three unit support groups. For energy, the Multiple column first calls
// GetUnitaireAppuiEnergie, keeps the result in Unitaire and then reads the multiple which that
// call stored; the next column writes Unitaire. If the call returns 12.5, EnergieAppuiUnitaire
// gets 12.5. Power and GDP power then overwrite the same field, so a pair must stay adjacent and
// in this order. Value and curve ids below 1 become NULL: 0 gives NULL, 7 stays 7.
// PuissanceGDPAppuiFixe has no writer and stays NULL in new rows.
const TColonne<Source> kColonnes[] = {
    {"id_MesureImplantee", kIdGenere, nullptr},
    {"MesureImplantee_BatimentID", "INTEGER NOT NULL", KVARN_VALEUR(w.Entier(s.BatimentID))},
    {"MesureImplantee_NoSequentiel", "INTEGER NOT NULL", KVARN_VALEUR(w.Entier(s.M.NoSequentiel()))},
    {"MesureImplantee_MesureID", "INTEGER NOT NULL", KVARN_VALEUR(w.Entier(s.MesureID()))},
    {"MesureImplantee_ValeurXID", "INT NULL", KVARN_VALEUR(w.IdAuMoins1(s.M.ValeurXID()))},
    {"MesureImplantee_ValeurX", "Float NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurX()))},
    {"MesureImplantee_ValeurXDesc", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(s.M.ValeurXDesc()))},
    {"MesureImplantee_ValeurYID", "INT NULL", KVARN_VALEUR(w.IdAuMoins1(s.M.ValeurYID()))},
    {"MesureImplantee_ValeurY", "Float NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurY()))},
    {"MesureImplantee_ValeurYDesc", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(s.M.ValeurYDesc()))},
    {"MesureImplantee_ValeurYFactRecherche", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurYFactRecherche()))},
    {"MesureImplantee_ValeurZID", "INT NULL", KVARN_VALEUR(w.IdAuMoins1(s.M.ValeurZID()))},
    {"MesureImplantee_ValeurZ", "Float NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurZ()))},
    {"MesureImplantee_ValeurZDesc", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(s.M.ValeurZDesc()))},
    {"MesureImplantee_ValeurKID", "INT NULL", KVARN_VALEUR(w.IdAuMoins1(s.M.ValeurKID()))},
    {"MesureImplantee_ValeurKGain", "Float NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurK_Gain()))},
    {"MesureImplantee_ValeurKDollar", "Float NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurK_Dollars()))},
    {"MesureImplantee_ValeurKDesc", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(s.M.ValeurKDesc()))},
    {"MesureImplantee_ValeurNID", "INT NULL", KVARN_VALEUR(w.IdAuMoins1(s.M.ValeurNID()))},
    {"MesureImplantee_ValeurNGain", "Float NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurN_Gain()))},
    {"MesureImplantee_ValeurNDollar", "Float NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurN_Dollars()))},
    {"MesureImplantee_ValeurNDesc", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(s.M.ValeurNDesc()))},
    {"MesureImplantee_ValeurPID", "INT NULL", KVARN_VALEUR(w.IdAuMoins1(s.M.ValeurPID()))},
    {"MesureImplantee_ValeurPGain", "Float NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurP_Gain()))},
    {"MesureImplantee_ValeurPDollar", "Float NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurP_Dollars()))},
    {"MesureImplantee_ValeurPDesc", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(s.M.ValeurPDesc()))},
    {"MesureImplantee_ValeurSID", "INT NULL", KVARN_VALEUR(w.IdAuMoins1(s.M.ValeurSID()))},
    {"MesureImplantee_ValeurS", "Float NOT NULL", KVARN_VALEUR(w.Reel(s.M.ValeurS()))},
    {"MesureImplantee_ValeurSDesc", "NVARCHAR(100) NULL", KVARN_VALEUR(w.Texte(s.M.ValeurSDesc()))},
    {"MesureImplantee_DLCModele", "NVARCHAR(200) NULL", KVARN_VALEUR(w.Texte(s.M.DLCModele()))},
    {"MesureImplantee_DLCEstVerifie", "BIT NULL", KVARN_VALEUR(w.Booleen(s.M.DLCEstVerifie()))},
    {"MesureImplantee_DLCEstValide", "BIT NULL", KVARN_VALEUR(w.Booleen(s.M.DLCEstValide()))},
    {"MesureImplantee_DLCDateValidation", "DATETIME NULL", KVARN_VALEUR(w.DateHeureDes2011(s.M.DLCDateValidation()))},
    {"MesureImplantee_DLCResultatValidation", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.DLCResultatValidation()))},
    {"MesureImplantee_DLCModeleHorticole", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.DLCModeleHorticole()))},
    {"MesureImplantee_NoteComplementaire", "NTEXT NULL", KVARN_VALEUR(w.Texte(s.M.NoteComplementaire()))},
    {"MesureImplantee_NoAHRI", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.NoAHRI()))},
    {"MesureImplantee_NoFactureKVRef", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.NoFactureKVRef()))},
    {"MesureImplantee_AgricoleNoModele", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.AgricoleNoModele()))},
    {"MesureImplantee_AgricoleFabricant", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.AgricoleFabricant()))},
    {"MesureImplantee_EnergyStarUniqueID", "NVARCHAR(200) NULL", KVARN_VALEUR(w.Texte(s.M.EnergyStarUniqueID()))},
    {"MesureImplantee_WizardUsed", "INTEGER INTEGER NOT NULL", KVARN_VALEUR(w.Entier(static_cast<int>(s.M.WizUsed())))},
    {"MesureImplantee_DLCWizDLCDown", "BIT NULL", KVARN_VALEUR(w.Booleen(s.M.WizDLCIsDown()))},
    {"MesureImplantee_DLCWizProductID", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.WizDLCProductID()))},
    {"MesureImplantee_DLCWizDateDebutRequis", "BIT NULL", KVARN_VALEUR(w.Booleen(s.M.WizDLCDateDebutTravauxRequise()))},
    {"MesureImplantee_DLCWizDateDebut", "DATETIME NULL", KVARN_VALEUR(w.DateHeure(s.M.WizDLCDateDebutTravaux()))},
    {"MesureImplantee_DLCWizResponseJSON", "NTEXT NULL", KVARN_VALEUR(w.Texte(s.M.WizDLCReponseJSON()))},
    {"MesureImplantee_DLCWizRepFabricant", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.WizDLCRepFabricant()))},
    {"MesureImplantee_DLCWizRepMarque", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.WizDLCRepMarque()))},
    {"MesureImplantee_DLCWizRepModele", "NVARCHAR(2000) NULL", KVARN_VALEUR(w.Texte(s.M.WizDLCRepModele()))},
    {"MesureImplantee_DLCWizRepFlux", "FLOAT NULL", KVARN_VALEUR(w.Reel(s.M.WizDLCRepFlux()))},
    {"MesureImplantee_DLCWizRepMesureSuggID", "INTEGER NULL", KVARN_VALEUR(w.Entier(s.M.WizDLCRepMesureID()))},
    {"MesureImplantee_DLCWizRepMesureSuggTXT", "NVARCHAR(500) NULL",
     KVARN_VALEUR(w.Texte(s.M.WizDLCRepMesureSuggeree()))},
    {"MesureImplantee_DLCWizMesureSuggAcceptee", "BIT NULL",
     KVARN_VALEUR(w.Booleen(s.M.WizDLCMesureSuggereeAcceptee()))},
    {"MesureImplantee_DLCWizNoteJustificative", "NVARCHAR(2000) NULL",
     KVARN_VALEUR(w.Texte(s.M.WizDLCNoteJustificative()))},
    {"MesureImplantee_ESWizUniqueID", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.WizESUniqueID()))},
    {"MesureImplantee_ESWizAPIResponseFrom", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.WizESReponseFrom()))},
    {"MesureImplantee_ESWizWizResponseJSON", "NTEXT NULL", KVARN_VALEUR(w.Texte(s.M.WizESReponseJSON()))},
    {"MesureImplantee_ESWizRepMarque", "NVARCHAR(500) NULL", KVARN_VALEUR(w.Texte(s.M.WizESRepMarque()))},
    {"MesureImplantee_ESWizRepModele", "NVARCHAR(2000) NULL", KVARN_VALEUR(w.Texte(s.M.WizESRepModele()))},
    {"MesureImplantee_ESWizRepColdClimat", "BIT NULL", KVARN_VALEUR(w.Booleen(s.M.WizESRepColdClimat()))},
    {"MesureImplantee_ESWizCoolingCapacity", "FLOAT NULL", KVARN_VALEUR(w.Reel(s.M.WizESRepCoolingCapacity()))},
    {"MesureImplantee_ESWizHeatingCapacity", "FLOAT NULL", KVARN_VALEUR(w.Reel(s.M.WizESRepHeatingCapacity()))},
    {"MesureImplantee_ESWizMesureID", "INTEGER NULL", KVARN_VALEUR(w.Entier(s.M.WizESRepMesureID()))},
    {"MesureImplantee_EtatMesureID", "FLOAT NULL", KVARN_VALEUR(w.Entier(Ord(s.M.Etat())))},
    {"MesureImplantee_IncitatifExclusAgricole", "BIT NOT NULL", KVARN_VALEUR(w.Booleen(s.M.ExclusIncitatifAgricole()))},
    // Each unit support is computed with the column before it: its getter
    // stores the multiple that it used, which that column holds.
    {"MesureImplantee_EnergiePctAppuiFixeUnitaire", "INT NOT NULL",
     KVARN_VALEUR(w.Entier(s.M.EnergiePctAppuiUnitaire()))},
    {"MesureImplantee_EnergieNiveauAppuiUnitaire", "FLOAT NOT NULL",
     KVARN_VALEUR(w.Reel(s.M.EnergieNiveauAppuiUnitaire()))},
    {"MesureImplantee_EnergieAppuiUnitaireMultipleX", "BIT NOT NULL",
     KVARN_VALEUR(w.Booleen(s.M.EnergieAppuiUnitaireMultX()))},
    {"MesureImplantee_EnergieAppuiUnitaireMultipleY", "BIT NOT NULL",
     KVARN_VALEUR(w.Booleen(s.M.EnergieAppuiUnitaireMultY()))},
    {"MesureImplantee_EnergieAppuiUnitaireMultiple", "FLOAT NOT NULL",
     KVARN_VALEUR(s.Unitaire = s.M.GetUnitaireAppuiEnergie(); w.Reel(s.M.EnergieAppuiUnitaireMultiple()))},
    {"MesureImplantee_EnergieAppuiUnitaire", "FLOAT NULL", KVARN_VALEUR(w.Reel(s.Unitaire))},
    {"MesureImplantee_PuissancePctAppuiFixeUnitaire", "INT NOT NULL",
     KVARN_VALEUR(w.Entier(s.M.PuissancePctAppuiUnitaire()))},
    {"MesureImplantee_PuissanceNiveauAppuiUnitaire", "FLOAT NOT NULL",
     KVARN_VALEUR(w.Reel(s.M.PuissanceNiveauAppuiUnitaire()))},
    {"MesureImplantee_PuissanceAppuiUnitaireMultipleX", "BIT NOT NULL",
     KVARN_VALEUR(w.Booleen(s.M.PuissanceAppuiUnitaireMultX()))},
    {"MesureImplantee_PuissanceAppuiUnitaireMultipleY", "BIT NOT NULL",
     KVARN_VALEUR(w.Booleen(s.M.PuissanceAppuiUnitaireMultY()))},
    {"MesureImplantee_PuissanceAppuiUnitaireMultiple", "FLOAT NOT NULL",
     KVARN_VALEUR(s.Unitaire = s.M.GetUnitaireAppuiPuissance(); w.Reel(s.M.PuissanceAppuiUnitaireMultiple()))},
    {"MesureImplantee_PuissanceAppuiUnitaire", "FLOAT NULL", KVARN_VALEUR(w.Reel(s.Unitaire))},
    {"MesureImplantee_PuissanceGDPPctAppuiFixeUnitaire", "INT NOT NULL",
     KVARN_VALEUR(w.Entier(s.M.PuissanceGDPPctAppuiUnitaire()))},
    {"MesureImplantee_PuissanceGDPNiveauAppuiUnitaire", "FLOAT NOT NULL",
     KVARN_VALEUR(w.Reel(s.M.PuissanceGDPNiveauAppuiUnitaire()))},
    {"MesureImplantee_PuissanceGDPAppuiUnitaireMultipleX", "BIT NOT NULL",
     KVARN_VALEUR(w.Booleen(s.M.PuissanceGDPAppuiUnitaireMultX()))},
    {"MesureImplantee_PuissanceGDPAppuiUnitaireMultipleY", "BIT NOT NULL",
     KVARN_VALEUR(w.Booleen(s.M.PuissanceGDPAppuiUnitaireMultY()))},
    {"MesureImplantee_PuissanceGDPAppuiUnitaireMultiple", "FLOAT NOT NULL",
     KVARN_VALEUR(s.Unitaire = s.M.GetUnitaireAppuiPuissanceGDP(); w.Reel(s.M.PuissanceGDPAppuiUnitaireMultiple()))},
    {"MesureImplantee_PuissanceGDPAppuiUnitaire", "FLOAT NULL", KVARN_VALEUR(w.Reel(s.Unitaire))},
    {"MesureImplantee_EnergieAppuiFixe", "FLOAT NULL", KVARN_VALEUR(w.Reel(s.M.EnergieAppuiFixe()))},
    {"MesureImplantee_EnergieNiveauAppui", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.M.EnergieNiveauAppui()))},
    {"MesureImplantee_EnergieMesureCourbeID", "INT NULL", KVARN_VALEUR(w.IdAuMoins1(s.M.EnergieMesureCourbeID()))},
    {"MesureImplantee_EnergieEconomieElectrique", "INTEGER NOT NULL",
     KVARN_VALEUR(w.Entier(s.M.GetEnergieEconomie(T::Electrique)))},
    {"MesureImplantee_EnergieEconomieAdmissible", "INTEGER NOT NULL",
     KVARN_VALEUR(w.Entier(s.M.GetEnergieEconomie(T::Admissible)))},
    {"MesureImplantee_EnergieMntAppui", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.M.GetEnergieAppuiTotal()))},
    // Written, unlike the GDP fixed support: it is read back and counts in
    // the measure's total support.
    {"MesureImplantee_PuissanceAppuiFixe", "FLOAT NULL", KVARN_VALEUR(w.Reel(s.M.PuissanceAppuiFixe()))},
    {"MesureImplantee_PuissanceNiveauAppui", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.M.PuissanceNiveauAppui()))},
    {"MesureImplantee_PuissanceMesureCourbeID", "INT NULL", KVARN_VALEUR(w.IdAuMoins1(s.M.PuissanceMesureCourbeID()))},
    {"MesureImplantee_PuissanceEconomie", "FLOAT NOT NULL",
     KVARN_VALEUR(w.Reel(s.M.GetPuissanceEconomie(T::Admissible)))},
    {"MesureImplantee_PuissanceMntAppui", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.M.GetPuissanceAppuiTotal()))},
    {"MesureImplantee_PuissanceGDPAppuiFixe", "FLOAT NULL", nullptr},
    {"MesureImplantee_PuissanceGDPNiveauAppui", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.M.PuissanceGDPNiveauAppui()))},
    {"MesureImplantee_PuissanceGDPMesureCourbeID", "INT NULL",
     KVARN_VALEUR(w.IdAuMoins1(s.M.PuissanceGDPMesureCourbeID()))},
    {"MesureImplantee_PuissanceGDPEconomie", "FLOAT NOT NULL",
     KVARN_VALEUR(w.Reel(s.M.GetPuissanceGDPEconomie(T::Admissible)))},
    {"MesureImplantee_PuissanceGDPMntAppui", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.M.GetPuissanceGDPAppuiTotal()))},
    {"MesureImplantee_MontantAppuiTotal", "FLOAT NOT NULL", KVARN_VALEUR(w.Reel(s.M.GetAppuiTotal()))},
    {"MesureImplantee_FamilleTXT", "NVARCHAR(1000) NOT NULL",
     KVARN_VALEUR(w.Texte(s.M.MesureInfo() ? s.M.MesureInfo()->FamilleMesureDesc() : QString()))},
    {"MesureImplantee_MesureTXT", "NVARCHAR(250) NOT NULL",
     KVARN_VALEUR(w.Texte(s.M.MesureInfo() ? s.M.MesureInfo()->Nom() : QString()))},
    {"MesureImplantee_EtatMesureTXT", "NVARCHAR(250) NULL", KVARN_VALEUR(w.Texte(EtatMesureTXT(s.M.Etat())))},
};
}  // namespace mesure

#undef KVARN_VALEUR

// Strips the writers from a column array, leaving names and types in a form that no longer depends
// on Source, so tables with different sources can share one array. The array is taken by reference
// so that its length N is deduced.
template <typename Source, std::size_t N>
TTableDef Definir(const char* nom, const TColonne<Source> (&colonnes)[N]) {
  TTableDef table{nom, {}};
  // Columns without a writer are kept here, unlike in InsertSql: the generated id and the
  // unwritten GDP column must still exist in the table.
  for (const auto& c : colonnes) table.Colonnes.push_back({c.Nom, c.Type});
  return table;
}

// The position in the array is the numeric value of TTable that Table() uses as index, so a new
// table has to be placed to match its enumerator.
const std::array<TTableDef, 5>& Tables() {
  // Built on the first call and kept until the program ends, so references returned by Table()
  // stay valid. Initialisation of a local static is thread-safe in C++.
  static const std::array<TTableDef, 5> tables = {
      Definir("tblVelorMaudin", entete::kColonnes),      Definir("tblProjet", projet::kColonnes),
      Definir("tblResponsable", responsable::kColonnes), Definir("tblBatiment", batiment::kColonnes),
      Definir("tblMesureImplantee", mesure::kColonnes),
  };
  return tables;
}

// Builds the INSERT from the columns that have a writer. For the header table it gives INSERT INTO
// tblVelorMaudin (KV_PROG, KV_Version, KV_ExeVersion) VALUES (:KV_PROG, :KV_Version,
// :KV_ExeVersion).
template <typename Source, std::size_t N>
QString InsertSql(const char* table, const TColonne<Source> (&colonnes)[N]) {
  QStringList noms, parametres;
  for (const auto& c : colonnes) {
    // Must skip the same columns as the loop in Ecrire. If only one of the two skipped a column,
    // the parameter positions and the bound values would no longer line up.
    if (!c.Ecrire) continue;
    noms << QLatin1String(c.Nom);
    // The parameters carry names for readability, but TEcriture binds them by position, so they
    // have to appear in column order.
    parametres << QLatin1Char(':') + QLatin1String(c.Nom);
  }
  // The three texts go into a single arg call, which replaces the markers in one pass; a percent
  // sign inside an inserted text is not taken for a marker.
  return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
      .arg(QLatin1String(table), noms.join(QStringLiteral(", ")), parametres.join(QStringLiteral(", ")));
}

// Writes one row: binds the values, executes the query and returns the id of the new row. The
// query must be the one built from this same column array, since the positions are counted from
// it.
template <typename Source, std::size_t N>
std::int64_t Ecrire(TDbQuery& insert, const TColonne<Source> (&colonnes)[N], const Source& source) {
  TEcriture w(insert);
  // Runs the writers strictly in table order, which both the parameter numbering and the unit
  // support pairs of the measure table rely on. Each writer binds one parameter, NULL included, so
  // reusing the query leaves no value from the previous row.
  for (const auto& c : colonnes)
    if (c.Ecrire) c.Ecrire(w, source);
  insert.ExecSQL();
  // Read straight after the execution, because another insert on the same connection would replace
  // the value.
  return insert.Connection()->LastInsertId();
}

}  // namespace

// The enumerator is used directly as an index, with no range test, so the argument must be one of
// the five tables.
const TTableDef& Table(TTable table) { return Tables()[static_cast<std::size_t>(table)]; }

// Joins name and type of each column in array order, so the header statement begins CREATE TABLE
// tblVelorMaudin (id_VelorMaudin INTEGER PRIMARY KEY autoincrement NOT NULL, KV_PROG NVARCHAR(50)
// NULL. There is no IF NOT EXISTS clause, so the statement is meant for a database that does not
// have the table yet.
QString CreateTable(const TTableDef& table) {
  QStringList colonnes;
  for (const TColonneDef& c : table.Colonnes)
    colonnes << QLatin1String(c.Nom) + QLatin1Char(' ') + QLatin1String(c.Type);
  return QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table.Nom), colonnes.join(QStringLiteral(", ")));
}

// Makes one INSERT query per table up front; the row methods below then reuse it for each row and
// only bind new values.
TEcrivain::TEcrivain(TDbConnection& connexion) : FConnexion(connexion) {
  // Insert() looks the queries up by TTable value, so this list must follow the order of the
  // enumerators, as Tables() does.
  const QString sql[] = {
      InsertSql(Table(TTable::Entete).Nom, entete::kColonnes),
      InsertSql(Table(TTable::Projet).Nom, projet::kColonnes),
      InsertSql(Table(TTable::Responsable).Nom, responsable::kColonnes),
      InsertSql(Table(TTable::Batiment).Nom, batiment::kColonnes),
      InsertSql(Table(TTable::Mesure).Nom, mesure::kColonnes),
  };
  // Each query is held through a unique_ptr, so the references that Insert() hands out do not
  // depend on where the container keeps its elements.
  for (const QString& s : sql) FInserts.push_back(std::make_unique<TDbQuery>(connexion, s));
}

// Defined here and not inline because destroying the unique_ptrs in FInserts needs the complete
// TDbQuery type.
TEcrivain::~TEcrivain() = default;

// Returns the shared query of that table, not a copy: binding a new row overwrites the values of
// the last one.
TDbQuery& TEcrivain::Insert(TTable table) { return *FInserts[static_cast<std::size_t>(table)]; }

// Runs one CREATE TABLE per entry of kTables. On a new database this has to come before the first
// row is written, because the INSERTs name these tables.
void TEcrivain::CreerTables() {
  for (TTable t : kTables) FConnexion.Execute(CreateTable(Table(t)));
}

// The temporary source lives until the end of the full expression, so its references to the three
// strings stay valid while Ecrire binds them.
std::int64_t TEcrivain::Entete(const QString& prog, const QString& version, const QString& exeVersion) {
  return Ecrire(Insert(TTable::Entete), entete::kColonnes, TSourceEntete{prog, version, exeVersion});
}

// The project serves as its own source, since its row needs no parent id. The returned id is the
// projetID to pass to Responsable and Batiment, so the project row has to be written before
// theirs.
std::int64_t TEcrivain::Projet(const TKVARNProject& prj) {
  return Ecrire(Insert(TTable::Projet), projet::kColonnes, prj);
}

std::int64_t TEcrivain::Responsable(const TKVARNResponsable& r, std::int64_t projetID) {
  return Ecrire(Insert(TTable::Responsable), responsable::kColonnes, TSourceResponsable{r, projetID});
}

// Returns the id to pass as batimentID to Mesure, which is why a building must be written before
// its measures.
std::int64_t TEcrivain::Batiment(const TKVARNBatiment& b, std::int64_t projetID) {
  return Ecrire(Insert(TTable::Batiment), batiment::kColonnes, TSourceBatiment{b, projetID});
}

// Writing a measure also calls its unit support getters, which store the multiple they used in the
// measure, so its state can change here although it is passed as const. The building id is the
// caller's to supply and is not checked.
std::int64_t TEcrivain::Mesure(const TKVARNMesureImplantee& m, std::int64_t batimentID) {
  return Ecrire(Insert(TTable::Mesure), mesure::kColonnes, TSourceMesure{m, batimentID});
}

}  // namespace Kvarn::ProjectFile::FichierProjet
