/*
 * Runs a file choice as a loop around a display made by the installed factory: the display returns
 * a name, a missing extension is added, and a save over an existing file is confirmed before the
 * choice counts. The factory is shared by the whole process and must be installed before Execute
 * is called. Only an accepted choice writes the folder setting, which StartFolder reads back for
 * later dialogs.
 */
#include "ARNFileDialog.h"

#include "UserSettings.h"
#include "VeskDialogs.h"
#include "VeskException.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Kvarn::inline Model {

namespace {
// The function-local static is built on first use, so a factory can be installed during static
// initialisation of another source file.
TKVARNFileDialogDisplayFactory& Factory() {
  static TKVARNFileDialogDisplayFactory factory;
  return factory;
}
}  // namespace

void SetFileDialogDisplayFactory(TKVARNFileDialogDisplayFactory factory) { Factory() = std::move(factory); }

const QString TKVARNFileDialog::kLastFolderSetting = QStringLiteral("FileDialogFolder");

QString TKVARNFileDialog::StartFolder() const {
  if (!m_initialDir.isEmpty()) return m_initialDir;
  const QString last = Kvarn::Platform::UserSettings().ReadString({}, kLastFolderSetting);
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

TKVARNFileDialog::TKVARNFileDialog(TKind kind, TOptions options, std::shared_ptr<Kvarn::Framework::IVeskDialogs> dialogs)
    : m_kind(kind), m_options(options), m_dialogs(std::move(dialogs)) {}

std::vector<TKVARNFileDialog::TFilterEntry> TKVARNFileDialog::FilterEntries() const {
  std::vector<TFilterEntry> entries;
  const QStringList parts = m_filter.split(u'|');
  // Parts are taken two by two, so a last text without a pattern is dropped: "A|*.a|B" gives one
  // entry, and an empty filter gives none.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
  return entries;
}

bool TKVARNFileDialog::Execute() {
  if (!Factory()) throw Kvarn::Framework::EVeskException(QStringLiteral("Aucun affichage des dialogues de fichiers"));
  const std::unique_ptr<IKVARNFileDialogDisplay> display = Factory()();
  // Kept so that cancelling after a refused overwrite restores the caller's name, not the refused
  // one.
  const QString proposed = m_fileName;
  for (;;) {
    std::optional<QString> chosen = display->Choose(*this);
    if (!chosen) {
      m_fileName = proposed;
      return false;
    }
    QString name = *chosen;
    if (!m_defaultExt.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
      const QString ext = m_defaultExt.startsWith(u'.') ? m_defaultExt.mid(1) : m_defaultExt;
      // With the extension "kvarn" or ".kvarn", both "plan" and "plan." become "plan.kvarn", while
      // "plan.txt" is kept.
      if (!name.endsWith(u'.')) name += u'.';
      name += ext;
    }
    // The dialog opens again on the name refused.
    m_fileName = name;
    // Tested on the completed name, so choosing "plan" asks about an existing "plan.kvarn".
    if (m_kind == TKind::Save && m_options.OverwritePrompt && QFileInfo::exists(name) && !ConfirmOverwrite(name))
      continue;
    Kvarn::Platform::UserSettings().WriteValue({}, kLastFolderSetting, QFileInfo(name).absolutePath());
    return true;
  }
}

bool TKVARNFileDialog::ConfirmOverwrite(const QString& fileName) const {
  if (!m_dialogs) throw Kvarn::Framework::EVeskException(QStringLiteral("Aucun service de dialogue"));
  const QString title = QStringLiteral("« ") + QFileInfo(fileName).fileName() + QStringLiteral(" » existe déjà.");
  return m_dialogs->ShowDialogQuestionEx(QStringLiteral("Confirmer l’enregistrement"),
                                         {Kvarn::Framework::TMsgDlgButton::mbYes, Kvarn::Framework::TMsgDlgButton::mbNo}, title,
                                         QStringLiteral("Voulez-vous le remplacer ?"), QString()) == Kvarn::Framework::mrYes;
}

}  // namespace Kvarn::Model
