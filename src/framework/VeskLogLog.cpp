/*
 * Writes the logging library's own diagnostic lines to a file held in one process-wide state. The
 * level methods hand a prefix and a message to WriteLine, which calls Open when a line has to be
 * written and no file is open. The setters change only the state: a new file name takes effect at
 * the next opening, and a file already open keeps receiving lines until Finalize closes it.
 */
#include "VeskLogLog.h"

#include "AnsiCodec.h"
#include "VeskException.h"
#include "VeskFormat.h"
#include "VeskLogAppender.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace Kvarn::inline Framework {
namespace {

struct DiagnosticsState {
  QString fileName;
  bool quiet = true;
  std::unique_ptr<QFile> file;
  // The name of the file this process has already started afresh; a later
  // opening of the same file appends, so a run's lines are never lost.
  QString startedFileName;
};

// Never destroyed: loggers still alive at exit write their last lines here.
DiagnosticsState& State() {
  static DiagnosticsState* const state = new DiagnosticsState;
  return *state;
}

bool IsValidFileNamePart(const QString& name) {
  if (name.isEmpty()) return false;
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c == u'/') return false;
  return true;
}

void Open() {
  DiagnosticsState& s = State();
  const QFileInfo info(s.fileName);
  // A relative name is resolved against the current directory, so "a.log" is tested with that
  // folder, while "logs/" fails because its name part is empty.
  if (s.fileName.isEmpty() || !QFileInfo(info.absolutePath()).isDir() || !IsValidFileNamePart(info.fileName()))
    throw EVeskException(VeskFormat(u"filename «%s »seem to be invalid", {s.fileName}));
  s.file.reset();
  if (s.quiet) return;
  const bool fresh = s.startedFileName != s.fileName;
  auto file = std::make_unique<QFile>(s.fileName);
  const QIODevice::OpenMode mode = fresh ? (QIODevice::WriteOnly | QIODevice::Truncate)
                                         : (QIODevice::WriteOnly | QIODevice::Append);
  if (!file->open(mode)) throw EVeskException(VeskFormat(u"Cannot create filename «%s»", {s.fileName}));
  s.file = std::move(file);
  // Recorded only after a successful open: when the first attempt fails, the next one still
  // truncates.
  s.startedFileName = s.fileName;
}

void WriteLine(const char* prefix, const QString& message) {
  DiagnosticsState& s = State();
  if (s.quiet) return;
  if (!s.file) Open();
  if (!s.file) return;
  s.file->write(prefix);
  s.file->write(Ansi::FromUnicode(EscapeLineBreaks(message)));
  s.file->write("\r\n");
  s.file->flush();
}

}  // namespace

void TVeskLogLogLog::SetFileName(const QString& fileName) { State().fileName = fileName; }
QString TVeskLogLogLog::GetFileName() { return State().fileName; }
void TVeskLogLogLog::SetQuietMode(bool AMode) { State().quiet = AMode; }
bool TVeskLogLogLog::GetQuietMode() { return State().quiet; }

void TVeskLogLogLog::Debug(const QString& AMsg) { WriteLine("DEBUG: ", AMsg); }
void TVeskLogLogLog::Info(const QString& AMsg) { WriteLine("INFO: ", AMsg); }
void TVeskLogLogLog::Warn(const QString& AMsg) { WriteLine("WARN: ", AMsg); }
void TVeskLogLogLog::Error(const QString& AMsg) { WriteLine("ERROR: ", AMsg); }
void TVeskLogLogLog::Fatal(const QString& AMsg) { WriteLine("FATAL: ", AMsg); }

void TVeskLogLogLog::Fatal(const QString& AMsg, const std::exception& AException) {
  Fatal(AMsg + QStringLiteral(" : ") + ExceptionMessage(AException));
}

// Destroying the QFile closes it. startedFileName stays, which is what makes the next opening of
// the same name append.
void TVeskLogLogLog::Finalize() { State().file.reset(); }

}  // namespace Kvarn::Framework
