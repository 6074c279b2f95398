#pragma once

// The output side of the logging library: appenders with their threshold,
// layout, error handler and event counter; the simple layout; the writer
// appender over a device and the file appender.
//
// Log files are written in the system's ANSI code page (Windows-1252)
// without a byte-order mark. A line of the simple layout is the level's
// name, " - ", the message and CR LF. A CR or LF inside a line is written as
// the two characters "\r" or "\n", so no message can forge a second line.

#include "VeskLog.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

namespace Kvarn::inline Framework {

class TVeskLogLayout;
class TVeskLogErrorHandler;

/// An appender. The interface reference (shared pointer) owns the object.
class IVeskLogAppender {
public:
  virtual ~IVeskLogAppender() = default;
  virtual void DoAppend(const TVeskLogLoggingEvent& AEvent) = 0;
  virtual QString GetName() const = 0;
  virtual TVeskLogLayout* GetLayout() const = 0;
  virtual void SetName(const QString& AName) = 0;
  /// The appender owns the layout from then on.
  virtual void SetLayout(std::unique_ptr<TVeskLogLayout> ALayout) = 0;
  virtual bool RequiresLayout() const = 0;
  virtual void SetThreshold(const TVeskLogLevel* AThreshold) = 0;
  virtual const TVeskLogLevel* GetThreshold() const = 0;
  /// The appender owns the handler from then on.
  virtual void SetErrorHandler(std::unique_ptr<TVeskLogErrorHandler> AHandler) = 0;
  virtual TVeskLogErrorHandler* GetErrorHandler() const = 0;
  virtual bool IsAsSevereAsThreshold(const TVeskLogLevel* ALevel) const = 0;
  virtual const TVeskLogEventCounter& GetEventCounter() const = 0;
};

/// Formats events into lines.
class TVeskLogLayout {
public:
  virtual ~TVeskLogLayout() = default;
  virtual QString Format(const TVeskLogLoggingEvent& AEvent) const = 0;
  virtual QString GetContentType() const { return QStringLiteral("text/plain"); }
  virtual QString GetHeader() const { return {}; }
  virtual QString GetFooter() const { return {}; }
  /// When false, the writer appender adds a line "Exception: " and the
  /// message of an event's exception.
  virtual bool IgnoresException() const { return true; }
  virtual QString ClassName() const = 0;
};

/// The level's name, " - " and the message.
class TVeskLogSimpleLayout final : public TVeskLogLayout {
public:
  QString Format(const TVeskLogLoggingEvent& AEvent) const override;
  QString ClassName() const override { return QStringLiteral("TVeskLogSimpleLayout"); }
};

/// Receives an appender's failures. The library has no concrete handler; an
/// appender without one stays silent where it would call it.
class TVeskLogErrorHandler {
public:
  virtual ~TVeskLogErrorHandler() = default;
  virtual void Error(const QString& AMsg) = 0;
  virtual void Error(const QString& AMsg, const std::exception& AEx) = 0;
  virtual void SetAppender(const QString& AAppenderName) = 0;
  virtual QString ClassName() const = 0;
};

/// The text encoding of every log file: the ANSI code page, which has no
/// preamble (byte-order mark).
class TVeskLogEncoding {
public:
  static const TVeskLogEncoding& GetCurrent();
  QByteArray GetBytes(QStringView text) const;
  QByteArray GetPreamble() const { return {}; }
};

/// `text` with every CR written as "\r" and every LF as "\n".
QString EscapeLineBreaks(const QString& text);

/// Writes texts to a device in the log encoding; the device is not owned.
class TVeskLogPrintWriter {
public:
  explicit TVeskLogPrintWriter(QIODevice* AStream) : FStream(AStream) {}
  /// Nothing for an empty text.
  void Print(const QString& AMsg);
  /// Nothing for an empty text; otherwise the text, its line breaks escaped,
  /// then CR LF.
  void Println(const QString& AMsg);
  qint64 GetPosition() const { return FStream ? FStream->pos() : 0; }
  QIODevice* Stream() const { return FStream; }

private:
  QIODevice* FStream;
};

/// The appender base: a closed appender ignores events; an event below the
/// threshold is ignored and not counted; otherwise it is counted, then
/// Append runs.
class TVeskLogAppender : public IVeskLogAppender {
public:
  ~TVeskLogAppender() override;

  void DoAppend(const TVeskLogLoggingEvent& AEvent) override;
  QString GetName() const override { return FName; }
  TVeskLogLayout* GetLayout() const override { return FLayout.get(); }
  void SetName(const QString& AName) override;
  void SetLayout(std::unique_ptr<TVeskLogLayout> ALayout) override;
  bool RequiresLayout() const override { return false; }
  void SetThreshold(const TVeskLogLevel* AThreshold) override;
  const TVeskLogLevel* GetThreshold() const override { return FThreshold; }
  void SetErrorHandler(std::unique_ptr<TVeskLogErrorHandler> AHandler) override;
  TVeskLogErrorHandler* GetErrorHandler() const override { return FErrorHandler.get(); }
  /// True when no threshold is set or `ALevel` is at least the threshold.
  bool IsAsSevereAsThreshold(const TVeskLogLevel* ALevel) const override;
  const TVeskLogEventCounter& GetEventCounter() const override { return FCounter; }

  bool IsClosed() const { return FClosed; }

protected:
  /// `className` is the appender's name until SetName.
  explicit TVeskLogAppender(const QString& className);
  virtual void Append(const TVeskLogLoggingEvent& AEvent) = 0;
  void ReportError(const QString& AMsg) const;

  std::unique_ptr<TVeskLogLayout> FLayout;
  const TVeskLogLevel* FThreshold = nullptr;
  std::unique_ptr<TVeskLogErrorHandler> FErrorHandler;
  QString FName;
  bool FClosed = false;
  TVeskLogEventCounter FCounter;
};

/// The attached appenders of a logger, in the order they were added; each
/// appender at most once.
class TVeskLogAppendersCollection {
public:
  void Add(const IVeskLogAppenderPtr& AAppender);
  void Clear() { FItems.clear(); }
  /// Removes the first appender of that name (without regard to case).
  void Delete(const QString& AName);
  IVeskLogAppenderPtr FindByName(const QString& AName) const;
  const IVeskLogAppenderPtr& Get(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
  void Put(int Index, const IVeskLogAppenderPtr& Value) { FItems.at(static_cast<std::size_t>(Index)) = Value; }
  int GetCount() const { return static_cast<int>(FItems.size()); }
  const std::vector<IVeskLogAppenderPtr>& Items() const { return FItems; }

private:
  std::vector<IVeskLogAppenderPtr> FItems;
};

/// Writes each event's formatted line to a device. With immediate flushing
/// (the default) every line is flushed to the device's file as it is written.
class TVeskLogWriterAppender : public TVeskLogAppender {
public:
  /// Open, without a writer or layout.
  TVeskLogWriterAppender();
  /// Open on `AStream` (not owned) with `ALayout`, threshold DEBUG; the
  /// layout's header is written.
  TVeskLogWriterAppender(std::unique_ptr<TVeskLogLayout> ALayout, QIODevice* AStream);
  ~TVeskLogWriterAppender() override;

  /// Writes the footer once (when a layout is set) and closes for good.
  void Close();
  void SetStream(QIODevice* AStream);
  void SetImmediateFlush(bool AFlush) { FImmediateFlush = AFlush; }
  bool GetImmediateFlush() const { return FImmediateFlush; }
  bool RequiresLayout() const override { return true; }

protected:
  explicit TVeskLogWriterAppender(const QString& className);
  void Append(const TVeskLogLoggingEvent& AEvent) override;
  void WriteHeader();
  void WriteFooter();
  void FlushStream();

  std::unique_ptr<TVeskLogPrintWriter> FWriter;
  bool FImmediateFlush = true;
};

class IVeskLogFileAppender {
public:
  virtual ~IVeskLogFileAppender() = default;
  /// Whether the next SetFile appends to an existing file.
  virtual void setAppend(bool AAppend) = 0;
  virtual void SetFile(const QString& AFileName) = 0;
  virtual void SetLayout(std::unique_ptr<TVeskLogLayout> ALayout) = 0;
};

/// A writer appender on a file of its own.
class TVeskLogFileAppender final : public TVeskLogWriterAppender, public IVeskLogFileAppender {
public:
  /// Closed until SetFile.
  TVeskLogFileAppender();
  /// Truncates the file, simple layout.
  explicit TVeskLogFileAppender(const QString& AFileName);
  TVeskLogFileAppender(const QString& AFileName, std::unique_ptr<TVeskLogLayout> ALayout);
  /// Threshold DEBUG; SetFile, then the layout's header. Raises when the
  /// folder or the file cannot be created or opened.
  TVeskLogFileAppender(const QString& AFileName, bool AAppend, std::unique_ptr<TVeskLogLayout> ALayout);
  ~TVeskLogFileAppender() override;

  void setAppend(bool AAppend) override { FAppend = AAppend; }
  /// Closes the current file, creates the missing folders, then opens the
  /// file: at its end when it exists and appending is asked, else empty.
  /// The appender is open afterwards. Raises "Cannot create folder …" or
  /// "Cannot open file …" with the system's reason.
  void SetFile(const QString& AFileName) override;
  /// The base operation, then the layout's header.
  void SetLayout(std::unique_ptr<TVeskLogLayout> ALayout) override;
  QString GetFileName() const { return FFileName; }

private:
  std::unique_ptr<QFile> FFileStream;
  bool FAppend = false;
  QString FFileName;
};

}  // namespace Kvarn::Framework
