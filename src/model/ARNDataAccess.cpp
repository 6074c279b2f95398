/*
 * Sets up the reference and project connections with their file dialogs, and registers the module
 * as the one that ARNDM() returns. With TOpening::Now the constructor runs CreateReference, which
 * calls OpenReference for the check and turns its outcome into messages or the end of the program.
 * The template look-ups go through FirstText, which reruns a query kept as a member, and the Copy
 * methods hand its text to the clipboard.
 */
#include "ARNDataAccess.h"

#include "ARNErrors.h"
#include "AsciiCase.h"
#include "ReferenceDatabase.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskFormat.h"
#include "VeskRTFClipboard.h"
#include "VeskSettings.h"

namespace Kvarn::inline Model {

using Kvarn::Storage::TDbQuery;

namespace {

TARNDM* g_ARNDM = nullptr;

TKVARNFileDialog::TOptions OptionsSave() {
  TKVARNFileDialog::TOptions o;
  o.OverwritePrompt = true;
  o.HideReadOnly = true;
  o.EnableSizing = true;
  return o;
}

TKVARNFileDialog::TOptions OptionsOpen() {
  TKVARNFileDialog::TOptions o;
  o.HideReadOnly = true;
  o.PathMustExist = true;
  o.FileMustExist = true;
  o.EnableSizing = true;
  return o;
}

}  // namespace

TARNDM* ARNDM() { return g_ARNDM; }

// Members are initialised in the order the class declares them. `m_dialogs` comes first because
// `dialogs` is moved into it and both file dialogs then copy the member; the two queries come
// after `m_FDSQLite`, to which they are bound.
TARNDM::TARNDM(QObject* owner, const QString& folder, std::shared_ptr<Kvarn::Framework::IVeskDialogs> dialogs, TOpening opening)
    : QObject(owner),
      m_dialogs(std::move(dialogs)),
      m_SaveDlg(TKVARNFileDialog::TKind::Save, OptionsSave(), m_dialogs),
      m_OpenDlg(TKVARNFileDialog::TKind::Open, OptionsOpen(), m_dialogs),
      m_FDProject(
          {QStringLiteral("Database="), QStringLiteral("OpenMode=ReadWrite"), QStringLiteral("DriverID=SQLite")}),
      m_qryPtAttesMesureByIDMesure(
          m_FDSQLite, QStringLiteral("select * from tblMesuresTemplates where MesuresTemplates_MesureID=:MesureID")),
      m_qryVocationTemplateByIDMesure(
          m_FDSQLite, QStringLiteral("select * from tblVocationTemplate where vocationTemplate_ID=:VocationID")) {
  m_FDProject.SetEmptyTextAsNull(true);
  m_SaveDlg.SetFileName(QStringLiteral("SansTitre"));

  m_FDSQLite.SetParams(
      {QStringLiteral("Database=") + folder + QLatin1String(Kvarn::Storage::kReferenceDatabaseFileName),
       QStringLiteral("OpenMode=ReadOnly"),
       QStringLiteral("Password=") + Kvarn::Framework::TVeskSettings::Get(Kvarn::Storage::ReferenceDatabasePassword),
       QStringLiteral("DriverID=SQLite")});
  const QString ext = QLatin1String(kExtensionProjet);
  const QString filter = Kvarn::Framework::VeskFormat(u"Fichiers projet  (*%s)|*%s", {ext, ext});
  for (TKVARNFileDialog* dlg : {&m_OpenDlg, &m_SaveDlg}) {
    dlg->SetDefaultExt(ext);
    dlg->SetFilter(filter);
  }

  // Registered before the opening, so ARNDM() already answers while CreateReference runs.
  g_ARNDM = this;
  if (opening == TOpening::Later) return;
  try {
    CreateReference();
  } catch (...) {
    // The destructor does not run when a constructor throws, so the pointer is reset here;
    // otherwise ARNDM() would return a destroyed object.
    g_ARNDM = nullptr;
    throw;
  }
}

TARNDM::~TARNDM() {
  // A module created later may have taken over the registration; the older one must not erase it
  // when it goes.
  if (g_ARNDM == this) g_ARNDM = nullptr;
}

bool TARNDM::OpenReference() {
  m_FDSQLite.Open();
  // A database that can be read but has no header table, or a header table
  // without the program and version, names no program: it is not ours, as
  // one that names another. Only a database that cannot be read raises.
  TDbQuery tables(m_FDSQLite, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND "
                                             "name = 'tblVelorMaudin' COLLATE NOCASE"));
  tables.Open();
  if (tables.Eof()) return false;
  TDbQuery header(m_FDSQLite, QStringLiteral("SELECT *  FROM tblVelorMaudin "));
  header.Open();
  const int programme = header.FieldIndex(QStringLiteral("KV_PROG"));
  const int version = header.FieldIndex(QStringLiteral("KV_Version"));
  // A negative index means the column is absent, so this test has to come before the values are
  // read by index.
  if (programme < 0 || version < 0) return false;
  return Kvarn::Framework::SameTextAscii(header.AsString(programme), QString::fromLatin1(kProgrammeReference)) &&
         Kvarn::Framework::SameTextAscii(header.AsString(version), QString::fromLatin1(kVersionReference));
}

void TARNDM::CreateReference() {
  // Stays true when OpenReference raises, so an unreadable database shows its own cause once and
  // does not also end the program as a foreign one.
  bool ours = true;
  try {
    ours = OpenReference();
  } catch (const std::exception& e) {
    // As the user interface's default handler does: the user sees the cause
    // and the creation goes on.
    if (m_dialogs) m_dialogs->ShowDialogError(Kvarn::Framework::ExceptionMessage(e));
  }
  if (!ours) {
    if (m_dialogs) m_dialogs->ShowDialogError(QStringLiteral("Erreur d’installation."));
    // Raised outside the try block, so the handler above cannot swallow it, and raised even when
    // there are no dialogs to show the message.
    throw TKVARNFinProcessus(kCodeSortieEchecDemarrage);
  }
}

bool TARNDM::FirstText(TDbQuery& query, const char* param, int id, const char* field, QString& text) {
  // The query is shared between calls, so it is closed before its parameter changes and reopened
  // to run with the new id. This also clears a result left open by a call that raised midway.
  query.Close();
  query.SetInteger(QLatin1String(param), id);
  query.Open();
  const bool found = !query.Eof();
  // `text` is overwritten in both cases, so nothing of the caller's earlier value survives a miss.
  // The result tells whether a row exists: a row with an empty text still counts as found.
  text = found ? query.AsString(QLatin1String(field)) : QString();
  query.Close();
  return found;
}

bool TARNDM::GetPtsValidationRTFTextFromTemplateDB(int MesureID, QString& strRTF) {
  return FirstText(m_qryPtAttesMesureByIDMesure, "MesureID", MesureID, "MesuresTemplates_RTF", strRTF);
}

bool TARNDM::CopyPtsValidationRTFTextFromTemplateDB(int MesureID) {
  QString rtf;
  // Returning before the clipboard call leaves the user's clipboard as it was when there is no
  // template.
  if (!GetPtsValidationRTFTextFromTemplateDB(MesureID, rtf)) return false;
  Kvarn::Framework::TVESKClipboardRTF::SetRTFToClipboard(rtf);
  return true;
}

bool TARNDM::CopyVocationRTFTextFromTemplateDB(int VocationID) {
  QString rtf;
  // The parameter name must match the one after the colon in the query text set by the
  // constructor.
  if (!FirstText(m_qryVocationTemplateByIDMesure, "VocationID", VocationID, "VocationTemplate_RTF", rtf)) return false;
  Kvarn::Framework::TVESKClipboardRTF::SetRTFToClipboard(rtf);
  return true;
}

}  // namespace Kvarn::Model
