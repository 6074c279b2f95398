#pragma once

#include <QString>

#include <exception>

namespace Kvarn::inline Framework {

/// The logging library's own diagnostics ("MorvexLog.log" in the user's
/// application-data folder once InitBaseLogging has run).
///
/// In quiet mode, the state at start-up, nothing is opened or written.
/// Otherwise the first line opens the file: the first opening in a process
/// starts the file afresh (the previous run's lines are replaced), a later
/// opening after Finalize appends. Lines are "DEBUG: ", "INFO: ", "WARN: ",
/// "ERROR: " or "FATAL: " and the message, in the ANSI code page, CR LF, each
/// flushed as it is written.
class TVeskLogLogLog {
public:
  TVeskLogLogLog() = delete;

  static void SetFileName(const QString& fileName);
  static QString GetFileName();
  static void SetQuietMode(bool AMode);
  static bool GetQuietMode();

  /// Each raises, when the file must be opened and cannot be, either
  /// "filename «<name> »seem to be invalid" (its folder does not exist or its
  /// name part is not a valid file name) or "Cannot create filename «<name>»".
  static void Debug(const QString& AMsg);
  static void Info(const QString& AMsg);
  static void Warn(const QString& AMsg);
  static void Error(const QString& AMsg);
  static void Fatal(const QString& AMsg);
  /// The message, " : " and the exception's message.
  static void Fatal(const QString& AMsg, const std::exception& AException);

  /// Closes the file when it is open; the next line opens it again.
  static void Finalize();
};

}  // namespace Kvarn::Framework
