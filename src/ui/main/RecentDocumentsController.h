#pragma once

// The recent-documents lists of the backstage "Récents" tab: the last
// project files opened, the folders they came from, and the folder of the
// current file. The lists live in the per-user settings, sections
// "RecentDocuments" and "RecentPaths":
//
//   Count      number of entries
//   0, 1, …    full path of entry i, the most recent first
//   0Pinned, … the pinned flag of entry i (1 or 0)
//
// A list holds at most five entries. An entry is identified by its full
// path, compared exactly (file names are case-sensitive here), and only
// paths that exist on disk enter a list. User-interface thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>

class QListWidget;
class QListWidgetItem;

namespace Kvarn::inline Platform {
class IUserSettings;
}

namespace Kvarn::inline Ui {

/// The lists without a view: every operation does nothing. The window holds
/// its controller through this type.
class TRecentDocumentsController {
public:
  virtual ~TRecentDocumentsController() = default;

  /// Reads the lists from `settings`.
  virtual void LoadFromIni(const Kvarn::Platform::IUserSettings& settings);
  /// Writes the lists to `settings`; a refused write ends the saving.
  virtual void SaveToIni(Kvarn::Platform::IUserSettings& settings);
  /// Records `fileName` as the most recent document, its folder as the most
  /// recent folder.
  virtual void Add(const QString& fileName);
  /// Shows the folder of `fileName` as the current folder.
  virtual void SetCurrentFileName(const QString& fileName);

  /// LoadFromIni over the per-user settings in use.
  void LoadFromIniFile();
  /// SaveToIni over the per-user settings in use; any failure is ignored,
  /// the stored lists then stay as they were last saved.
  void SaveToIniFile();
};

/// The lists shown in three galleries of the backstage view: recent
/// documents, current folder and recent folders. Each gallery's "Tag"
/// property holds the picture number of its items (0, 1 and 56).
///
/// An entry is one item: its text is the name without folder, its tool tip
/// the full path, kDescriptionRole the path with every "/" shown as " » ",
/// kPictureRole the gallery's tag, kPinnedRole the pin that the user sets by
/// clicking the pin drawn at the right of the item (PinRect). A click
/// elsewhere on an entry, or Return, activates it; Space toggles the pin of
/// the current entry. An entry behaves as a button: it acts when the left
/// button is pressed and released on the same place of it (the pin or the
/// rest), and a double click activates it once.
///
/// The galleries belong to the window and must outlive the controller; the
/// controller draws their items and watches their clicks.
class TdxRibbonRecentDocumentsController final : public QObject, public TRecentDocumentsController {
  Q_OBJECT

public:
  static constexpr int kPictureRole = Qt::UserRole;
  static constexpr int kDescriptionRole = Qt::UserRole + 1;
  static constexpr int kPinnedRole = Qt::UserRole + 2;

  static constexpr int kRecentDocumentsTag = 0;
  static constexpr int kCurrentFolderTag = 1;
  static constexpr int kRecentPathsTag = 56;

  /// The most entries a list keeps.
  static constexpr int kMaxEntries = 5;

  TdxRibbonRecentDocumentsController(QListWidget* recentDocuments, QListWidget* currentFolder,
                                     QListWidget* recentPaths);

  void LoadFromIni(const Kvarn::Platform::IUserSettings& settings) override;
  void SaveToIni(Kvarn::Platform::IUserSettings& settings) override;
  /// Each of the two entries enters its list only when it exists on disk;
  /// an entry already there moves to the front instead.
  void Add(const QString& fileName) override;
  /// Empties the current-folder gallery; when `fileName` has a folder part,
  /// the gallery holds a group again, with that folder's entry when the
  /// folder exists.
  void SetCurrentFileName(const QString& fileName) override;

  /// Whether the current-folder gallery holds a group: the window shows the
  /// current-folder pane only then.
  bool HasCurrentFolder() const { return m_currentFolderGroup; }

  /// The lists of `settings` as LoadFromIni would show them now (entries
  /// that exist, without duplicates, at most five a list), in settings of
  /// their own: LoadFromIni over them later shows them as they were read.
  static std::unique_ptr<Kvarn::Platform::IUserSettings> ReadLists(const Kvarn::Platform::IUserSettings& settings);

  /// The pin's place in an item drawn in `itemRect`.
  static QRect PinRect(const QRect& itemRect);

  /// The folder of `fileName`: the path without its last component and
  /// without a trailing "/", except the root "/" itself; empty when the name
  /// has no folder part.
  static QString FolderOf(const QString& fileName);

signals:
  /// A recent document was clicked: the window opens it.
  void DocumentActivated(const QString& path);
  /// A recent folder or the current folder was clicked: the window starts
  /// its open dialog there.
  void FolderActivated(const QString& path);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct TEntry {
    QString path;
    bool pinned = false;
  };
  static QList<TEntry> ReadSection(const Kvarn::Platform::IUserSettings& settings, const QString& section,
                                   bool folders);
  QListWidgetItem* FindItem(QListWidget* gallery, const QString& path) const;
  /// The entry for `path` moved or placed first, or null when `path` is new
  /// and does not exist on disk (a folder when `folder`, else a file).
  QListWidgetItem* AddItem(QListWidget* gallery, const QString& path, bool folder);
  QListWidgetItem* NewItem(QListWidget* gallery, const QString& path, bool folder) const;
  void LoadSection(QListWidget* gallery, const Kvarn::Platform::IUserSettings& settings, const QString& section,
                   bool folders);
  bool SaveSection(const QListWidget* gallery, Kvarn::Platform::IUserSettings& settings, const QString& section) const;
  QListWidget* GalleryOf(QObject* watched) const;
  bool MouseEvent(QListWidget* gallery, QEvent* event);
  bool KeyEvent(QListWidget* gallery, QEvent* event);
  void Activate(const QListWidget* gallery, const QListWidgetItem* item);

  QPointer<QListWidget> m_recentDocuments;
  QPointer<QListWidget> m_currentFolder;
  QPointer<QListWidget> m_recentPaths;
  bool m_currentFolderGroup = false;
  // Where the left button went down: a click is a press and a release on
  // the same place of the same entry.
  struct TPress {
    const QListWidget* gallery = nullptr;
    int row = -1;
    bool onPin = false;
  };
  TPress m_press;
};

}  // namespace Kvarn::Ui
