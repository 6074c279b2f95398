/*
 * Builds throwaway reference databases on disk, so that loading and availability rules can be
 * tested against a few known rows. A test makes a folder object, has it create the database from
 * the schema text plus its own SQL, then opens the file with the parameters the same object
 * returns. The catalogue text holds only inserts and relies on the schema having run first, in the
 * same creation call or an earlier one. Creation and reading share the file path and, by default,
 * the password setting. The folder object owns the files, so it has to outlive every connection to
 * them.
 */
#pragma once

// Small reference databases made by the tests through the database layer,
// with the tables and columns that the program reads, encrypted under the
// reference-database password like the shipped one.

#include "Database.h"
#include "ReferenceDatabase.h"
#include "VeskSettings.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace Kvarn::Testing::RefFixture {

/// Every table of the reference database, empty but for the header row
/// ("KV-ARN", "5.1").
inline const char* const kSchema = R"sql(
CREATE TABLE tblVelorMaudin (id_VelorMaudin INTEGER PRIMARY KEY, KV_PROG TEXT, KV_Version TEXT, KV_ExeVersion TEXT);
INSERT INTO tblVelorMaudin (KV_PROG, KV_Version) VALUES ('KV-ARN', '5.1');
CREATE TABLE tblFournisseurElectricite (id_FournisseurElectricite INTEGER, FournisseurElectricite_Nom TEXT,
  FournisseurElectricite_EstKV INTEGER, FournisseurElectricite_Ordre INTEGER);
CREATE TABLE tblRoleResponsable (id_RoleResponsable INTEGER, RoleResponsable_Description TEXT,
  RoleResponsable_EstInterne INTEGER, RoleResponsable_Ordre INTEGER);
CREATE TABLE tblOptionParticipation (id_OptionParticipation INTEGER, OptionParticipation_Description TEXT,
  OptionParticipation_EstInterne INTEGER, OptionParticipation_Ordre INTEGER);
CREATE TABLE tblIdentificationParticipant (id_IdentificationParticipant INTEGER,
  IdentificationParticipant_Description TEXT, IdentificationParticipant_ARN INTEGER,
  IdentificationParticipant_Agricole INTEGER, IdentificationParticipant_Ordre INTEGER);
CREATE TABLE tblFamilleMesure (id_FamilleMesure INTEGER, FamilleMesure_Nom TEXT,
  FamilleMesure_FamilleMesureParentID INTEGER, FamilleMesure_Ordre INTEGER, FamilleMesure_NoHelpTopic INTEGER,
  FamilleMesure_AssistantNo INTEGER);
CREATE TABLE tblListeChoix (id_ListeChoix INTEGER, ListeChoix_Code TEXT);
CREATE TABLE tblListeChoixValeur (id_ListeChoixValeur INTEGER, ListeChoixValeur_ListeChoixID INTEGER,
  ListeChoixValeur_Description TEXT, ListeChoixValeur_WizValeurMax REAL, ListeChoixValeur_Ordre INTEGER,
  ListeChoixValeur_ActifBE INTEGER, ListeChoixValeur_ActifNB INTEGER, ListeChoixValeur_ValeurBE REAL,
  ListeChoixValeur_ValeurNB REAL, ListeChoixValeur_Actif2BE INTEGER, ListeChoixValeur_Actif2NB INTEGER,
  ListeChoixValeur_Valeur2BE REAL, ListeChoixValeur_Valeur2NB REAL);
CREATE TABLE tblCondition (id_Condition INTEGER, Condition_Description TEXT);
CREATE TABLE tblFiltreMesure (FiltreMesure_FiltreID INTEGER, FiltreMesure_MesureID INTEGER);
CREATE TABLE tblMesure (id_Mesure INTEGER, Mesure_Nom TEXT, Mesure_Ordre INTEGER, Mesure_FamilleMesureID INTEGER,
  Mesure_CalculMesureID INTEGER, Mesure_NoHelpTopic INTEGER,
  Mesure_XActif INTEGER, Mesure_XTypeSaisiCODE INTEGER, Mesure_XListeChoixID INTEGER, Mesure_XValeurMin REAL, Mesure_XValeurMax REAL,
  Mesure_YActif INTEGER, Mesure_YTypeSaisiCODE INTEGER, Mesure_YListeChoixID INTEGER, Mesure_YValeurMin REAL, Mesure_YValeurMax REAL,
  Mesure_ZActif INTEGER, Mesure_ZTypeSaisiCODE INTEGER, Mesure_ZListeChoixID INTEGER, Mesure_ZValeurMin REAL, Mesure_ZValeurMax REAL,
  Mesure_SActif INTEGER, Mesure_STypeSaisiCODE INTEGER, Mesure_SListeChoixID INTEGER, Mesure_SValeurMin REAL, Mesure_SValeurMax REAL,
  Mesure_KActif INTEGER, Mesure_KTypeSaisiCODE INTEGER, Mesure_KListeChoixID INTEGER, Mesure_KValeurMin REAL, Mesure_KValeurMax REAL,
  Mesure_NActif INTEGER, Mesure_NTypeSaisiCODE INTEGER, Mesure_NListeChoixID INTEGER, Mesure_NValeurMin REAL, Mesure_NValeurMax REAL,
  Mesure_PActif INTEGER, Mesure_PTypeSaisiCODE INTEGER, Mesure_PListeChoixID INTEGER, Mesure_PValeurMin REAL, Mesure_PValeurMax REAL,
  Mesure_A1Actif INTEGER, Mesure_A2Actif INTEGER, Mesure_A3Actif INTEGER, Mesure_A4Actif INTEGER, Mesure_A5Actif INTEGER,
  Mesure_A6Actif INTEGER, Mesure_A7Actif INTEGER, Mesure_A8Actif INTEGER, Mesure_A9Actif INTEGER, Mesure_A10Actif INTEGER,
  Mesure_A11Actif INTEGER, Mesure_A12Actif INTEGER, Mesure_IncitatifExclusAgricole INTEGER, Mesure_DoublonInterdit INTEGER);
CREATE TABLE tblConditionRequise (id_ConditionRequise INTEGER, ConditionRequise_ConditionID INTEGER,
  ConditionRequise_MesureID INTEGER);
CREATE TABLE tblConditionActivee (id_ConditionActivee INTEGER, ConditionActivee_MesureID INTEGER,
  ConditionActivee_ConditionID INTEGER);
CREATE TABLE tblMesureCourbe (id_MesureCourbe INTEGER PRIMARY KEY, MesureCourbe_MesureID INTEGER,
  MesureCourbe_NatureID INTEGER, MesureCourbe_MarcheID INTEGER, MesureCourbe_TarifID INTEGER,
  MesureCourbe_SourceEnergieID INTEGER, MesureCourbe_ValeurLimite REAL);
CREATE TABLE tblMesureCourbePuissance (id_MesureCourbePuissance INTEGER PRIMARY KEY, MesureCourbePuissance_MesureID INTEGER,
  MesureCourbePuissance_NatureID INTEGER, MesureCourbePuissance_MarcheID INTEGER, MesureCourbePuissance_TarifID INTEGER,
  MesureCourbePuissance_SourceEnergieID INTEGER, MesureCourbePuissance_ValeurLimite REAL);
CREATE TABLE tblMesureCourbePuissanceGDP (id_MesureCourbePuissanceGDP INTEGER PRIMARY KEY,
  MesureCourbePuissanceGDP_MesureID INTEGER, MesureCourbePuissanceGDP_NatureID INTEGER,
  MesureCourbePuissanceGDP_MarcheID INTEGER, MesureCourbePuissanceGDP_TarifID INTEGER,
  MesureCourbePuissanceGDP_SourceEnergieID INTEGER, MesureCourbePuissanceGDP_ValeurLimite REAL);
CREATE TABLE tblMesureCourbeAppuiFixe (id_MesureCourbeAppuiFixe INTEGER PRIMARY KEY, MesureCourbeAppuiFixe_MesureID INTEGER,
  MesureCourbeAppuiFixe_NatureID INTEGER, MesureCourbeAppuiFixe_MarcheID INTEGER, MesureCourbeAppuiFixe_TarifID INTEGER,
  MesureCourbeAppuiFixe_SourceEnergieID INTEGER);
CREATE TABLE tblMesuresTemplates (MesuresTemplates_MesureID INTEGER, MesuresTemplates_RTF TEXT);
CREATE TABLE tblVocationTemplate (vocationTemplate_ID INTEGER, VocationTemplate_RTF TEXT);
)sql";

/// A catalogue of measures for the availability tests:
///
///   1 Éclairage (wizard 1)            10 DEL intérieures: energy curve, existing buildings
///     2 Intérieur                     11 Détecteurs de présence: power curve, tariff 13
///       3 Commandes & capteurs
///   4 Thermopompes (wizard 2)         12 Thermopompe air-eau: GDP curve, agricultural, no duplicate
///   5 Vide                            (no measure)
///   6 Air comprimé                    13 Fuites d'air: always offered (additional field 4)
///                                     14 Compresseur à vitesse variable: fixed support, multi-source
///                                     16 Sécheur: no curve
///   row 15 has family 0 and is not loaded.
///
/// Filters: 1 = {10, 12, 13, 13}, 3 = {10, 13, 14}; filter 2 has no row.
inline const char* const kCatalogue = R"sql(
INSERT INTO tblFamilleMesure VALUES (1, 'Éclairage', 0, 1, 11100, 1), (2, 'Intérieur', 1, 1, 11101, 1),
  (3, 'Commandes & capteurs', 2, 2, 0, 0), (4, 'Thermopompes', NULL, 2, 11200, 2), (5, 'Vide', 0, 3, 0, 0),
  (6, 'Air comprimé', -1, 4, 11300, 0);
INSERT INTO tblMesure (id_Mesure, Mesure_Nom, Mesure_Ordre, Mesure_FamilleMesureID, Mesure_A4Actif, Mesure_DoublonInterdit)
  VALUES (10, 'DEL intérieures', 1, 2, 0, 0), (11, 'Détecteurs de présence', 1, 3, 0, 0),
  (12, 'Thermopompe air-eau', 1, 4, 0, 1), (13, 'Fuites d''air', 1, 6, 1, 0),
  (14, 'Compresseur à vitesse variable', 2, 6, 0, 0), (15, 'Mesure retirée', 1, 0, 1, 0), (16, 'Sécheur', 3, 6, 0, 0);
INSERT INTO tblMesureCourbe (MesureCourbe_MesureID, MesureCourbe_NatureID, MesureCourbe_MarcheID, MesureCourbe_TarifID,
  MesureCourbe_SourceEnergieID, MesureCourbe_ValeurLimite) VALUES (10, 2, 0, 0, NULL, 1e9);
INSERT INTO tblMesureCourbePuissance (MesureCourbePuissance_MesureID, MesureCourbePuissance_NatureID,
  MesureCourbePuissance_MarcheID, MesureCourbePuissance_TarifID, MesureCourbePuissance_SourceEnergieID,
  MesureCourbePuissance_ValeurLimite) VALUES (11, 0, NULL, 13, 0, 1e9);
INSERT INTO tblMesureCourbePuissanceGDP (MesureCourbePuissanceGDP_MesureID, MesureCourbePuissanceGDP_NatureID,
  MesureCourbePuissanceGDP_MarcheID, MesureCourbePuissanceGDP_TarifID, MesureCourbePuissanceGDP_SourceEnergieID,
  MesureCourbePuissanceGDP_ValeurLimite) VALUES (12, 0, 4, 0, 0, 1e9);
INSERT INTO tblMesureCourbeAppuiFixe (MesureCourbeAppuiFixe_MesureID, MesureCourbeAppuiFixe_NatureID,
  MesureCourbeAppuiFixe_MarcheID, MesureCourbeAppuiFixe_TarifID, MesureCourbeAppuiFixe_SourceEnergieID)
  VALUES (14, 0, 0, 0, 3);
INSERT INTO tblFiltreMesure VALUES (1, 10), (1, 12), (3, 10), (1, 13), (3, 13), (1, 13), (3, 14);
)sql";

/// A temporary folder holding a reference database "kvarndata.sdb".
class TRefFolder {
public:
  /// The folder, with a trailing separator, as the application gives it.
  QString Folder() const { return QDir(m_dir.path()).absolutePath() + u'/'; }
  // Plain concatenation is enough because Folder() ends with a separator: a temporary folder
  // /tmp/abc gives /tmp/abc/ followed by the file name. Both Create and Params go through here, so
  // the file written and the file read cannot drift apart.
  QString File() const { return Folder() + QLatin1String(Kvarn::Storage::kReferenceDatabaseFileName); }

  /// Creates the database with kSchema followed by `sql`, under `password`
  /// (the reference-database setting when not given).
  void Create(const QString& sql, std::optional<QString> password = std::nullopt, bool schema = true) const {
    // The test is whether a password was given, not what it contains, so an empty string passed by
    // the caller is used as it is and does not fall back to the setting. The setting is read at
    // each call, so a test that changes it between Create and Params gets two different passwords.
    const QString pw = password ? *password : Kvarn::Framework::TVeskSettings::Get(Kvarn::Storage::ReferenceDatabasePassword);
    // The connection is local to this call, so it is gone before the caller opens its own on the
    // same file. CreateUTF8 lets the file come into being here, whereas the parameters given by
    // Params only read one that exists.
    Kvarn::Storage::TDbConnection db({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + File(),
                                      QStringLiteral("OpenMode=CreateUTF8"), QStringLiteral("Password=") + pw});
    db.Open();
    // Comes before the caller's SQL, whose inserts need these tables. The CREATE TABLE statements
    // have no IF NOT EXISTS, so the schema can run only once on a given file; a second Create on
    // the same folder must pass false for `schema`. Passing false on a new folder gives a database
    // without the expected tables, or with only those that `sql` makes.
    if (schema) db.Execute(QString::fromUtf8(kSchema));
    // With kCatalogue, the family and filter inserts name no columns, so they follow the column
    // order of kSchema and break if it changes. The curve inserts leave out their id, which SQLite
    // assigns because it is an INTEGER PRIMARY KEY. The filter table has no key, so the pair (1,
    // 13) is stored twice. Top-level families are written with parent 0, NULL and -1, and open
    // curve criteria with 0 or NULL, so that a reader meets each form.
    if (!sql.isEmpty()) db.Execute(sql);
  }

  /// The parameters of a read-only connection to it.
  QStringList Params() const {
    // The password comes from the setting, not from the last Create. A database created under
    // another password is therefore opened here with the wrong one, which is how a refused opening
    // can be provoked. Create must have run before these parameters are used, as a read-only
    // opening does not make the file.
    return {QStringLiteral("Database=") + File(), QStringLiteral("OpenMode=ReadOnly"),
            QStringLiteral("Password=") + Kvarn::Framework::TVeskSettings::Get(Kvarn::Storage::ReferenceDatabasePassword),
            QStringLiteral("DriverID=SQLite")};
  }

private:
  // Each object gets its own uniquely named directory, so tests running side by side do not share
  // a database. Its destructor removes the directory with the database in it. QTemporaryDir cannot
  // be copied, so neither can TRefFolder: pass it by reference. Create can be const because it
  // changes the disk and not this member.
  QTemporaryDir m_dir;
};

}  // namespace Kvarn::Testing::RefFixture
