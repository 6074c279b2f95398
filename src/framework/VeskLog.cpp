/*
 * Keeps the process-wide list of named loggers and hands messages that clear a logger's level to
 * the appenders attached to it. The Fmt helpers build their text first; the overloads of Log all
 * end in the one taking an event, which tests the level and calls DoAppend on a snapshot of the
 * appenders. The registry and the default level are function-local statics, and the registry comes
 * into being on first use or through InitBaseLogging. Creation, changes and destruction of loggers
 * are themselves reported to TVeskLogLogLog, which is why it is set up before the registry and
 * finalized after it.
 */
#include "VeskLog.h"

#include "AsciiCase.h"
#include "VeskException.h"
#include "VeskLogAppender.h"
#include "VeskLogLog.h"
#include "VeskSystemUtils.h"

#include <limits>
#include <utility>

namespace Kvarn::inline Framework {
namespace {

struct Registry {
  // Creation order; the registry owns its loggers.
  std::vector<std::unique_ptr<TVeskLogger>> loggers;
};

// A null pointer here means that there is no registry. It is returned by reference so that
// InitLoggerRegistry can fill it and FreeInstances can empty it again.
std::unique_ptr<Registry>& TheRegistry() {
  static std::unique_ptr<Registry> registry;
  return registry;
}

const TVeskLogLevel*& DefaultLevel() {
  static const TVeskLogLevel* level = TVeskLogLevel::All();
  return level;
}

QString LevelName(const TVeskLogLevel* level) { return level ? level->ToString() : QString(); }

}  // namespace

// ---------------------------------------------------------------- levels

TVeskLogLevel::TVeskLogLevel(std::int32_t value, const char* name)
    : FLevelValue(value), FName(QString::fromLatin1(name)) {}

const TVeskLogLevel* TVeskLogLevel::Off() {
  static const TVeskLogLevel level(std::numeric_limits<std::int32_t>::max(), "OFF");
  return &level;
}
const TVeskLogLevel* TVeskLogLevel::Fatal() {
  static const TVeskLogLevel level(60000, "FATAL");
  return &level;
}
const TVeskLogLevel* TVeskLogLevel::Error() {
  static const TVeskLogLevel level(50000, "ERROR");
  return &level;
}
const TVeskLogLevel* TVeskLogLevel::Warn() {
  static const TVeskLogLevel level(40000, "WARN");
  return &level;
}
const TVeskLogLevel* TVeskLogLevel::Info() {
  static const TVeskLogLevel level(30000, "INFO");
  return &level;
}
const TVeskLogLevel* TVeskLogLevel::Debug() {
  static const TVeskLogLevel level(20000, "DEBUG");
  return &level;
}
const TVeskLogLevel* TVeskLogLevel::Trace() {
  static const TVeskLogLevel level(10000, "TRACE");
  return &level;
}
const TVeskLogLevel* TVeskLogLevel::All() {
  static const TVeskLogLevel level(std::numeric_limits<std::int32_t>::min(), "ALL");
  return &level;
}

// Levels compare by number: WARN (40000) passes an INFO threshold (30000), DEBUG (20000) does not.
// With OFF as threshold only OFF itself passes, and with ALL every level does.
bool TVeskLogLevel::IsGreaterOrEqual(const TVeskLogLevel* ALevel) const {
  if (!ALevel) throw EVeskException(QStringLiteral("Level is Nil"));
  return FLevelValue >= ALevel->FLevelValue;
}

bool LevelPasses(const TVeskLogLevel* level, const TVeskLogLevel* threshold) {
  if (!level) throw EVeskException(QStringLiteral("Level is Nil"));
  return level->IsGreaterOrEqual(threshold);
}

// ---------------------------------------------------------------- events

TVeskLogLoggingEvent::TVeskLogLoggingEvent(const TVeskLogLevel* ALevel, QString AMsg, QString ALoggerName,
                                           const std::exception* AEx)
    : FLevel(ALevel),
      FMsg(std::move(AMsg)),
      FStartTime(QDateTime::currentDateTime()),
      FException(AEx),
      FLoggerName(std::move(ALoggerName)) {}

// Counts are kept by level name. A name not seen before starts at zero, and a null level is
// counted under the empty name.
void TVeskLogEventCounter::AddEvent(const TVeskLogLevel* level) { ++FDict[LevelName(level)]; }

std::uint64_t TVeskLogEventCounter::GetCountByLevel(const TVeskLogLevel* level) const {
  return FDict.value(LevelName(level), 0);
}

// ---------------------------------------------------------------- loggers

TVeskLogger::TVeskLogger(QString AName)
    : FAppenders(std::make_unique<TVeskLogAppendersCollection>()), FLevel(DefaultLevel()), FName(std::move(AName)) {
  TVeskLogLogLog::Debug(QStringLiteral("Logger created - name=") + FName + QStringLiteral(", level=") +
                        LevelName(FLevel));
}

TVeskLogger::~TVeskLogger() {
  // Gives up this logger's share of its appenders. One that is also held elsewhere, for instance
  // by a second logger, lives on; the others are destroyed here.
  FAppenders->Clear();
  try {
    TVeskLogLogLog::Debug(QStringLiteral("Logger destroyed - name=") + FName);
  } catch (...) {
    // A diagnostics file that cannot be opened must not stop the shut-down.
  }
}

// May be called repeatedly: once ROOT exists only the default level is set again, and existing
// loggers keep the level they have.
void TVeskLogger::InitLoggerRegistry() {
  DefaultLevel() = TVeskLogLevel::All();
  auto& registry = TheRegistry();
  if (!registry) registry = std::make_unique<Registry>();
  for (const auto& logger : registry->loggers)
    if (SameTextAscii(logger->GetName(), u"ROOT")) return;
  registry->loggers.push_back(std::unique_ptr<TVeskLogger>(new TVeskLogger(QStringLiteral("ROOT"))));
}

bool TVeskLogger::RegistryExists() { return TheRegistry() != nullptr; }

void TVeskLogger::FreeInstances() {
  // Popping from the back fixes the order of destruction, so ROOT, created first, goes last.
  // Finalize must follow, because each logger's destructor still writes a diagnostic line.
  if (auto& registry = TheRegistry()) {
    while (!registry->loggers.empty()) registry->loggers.pop_back();
    registry.reset();
  }
  TVeskLogLogLog::Finalize();
}

TVeskLogger* TVeskLogger::GetInstance() {
  if (!RegistryExists()) InitLoggerRegistry();
  // This reference stays good across the second InitLoggerRegistry call, which adds to the
  // existing registry instead of replacing it.
  auto& loggers = TheRegistry()->loggers;
  if (loggers.empty()) InitLoggerRegistry();
  return loggers.front().get();
}

// The registry is started first, so ROOT takes the front place before any other name is added;
// asking for "root" returns that same logger. The list stores owning pointers, so a logger keeps
// its address when the list grows.
TVeskLogger* TVeskLogger::GetInstance(const QString& AName) {
  if (!RegistryExists()) InitLoggerRegistry();
  auto& loggers = TheRegistry()->loggers;
  for (const auto& logger : loggers)
    if (SameTextAscii(logger->GetName(), AName)) return logger.get();
  loggers.push_back(std::unique_ptr<TVeskLogger>(new TVeskLogger(AName)));
  return loggers.back().get();
}

void TVeskLogger::SetLevel(const TVeskLogLevel* ALevel) {
  // A null level is stored as it is; the next message then makes LevelPasses raise "Level is Nil".
  FLevel = ALevel;
  TVeskLogLogLog::Debug(QStringLiteral("TVeskLogger.SetLevel: ") + LevelName(ALevel));
}

void TVeskLogger::AddAppender(const IVeskLogAppenderPtr& AAppender) {
  if (!AAppender) return;
  FAppenders->Add(AAppender);
  TVeskLogLogLog::Debug(QStringLiteral("Appender added to ") + FName + QStringLiteral(", named ") +
                        AAppender->GetName());
}

void TVeskLogger::RemoveAppender(const QString& AName) {
  FAppenders->Delete(AName);
  TVeskLogLogLog::Debug(QStringLiteral("Appender removed from ") + FName + QStringLiteral(", named ") + AName);
}

void TVeskLogger::RemoveAllAppenders() {
  FAppenders->Clear();
  TVeskLogLogLog::Debug(QStringLiteral("TLogger.RemoveAllAppenders"));
}

IVeskLogAppenderPtr TVeskLogger::GetAppender(const QString& AName) const { return FAppenders->FindByName(AName); }

void TVeskLogger::AddSeparator(const TVeskLogLevel* ALevel) {
  if (!LevelPasses(ALevel, FLevel)) return;
  // One event serves all appenders, so they see the same creation time.
  const TVeskLogLoggingEvent event(ALevel, QString(80, u'-'), FName);
  // A copy: an appender may detach itself while it writes.
  const std::vector<IVeskLogAppenderPtr> appenders = FAppenders->Items();
  for (const auto& appender : appenders) appender->DoAppend(event);
}

// The logger's level is tested here, before any appender applies its own threshold. If an appender
// throws, those after it in the list do not receive the event.
void TVeskLogger::Log(const TVeskLogLoggingEvent& AEvent) {
  if (!LevelPasses(AEvent.GetLevel(), FLevel)) return;
  // The copied shared pointers also keep an appender alive until its DoAppend has returned, even
  // if it is detached meanwhile.
  const std::vector<IVeskLogAppenderPtr> appenders = FAppenders->Items();
  for (const auto& appender : appenders) appender->DoAppend(AEvent);
}

// The event, with its time stamp and copied texts, is built before the level is tested, so a
// rejected message still has that cost.
void TVeskLogger::Log(const TVeskLogLevel* ALevel, const QString& AMsg) {
  Log(TVeskLogLoggingEvent(ALevel, AMsg, FName));
}

void TVeskLogger::Log(const TVeskLogLevel* ALevel, const QString& AMsg, const std::exception& AException) {
  // Only the address of the exception is stored. That suffices because the appenders run before
  // this call returns.
  Log(TVeskLogLoggingEvent(ALevel, AMsg, FName, &AException));
}

// Formatting comes before the level test, here and in the five variants below. A directive that
// does not fit its argument therefore throws even when the logger would have dropped the message.
void TVeskLogger::FatalFmt(QStringView AMsg, std::initializer_list<FormatArg> Args) {
  Fatal(VeskFormat(AMsg, Args));
}
void TVeskLogger::ErrorFmt(QStringView AMsg, std::initializer_list<FormatArg> Args) {
  Error(VeskFormat(AMsg, Args));
}
void TVeskLogger::WarnFmt(QStringView AMsg, std::initializer_list<FormatArg> Args) { Warn(VeskFormat(AMsg, Args)); }
void TVeskLogger::InfoFmt(QStringView AMsg, std::initializer_list<FormatArg> Args) { Info(VeskFormat(AMsg, Args)); }
void TVeskLogger::DebugFmt(QStringView AMsg, std::initializer_list<FormatArg> Args) {
  Debug(VeskFormat(AMsg, Args));
}
void TVeskLogger::TraceFmt(QStringView AMsg, std::initializer_list<FormatArg> Args) {
  Trace(VeskFormat(AMsg, Args));
}

void InitBaseLogging(bool AMode) {
  // The file name and the quiet mode have to be set first, since creating ROOT already sends a
  // diagnostic line. The name is joined to the path directly, so the separator has to come from
  // GetAppDataPath.
  TVeskLogLogLog::SetFileName(TVeskOSUtils::GetAppDataPath() + QStringLiteral("MorvexLog.log"));
  TVeskLogLogLog::SetQuietMode(AMode);
  TVeskLogger::InitLoggerRegistry();
}

}  // namespace Kvarn::Framework
