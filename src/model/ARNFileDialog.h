#pragma once

// The open and save dialogs of project files, as the data module sets them
// up. The model holds what the dialog is asked (filter, default extension,
// proposed name, folder, options) and the rules around it (the default
// extension added to a name without one, the overwrite question through the
// dialog service); a display shows the dialog itself. The user-interface
// library installs the widget display; tests install their own.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Kvarn::inline Framework {
class IVeskDialogs;
}

namespace Kvarn::inline Model {

class TKVARNFileDialog;

/// What shows a file dialog and lets the user choose a file.
class IKVARNFileDialogDisplay {
public:
  virtual ~IKVARNFileDialogDisplay() = default;
  /// Shows `dialog` (read its kind, filter, names, folder and options) and
  /// returns the absolute name of the file chosen, or nullopt when the user
  /// cancelled. The display enforces FileMustExist and PathMustExist; the
  /// model adds the default extension and asks the overwrite question.
  virtual std::optional<QString> Choose(const TKVARNFileDialog& dialog) = 0;
};

using TKVARNFileDialogDisplayFactory = std::function<std::unique_ptr<IKVARNFileDialogDisplay>()>;
/// Installs what makes the display of the file dialogs (null: none, and
/// Execute then raises).
void SetFileDialogDisplayFactory(TKVARNFileDialogDisplayFactory factory);

/// An open or a save dialog of files.
class TKVARNFileDialog {
public:
  /// "FileDialogFolder", the per-user setting of the folder last used.
  static const QString kLastFolderSetting;

  enum class TKind { Open, Save };
  struct TOptions {
    bool OverwritePrompt = false;  // save: ask before replacing an existing file
    bool HideReadOnly = false;     // no "open read-only" box
    bool PathMustExist = false;
    bool FileMustExist = false;
    bool EnableSizing = false;  // the dialog can be resized
  };

  /// `dialogs` asks the overwrite question; it may be null for an open
  /// dialog.
  TKVARNFileDialog(TKind kind, TOptions options, std::shared_ptr<Kvarn::Framework::IVeskDialogs> dialogs);

  TKind Kind() const { return m_kind; }
  const TOptions& Options() const { return m_options; }

  /// "text|pattern" pairs joined by "|", e.g. "Fichiers projet  (*.kvarn)|*.kvarn":
  /// each entry shows its text and lists the files matching its pattern
  /// (patterns separated by ";").
  const QString& Filter() const { return m_filter; }
  void SetFilter(const QString& value) { m_filter = value; }
  /// The entry of the filter shown first, from 1; 0 counts as 1.
  int FilterIndex() const { return m_filterIndex; }
  void SetFilterIndex(int value) { m_filterIndex = value; }
  /// Added to a chosen name that has no extension; with or without its point.
  const QString& DefaultExt() const { return m_defaultExt; }
  void SetDefaultExt(const QString& value) { m_defaultExt = value; }
  /// The name proposed when the dialog opens; after a confirmed Execute,
  /// the absolute name chosen.
  const QString& FileName() const { return m_fileName; }
  void SetFileName(const QString& value) { m_fileName = value; }
  /// The folder the dialog is told to open in; empty: StartFolder's own
  /// choice.
  const QString& InitialDir() const { return m_initialDir; }
  void SetInitialDir(const QString& value) { m_initialDir = value; }
  /// The folder the dialog opens in: InitialDir when given, else the folder
  /// of the file last chosen in a file dialog (the per-user setting
  /// "FileDialogFolder") while it exists, else the user's documents folder
  /// while it exists, else the home folder.
  QString StartFolder() const;
  /// The window title; empty: "Ouvrir" or "Enregistrer sous".
  const QString& Title() const { return m_title; }
  void SetTitle(const QString& value) { m_title = value; }

  /// The text and the patterns of each filter entry.
  struct TFilterEntry {
    QString Text;
    QString Patterns;
  };
  std::vector<TFilterEntry> FilterEntries() const;

  /// Shows the dialog. True when the user chose a file: FileName() is then
  /// the file's absolute name, with the default extension added when the
  /// name chosen had none. With OverwritePrompt, choosing an existing file
  /// asks whether to replace it; No shows the dialog again. False when the
  /// user cancelled; FileName() is then unchanged. A file chosen makes its
  /// folder the one later dialogs start in. Raises EVeskException when no
  /// display is installed.
  bool Execute();

private:
  bool ConfirmOverwrite(const QString& fileName) const;

  TKind m_kind;
  TOptions m_options;
  std::shared_ptr<Kvarn::Framework::IVeskDialogs> m_dialogs;
  QString m_filter;
  int m_filterIndex = 1;
  QString m_defaultExt;
  QString m_fileName;
  QString m_initialDir;
  QString m_title;
};

}  // namespace Kvarn::Model
