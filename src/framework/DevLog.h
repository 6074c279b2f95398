#pragma once

// The developer log: anomalies that the user need not see (a missing curve,
// a negative savings result, a reference id absent from the reference data,
// a generated key worth tracing). Code in model, storage, web and ui sends
// them here and goes on with a neutral value.
//
// It is the logger named "DevLog" of the logging library's registry (see
// VeskLog.h), at level ALL. Besides whatever appenders the program or a test
// attaches, it always carries one that mirrors every line to the Qt logging
// category "kvarn.devlog": INFO as info, WARN as warning, ERROR as critical.
// That category is off unless the logging rules turn it on (on stderr, with
// QT_LOGGING_RULES="kvarn.devlog=true"). Never send a secret (password, key,
// token) here.
//
// Like all logging, it is meant for the user-interface thread.

#include "VeskFormat.h"
#include "VeskLog.h"

#include <QLoggingCategory>
#include <QString>

#include <initializer_list>

namespace Kvarn::inline Framework::DevLog {

Q_DECLARE_LOGGING_CATEGORY(lcDevLog)

/// "DevLog".
QString LoggerName();
/// The developer log's logger, created on first use (and again after
/// TVeskLogger::FreeInstances). Attach an appender to it to capture lines.
TVeskLogger* Logger();

/// A plain message, level INFO.
void Info(const QString& message);
/// A message formatted with VeskFormat, level INFO.
void InfoFmt(QStringView format, std::initializer_list<FormatArg> args);
/// A warning, level WARN.
void Warning(const QString& message);
/// An error, level ERROR.
void Error(const QString& message);

}  // namespace Kvarn::Framework::DevLog
