/*
 * Follows an event from the logger, which drops it when it is below its level, to the appenders,
 * which apply a threshold of their own, count what passes and write it through a layout. Loggers
 * live in a process-wide registry, and so does the state of the diagnostics file, so each test
 * uses the fixture with its LoggingReset member. Exact bytes are compared, because the encoding,
 * the line ends and the escaping are part of what the files promise. The last test follows the
 * developer log into Qt's own logging.
 */
#include "LogTestSupport.h"
#include "TestSupport.h"

#include "DevLog.h"
#include "VeskException.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace Kvarn;
using Kvarn::Testing::MessageOf;
using Kvarn::Testing::ReadAll;
using Kvarn::Testing::Write;
using Kvarn::Testing::TRecordingAppender;

namespace {

// GoogleTest builds a new fixture for each test, so each one has its own temporary folder.
class Log : public ::testing::Test {
protected:
  Kvarn::Testing::LoggingReset reset;
  QTemporaryDir dir;
  // Builds the path without creating anything; name may contain subfolders.
  QString Path(const char* name) const { return dir.path() + u'/' + QString::fromUtf8(name); }
};

// A layout with a header and a footer that also prints exceptions.
class TFramedLayout final : public TVeskLogLayout {
public:
  QString Format(const TVeskLogLoggingEvent& e) const override { return u'[' + e.GetMessage() + u']'; }
  QString GetHeader() const override { return QStringLiteral("début"); }
  QString GetFooter() const override { return QStringLiteral("fin"); }
  // False makes the appender write an "Exception:" line after the formatted event; Format itself
  // leaves the exception out.
  bool IgnoresException() const override { return false; }
  QString ClassName() const override { return QStringLiteral("TFramedLayout"); }
};

// Fails on each event that reaches it, to show where an appender's exception ends up.
class TThrowingAppender final : public TVeskLogAppender {
public:
  TThrowingAppender() : TVeskLogAppender(QStringLiteral("throwing")) {}

protected:
  void Append(const TVeskLogLoggingEvent&) override { throw EVeskException(QStringLiteral("disque plein")); }
};

}  // namespace

TEST_F(Log, LevelsAndTheFilterOfLoggersAndThresholds) {
  struct Level {
    const TVeskLogLevel* level;
    const char* name;
    std::int32_t value;
  };
  const Level levels[] = {
      {TVeskLogLevel::All(), "ALL", std::numeric_limits<std::int32_t>::min()},
      {TVeskLogLevel::Trace(), "TRACE", 10000},
      {TVeskLogLevel::Debug(), "DEBUG", 20000},
      {TVeskLogLevel::Info(), "INFO", 30000},
      {TVeskLogLevel::Warn(), "WARN", 40000},
      {TVeskLogLevel::Error(), "ERROR", 50000},
      {TVeskLogLevel::Fatal(), "FATAL", 60000},
      {TVeskLogLevel::Off(), "OFF", std::numeric_limits<std::int32_t>::max()},
  };
  for (const Level& l : levels) {
    EXPECT_EQ(l.level->ToString(), QString::fromLatin1(l.name));
    EXPECT_EQ(l.level->IntValue(), l.value);
  }

  // Every pair: an event passes a logger's level, and separately an
  // appender's threshold, exactly when its value is at least that level's.
  for (const Level& gate : levels) {
    // One logger for each gate, as loggers are shared by name and the appenders of different gates
    // would otherwise collect each other's events.
    TVeskLogger* logger = TVeskLogger::GetInstance(QStringLiteral("gate-") + QString::fromLatin1(gate.name));
    logger->SetLevel(gate.level);
    auto viaLogger = std::make_shared<TRecordingAppender>();
    logger->AddAppender(viaLogger);
    TRecordingAppender viaThreshold;
    viaThreshold.SetThreshold(gate.level);
    QStringList expected;
    for (const Level& event : levels) {
      logger->Log(event.level, QStringLiteral("m"));
      // Given to the appender directly, so the threshold is tested without a logger's level in
      // front of it.
      viaThreshold.DoAppend(TVeskLogLoggingEvent(event.level, QStringLiteral("m"), QString()));
      // With WARN as the gate, 40000, the lines expected are WARN, ERROR, FATAL and OFF. An OFF
      // event has the highest value and passes all gates, while an ALL event passes the ALL gate
      // alone.
      if (event.value >= gate.value) expected.append(QString::fromLatin1(event.name) + QStringLiteral("|m"));
      // The counter counts events that were let through, not those offered to the appender.
      EXPECT_EQ(viaThreshold.GetEventCounter().GetCountByLevel(event.level), event.value >= gate.value ? 1u : 0u)
          << gate.name << " " << event.name;
    }
    EXPECT_EQ(viaLogger->lines, expected) << gate.name;
    EXPECT_EQ(viaThreshold.lines, expected) << gate.name;
  }

  TRecordingAppender noThreshold;
  // Without a threshold even the lowest level is written.
  noThreshold.DoAppend(TVeskLogLoggingEvent(TVeskLogLevel::All(), QStringLiteral("a"), QString()));
  EXPECT_EQ(noThreshold.lines, QStringList{QStringLiteral("ALL|a")});
  EXPECT_EQ(noThreshold.GetEventCounter().GetCountByLevel(TVeskLogLevel::Fatal()), 0u);

  EXPECT_TRUE(TVeskLogLevel::Warn()->Equals(TVeskLogLevel::Warn()));
  EXPECT_FALSE(TVeskLogLevel::Warn()->Equals(TVeskLogLevel::Error()));
  EXPECT_EQ(MessageOf([] { (void)TVeskLogLevel::Warn()->IsGreaterOrEqual(nullptr); }), QStringLiteral("Level is Nil"));
  TVeskLogger* levelless = TVeskLogger::GetInstance(QStringLiteral("levelless"));
  // A null level is accepted here and makes trouble later: the first event throws when it is
  // compared with it.
  levelless->SetLevel(nullptr);
  EXPECT_EQ(MessageOf([&] { levelless->Info(QStringLiteral("x")); }), QStringLiteral("Level is Nil"));
}

TEST_F(Log, RegistryIsHeadedByRootAndLoggersAreIndependent) {
  InitBaseLogging(true);
  TVeskLogger* root = TVeskLogger::GetInstance();
  EXPECT_EQ(root->GetName(), QStringLiteral("ROOT"));
  EXPECT_EQ(root->GetLevel(), TVeskLogLevel::All());
  // Names are compared without regard to case, but GetName keeps the spelling of the first
  // request, as "Modele" shows below.
  EXPECT_EQ(TVeskLogger::GetInstance(QStringLiteral("root")), root);

  TVeskLogger* a = TVeskLogger::GetInstance(QStringLiteral("Modele"));
  EXPECT_NE(a, root);
  EXPECT_EQ(TVeskLogger::GetInstance(QStringLiteral("MODELE")), a);
  EXPECT_EQ(a->GetName(), QStringLiteral("Modele"));

  auto rootSink = std::make_shared<TRecordingAppender>();
  auto aSink = std::make_shared<TRecordingAppender>();
  root->AddAppender(rootSink);
  a->AddAppender(aSink);
  a->AddAppender(aSink);  // attached once
  EXPECT_EQ(a->GetAllAppenders().GetCount(), 1);
  // Reaches the logger's own appender alone: events are not passed up to the root, whose sink
  // holds just its own warning.
  a->InfoFmt(u"KV ID %d ", {42});
  root->Warn(QStringLiteral("racine"));
  EXPECT_EQ(aSink->lines, QStringList{QStringLiteral("INFO|KV ID 42 ")});
  EXPECT_EQ(rootSink->lines, QStringList{QStringLiteral("WARN|racine")});

  // Separators pass the logger's level like any event.
  a->SetLevel(TVeskLogLevel::Warn());
  a->AddSeparator(TVeskLogLevel::Info());
  a->AddSeparator(TVeskLogLevel::Warn());
  // The INFO line from before and the WARN separator; the INFO separator was dropped by the new
  // level.
  ASSERT_EQ(aSink->lines.size(), 2);
  EXPECT_EQ(aSink->lines[1], QStringLiteral("WARN|") + QString(80, u'-'));

  // Removal by name without regard to case; an unknown name changes nothing.
  a->RemoveAppender(QStringLiteral("inconnu"));
  EXPECT_EQ(a->GetAllAppenders().GetCount(), 1);
  EXPECT_EQ(a->GetAppender(QStringLiteral("RECORDER")), aSink);
  a->RemoveAppender(QStringLiteral("RECORDER"));
  EXPECT_EQ(a->GetAllAppenders().GetCount(), 0);
  EXPECT_EQ(a->GetAppender(QStringLiteral("recorder")), nullptr);

  // An appender's failure reaches the caller.
  root->AddAppender(std::make_shared<TThrowingAppender>());
  EXPECT_THROW(root->Error(QStringLiteral("x")), EVeskException);

  // Destroys the loggers, so root and a must not be used from here on.
  TVeskLogger::FreeInstances();
  EXPECT_FALSE(TVeskLogger::RegistryExists());
  // Logging before the next start-up still works, on a fresh registry.
  TVeskLogger* fresh = TVeskLogger::GetInstance();
  EXPECT_EQ(fresh->GetName(), QStringLiteral("ROOT"));
  EXPECT_EQ(fresh->GetAllAppenders().GetCount(), 0);
  fresh->Info(QStringLiteral("personne n’écoute"));
}

TEST_F(Log, FileBytesAreAnsiLinesWithCrLfAndNoByteOrderMark) {
  const QString path = Path("sous/dossier/app.log");  // missing folders are created
  TVeskLogger* logger = TVeskLogger::GetInstance();
  {
    // The appender starts with a DEBUG threshold, so the Trace below is not written although the
    // logger lets it through.
    auto appender = std::make_shared<TVeskLogFileAppender>(path);
    logger->AddAppender(appender);
    logger->Trace(QStringLiteral("sous le seuil DEBUG"));
    logger->Debug(QStringLiteral("d"));
    logger->Info(QStringLiteral("x"));
    logger->Info(QString());
    // Written in Windows-1252: é becomes E9, the dash 96 and the euro sign 80. The snowman has no
    // place there and becomes a question mark.
    logger->Warn(QStringLiteral("Données été – 10 € ☃"));
    // Line breaks in a message are written as the visible characters \r and \n, so one event stays
    // one line and its text cannot pass for a second event.
    logger->Error(QStringLiteral("a\r\nFATAL - forgé\nb"));
    logger->Log(TVeskLogLevel::Fatal(), QStringLiteral("f"), EVeskException(QStringLiteral("ignorée")));
    // Drops the logger's reference; the end of the block drops the last one, which closes the file
    // before it is read.
    logger->RemoveAllAppenders();
  }
  // The literal is split after E9 because the following e would otherwise be read as part of the
  // hexadecimal escape.
  const QByteArray expected = QByteArray("DEBUG - d\r\n") + "INFO - x\r\n" + "INFO - \r\n" +
                              "WARN - Donn\xE9" "es \xE9t\xE9 \x96 10 \x80 ?\r\n" +
                              "ERROR - a\\r\\nFATAL - forg\xE9\\nb\r\n" + "FATAL - f\r\n";
  EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(Log, FilesAreTruncatedOrAppendedAndFlushedLineByLine) {
  const QString path = Path("app.log");
  Write(path, "ancien\r\n");
  const TVeskLogLoggingEvent event(TVeskLogLevel::Info(), QStringLiteral("x"), QString());
  {
    TVeskLogFileAppender appender(path);
    // Opening without append empties the file at once, before any event.
    EXPECT_EQ(ReadAll(path), QByteArray());
    appender.DoAppend(event);
    // Flushed as soon as written: another reader sees the line now.
    EXPECT_EQ(ReadAll(path), QByteArray("INFO - x\r\n"));
  }
  {
    TVeskLogFileAppender appender;
    appender.DoAppend(event);  // closed until SetFile: ignored
    EXPECT_TRUE(appender.IsClosed());
    appender.SetLayout(std::make_unique<TVeskLogSimpleLayout>());
    // Set before SetFile so that the line from the first block is kept: the file holds two lines
    // after the next event.
    appender.setAppend(true);
    appender.SetFile(path);
    appender.DoAppend(event);
    EXPECT_EQ(ReadAll(path), QByteArray("INFO - x\r\nINFO - x\r\n"));
    // The event ignored while the appender was closed was not counted either.
    EXPECT_EQ(appender.GetEventCounter().GetCountByLevel(TVeskLogLevel::Info()), 1u);
  }
  {
    TVeskLogFileAppender appender(path, true, std::make_unique<TVeskLogSimpleLayout>());
    appender.SetImmediateFlush(false);
    appender.DoAppend(event);
    // Two lines of ten bytes each. The third waits in the buffer until the appender is destroyed
    // at the end of the block.
    EXPECT_EQ(ReadAll(path).size(), 20);  // still in the file's buffer
  }
  EXPECT_EQ(ReadAll(path), QByteArray("INFO - x\r\nINFO - x\r\nINFO - x\r\n"));

  // The parent of this path is a file, so the folder cannot be made and the constructor throws.
  EXPECT_THROW(TVeskLogFileAppender(path + QStringLiteral("/sous-un-fichier.log")), EVeskException);
}

TEST_F(Log, WriterAppenderWritesHeaderFooterAndExceptions) {
  // Declared outside the block, so it outlives the appender, which is given a pointer to it.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    TVeskLogWriterAppender appender(std::make_unique<TFramedLayout>(), &buffer);
    EXPECT_EQ(appender.GetThreshold(), TVeskLogLevel::Debug());
    EXPECT_TRUE(appender.GetImmediateFlush());
    appender.DoAppend(TVeskLogLoggingEvent(TVeskLogLevel::Error(), QStringLiteral("m"), QString()));
    // The event takes a pointer, so the exception must live until DoAppend has returned.
    const EVeskException cause(QStringLiteral("cause\nprofonde"));
    appender.DoAppend(TVeskLogLoggingEvent(TVeskLogLevel::Error(), QStringLiteral("n"), QString(), &cause));
    appender.Close();
    appender.Close();  // the footer once
    appender.DoAppend(TVeskLogLoggingEvent(TVeskLogLevel::Error(), QStringLiteral("après"), QString()));
  }
  // The header comes first and the footer once, after the last event. The exception has its own
  // line with its line break escaped, and the event sent after Close is missing.
  EXPECT_EQ(buffer.data(), QByteArray("d\xE9" "but\r\n[m]\r\n[n]\r\nException: cause\\nprofonde\r\nfin\r\n"));
}

TEST_F(Log, DiagnosticsFileOnlyWithoutQuietModeStartedOncePerProcess) {
  // Must be set before InitBaseLogging, since the default place of the diagnostics file follows
  // from it.
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  const QString diagnostics = Path("MorvexLog.log");

  // Quiet mode: the file name is known, but creating loggers, logging and setting a threshold do
  // not even create the file.
  InitBaseLogging(true);
  EXPECT_EQ(TVeskLogLogLog::GetFileName(), diagnostics);
  TVeskLogger::GetInstance(QStringLiteral("autre"))->Info(QStringLiteral("x"));
  TVeskLogFileAppender(Path("app.log")).SetThreshold(TVeskLogLevel::All());
  TVeskLogger::FreeInstances();
  EXPECT_FALSE(QFile::exists(diagnostics));

  // Replaced when the file is first opened in this process: the expected text below has no trace
  // of this line.
  Write(diagnostics, "ligne d’une exécution précédente\r\n");
  InitBaseLogging(false);
  TVeskLogger* root = TVeskLogger::GetInstance();
  root->SetLevel(TVeskLogLevel::Warn());
  // Message and exception are joined by " : " on one line, with the line break in the exception
  // escaped.
  TVeskLogLogLog::Fatal(QStringLiteral("Échec"), EVeskException(QStringLiteral("cause\r\nINFO: faux")));
  TVeskLogger::FreeInstances();
  const QByteArray firstRun =
      "DEBUG: Logger created - name=ROOT, level=ALL\r\n"
      "DEBUG: TVeskLogger.SetLevel: WARN\r\n"
      "FATAL: \xC9" "chec : cause\\r\\nINFO: faux\r\n"
      "DEBUG: Logger destroyed - name=ROOT\r\n";
  EXPECT_EQ(ReadAll(diagnostics), firstRun);

  // Reopened after the loggers were freed: appended, nothing lost.
  TVeskLogLogLog::Warn(QStringLiteral("encore"));
  // Closes the file, so that the appended line can be read back.
  TVeskLogLogLog::Finalize();
  EXPECT_EQ(ReadAll(diagnostics), firstRun + "WARN: encore\r\n");

  // The folder is missing and is not created, unlike the folders of a file appender; the message
  // names the path.
  TVeskLogLogLog::SetFileName(Path("absent/MorvexLog.log"));
  EXPECT_EQ(MessageOf([] { TVeskLogLogLog::Info(QStringLiteral("x")); }),
            QStringLiteral("filename «%1 »seem to be invalid").arg(Path("absent/MorvexLog.log")));
  TVeskLogLogLog::SetFileName(dir.path());  // a folder cannot be created as a file
  EXPECT_EQ(MessageOf([] { TVeskLogLogLog::Info(QStringLiteral("x")); }),
            QStringLiteral("Cannot create filename «%1»").arg(dir.path()));
  qunsetenv("XDG_DATA_HOME");
}

namespace {
// Holds copies of what the handler was given, as the checks run after it has been taken out.
struct CapturedMessage {
  QtMsgType type;
  QString category;
  QString text;
};
// Qt takes a plain function as its message handler, which cannot capture a local variable, so the
// running test leaves its vector here. Null means that messages are dropped.
std::vector<CapturedMessage>* g_captured = nullptr;
void Capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_captured) g_captured->push_back({type, QString::fromUtf8(context.category), text});
}
}  // namespace

TEST_F(Log, DeveloperLogIsANamedLoggerMirroredToItsQtCategory) {
  auto sink = std::make_shared<TRecordingAppender>();
  DevLog::Logger()->AddAppender(sink);
  EXPECT_EQ(DevLog::Logger(), TVeskLogger::GetInstance(QStringLiteral("DevLog")));

  std::vector<CapturedMessage> captured;
  g_captured = &captured;
  const QtMessageHandler previous = qInstallMessageHandler(Capture);
  // Off unless the logging rules turn it on.
  DevLog::Error(QStringLiteral("tu"));
  EXPECT_TRUE(captured.empty());
  // From here on the category lets messages through, so the four calls below reach Qt; the earlier
  // Error went to the logger alone.
  QLoggingCategory::setFilterRules(QStringLiteral("kvarn.devlog=true"));
  DevLog::Info(QStringLiteral("Calcul"));
  DevLog::InfoFmt(u"KV ID %d ", {7});
  DevLog::Warning(QStringLiteral("Projet_OptionParticipationID Non trouvé ! "));
  DevLog::Error(QStringLiteral("Calcul des économies Energie < 0\nfaux"));
  // The rules, the handler and the pointer are put back before the checks: a failed ASSERT returns
  // at once and would otherwise leave g_captured pointing at a dead vector.
  QLoggingCategory::setFilterRules(QString());
  qInstallMessageHandler(previous);
  g_captured = nullptr;

  // The logger received all five events, whether or not the Qt category was on, and its message
  // keeps the raw line break.
  EXPECT_EQ(sink->lines, (QStringList{QStringLiteral("ERROR|tu"), QStringLiteral("INFO|Calcul"), QStringLiteral("INFO|KV ID 7 "),
                                      QStringLiteral("WARN|Projet_OptionParticipationID Non trouvé ! "),
                                      QStringLiteral("ERROR|Calcul des économies Energie < 0\nfaux")}));
  ASSERT_EQ(captured.size(), 4u);
  // The Qt types of the four mirrored calls in order; Error arrives as a critical message.
  const QtMsgType types[] = {QtInfoMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg};
  for (std::size_t i = 0; i < captured.size(); ++i) {
    EXPECT_EQ(captured[i].type, types[i]);
    EXPECT_EQ(captured[i].category, QStringLiteral("kvarn.devlog"));
  }
  // The copy for Qt has the line break escaped, unlike the text in the sink.
  EXPECT_EQ(captured[3].text, QStringLiteral("Calcul des économies Energie < 0\\nfaux"));

  // Freed with the other loggers, and there again on next use.
  TVeskLogger::FreeInstances();
  DevLog::Warning(QStringLiteral("après"));
  // The sink went with the old logger; the new one has a single appender although the test added
  // none.
  EXPECT_EQ(DevLog::Logger()->GetAllAppenders().GetCount(), 1);
}
