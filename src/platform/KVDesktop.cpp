#include "KVDesktop.h"

#include "DevLog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace Kvarn::inline Platform {
namespace {

// How long the handler query may take: it reads a few small files.
constexpr int kQueryTimeoutMs = 5000;

// "type/subtype" of RFC 6838's restricted names, so that nothing else ever
// reaches the query's argument list.
bool IsMimeType(const QString& mimeType) {
  static const QRegularExpression pattern(
      QStringLiteral(R"(^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}$)"));
  return pattern.match(mimeType).hasMatch();
}

}  // namespace

bool TKVSystemDesktop::OpenUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

bool TKVSystemDesktop::StartDetached(const QString& program, const QStringList& arguments,
                                     const QString& workingFolder) {
  if (program.isEmpty()) return false;
  return QProcess::startDetached(program, arguments, workingFolder);
}

QString DefaultHandlerOf(const QString& mimeType) {
  if (!IsMimeType(mimeType)) return {};
  QProcess query;
  query.setProgram(QStringLiteral("xdg-mime"));
  query.setArguments({QStringLiteral("query"), QStringLiteral("default"), mimeType});
  query.setStandardInputFile(QProcess::nullDevice());
  query.setProcessChannelMode(QProcess::SeparateChannels);
  query.start();
  if (!query.waitForStarted(kQueryTimeoutMs)) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral("xdg-mime n’a pu être lancé : ") + query.errorString());
    return {};
  }
  if (!query.waitForFinished(kQueryTimeoutMs)) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral("xdg-mime n’a pas répondu à temps pour ") + mimeType);
    query.kill();
    query.waitForFinished(kQueryTimeoutMs);
    return {};
  }
  if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return {};
  return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().section(u'\n', 0, 0).trimmed();
}

bool TKVSystemDesktop::HasHandlerFor(const QString& mimeType) { return !DefaultHandlerOf(mimeType).isEmpty(); }

TKVDesktopJournal::TKVDesktopJournal(QString logFile, bool accepts)
    : m_logFile(std::move(logFile)), m_accepts(accepts) {}

bool TKVDesktopJournal::OpenUrl(const QUrl& url) {
  return Record({{QStringLiteral("kind"), QStringLiteral("OpenUrl")},
                 {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
}

bool TKVDesktopJournal::StartDetached(const QString& program, const QStringList& arguments,
                                      const QString& workingFolder) {
  return Record({{QStringLiteral("kind"), QStringLiteral("StartDetached")},
                 {QStringLiteral("program"), program},
                 {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
                 {QStringLiteral("workingFolder"), workingFolder}});
}

bool TKVDesktopJournal::HasHandlerFor(const QString& mimeType) {
  return Record({{QStringLiteral("kind"), QStringLiteral("HasHandlerFor")}, {QStringLiteral("mimeType"), mimeType}});
}

bool TKVDesktopJournal::Record(QJsonObject call) {
  call.insert(QStringLiteral("result"), m_accepts);
  if (m_logFile.isEmpty()) return m_accepts;
  // Appended and closed at once, so that the record survives however the
  // program ends.
  QFile log(m_logFile);
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append) ||
      log.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n') < 0) {
    Kvarn::Framework::DevLog::Error(QStringLiteral("Journal du bureau impossible à écrire : ") + m_logFile);
    return false;
  }
  return m_accepts;
}

std::shared_ptr<IKVDesktop> DesktopFromEnvironment(std::shared_ptr<IKVDesktop> system) {
  const QString log = qEnvironmentVariable(kDesktopLogVariable);
  const bool refuses = qEnvironmentVariable(kDesktopRefuseVariable) == QLatin1String("1");
  if (log.isEmpty() && !refuses) return system ? std::move(system) : std::make_shared<TKVSystemDesktop>();
  return std::make_shared<TKVDesktopJournal>(log.isEmpty() ? QString() : QDir::current().absoluteFilePath(log),
                                             !refuses);
}

bool TKVDesktopRecorder::OpenUrl(const QUrl& url) {
  m_calls.push_back({Call::Kind::OpenUrl, url, {}, {}, {}, {}});
  return m_answer;
}

bool TKVDesktopRecorder::StartDetached(const QString& program, const QStringList& arguments,
                                       const QString& workingFolder) {
  m_calls.push_back({Call::Kind::StartDetached, {}, program, arguments, workingFolder, {}});
  return m_answer;
}

bool TKVDesktopRecorder::HasHandlerFor(const QString& mimeType) {
  m_calls.push_back({Call::Kind::HasHandlerFor, {}, {}, {}, {}, mimeType});
  return m_handlerAnswer;
}

namespace {
std::shared_ptr<IKVDesktop>& Installed() {
  static std::shared_ptr<IKVDesktop> desktop = DesktopFromEnvironment();
  return desktop;
}
}  // namespace

IKVDesktop& Desktop() { return *Installed(); }

std::shared_ptr<IKVDesktop> SetDesktop(std::shared_ptr<IKVDesktop> desktop) {
  if (!desktop) desktop = DesktopFromEnvironment();
  std::swap(Installed(), desktop);
  return desktop;
}

}  // namespace Kvarn::Platform
