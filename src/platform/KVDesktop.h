#pragma once

// The desktop's handlers: what opens a document or an address with the
// program the user chose for it, and what starts another program. Nothing in
// the program opens a document or starts a program any other way, so tests
// swap the whole desktop for the recorder below.
//
// No shell ever sees a name or an argument: programs are started with their
// argument list as it stands.
//
// Nothing here keeps the window waiting: a program watched to its end, or
// the handler query, is waited for with a bound, while the window goes on
// painting (the user's input waits meanwhile).
//
// Unattended runs (the offscreen platform opens nothing, so every open would
// fail there): when the environment variable KVARN_DESKTOP_LOG names a file,
// the process's desktop opens and starts nothing, appends one JSON object a
// line to that file for each call, names the handlers that the system's
// query names (a query changes nothing) and takes every call; with
// KVARN_DESKTOP_REFUSE=1 it has no handler and every call fails.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <memory>
#include <vector>

class QJsonObject;
class QJsonValue;

namespace Kvarn::inline Platform {

/// How a program that Run started fared within the time it was watched.
enum class TKVRunOutcome {
  NotStarted,
  /// Still running at the end of the watch: it goes on, and outlives us.
  Running,
  /// Ended with status 0.
  Succeeded,
  /// Ended with another status, or by a signal.
  Failed,
};

class IKVDesktop {
public:
  virtual ~IKVDesktop() = default;
  /// Opens `url` (a local file or a web address) with the desktop's handler
  /// for it; true when the handler accepted it.
  virtual bool OpenUrl(const QUrl& url) = 0;
  /// Starts `program` (a path or a name looked up on the PATH) with
  /// `arguments`, in `workingFolder` (the current one when empty), without
  /// waiting for it; true when it started.
  virtual bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) = 0;
  /// Starts `program` with `arguments` and watches it for at most
  /// `watchMs`: whether it ended by then, and how. One still running goes
  /// on by itself. Its standard input, output and error are the null
  /// device.
  virtual TKVRunOutcome Run(const QString& program, const QStringList& arguments, int watchMs) = 0;
  /// The desktop file of the default handler of `mimeType`, as "xdg-mime
  /// query default" names it ("thunderbird.desktop"); empty when there is
  /// none, when `mimeType` is not a type, or when the query fails or has not
  /// answered within a few seconds (the developer log says why). Never
  /// raises.
  virtual QString DefaultHandler(const QString& mimeType) = 0;
};

/// The real desktop without Qt Gui: "xdg-open" started directly. The
/// default handlers are those that "xdg-mime query default" names. The
/// program's own (gui/KVQtDesktop.h) opens through Qt Gui instead.
class TKVSystemDesktop final : public IKVDesktop {
public:
  bool OpenUrl(const QUrl& url) override;
  bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
  TKVRunOutcome Run(const QString& program, const QStringList& arguments, int watchMs) override;
  QString DefaultHandler(const QString& mimeType) override;
};

/// The desktop of unattended runs: opens and starts nothing and, when
/// `logFile` is not empty, appends to it one JSON object a line per call:
/// "kind" (OpenUrl, StartDetached, Run, DefaultHandler), "url", "program"
/// with "arguments" (and "workingFolder" for StartDetached), or "mimeType",
/// and "result". When it `accepts`, every call succeeds ("result" true; a
/// program run has ended with status 0) and a handler is the one the
/// system's query names ("result" its desktop file); otherwise every call
/// fails (false) and there is no handler (""). A log that cannot be written
/// fails the call.
class TKVDesktopJournal final : public IKVDesktop {
public:
  TKVDesktopJournal(QString logFile, bool accepts);
  bool OpenUrl(const QUrl& url) override;
  bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
  TKVRunOutcome Run(const QString& program, const QStringList& arguments, int watchMs) override;
  QString DefaultHandler(const QString& mimeType) override;

private:
  bool Record(QJsonObject call, const QJsonValue& result);

  QString m_logFile;
  bool m_accepts;
  TKVSystemDesktop m_system;
};

/// "KVARN_DESKTOP_LOG" and "KVARN_DESKTOP_REFUSE".
inline constexpr char kDesktopLogVariable[] = "KVARN_DESKTOP_LOG";
inline constexpr char kDesktopRefuseVariable[] = "KVARN_DESKTOP_REFUSE";

/// The desktop that the environment asks for: a journal when one of the two
/// variables is set (a relative log name is taken from the current folder
/// now), otherwise `system` (null: a TKVSystemDesktop).
std::shared_ptr<IKVDesktop> DesktopFromEnvironment(std::shared_ptr<IKVDesktop> system = nullptr);

/// A desktop that opens and starts nothing: it records each call and gives
/// the answer it was told to give.
class TKVDesktopRecorder final : public IKVDesktop {
public:
  struct Call {
    enum class Kind { OpenUrl, StartDetached, Run, DefaultHandler } kind;
    QUrl url;
    QString program;
    QStringList arguments;
    QString workingFolder;
    QString mimeType;
  };

  bool OpenUrl(const QUrl& url) override;
  bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
  TKVRunOutcome Run(const QString& program, const QStringList& arguments, int watchMs) override;
  QString DefaultHandler(const QString& mimeType) override;

  const std::vector<Call>& Calls() const { return m_calls; }
  void Clear() { m_calls.clear(); }
  /// What every later open or start answers (true at first).
  void SetAnswer(bool answer) { m_answer = answer; }
  /// What every later Run answers (Succeeded at first).
  void SetRunOutcome(TKVRunOutcome outcome) { m_runOutcome = outcome; }
  /// The default handler of `mimeType` from now on (none at first).
  void SetDefaultHandler(const QString& mimeType, const QString& desktopId) { m_handlers[mimeType] = desktopId; }

private:
  std::vector<Call> m_calls;
  bool m_answer = true;
  TKVRunOutcome m_runOutcome = TKVRunOutcome::Succeeded;
  std::map<QString, QString> m_handlers;
};

/// The process's desktop: the one DesktopFromEnvironment gives, made at the
/// first call, until SetDesktop installs another. The program makes it in
/// its start folder.
IKVDesktop& Desktop();
/// Installs `desktop` (null: the environment's again) and returns the one it
/// replaces, so that a test can put it back.
std::shared_ptr<IKVDesktop> SetDesktop(std::shared_ptr<IKVDesktop> desktop);

}  // namespace Kvarn::Platform
