#pragma once

// The online help: a folder of HTML pages beside the executable, opened in
// the desktop's browser through Desktop().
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
// page named, by the map or by a caller, must be a file inside the folder:
// "..", absolute paths and links that lead out of it are refused, so a topic
// path never reaches another file of the computer.
//
// The desktop's opener drops the anchor of a file address ("page.html#x"),
// so a page with an anchor is opened through a small page of ours that
// forwards the browser to it (a meta refresh and a script):
//
//   ~/.local/share/Velor-Maudin/ARN/Renvois/<digest of the address>.html

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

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

  /// Opens that page with the desktop's handler (through its forwarding
  /// page when it has an anchor); false when there is no such page (the
  /// developer log says why) or the desktop refused it.
  bool ShowTableOfContents() const;
  bool ShowContext(int context) const;
  bool ShowTopic(const QString& topicPath) const;

  /// The folder of the forwarding pages.
  static QString ForwardingFolder();
  /// Writes the page that forwards to `page` and returns its path; nullopt
  /// when it cannot be written.
  static std::optional<QString> ForwardingPage(const QUrl& page);

private:
  std::optional<QUrl> PageInFolder(QString relative) const;
  QJsonObject Map() const;
  static bool Open(const std::optional<QUrl>& page, const QString& what);

  QString m_folder;
};

}  // namespace Kvarn::Platform
