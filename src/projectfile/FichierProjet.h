#pragma once

// The project file ".kvarn": an encrypted SQLite database of five tables
// (header, project, people responsible, buildings, implemented measures),
// always written whole and never updated in place.
//
// Saving writes the new database beside the target under a temporary name,
// in one transaction, syncs it and only then renames it over the target: a
// failure or a crash at any point leaves the previous file whole under its
// own name (and no partial target), or the new file whole. When the project
// is saved over its own file, a ".bak" second name of the previous file is
// kept until the new one is in place; after a success no ".bak" of the
// target remains.
//
// Stored forms: DATE as "yyyy-MM-dd", DATETIME as "yyyy-MM-dd hh:mm:ss.zzz",
// BIT as 0 or 1, FLOAT as a real, every empty text as NULL. A model date
// that is null is day 0 of the file format, 1899-12-30, and reads back null.
// The reader also takes a real (a Julian day) for a date and the texts
// "True" and "False" for a BIT.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "ContexteProjet.h"
#include "MesureCatalogue.h"
#include "ReferenceItems.h"

namespace Kvarn::inline Storage {
class TDbConnection;
}
namespace Kvarn::inline Framework {
class IVeskDialogs;
}

namespace Kvarn::inline Model {
class TARNDM;
class TKVAppARN;
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline ProjectFile {


/// The extension of project files.
inline const QString kExtensionFichierProjet = QStringLiteral(".kvarn");

/// The points of a save at which `TKVARNFichierProjetEnv::Etape` is called.
enum class TKVARNEtapeEnregistrement {
  CopieConservee,  // the ".bak" second name of the project's own file exists
  Entete,          // the tables exist and the header row is written
  Batiment,        // one building row and its measures are written
  Ecrit,           // the transaction is committed and the connection closed
  SurDisque,       // the new file is synced, still under its temporary name
  Remplace,        // the new file has the target's name
};

/// What the file store takes from the application object. The application's
/// own is FichierProjetEnvApplication; tests build theirs.
struct TKVARNFichierProjetEnv {
  /// The project-file connection (the data module's FDProject); it stays
  /// open on the file after a save or a load.
  Kvarn::Storage::TDbConnection& Connexion;
  /// The project-file password, asked at each opening so that the store
  /// keeps no copy (the application's is its FDBPassword). Secret: never
  /// logged or shown.
  std::function<QString()> MotDePasse;
  /// Program name and version written into and checked against the header
  /// row ("KV-ARN", "5.1"), and the executable's four-part version.
  QString ProgName;
  QString ProgVersion;
  QString ExeVersion;
  // The reference data that the rows refer to; it outlives the store.
  const TKVARNFamilleMesureList& Familles;
  const TKVARNFournisseurElectriciteDict& Fournisseurs;
  const TKVARNRoleResponsableDict& Roles;
  const TKVARNOptionParticipationDict& Options;
  const TKVARNIdentificationParticipantDict& Identifications;
  /// Where a load reports its refusals and the measures it could not read.
  std::shared_ptr<Kvarn::Framework::IVeskDialogs> Dialogs;
  /// In report mode, reference ids missing from the reference data are not
  /// logged.
  bool ModeRapport = false;
  /// The developer's message boxes on unreadable measures are shown only
  /// under a debugger; empty: the platform's SystemInformation().
  std::function<bool()> DebuggerAttache;
  /// Called at each point of a save (for tests that stop a save there).
  std::function<void(TKVARNEtapeEnregistrement)> Etape;
};

/// The application's environment: the data module's project connection, the
/// application object's password, names, version and dictionaries, its
/// dialog service and report mode.
TKVARNFichierProjetEnv FichierProjetEnvApplication(TKVAppARN& app, TARNDM& dm);

/// The application's project context (TKVAppARN::ContexteProjet) with the
/// store over FichierProjetEnvApplication: the context of the program's
/// projects.
TKVARNProjetReference ContexteProjetAvecFichier(TKVAppARN& app, TARNDM& dm);

/// The five CREATE TABLE statements of a project file, in creation order.
QStringList SchemaFichierProjet();

/// Saves and loads projects through one environment.
class TKVARNFichierProjet final : public IKVARNStockageProjet {
public:
  explicit TKVARNFichierProjet(TKVARNFichierProjetEnv env);

  /// Writes `prj` to `nomFichier` (".kvarn" appended unless it ends so):
  /// true. Over the project's own file when it changed since this store
  /// read or wrote it (another program, a synchronised folder, a restore),
  /// the user is asked first; "Non" (or no dialog service) gives false, the
  /// file, the connection and the project as they were. Every failure raises, with the previous file intact, and the
  /// project's file name and modified flag as they were; a failure once the
  /// new file is in place (reopening it) raises too, with the project bound
  /// to the new file. The ids of the project and building rows become their
  /// `DBID`.
  bool Enregistrer(TKVARNProject& prj, const QString& nomFichier) override;

  /// Reads `nomFichier` into `prj`, which the caller created or emptied.
  /// False after a refusal shown through the dialog service: not a project
  /// file of this program ("Ceci n’est pas un fichier KV-ARN"), another
  /// program or version (unless `ignoreProgAndVersion`), or an unknown file
  /// version (no message). A failure reading the project, people or
  /// building rows raises. A measure that cannot be read is left out and
  /// logged, and the user is told how many were; the rest loads.
  bool Charger(TKVARNProject& prj, const QString& nomFichier, bool ignoreProgAndVersion) override;

  /// Saves `prj` under `nomExport`, then in every case clears the modified
  /// flag, empties the project and loads it back from its own file name
  /// (for a project never saved, from the file just written); true, or the
  /// save's exception once the project is reloaded. A project never saved
  /// whose export fails is left as it is.
  bool ExporterFinal(TKVARNProject& prj, const QString& nomExport) override;

private:
  void ArriveA(TKVARNEtapeEnregistrement etape) const;
  bool DebuggerAttache() const;

  TKVARNFichierProjetEnv F;
};

}  // namespace Kvarn::ProjectFile
