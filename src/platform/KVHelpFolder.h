#pragma once

// The online help: a folder of HTML pages beside the executable, shown by
// the process's help viewer (HelpViewer()), the program's own help window.
//
//   Aide en ligne/
//     aide.json     the map: {"sommaire": "index.html",
//                             "contextes": {"10360": "assistant.html#catalogue", ...},
//                             "sujets": {"Etapes/Etape1.htm": "etape1.html", ...}}
//     index.html    the table of contents
//     ...           the pages
//
// A help context number is looked up in "contextes"; a topic path in
// "sujets", and otherwise taken as the path of a page inside the folder. Every
// page named, by the map, by a caller or by a link of a page, must be a file
// inside the folder: "..", absolute paths and links that lead out of it are
// refused, so a topic path never reaches another file of the computer.

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace Kvarn::inline Platform {

class TKVHelpFolder {
public:
  /// "Aide en ligne", the folder's name beside the executable.
  static const QString kFolderName;
  /// "aide.json", the map inside it.
  static const QString kMapName;

  /// The help held in `folder` (which may not exist: then no page opens).
  explicit TKVHelpFolder(QString folder) : m_folder(std::move(folder)) {}

  const QString& Folder() const { return m_folder; }

  /// The address of the table of contents, of the page of a help context
  /// number, of the page of a topic path; nullopt when the map has no such
  /// entry or its page is not a file inside the folder.
  std::optional<QUrl> TableOfContents() const;
  std::optional<QUrl> ContextPage(int context) const;
  std::optional<QUrl> TopicPage(const QString& topicPath) const;
  /// The page that `address` (a file address, with or without an anchor)
  /// names, as the others give it; nullopt when it is not a file inside the
  /// folder.
  std::optional<QUrl> PageAt(const QUrl& address) const;

  /// Shows that page in the help viewer; false when there is no such page
  /// or no viewer (the developer log says why), or the viewer could not
  /// show it.
  bool ShowTableOfContents() const;
  bool ShowContext(int context) const;
  bool ShowTopic(const QString& topicPath) const;

private:
  std::optional<QUrl> PageInFolder(QString relative, QString fragment) const;
  std::optional<QUrl> MappedPage(const QString& entry) const;
  QJsonObject Map() const;
  bool Show(const std::optional<QUrl>& page, const QString& what) const;

  QString m_folder;
};

/// Where the help's pages are shown: the program's help window, which the
/// program installs; a recorder in tests.
class IKVHelpViewer {
public:
  virtual ~IKVHelpViewer() = default;
  /// Shows `page`, a page of `help` (PageAt gives such pages), at its
  /// anchor; true when it is shown.
  virtual bool Show(const TKVHelpFolder& help, const QUrl& page) = 0;
};

/// A viewer that shows nothing: it records each page and gives the answer
/// it was told to give.
class TKVHelpRecorder final : public IKVHelpViewer {
public:
  bool Show(const TKVHelpFolder& help, const QUrl& page) override;

  const std::vector<QUrl>& Pages() const { return m_pages; }
  void Clear() { m_pages.clear(); }
  /// What every later Show answers (true at first).
  void SetAnswer(bool answer) { m_answer = answer; }

private:
  std::vector<QUrl> m_pages;
  bool m_answer = true;
};

/// The process's help viewer; null, and no page shown, until SetHelpViewer
/// installs one.
IKVHelpViewer* HelpViewer();
/// Installs `viewer` (null: none) and returns the one it replaces, so that a
/// test can put it back.
std::shared_ptr<IKVHelpViewer> SetHelpViewer(std::shared_ptr<IKVHelpViewer> viewer);

}  // namespace Kvarn::Platform
