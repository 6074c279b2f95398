#pragma once

// The tables of the project file as the writer and the reader share them:
// every column in file order with its declared type (kept by SQLite exactly
// as written), and the writer of each row. Internal to the file store.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "Projet.h"

namespace Kvarn::inline Storage {
class TDbConnection;
class TDbQuery;
}  // namespace Kvarn::Storage

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNMesureImplantee;
class TKVARNResponsable;
}  // namespace Kvarn::Model

namespace Kvarn::inline ProjectFile {

struct TKVARNFichierProjetEnv;

namespace FichierProjet {

struct TColonneDef {
  const char* Nom;
  const char* Type;
};

struct TTableDef {
  const char* Nom;
  std::vector<TColonneDef> Colonnes;
};

enum class TTable { Entete, Projet, Responsable, Batiment, Mesure };
constexpr TTable kTables[] = {TTable::Entete, TTable::Projet, TTable::Responsable, TTable::Batiment, TTable::Mesure};

const TTableDef& Table(TTable table);
/// "CREATE TABLE <name> (<column> <type>, …)".
QString CreateTable(const TTableDef& table);

/// Day 0 of the file format, which a null model date stands for.
inline const QDate kJourZero{1899, 12, 30};
/// Dates before it (date value 40544) are not written where the format says so.
inline const QDate kDebutDates{2011, 1, 1};

/// The INSERT of every table, prepared once for a whole save; every row
/// writer returns the id generated for its row.
class TEcrivain {
public:
  explicit TEcrivain(Kvarn::Storage::TDbConnection& connexion);
  ~TEcrivain();
  TEcrivain(const TEcrivain&) = delete;
  TEcrivain& operator=(const TEcrivain&) = delete;

  void CreerTables();
  std::int64_t Entete(const QString& prog, const QString& version, const QString& exeVersion);
  std::int64_t Projet(const TKVARNProject& prj);
  std::int64_t Responsable(const TKVARNResponsable& r, std::int64_t projetID);
  std::int64_t Batiment(const TKVARNBatiment& b, std::int64_t projetID);
  std::int64_t Mesure(const TKVARNMesureImplantee& m, std::int64_t batimentID);

private:
  Kvarn::Storage::TDbQuery& Insert(TTable table);

  Kvarn::Storage::TDbConnection& FConnexion;
  std::vector<std::unique_ptr<Kvarn::Storage::TDbQuery>> FInserts;
};

/// The measures of a file left out of the project read from it.
struct TMesuresEcartees {
  int Nombre = 0;
  /// Among them, those holding a value out of range, each as "la mesure
  /// n° 4 « Nom » du bâtiment « Nom »".
  QStringList HorsLimites;
};

/// Reads the project, people, building and measure rows of the open file
/// into `prj`, whose file version is set, with the column lists of that
/// version. A failure on the project, people or building rows raises; a
/// measure that cannot be read, or that holds a value out of the range of
/// the project's totals, is left out and logged. Returns those left out.
TMesuresEcartees LireContenu(const TKVARNFichierProjetEnv& env, TKVARNProject& prj, bool debuggerAttache);

/// The column list that reads `table` from a file of version `version`:
/// every column of the table by name, or the constant that stands for it
/// where that version has no such column.
QString ListeColonnes(TTable table, TKVARNProject::TVERSION version);

}  // namespace FichierProjet
}  // namespace Kvarn::ProjectFile
