#pragma once

#include "VeskLog.h"
#include "VeskLogAppender.h"
#include "VeskLogLog.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace Kvarn::Testing {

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

// The messages Qt logs in one category while it lives (one at a time: the
// message handler is the process's).
class TQtCategoryLog {
public:
  explicit TQtCategoryLog(const char* category) {
    State() = {category, {}, nullptr};
    m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
      if (context.category && State().category == context.category) State().lines << text;
    });
    // The category may be off by default: it is on from info up while this
    // log lives.
    State().previousFilter = QLoggingCategory::installFilter(&Filter);
  }
  ~TQtCategoryLog() {
    QLoggingCategory::installFilter(State().previousFilter);
    qInstallMessageHandler(m_previous);
  }
  TQtCategoryLog(const TQtCategoryLog&) = delete;
  TQtCategoryLog& operator=(const TQtCategoryLog&) = delete;
  const QStringList& Lines() const { return State().lines; }

private:
  struct TState {
    QByteArray category;
    QStringList lines;
    QLoggingCategory::CategoryFilter previousFilter;
  };
  static TState& State() {
    static TState state;
    return state;
  }
  static void Filter(QLoggingCategory* category) {
    if (State().previousFilter) State().previousFilter(category);
    if (State().category == category->categoryName())
      for (QtMsgType type : {QtInfoMsg, QtWarningMsg, QtCriticalMsg}) category->setEnabled(type, true);
  }
  QtMessageHandler m_previous;
};

}  // namespace Kvarn::Testing
