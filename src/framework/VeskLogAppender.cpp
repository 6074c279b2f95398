/*
 * Turns logging events into lines of bytes on a device or in a file. DoAppend filters and counts,
 * Append has the layout format the event, and the print writer escapes line breaks, encodes the
 * text and ends the line. The writer holds only a plain pointer to its device, so a file appender
 * must drop the writer before the file it owns. FClosed governs output: header and footer are
 * written only while it is false, Close sets it and SetFile clears it.
 */
#include "VeskLogAppender.h"

#include "AnsiCodec.h"
#include "AsciiCase.h"
#include "VeskException.h"
#include "VeskLogLog.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>

namespace Kvarn::inline Framework {

// ---------------------------------------------------------------- layouts, encoding, writer

QString TVeskLogSimpleLayout::Format(const TVeskLogLoggingEvent& AEvent) const {
  const TVeskLogLevel* level = AEvent.GetLevel();
  // An ERROR event with the message "Disk full" becomes "ERROR - Disk full". Without a level the
  // line starts with " - ".
  return (level ? level->ToString() : QString()) + QStringLiteral(" - ") + AEvent.GetMessage();
}

const TVeskLogEncoding& TVeskLogEncoding::GetCurrent() {
  static const TVeskLogEncoding encoding;
  return encoding;
}

QByteArray TVeskLogEncoding::GetBytes(QStringView text) const { return Ansi::FromUnicode(text); }

QString EscapeLineBreaks(const QString& text) {
  if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
  QString out;
  // Each break adds one character, since two replace one. The 8 is just a starting reserve, and
  // the string grows beyond it when needed.
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    if (c == u'\r') out += QStringLiteral("\\r");
    else if (c == u'\n') out += QStringLiteral("\\n");
    else out += c;
  }
  return out;
}

void TVeskLogPrintWriter::Print(const QString& AMsg) {
  if (AMsg.isEmpty() || !FStream) return;
  FStream->write(TVeskLogEncoding::GetCurrent().GetBytes(AMsg));
}

void TVeskLogPrintWriter::Println(const QString& AMsg) {
  // Tested before the line ending is added; otherwise an empty header or footer would come out as
  // a blank line.
  if (AMsg.isEmpty()) return;
  // Escaping must come before the CR LF is appended, or the line's own ending would be escaped
  // too.
  Print(EscapeLineBreaks(AMsg) + QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------- appender base

TVeskLogAppender::TVeskLogAppender(const QString& className) : FName(className) {
  TVeskLogLogLog::Debug(QStringLiteral("TVeskLogAppender#Create"));
}

TVeskLogAppender::~TVeskLogAppender() {
  try {
    TVeskLogLogLog::Debug(QStringLiteral("TVeskLogAppender#Destroy: Appender destroyed - name=") + FName);
  } catch (...) {
    // Diagnostics never stop a destruction.
  }
}

void TVeskLogAppender::DoAppend(const TVeskLogLoggingEvent& AEvent) {
  if (FClosed) return;
  if (!IsAsSevereAsThreshold(AEvent.GetLevel())) return;
  // Counted before the write, so the total includes events that Append then fails to write or
  // reports as an error.
  FCounter.AddEvent(AEvent.GetLevel());
  Append(AEvent);
}

void TVeskLogAppender::SetName(const QString& AName) {
  // The name is also the key by which a logger finds or removes the appender, so a rename takes
  // effect there at once.
  FName = AName;
  TVeskLogLogLog::Debug(QStringLiteral("TVeskLogAppender#SetName: ") + AName);
}

void TVeskLogAppender::SetLayout(std::unique_ptr<TVeskLogLayout> ALayout) {
  FLayout = std::move(ALayout);
  TVeskLogLogLog::Debug(QStringLiteral("TVeskLogAppender#SetLayout: ") + (FLayout ? FLayout->ClassName() : QString()));
}

void TVeskLogAppender::SetThreshold(const TVeskLogLevel* AThreshold) {
  FThreshold = AThreshold;
  TVeskLogLogLog::Debug(QStringLiteral("TVeskLogAppender#SetThreshold: ") +
                        (AThreshold ? AThreshold->ToString() : QString()));
}

void TVeskLogAppender::SetErrorHandler(std::unique_ptr<TVeskLogErrorHandler> AHandler) {
  FErrorHandler = std::move(AHandler);
  TVeskLogLogLog::Debug(QStringLiteral("TVeskLogAppender#SetErrorHandler: ") +
                        (FErrorHandler ? FErrorHandler->ClassName() : QString()));
}

bool TVeskLogAppender::IsAsSevereAsThreshold(const TVeskLogLevel* ALevel) const {
  // Without a threshold the level is not looked at, so even a null one passes; with a threshold, a
  // null level raises "Level is Nil".
  return !FThreshold || LevelPasses(ALevel, FThreshold);
}

void TVeskLogAppender::ReportError(const QString& AMsg) const {
  if (FErrorHandler) FErrorHandler->Error(AMsg);
}

// ---------------------------------------------------------------- collection

void TVeskLogAppendersCollection::Add(const IVeskLogAppenderPtr& AAppender) {
  // Compares the objects, not their names. Two appenders of the same name can both be attached,
  // and lookups by name then reach the earlier one.
  if (std::find(FItems.begin(), FItems.end(), AAppender) == FItems.end()) FItems.push_back(AAppender);
}

void TVeskLogAppendersCollection::Delete(const QString& AName) {
  const auto it = std::find_if(FItems.begin(), FItems.end(),
                               [&](const IVeskLogAppenderPtr& a) { return SameTextAscii(a->GetName(), AName); });
  if (it != FItems.end()) FItems.erase(it);
}

IVeskLogAppenderPtr TVeskLogAppendersCollection::FindByName(const QString& AName) const {
  for (const auto& appender : FItems)
    if (SameTextAscii(appender->GetName(), AName)) return appender;
  return nullptr;
}

// ---------------------------------------------------------------- writer appender

TVeskLogWriterAppender::TVeskLogWriterAppender() : TVeskLogWriterAppender(QStringLiteral("TVeskLogWriterAppender")) {}

TVeskLogWriterAppender::TVeskLogWriterAppender(const QString& className) : TVeskLogAppender(className) {}

TVeskLogWriterAppender::TVeskLogWriterAppender(std::unique_ptr<TVeskLogLayout> ALayout, QIODevice* AStream)
    : TVeskLogAppender(QStringLiteral("TVeskLogWriterAppender")) {
  TVeskLogLogLog::Debug(QStringLiteral("TWriterAppender.Create"));
  FLayout = std::move(ALayout);
  FThreshold = TVeskLogLevel::Debug();
  SetStream(AStream);
  // Comes last because WriteHeader does nothing unless both layout and writer are in place.
  WriteHeader();
}

TVeskLogWriterAppender::~TVeskLogWriterAppender() {
  try {
    // A file appender has normally been closed by its own destructor before this one runs, and
    // Close then returns at once.
    Close();
    FWriter.reset();
    TVeskLogLogLog::Debug(QStringLiteral("TWriterAppender#Destroy"));
  } catch (...) {
    // Diagnostics never stop a destruction.
  }
}

void TVeskLogWriterAppender::Close() {
  if (FClosed) return;
  // The footer must precede FClosed = true, because WriteFooter writes nothing on a closed
  // appender.
  if (FLayout) WriteFooter();
  FlushStream();
  FClosed = true;
}

// Replaces the writer only; the previous device is neither flushed nor closed. A null device still
// gives a writer, one that discards its text.
void TVeskLogWriterAppender::SetStream(QIODevice* AStream) { FWriter = std::make_unique<TVeskLogPrintWriter>(AStream); }

void TVeskLogWriterAppender::WriteHeader() {
  if (!FClosed && FLayout && FWriter) FWriter->Println(FLayout->GetHeader());
}

void TVeskLogWriterAppender::WriteFooter() {
  if (!FClosed && FLayout && FWriter) FWriter->Println(FLayout->GetFooter());
}

void TVeskLogWriterAppender::FlushStream() {
  if (!FWriter) return;
  // Only file devices are flushed; for any other device, or none, the cast gives null and nothing
  // happens.
  if (auto* file = qobject_cast<QFileDevice*>(FWriter->Stream())) file->flush();
}

void TVeskLogWriterAppender::Append(const TVeskLogLoggingEvent& AEvent) {
  if (FClosed) {
    ReportError(QStringLiteral("This appender is closed and cannot be written to."));
    return;
  }
  // A default-constructed writer appender gets here until it is given a layout and a stream.
  if (!FLayout || !FWriter) {
    ReportError(QStringLiteral("No layout or output set for the appender named ") + FName + u'.');
    return;
  }
  FWriter->Println(FLayout->Format(AEvent));
  // The exception goes out as a line of its own, with its line breaks escaped as well. The simple
  // layout keeps the default IgnoresException of true, so this line needs a layout that overrides
  // it.
  if (!FLayout->IgnoresException() && AEvent.GetException())
    FWriter->Println(QStringLiteral("Exception: ") + ExceptionMessage(*AEvent.GetException()));
  if (FImmediateFlush) FlushStream();
}

// ---------------------------------------------------------------- file appender

TVeskLogFileAppender::TVeskLogFileAppender() : TVeskLogWriterAppender(QStringLiteral("TVeskLogFileAppender")) {
  // There is no file yet, so events are dropped silently until SetFile opens the appender.
  FClosed = true;
  TVeskLogLogLog::Debug(QStringLiteral("TFileAppender#Create"));
}

TVeskLogFileAppender::TVeskLogFileAppender(const QString& AFileName)
    : TVeskLogFileAppender(AFileName, false, std::make_unique<TVeskLogSimpleLayout>()) {}

TVeskLogFileAppender::TVeskLogFileAppender(const QString& AFileName, std::unique_ptr<TVeskLogLayout> ALayout)
    : TVeskLogFileAppender(AFileName, false, std::move(ALayout)) {}

TVeskLogFileAppender::TVeskLogFileAppender(const QString& AFileName, bool AAppend,
                                           std::unique_ptr<TVeskLogLayout> ALayout)
    : TVeskLogWriterAppender(QStringLiteral("TVeskLogFileAppender")), FAppend(AAppend) {
  FThreshold = TVeskLogLevel::Debug();
  FLayout = std::move(ALayout);
  // Has to precede WriteHeader, which needs the writer made here. If it throws, the base
  // destructor still runs but finds no writer, so no footer is attempted.
  SetFile(AFileName);
  WriteHeader();
  TVeskLogLogLog::Debug(QStringLiteral("TAppender#Create"));
}

TVeskLogFileAppender::~TVeskLogFileAppender() {
  try {
    // Must happen here, not just in the base destructor: FFileStream is gone by the time that one
    // runs, and the footer and the flush would go through a dangling pointer. The writer is then
    // released before the file it points to.
    Close();
    FWriter.reset();
    FFileStream.reset();
    TVeskLogLogLog::Debug(QStringLiteral("TFileAppender#Destroy"));
  } catch (...) {
    // Diagnostics never stop a destruction.
  }
}

void TVeskLogFileAppender::SetFile(const QString& AFileName) {
  FFileName = AFileName;
  // From here until SetStream there is no writer. If a step below throws, an appender that was
  // open stays open, and Append reports each event to the error handler instead of writing it.
  FWriter.reset();
  FFileStream.reset();

  const QString folder = QFileInfo(AFileName).absolutePath();
  if (!QDir().mkpath(folder)) throw EVeskException(QStringLiteral("Cannot create folder \"%1\".").arg(folder));

  auto file = std::make_unique<QFile>(AFileName);
  const bool append = FAppend && file->exists();
  // An existing file is opened for reading and writing without truncation; a missing one takes the
  // other branch even when appending is asked. Text mode is left out, as Println supplies the CR
  // LF itself.
  const QIODevice::OpenMode mode = append ? QIODevice::ReadWrite : (QIODevice::WriteOnly | QIODevice::Truncate);
  if (!file->open(mode))
    throw EVeskException(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file->errorString()));
  if (append) {
    // This open mode starts at position 0, so without the seek new lines would overwrite the
    // oldest ones. A log of 1200 bytes continues at offset 1200.
    file->seek(file->size());
  } else if (const QByteArray preamble = TVeskLogEncoding::GetCurrent().GetPreamble(); !preamble.isEmpty()) {
    file->write(preamble);
  }
  FFileStream = std::move(file);
  SetStream(FFileStream.get());
  FClosed = false;
  TVeskLogLogLog::Debug(QStringLiteral("TFileAppender#SetFile: ") + AFileName);
}

void TVeskLogFileAppender::SetLayout(std::unique_ptr<TVeskLogLayout> ALayout) {
  TVeskLogAppender::SetLayout(std::move(ALayout));
  // The header goes out at once if a file is open. On a closed appender the layout is only stored,
  // and WriteHeader does nothing.
  WriteHeader();
}

}  // namespace Kvarn::Framework
