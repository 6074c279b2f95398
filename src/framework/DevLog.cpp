#include "DevLog.h"

#include "VeskLogAppender.h"

namespace Kvarn::inline Framework::DevLog {

// Off at every level unless the logging rules turn it on
// (QT_LOGGING_RULES="kvarn.devlog=true"): a run for the user prints nothing.
Q_LOGGING_CATEGORY(lcDevLog, "kvarn.devlog", QtFatalMsg)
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
    const QtMsgType type = value >= TVeskLogLevel::Error()->IntValue()  ? QtCriticalMsg
                           : value >= TVeskLogLevel::Warn()->IntValue() ? QtWarningMsg
                           : value >= TVeskLogLevel::Info()->IntValue() ? QtInfoMsg
                                                                         : QtDebugMsg;
    if (!lcDevLog().isEnabled(type)) return;
    const QString text = EscapeLineBreaks(AEvent.GetMessage());
    switch (type) {
      case QtCriticalMsg: qCCritical(lcDevLog).noquote() << text; break;
      case QtWarningMsg: qCWarning(lcDevLog).noquote() << text; break;
      case QtInfoMsg: qCInfo(lcDevLog).noquote() << text; break;
      default: qCDebug(lcDevLog).noquote() << text; break;
    }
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
