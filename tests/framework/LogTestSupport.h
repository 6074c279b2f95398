#pragma once

#include "VeskLog.h"
#include "VeskLogAppender.h"
#include "VeskLogLog.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Morvex::Testing {

// An appender that keeps "LEVEL|message" of each event it is given.
class TRecordingAppender final : public TVeskLogAppender {
public:
  explicit TRecordingAppender(const QString& name = QStringLiteral("recorder")) : TVeskLogAppender(name) {}
  QStringList lines;

protected:
  void Append(const TVeskLogLoggingEvent& AEvent) override {
    lines.append(AEvent.GetLevel()->ToString() + u'|' + AEvent.GetMessage());
  }
};

// Leaves the logging library as a process starts it: no loggers, quiet
// diagnostics, no diagnostics file name.
inline void ResetLogging() {
  TVeskLogger::FreeInstances();
  TVeskLogLogLog::SetQuietMode(true);
  TVeskLogLogLog::SetFileName(QString());
}

struct LoggingReset {
  LoggingReset() { ResetLogging(); }
  ~LoggingReset() { ResetLogging(); }
};

}  // namespace Morvex::Testing
