#pragma once

// The project-file commands of the main window (new, open, save, save as,
// close) and the save question they share, without a widget: the window
// drives them and shows what they decide through IARNProjectView; they ask
// the user through the application's dialog service and the data module's
// file dialogs (whatever display is installed), and tell the recent lists
// of each file opened through IARNRecentFeed. They own the open project
// (at most one).

#include <QString>

#include <memory>

namespace Kvarn::inline Model {
class TKVARNProject;
class TKVARNBatiment;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {


/// What the file commands ask of the window that shows the project.
class IARNProjectView {
public:
  virtual ~IARNProjectView() = default;
  /// A new or loaded project is open: every page shows it, from step 1.
  virtual void ShowProject() = 0;
  /// The project is about to be closed: the pages forget what they showed.
  virtual void ForgetProject() = 0;
  /// No project is open any more: the background page, no step pressed,
  /// the bare title and status bar.
  virtual void ShowNoProject() = 0;
  /// The title and the status bar of the project, `stateText` as its state.
  virtual void ShowProjectState(const QString& stateText) = 0;
  /// Posts the value that an editor still holds, before a save.
  virtual void PostPendingEdit() = 0;
  /// The project was saved: what the pages show of it is read again.
  virtual void ProjectSaved() {}
};

/// The recent lists, fed with the files opened.
class IARNRecentFeed {
public:
  virtual ~IARNRecentFeed() = default;
  /// `fileName` was opened: it heads the recent documents and its folder
  /// is the current one. Saving a file does not count.
  virtual void FileOpened(const QString& fileName) = 0;
};

class TARNFileCommands {
public:
  TARNFileCommands(IARNProjectView& view, IARNRecentFeed& recents);
  ~TARNFileCommands();
  TARNFileCommands(const TARNFileCommands&) = delete;
  TARNFileCommands& operator=(const TARNFileCommands&) = delete;

  /// The open project; null when none.
  TKVARNProject* Project() const { return m_project.get(); }
  /// A project is open and its modified flag is set.
  bool IsProjectModified() const;

  /// True at once when the project is not modified; otherwise asks whether
  /// to save: Yes saves (true when the project is then saved), No drops the
  /// changes (true), Cancel keeps everything (false).
  bool AskSaveChanges();
  /// "Nouveau": after the save question, a new project with the default
  /// option and identification kinds, one building and two principal people
  /// (internal, then external); not modified and without a file name.
  void NewProject();
  /// "Ouvrir...": the save question, then the open dialog; false when the
  /// question or the dialog was cancelled. `initialFolder`, when given, is
  /// the folder the dialog starts in (the dialog's own is restored after).
  bool OpenProjectDialog(const QString& initialFolder = {});
  /// Opens `fileName` after closing the open project (with the save
  /// question); a failed load shows why and leaves no project open.
  void OpenProject(const QString& fileName);
  /// "Enregistrer" (`saveAs` false) and "Enregistrer sous..." (true): false
  /// when there is no project or the save dialog was cancelled. The dialog
  /// proposes `proposedName`, else the title, else the file's own name.
  bool SaveProject(bool saveAs, const QString& proposedName = {});
  /// "Fermer": the save question, then the project closed.
  void CloseProjectCommand();
  /// The window closes: the save question, then the project closed without
  /// showing the background page. False when the user kept the project
  /// (the window then stays open).
  bool CloseForExit();

private:
  // The save question of a command that goes on only after a later
  // choice: No drops the changes only once that choice is made.
  enum class TSaveAnswer { Proceed, ProceedDiscarding, Stop };
  TSaveAnswer AskSaveChangesDeferred();
  void CloseFile(bool ask, bool closingApplication);

  IARNProjectView& m_view;
  IARNRecentFeed& m_recents;
  std::unique_ptr<TKVARNProject> m_project;
};

/// `title` made fit to be proposed as a file name: "/" and control
/// characters become "_".
QString ProposedFileName(const QString& title);


/// Adds to `prj` a building as "Ajouter" makes one: the next number,
/// "Bâtiment " and that number, the supplier dictionary's default choice
/// (none); returns it.
TKVARNBatiment& AddBuilding(TKVARNProject& prj);

}  // namespace Kvarn::Ui
