#include "KVHelpFolder.h"

#include "DevLog.h"
#include "KVDesktop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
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

QString TKVHelpFolder::ForwardingFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Velor-Maudin/ARN/Renvois");
}

std::optional<QString> TKVHelpFolder::ForwardingPage(const QUrl& page) {
  // Percent-encoded, with no quote left: the address goes into an attribute
  // and a script string as it stands. The full encoding already takes the
  // double quote, the angle brackets and the backslash; the single quote,
  // which an address may hold, is ours to encode.
  QString target = page.toString(QUrl::FullyEncoded);
  target.replace(u'\'', QLatin1String("%27"));
  QString attribute = target;
  attribute.replace(u'&', QLatin1String("&amp;"));

  const QString folder = ForwardingFolder();
  if (!QDir().mkpath(folder)) return std::nullopt;
  const QString file = QDir(folder).filePath(
      QString::fromLatin1(QCryptographicHash::hash(target.toUtf8(), QCryptographicHash::Sha256).toHex().left(32)) +
      QStringLiteral(".html"));
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return std::nullopt;
  out.write(QStringLiteral("<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\">\n"
                           "<meta http-equiv=\"refresh\" content=\"0; url=%1\">\n"
                           "<title>Aide en ligne</title>\n"
                           "<script>location.replace(\"%2\");</script>\n"
                           "</head><body><p><a href=\"%1\">Aide en ligne</a></p></body></html>\n")
                .arg(attribute, target)
                .toUtf8());
  if (!out.commit()) return std::nullopt;
  return file;
}

bool TKVHelpFolder::Open(const std::optional<QUrl>& page, const QString& what) {
  if (!page) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral("Aide en ligne : aucune page pour ") + what);
    return false;
  }
  if (!page->hasFragment()) return Desktop().OpenUrl(*page);
  // The desktop drops the anchor of a file address; a page that forwards to
  // it keeps it.
  const std::optional<QString> forwarding = ForwardingPage(*page);
  if (!forwarding) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral("Aide en ligne : page de renvoi impossible à écrire dans ") +
                                      ForwardingFolder());
    return Desktop().OpenUrl(*page);
  }
  return Desktop().OpenUrl(QUrl::fromLocalFile(*forwarding));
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
