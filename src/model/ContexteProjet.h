#pragma once

// What a project, its buildings, their measures and the savings calculation
// take of the program, given once when the project is made: the model never
// reaches the application object or the data module itself. The program
// makes it at its edge (TKVAppARN::ContexteProjet, then the project-file
// store of the user interface); tests make theirs.

#include <QString>

#include <functional>
#include <memory>

namespace Kvarn::inline Framework {
class IVeskDialogs;
}

namespace Kvarn::inline Model {

class TKVARNCourbesCalculDb;
class TKVARNOptionParticipationDict;
class TKVARNProject;
class TKVARNRoleResponsableDict;

/// Where a project is saved, loaded and exported: the project-file store
/// (TKVARNFichierProjet) behind TKVARNProject::SaveToFile, LoadFromFile and
/// ExportFinal.
class IKVARNStockageProjet {
public:
  virtual ~IKVARNStockageProjet() = default;
  virtual bool Enregistrer(TKVARNProject& prj, const QString& nomFichier) = 0;
  virtual bool Charger(TKVARNProject& prj, const QString& nomFichier, bool ignoreProgAndVersion) = 0;
  virtual bool ExporterFinal(TKVARNProject& prj, const QString& nomExport) = 0;
};

/// The project's context: the reference dictionaries it refers to (which
/// must outlive it), the dialog service through which it reports a refusal,
/// the curve lookups of the savings calculation, the report mode and the
/// project-file store.
struct TKVARNProjetReference {
  const TKVARNRoleResponsableDict& Roles;
  const TKVARNOptionParticipationDict& Options;
  std::shared_ptr<Kvarn::Framework::IVeskDialogs> Dialogs;
  /// The curve lookups over the reference connection, asked at each
  /// computation (the application prepares them anew at each Initialize,
  /// and raises before it); empty: no reference connection, and a
  /// computation raises "Base de données de référence non ouverte".
  std::function<TKVARNCourbesCalculDb&()> Courbes;
  /// Report mode: a building without supplier is complete with the
  /// supplier's text kept from the file, and its energy source is that text.
  bool ModeRapport = false;
  /// None: saving, loading and exporting raise "Application non initialisée".
  std::shared_ptr<IKVARNStockageProjet> Stockage;
};

}  // namespace Kvarn::Model
