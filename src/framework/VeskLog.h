#pragma once

// The framework's logging library: severity levels, logging events, the
// per-appender event counter and the named loggers of the process-wide
// registry headed by "ROOT". The output side (appenders, layouts, files) is
// in VeskLogAppender.h, the library's own diagnostics in VeskLogLog.h.
//
// Loggers form no hierarchy: a message logged on one logger reaches only the
// appenders attached to that logger. Everything here runs on the calling
// thread without locks; the program logs from the user-interface thread only.

#include "VeskFormat.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Kvarn::inline Framework {

class IVeskLogAppender;
class TVeskLogAppendersCollection;
using IVeskLogAppenderPtr = std::shared_ptr<IVeskLogAppender>;

/// A severity. The eight levels are process-wide objects; every reference to
/// a level points at one of them and never owns it. A null level pointer is
/// "no level".
class TVeskLogLevel {
public:
  static const TVeskLogLevel* Off();    ///< "OFF", the highest 32-bit value
  static const TVeskLogLevel* Fatal();  ///< "FATAL" 60000
  static const TVeskLogLevel* Error();  ///< "ERROR" 50000
  static const TVeskLogLevel* Warn();   ///< "WARN" 40000
  static const TVeskLogLevel* Info();   ///< "INFO" 30000
  static const TVeskLogLevel* Debug();  ///< "DEBUG" 20000
  static const TVeskLogLevel* Trace();  ///< "TRACE" 10000
  static const TVeskLogLevel* All();    ///< "ALL", the lowest 32-bit value

  bool Equals(const TVeskLogLevel* ALevel) const { return ALevel && ALevel->FLevelValue == FLevelValue; }
  /// Whether this level is at least `ALevel`; a null `ALevel` raises "Level is Nil".
  bool IsGreaterOrEqual(const TVeskLogLevel* ALevel) const;
  QString ToString() const { return FName; }
  std::int32_t IntValue() const { return FLevelValue; }

  TVeskLogLevel(const TVeskLogLevel&) = delete;
  TVeskLogLevel& operator=(const TVeskLogLevel&) = delete;

private:
  TVeskLogLevel(std::int32_t value, const char* name);
  std::int32_t FLevelValue;
  QString FName;
};

/// Whether `level` passes `threshold` (`level` at least `threshold`); either
/// being null raises "Level is Nil".
bool LevelPasses(const TVeskLogLevel* level, const TVeskLogLevel* threshold);

/// One message on its way to the appenders. Appenders must not keep it: an
/// event made by TVeskLogger::Log lives only during that call.
class TVeskLogLoggingEvent {
public:
  TVeskLogLoggingEvent(const TVeskLogLevel* ALevel, QString AMsg, QString ALoggerName,
                       const std::exception* AEx = nullptr);

  const TVeskLogLevel* GetLevel() const { return FLevel; }
  const QString& GetMessage() const { return FMsg; }
  /// Local date and time of the event's creation.
  const QDateTime& GetStartTime() const { return FStartTime; }
  /// The exception that goes with the message, or null (not owned).
  const std::exception* GetException() const { return FException; }
  /// The name of the logger that made the event.
  const QString& GetLogger() const { return FLoggerName; }

private:
  const TVeskLogLevel* FLevel;
  QString FMsg;
  QDateTime FStartTime;
  const std::exception* FException;
  QString FLoggerName;
};

/// How many events of each level an appender has passed on.
class TVeskLogEventCounter {
public:
  void AddEvent(const TVeskLogLevel* level);
  /// 0 for a level never counted.
  std::uint64_t GetCountByLevel(const TVeskLogLevel* level) const;

private:
  QHash<QString, std::uint64_t> FDict;
};

/// A named logger of the registry. The registry owns every logger; callers
/// hold plain pointers, valid until TVeskLogger::FreeInstances.
class TVeskLogger {
public:
  // --- the registry ---
  /// Sets the default level of new loggers to ALL, creates the registry when
  /// it does not exist, and adds "ROOT" when it holds no logger of that name.
  static void InitLoggerRegistry();
  static bool RegistryExists();
  /// Destroys every logger from the last to the first, then the registry,
  /// then closes the diagnostics file.
  static void FreeInstances();
  /// The first logger of the registry ("ROOT"). The registry is started when
  /// it does not exist yet, so logging before the start-up never fails.
  static TVeskLogger* GetInstance();
  /// The logger of that name (compared without regard to case), created and
  /// appended to the registry when there is none.
  static TVeskLogger* GetInstance(const QString& AName);

  ~TVeskLogger();
  TVeskLogger(const TVeskLogger&) = delete;
  TVeskLogger& operator=(const TVeskLogger&) = delete;

  void SetLevel(const TVeskLogLevel* ALevel);
  const TVeskLogLevel* GetLevel() const { return FLevel; }
  const QString& GetName() const { return FName; }

  /// Attaches the appender unless that same appender is already attached.
  void AddAppender(const IVeskLogAppenderPtr& AAppender);
  /// Detaches the first appender of that name (without regard to case).
  void RemoveAppender(const QString& AName);
  void RemoveAllAppenders();
  IVeskLogAppenderPtr GetAppender(const QString& AName) const;
  const TVeskLogAppendersCollection& GetAllAppenders() const { return *FAppenders; }

  /// When `ALevel` passes the logger's level, a line of 80 hyphens at that
  /// level goes to every appender.
  void AddSeparator(const TVeskLogLevel* ALevel);

  /// An event whose level passes the logger's level goes to every attached
  /// appender in the order of attachment; each applies its own threshold.
  /// An exception raised by an appender reaches the caller.
  void Log(const TVeskLogLoggingEvent& AEvent);
  void Log(const TVeskLogLevel* ALevel, const QString& AMsg);
  void Log(const TVeskLogLevel* ALevel, const QString& AMsg, const std::exception& AException);

  void Fatal(const QString& AMsg) { Log(TVeskLogLevel::Fatal(), AMsg); }
  void Error(const QString& AMsg) { Log(TVeskLogLevel::Error(), AMsg); }
  void Warn(const QString& AMsg) { Log(TVeskLogLevel::Warn(), AMsg); }
  void Info(const QString& AMsg) { Log(TVeskLogLevel::Info(), AMsg); }
  void Debug(const QString& AMsg) { Log(TVeskLogLevel::Debug(), AMsg); }
  void Trace(const QString& AMsg) { Log(TVeskLogLevel::Trace(), AMsg); }

  /// The message is first formatted with VeskFormat.
  void FatalFmt(QStringView AMsg, std::initializer_list<FormatArg> Args);
  void ErrorFmt(QStringView AMsg, std::initializer_list<FormatArg> Args);
  void WarnFmt(QStringView AMsg, std::initializer_list<FormatArg> Args);
  void InfoFmt(QStringView AMsg, std::initializer_list<FormatArg> Args);
  void DebugFmt(QStringView AMsg, std::initializer_list<FormatArg> Args);
  void TraceFmt(QStringView AMsg, std::initializer_list<FormatArg> Args);

private:
  explicit TVeskLogger(QString AName);

  std::unique_ptr<TVeskLogAppendersCollection> FAppenders;
  const TVeskLogLevel* FLevel;
  QString FName;
};

/// Starts the library: the diagnostics file becomes "MorvexLog.log" in the
/// user's application-data folder, its quiet mode `AMode`, then the registry
/// is started (InitLoggerRegistry).
void InitBaseLogging(bool AMode);

}  // namespace Kvarn::Framework
