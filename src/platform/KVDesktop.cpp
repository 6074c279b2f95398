/*
 * Opens addresses, starts programs and asks for default handlers, either for real through QProcess
 * or by only logging or remembering the calls. The system desktop bounds its watched waits with
 * WaitForEnd, and hands a program that outlasts its watch to LetRun. The journal passes its calls
 * through Record and uses the system desktop for handler queries alone. Desktop() gives the one
 * shared instance, chosen by DesktopFromEnvironment at first use and exchanged by SetDesktop.
 */
#include "KVDesktop.h"

#include "DevLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <memory>
#include <set>

namespace Kvarn::inline Platform {
namespace {

// How long the handler query may take: it reads a few small files, and a
// person waits for it.
constexpr int kQueryWaitMs = 3000;
// How long a program that was killed takes to end.
constexpr int kKilledWaitMs = 1000;

// "type/subtype" of RFC 6838's restricted names, so that nothing else ever
// reaches the query's argument list.
bool IsMimeType(const QString& mimeType) {
  // Each side of the slash has 1 to 127 characters and starts with a letter or a digit:
  // "text/plain" passes, while "text" and "-x/y" do not, so the query cannot take the type for an
  // option.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}$)"));
  return pattern.match(mimeType).hasMatch();
}

// Waits at most `ms` for `process`, started already, to end: in the event
// loop of the window's thread, which goes on painting but leaves the user's
// input for later, else blocking (a thread or a program without a loop).
// True when it has ended, or never started.
bool WaitForEnd(QProcess& process, int ms) {
  const QCoreApplication* application = QCoreApplication::instance();
  if (application && QThread::currentThread() == application->thread()) {
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that fails to start emits no finished signal, only this one. Other errors can
    // leave the program running, so the state decides whether the wait is over.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&process, &loop] {
      if (process.state() == QProcess::NotRunning) loop.quit();
    });
    bound.start(ms);
    // A start that failed at once sent its signal before the connections above were made; without
    // this test the loop would then run until the bound.
    if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
  } else {
    // Both waits share one deadline: with 3000 ms, a start that takes 200 ms leaves 2800 ms for
    // the end.
    const QDeadlineTimer deadline(ms);
    if (process.state() == QProcess::Starting) process.waitForStarted(int(deadline.remainingTime()));
    if (process.state() == QProcess::Running) process.waitForFinished(int(deadline.remainingTime()));
  }
  return process.state() == QProcess::NotRunning;
}

// A program still running at the end of its watch goes on by itself: its
// QProcess, which would kill it when destroyed, is kept until it ends, and
// never destroyed when the program ends first.
void LetRun(std::unique_ptr<QProcess> process) {
  static auto* const running = new std::set<QProcess*>;
  QProcess* p = process.release();
  running->insert(p);
  // The handler runs inside a signal of the very process it removes, hence deleteLater rather than
  // delete.
  QObject::connect(p, &QProcess::finished, p, [p] {
    running->erase(p);
    p->deleteLater();
  });
}

}  // namespace

bool TKVSystemDesktop::OpenUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  // The address travels as a single argument in percent-encoded form: a space in a file name
  // becomes %20.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

bool TKVSystemDesktop::StartDetached(const QString& program, const QStringList& arguments,
                                     const QString& workingFolder) {
  if (program.isEmpty()) return false;
  return QProcess::startDetached(program, arguments, workingFolder);
}

TKVRunOutcome TKVSystemDesktop::Run(const QString& program, const QStringList& arguments, int watchMs) {
  if (program.isEmpty()) return TKVRunOutcome::NotStarted;
  auto process = std::make_unique<QProcess>();
  process->setProgram(program);
  process->setArguments(arguments);
  // With the null device on all three channels, a program that outlives this process is not left
  // holding a broken pipe.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start();
  // A program still starting when the watch ends also counts as Running. Ownership moves to LetRun
  // here, so `process` must not be used after this branch.
  if (!WaitForEnd(*process, watchMs)) {
    LetRun(std::move(process));
    return TKVRunOutcome::Running;
  }
  // Must come before the status test, since a program that never started has no meaningful exit
  // status or code.
  if (process->error() == QProcess::FailedToStart) {
    Kvarn::Framework::DevLog::Warning(program + QStringLiteral(" n’a pu être lancé : ") + process->errorString());
    return TKVRunOutcome::NotStarted;
  }
  // Both tests are needed: the exit code means something only after a normal exit, not after a
  // signal.
  if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0) return TKVRunOutcome::Succeeded;
  Kvarn::Framework::DevLog::Warning(program + QStringLiteral(" a échoué (statut %1)").arg(process->exitCode()));
  return TKVRunOutcome::Failed;
}

QString TKVSystemDesktop::DefaultHandler(const QString& mimeType) {
  if (!IsMimeType(mimeType)) return {};
  QProcess query;
  query.setProgram(QStringLiteral("xdg-mime"));
  query.setArguments({QStringLiteral("query"), QStringLiteral("default"), mimeType});
  query.setStandardInputFile(QProcess::nullDevice());
  query.setStandardErrorFile(QProcess::nullDevice());
  query.start();
  if (!WaitForEnd(query, kQueryWaitMs)) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral("xdg-mime n’a pas répondu à temps pour ") + mimeType);
    // The second wait lets the killed query end before `query` goes out of scope, since a QProcess
    // destroyed while its program runs has to kill it and wait itself.
    query.kill();
    WaitForEnd(query, kKilledWaitMs);
    return {};
  }
  if (query.error() == QProcess::FailedToStart) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral("xdg-mime n’a pu être lancé : ") + query.errorString());
    return {};
  }
  if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return {};
  // The first trim drops leading blank lines, so the first line kept is the name; the second drops
  // spaces left at its end. Empty output gives an empty string, meaning no handler.
  return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().section(u'\n', 0, 0).trimmed();
}

TKVDesktopJournal::TKVDesktopJournal(QString logFile, bool accepts)
    : m_logFile(std::move(logFile)), m_accepts(accepts) {}

bool TKVDesktopJournal::OpenUrl(const QUrl& url) {
  // Record stands on the left of && so that a refused call is logged too, with the result false.
  return Record({{QStringLiteral("kind"), QStringLiteral("OpenUrl")},
                 {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}},
                m_accepts) &&
         m_accepts;
}

bool TKVDesktopJournal::StartDetached(const QString& program, const QStringList& arguments,
                                      const QString& workingFolder) {
  return Record({{QStringLiteral("kind"), QStringLiteral("StartDetached")},
                 {QStringLiteral("program"), program},
                 {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
                 {QStringLiteral("workingFolder"), workingFolder}},
                m_accepts) &&
         m_accepts;
}

TKVRunOutcome TKVDesktopJournal::Run(const QString& program, const QStringList& arguments, int) {
  const bool recorded = Record({{QStringLiteral("kind"), QStringLiteral("Run")},
                                {QStringLiteral("program"), program},
                                {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}},
                               m_accepts);
  // The watch time is neither used nor logged, as no program runs. A refusal or a failed log gives
  // NotStarted, never Failed.
  return recorded && m_accepts ? TKVRunOutcome::Succeeded : TKVRunOutcome::NotStarted;
}

QString TKVDesktopJournal::DefaultHandler(const QString& mimeType) {
  // An accepting journal really runs the system's query, with its bounded wait; a refusing one
  // asks nothing and logs an empty string. The logged result is therefore text here, and a boolean
  // for the other calls.
  const QString handler = m_accepts ? m_system.DefaultHandler(mimeType) : QString();
  if (!Record({{QStringLiteral("kind"), QStringLiteral("DefaultHandler")}, {QStringLiteral("mimeType"), mimeType}},
              handler))
    return {};
  return handler;
}

// False when the log cannot be written.
bool TKVDesktopJournal::Record(QJsonObject call, const QJsonValue& result) {
  // QJsonObject keeps its keys sorted, so a line reads kind, result, url whatever the order of
  // insertion.
  call.insert(QStringLiteral("result"), result);
  // Without a log file there is nothing to fail, so a journal that only refuses gets true here and
  // the caller's own test of `m_accepts` makes the call fail.
  if (m_logFile.isEmpty()) return true;
  // Appended and closed at once, so that the record survives however the
  // program ends.
  QFile log(m_logFile);
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append) ||
      log.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n') < 0) {
    Kvarn::Framework::DevLog::Error(QStringLiteral("Journal du bureau impossible à écrire : ") + m_logFile);
    return false;
  }
  return true;
}

std::shared_ptr<IKVDesktop> DesktopFromEnvironment(std::shared_ptr<IKVDesktop> system) {
  const QString log = qEnvironmentVariable(kDesktopLogVariable);
  // Only the exact text "1" refuses; "0" or "true" counts as not set.
  const bool refuses = qEnvironmentVariable(kDesktopRefuseVariable) == QLatin1String("1");
  if (log.isEmpty() && !refuses) return system ? std::move(system) : std::make_shared<TKVSystemDesktop>();
  // An empty name is passed on as it is, because making it absolute would give the current folder
  // instead of no log.
  return std::make_shared<TKVDesktopJournal>(log.isEmpty() ? QString() : QDir::current().absoluteFilePath(log),
                                             !refuses);
}

bool TKVDesktopRecorder::OpenUrl(const QUrl& url) {
  // The fields are filled by position (kind, url, program, arguments, workingFolder, mimeType), so
  // a change of their order in Call must be repeated in each push_back here.
  m_calls.push_back({Call::Kind::OpenUrl, url, {}, {}, {}, {}});
  return m_answer;
}

bool TKVDesktopRecorder::StartDetached(const QString& program, const QStringList& arguments,
                                       const QString& workingFolder) {
  m_calls.push_back({Call::Kind::StartDetached, {}, program, arguments, workingFolder, {}});
  return m_answer;
}

TKVRunOutcome TKVDesktopRecorder::Run(const QString& program, const QStringList& arguments, int) {
  m_calls.push_back({Call::Kind::Run, {}, program, arguments, {}, {}});
  return m_runOutcome;
}

QString TKVDesktopRecorder::DefaultHandler(const QString& mimeType) {
  m_calls.push_back({Call::Kind::DefaultHandler, {}, {}, {}, {}, mimeType});
  // Looked up with find, as operator[] would add an empty entry for an unknown type.
  const auto it = m_handlers.find(mimeType);
  return it == m_handlers.end() ? QString() : it->second;
}

namespace {
std::shared_ptr<IKVDesktop>& Installed() {
  // The environment is read once, at the first call; later changes to the variables take effect
  // only through SetDesktop(nullptr).
  static std::shared_ptr<IKVDesktop> desktop = DesktopFromEnvironment();
  return desktop;
}
}  // namespace

// The reference does not own the desktop: after a SetDesktop it stays valid only while someone
// holds the pointer that was returned.
IKVDesktop& Desktop() { return *Installed(); }

std::shared_ptr<IKVDesktop> SetDesktop(std::shared_ptr<IKVDesktop> desktop) {
  if (!desktop) desktop = DesktopFromEnvironment();
  // When nothing was installed yet, Installed() first makes the environment's desktop, and that
  // one is returned, so the result is not null.
  std::swap(Installed(), desktop);
  return desktop;
}

}  // namespace Kvarn::Platform
