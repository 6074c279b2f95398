#pragma once

// The data module of the program: the read-only connection to the reference
// database, the connection of project files, the open and save dialogs of
// project files and the two template queries.
//
// Its creation opens the reference database and checks its header row: a
// database that does not name this program ("KV-ARN") and data version
// ("5.1"), a header table without them or no header table at all, shows
// "Erreur d’installation." and ends the program (by raising
// TKVARNFinProcessus). A database that cannot be read (missing file, wrong
// password) is reported to the user as the database layer says it and does
// not stop the creation; the reference loading then fails on its first
// query with the same cause.

#include "ARNFileDialog.h"
#include "Database.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Kvarn::inline Framework {
class IVeskDialogs;
}

namespace Kvarn::inline Model {

/// The program name and data version that the reference database's header
/// row must hold, compared without regard to case.
inline constexpr char kProgrammeReference[] = "KV-ARN";
inline constexpr char kVersionReference[] = "5.1";
/// The project extension, with its point.
inline constexpr char kExtensionProjet[] = ".kvarn";

class TARNDM : public QObject {
public:
  /// When the reference database is opened: by the creation, or later
  /// (report mode, which opens it on the first query without checking it).
  enum class TOpening { Now, Later };

  /// Creates the module, owned by `owner` (may be null: then by whoever
  /// holds the pointer), sets the connections and dialogs, then, with
  /// TOpening::Now, opens and checks the reference database "kvarndata.sdb"
  /// of `folder` (the executable's folder, with a trailing separator) as
  /// CreateReference does. `dialogs` reports the failures and asks the
  /// overwrite question of the save dialog. Becomes ARNDM() until destroyed.
  TARNDM(QObject* owner, const QString& folder, std::shared_ptr<Kvarn::Framework::IVeskDialogs> dialogs, TOpening opening);
  ~TARNDM() override;

  /// The reference database, read-only. Parameters, in this order:
  /// Database, OpenMode=ReadOnly, Password (the reference-database setting),
  /// DriverID=SQLite.
  Kvarn::Storage::TDbConnection& FDSQLite() { return m_FDSQLite; }
  /// The connection of project files: every empty text is stored as NULL.
  /// Its parameters are set by the project file store.
  Kvarn::Storage::TDbConnection& FDProject() { return m_FDProject; }
  TKVARNFileDialog& OpenDlg() { return m_OpenDlg; }
  TKVARNFileDialog& SaveDlg() { return m_SaveDlg; }

  /// "select * from tblMesuresTemplates where MesuresTemplates_MesureID=:MesureID"
  /// and "select * from tblVocationTemplate where vocationTemplate_ID=:VocationID",
  /// on the reference connection.
  Kvarn::Storage::TDbQuery& qryPtAttesMesureByIDMesure() { return m_qryPtAttesMesureByIDMesure; }
  Kvarn::Storage::TDbQuery& qryVocationTemplateByIDMesure() { return m_qryVocationTemplateByIDMesure; }

  /// The reference connection.
  Kvarn::Storage::TDbConnection& GetConnection() { return m_FDSQLite; }

  /// Puts the RTF template of a measure on the clipboard as rich text; false
  /// when the measure has none.
  bool CopyPtsValidationRTFTextFromTemplateDB(int MesureID);
  /// The RTF template of a measure in `strRTF` (empty when none); true when
  /// there was one.
  bool GetPtsValidationRTFTextFromTemplateDB(int MesureID, QString& strRTF);
  /// Puts the RTF template of a vocation on the clipboard; false when none.
  bool CopyVocationRTFTextFromTemplateDB(int VocationID);

  /// Opens the reference database and reads its header row: true when the
  /// row names this program and data version; false too without a header
  /// table or its two columns. Shows nothing and touches
  /// nothing but the reference connection. Raises what the opening raises.
  bool OpenReference();
  /// Opens the reference database, shows a failure of the opening and goes
  /// on; shows "Erreur d’installation." and raises TKVARNFinProcessus when
  /// the database is another program's or version's.
  void CreateReference();

private:
  static bool FirstText(Kvarn::Storage::TDbQuery& query, const char* param, int id, const char* field, QString& text);

  std::shared_ptr<Kvarn::Framework::IVeskDialogs> m_dialogs;
  Kvarn::Storage::TDbConnection m_FDSQLite;
  TKVARNFileDialog m_SaveDlg;
  TKVARNFileDialog m_OpenDlg;
  Kvarn::Storage::TDbConnection m_FDProject;
  Kvarn::Storage::TDbQuery m_qryPtAttesMesureByIDMesure;
  Kvarn::Storage::TDbQuery m_qryVocationTemplateByIDMesure;
};

/// The data module; null before its creation and after its destruction.
TARNDM* ARNDM();

}  // namespace Kvarn::Model
