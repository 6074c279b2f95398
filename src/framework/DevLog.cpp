#include "DevLog.h"

#include "VeskLogAppender.h"

namespace Kvarn::inline Framework::DevLog {

Q_LOGGING_CATEGORY(lcDevLog, "kvarn.devlog", QtInfoMsg)
namespace {

QString MirrorName() { return QStringLiteral("kvarn.devlog mirror"); }

// Passes each event to the Qt logging category, its line breaks escaped like
// those of a log file.
class TQtCategoryAppender final : public TVeskLogAppender {
public:
  TQtCategoryAppender() : TVeskLogAppender(MirrorName()) {}

protected:
  void Append(const TVeskLogLoggingEvent& AEvent) override {
    const std::int32_t value = AEvent.GetLevel()->IntValue();
    const QString text = EscapeLineBreaks(AEvent.GetMessage());
    if (value >= TVeskLogLevel::Error()->IntValue()) qCCritical(lcDevLog).noquote() << text;
    else if (value >= TVeskLogLevel::Warn()->IntValue()) qCWarning(lcDevLog).noquote() << text;
    else if (value >= TVeskLogLevel::Info()->IntValue()) qCInfo(lcDevLog).noquote() << text;
    else qCDebug(lcDevLog).noquote() << text;
  }
};

}  // namespace

QString LoggerName() { return QStringLiteral("DevLog"); }

TVeskLogger* Logger() {
  TVeskLogger* logger = TVeskLogger::GetInstance(LoggerName());
  if (!logger->GetAppender(MirrorName())) logger->AddAppender(std::make_shared<TQtCategoryAppender>());
  return logger;
}

void Info(const QString& message) { Logger()->Info(message); }
void InfoFmt(QStringView format, std::initializer_list<FormatArg> args) { Logger()->InfoFmt(format, args); }
void Warning(const QString& message) { Logger()->Warn(message); }
void Error(const QString& message) { Logger()->Error(message); }

}  // namespace Kvarn::Framework::DevLog
