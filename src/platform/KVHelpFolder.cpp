#include "KVHelpFolder.h"

#include "DevLog.h"
#include "KVDesktop.h"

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
  return QJsonDocument::fromJson(file.readAll()).object();
}

std::optional<QUrl> TKVHelpFolder::PageInFolder(QString relative) const {
  QString fragment;
  if (const qsizetype hash = relative.indexOf(u'#'); hash >= 0) {
    fragment = relative.mid(hash + 1);
    relative.truncate(hash);
  }
  // Topic paths are paths inside the help, as in a compiled help file: a
  // leading separator names the folder itself.
  relative.replace(u'\\', u'/');
  while (relative.startsWith(u'/')) relative.remove(0, 1);
  if (relative.isEmpty() || QDir::isAbsolutePath(relative)) return std::nullopt;

  const QString root = QFileInfo(m_folder).canonicalFilePath();
  if (root.isEmpty()) return std::nullopt;
  const QFileInfo page(QDir(root).filePath(relative));
  const QString file = page.canonicalFilePath();  // "..", "." and links resolved; empty when missing
  if (file.isEmpty() || !file.startsWith(root + u'/') || !QFileInfo(file).isFile()) return std::nullopt;

  QUrl url = QUrl::fromLocalFile(file);
  if (!fragment.isEmpty()) url.setFragment(fragment);
  return url;
}

std::optional<QUrl> TKVHelpFolder::TableOfContents() const {
  const QString page = Map().value(QLatin1String(kTableOfContentsKey)).toString();
  return PageInFolder(page.isEmpty() ? QStringLiteral("index.html") : page);
}

std::optional<QUrl> TKVHelpFolder::ContextPage(int context) const {
  const QString page =
      Map().value(QLatin1String(kContextsSection)).toObject().value(QString::number(context)).toString();
  if (page.isEmpty()) return std::nullopt;
  return PageInFolder(page);
}

std::optional<QUrl> TKVHelpFolder::TopicPage(const QString& topicPath) const {
  const QString page = Map().value(QLatin1String(kTopicsSection)).toObject().value(topicPath).toString();
  return PageInFolder(page.isEmpty() ? topicPath : page);
}

bool TKVHelpFolder::Open(const std::optional<QUrl>& page, const QString& what) {
  if (!page) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral("Aide en ligne : aucune page pour ") + what);
    return false;
  }
  return Desktop().OpenUrl(*page);
}

bool TKVHelpFolder::ShowTableOfContents() const {
  return Open(TableOfContents(), QStringLiteral("la table des matières"));
}

bool TKVHelpFolder::ShowContext(int context) const {
  return Open(ContextPage(context), QStringLiteral("le contexte ") + QString::number(context));
}

bool TKVHelpFolder::ShowTopic(const QString& topicPath) const {
  return Open(TopicPage(topicPath), QStringLiteral("la rubrique « ") + topicPath + QStringLiteral(" »"));
}

}  // namespace Kvarn::Platform
