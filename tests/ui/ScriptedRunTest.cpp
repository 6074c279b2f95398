// The real executable answers its boxes from a script and records them, so
// that it runs without a person and without a display.
#include "VeskDialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment ScriptedEnvironment(const QString& script, const QString& log) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QString::fromLatin1(Morvex::kDialogScriptVariable), script);
  env.insert(QString::fromLatin1(Morvex::kDialogLogVariable), log);
  return env;
}

// The first record of the log, once arn has written it.
QJsonObject WaitForFirstRecord(const QString& log, QProcess& arn) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 60000 && arn.state() != QProcess::NotRunning) {
    QFile file(log);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray content = file.readAll();
      if (const qsizetype end = content.indexOf('\n'); end > 0) return QJsonDocument::fromJson(content.left(end)).object();
    }
    QThread::msleep(20);
  }
  return {};
}

}  // namespace

TEST(ScriptedRun, ArnRecordsTheMessageBoxOfAMissingDebugFolder) {
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("answers.txt"));
  const QString log = dir.filePath(QStringLiteral("dialogs.jsonl"));
  const QString missing = dir.filePath(QStringLiteral("absent"));
  QFile(script).open(QIODevice::WriteOnly);

  QProcess arn;
  arn.setProcessEnvironment(ScriptedEnvironment(script, log));
  arn.start(QStringLiteral(KVARN_ARN_PATH), {QStringLiteral("/VDPATH:") + missing});
  ASSERT_TRUE(arn.waitForStarted());
  const QJsonObject record = WaitForFirstRecord(log, arn);
  // The program then waits in its main window: it is stopped here.
  arn.kill();
  arn.waitForFinished();

  EXPECT_EQ(record.value("operation").toString(), QStringLiteral("ShowMessage"));
  EXPECT_EQ(record.value("kind").toString(), QStringLiteral("information"));
  EXPECT_EQ(record.value("caption").toString(), QStringLiteral("Information"));
  EXPECT_EQ(record.value("text").toString(),
            QStringLiteral("Dossier pour debuggage (%1) inexistant !\n\nDebuggage désactivé").arg(missing));
  EXPECT_EQ(record.value("answer").toString(), QStringLiteral("ok"));
}

TEST(ScriptedRun, ArnStopsWhenItsScriptCannotBeRead) {
  QTemporaryDir dir;
  QProcess arn;
  arn.setProcessEnvironment(ScriptedEnvironment(dir.filePath(QStringLiteral("missing.txt")), {}));
  arn.start(QStringLiteral(KVARN_ARN_PATH), {});
  ASSERT_TRUE(arn.waitForFinished(60000));
  EXPECT_EQ(arn.exitCode(), 1);
  EXPECT_TRUE(QString::fromLocal8Bit(arn.readAllStandardError()).contains(QStringLiteral("Script des dialogues illisible")));
}
