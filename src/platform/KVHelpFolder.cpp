/*
 * Turns a context number, a topic path or a file address into the URL of an existing page under
 * m_folder, and hands page URLs to the installed viewer. Lookups by number or topic read the JSON
 * map afresh, then MappedPage splits off the anchor. Every lookup ends in PageInFolder, the one
 * place that builds a URL, so its containment check covers them all. The viewer is process-wide
 * state, and SetHelpViewer must install one before a page can be shown.
 */
#include "KVHelpFolder.h"

#include "DevLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace Kvarn::inline Platform {

const QString TKVHelpFolder::kFolderName = QStringLiteral("Aide en ligne");
const QString TKVHelpFolder::kMapName = QStringLiteral("aide.json");

namespace {
const char kTableOfContentsKey[] = "sommaire";
const char kContextsSection[] = "contextes";
const char kTopicsSection[] = "sujets";
}  // namespace

QJsonObject TKVHelpFolder::Map() const {
  QFile file(QDir(m_folder).filePath(kMapName));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Invalid JSON or a top-level array gives an empty object, as a missing file does, so callers
  // just find no entry.
  return QJsonDocument::fromJson(file.readAll()).object();
}

std::optional<QUrl> TKVHelpFolder::PageInFolder(QString relative, QString fragment) const {
  // Topic paths are paths inside the help, as in a compiled help file: a
  // leading separator names the folder itself.
  relative.replace(u'\\', u'/');
  while (relative.startsWith(u'/')) relative.remove(0, 1);
  // Tested after the stripping: "/" is now empty, while "C:/x" is still absolute on Windows, and
  // filePath would return it without the root.
  if (relative.isEmpty() || QDir::isAbsolutePath(relative)) return std::nullopt;

  const QString root = QFileInfo(m_folder).canonicalFilePath();
  if (root.isEmpty()) return std::nullopt;
  const QFileInfo page(QDir(root).filePath(relative));
  const QString file = page.canonicalFilePath();  // "..", "." and links resolved; empty when missing
  // The added separator keeps siblings out: with root "/a/help", the file "/a/help2/x.html" starts
  // with the root but not with "/a/help/".
  if (file.isEmpty() || !file.startsWith(root + u'/') || !QFileInfo(file).isFile()) return std::nullopt;

  QUrl url = QUrl::fromLocalFile(file);
  if (!fragment.isEmpty()) url.setFragment(fragment);
  return url;
}

// "page.html#anchor", as the map and the callers write a page.
std::optional<QUrl> TKVHelpFolder::MappedPage(const QString& entry) const {
  const qsizetype hash = entry.indexOf(u'#');
  if (hash < 0) return PageInFolder(entry, {});
  return PageInFolder(entry.left(hash), entry.mid(hash + 1));
}

std::optional<QUrl> TKVHelpFolder::TableOfContents() const {
  const QString page = Map().value(QLatin1String(kTableOfContentsKey)).toString();
  return MappedPage(page.isEmpty() ? QStringLiteral("index.html") : page);
}

std::optional<QUrl> TKVHelpFolder::ContextPage(int context) const {
  // JSON keys are strings, so 10360 is looked up as "10360"; a value that is not a string counts
  // as no entry.
  const QString page =
      Map().value(QLatin1String(kContextsSection)).toObject().value(QString::number(context)).toString();
  if (page.isEmpty()) return std::nullopt;
  return MappedPage(page);
}

std::optional<QUrl> TKVHelpFolder::TopicPage(const QString& topicPath) const {
  const QString page = Map().value(QLatin1String(kTopicsSection)).toObject().value(topicPath).toString();
  // The map key must match topicPath exactly, since backslashes are converted only later, in
  // PageInFolder.
  return MappedPage(page.isEmpty() ? topicPath : page);
}

std::optional<QUrl> TKVHelpFolder::PageAt(const QUrl& address) const {
  if (!address.isLocalFile()) return std::nullopt;
  const QString root = QFileInfo(m_folder).canonicalFilePath();
  if (root.isEmpty()) return std::nullopt;
  // A file outside the root becomes a "../" path here, which PageInFolder then refuses.
  return PageInFolder(QDir(root).relativeFilePath(address.toLocalFile()), address.fragment());
}

bool TKVHelpFolder::Show(const std::optional<QUrl>& page, const QString& what) const {
  if (!page) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral("Aide en ligne : aucune page pour ") + what);
    return false;
  }
  IKVHelpViewer* viewer = HelpViewer();
  if (!viewer) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral("Aide en ligne : aucune fenêtre d’aide pour ") + what);
    return false;
  }
  return viewer->Show(*this, *page);
}

bool TKVHelpFolder::ShowTableOfContents() const {
  return Show(TableOfContents(), QStringLiteral("la table des matières"));
}

bool TKVHelpFolder::ShowContext(int context) const {
  return Show(ContextPage(context), QStringLiteral("le contexte ") + QString::number(context));
}

bool TKVHelpFolder::ShowTopic(const QString& topicPath) const {
  return Show(TopicPage(topicPath), QStringLiteral("la rubrique « ") + topicPath + QStringLiteral(" »"));
}

bool TKVHelpRecorder::Show(const TKVHelpFolder&, const QUrl& page) {
  // Recorded before answering, so pages answered with false are listed too.
  m_pages.push_back(page);
  return m_answer;
}

namespace {
std::shared_ptr<IKVHelpViewer>& Installed() {
  static std::shared_ptr<IKVHelpViewer> viewer;
  return viewer;
}
}  // namespace

IKVHelpViewer* HelpViewer() { return Installed().get(); }

std::shared_ptr<IKVHelpViewer> SetHelpViewer(std::shared_ptr<IKVHelpViewer> viewer) {
  // After the swap the parameter holds the previous viewer, whose ownership passes to the caller.
  std::swap(Installed(), viewer);
  return viewer;
}

}  // namespace Kvarn::Platform
