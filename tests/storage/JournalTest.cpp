// The rollback journal and temporary files of an encrypted database.
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Kvarn::Storage;
using namespace Kvarn::Testing::StorageTest;

namespace {
const QString kJournalMarker = QStringLiteral("MARQUEUR-JOURNAL");
}  // namespace

// While a write transaction is open, the journal holds the pages it will
// restore: encrypted, where a plain database (the control) shows its text.
TEST(Journal, HoldsNoPlaintextDuringATransaction) {
  for (bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted);
    const std::optional<QString> password = encrypted ? std::optional(kPassword) : std::nullopt;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("projet.kvarn"));
    CreateSample(file, password, 500, kJournalMarker);
    TDbConnection db(Params(file, "ReadWrite", password));
    db.Open();
    db.Execute(QStringLiteral("PRAGMA cache_size=10"));
    db.StartTransaction();
    db.Execute(QStringLiteral("UPDATE t SET name = 'remplacé'"));
    const QByteArray journal = ReadAll(file + QStringLiteral("-journal"));
    ASSERT_GT(journal.size(), 4096);
    EXPECT_EQ(journal.contains(kJournalMarker.toUtf8()), !encrypted);
    EXPECT_EQ(ReadAll(file).contains(kJournalMarker.toUtf8()), !encrypted);
    db.Rollback();
    TDbQuery q(db, QStringLiteral("SELECT count(*) FROM t WHERE name LIKE 'MARQUEUR-JOURNAL%'"));
    q.Open();
    EXPECT_EQ(q.AsInteger(0), 500);
  }
}

// A writer killed in the middle of a transaction leaves a hot journal: a
// wrong password leaves it alone, the right one rolls the file back.
TEST(Journal, KilledWriterIsRolledBackOnNextOpen) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("projet.kvarn"));
  const QString journal = file + QStringLiteral("-journal");
  CreateSample(file, kPassword, 2000, kJournalMarker);
  const QByteArray before = ReadAll(file);

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    char status = '0';
    try {
      TDbConnection db(Params(file, "ReadWrite", kPassword));
      db.Open();
      db.Execute(QStringLiteral("PRAGMA cache_size=10"));  // the update spills into the file itself
      db.StartTransaction();
      db.Execute(QStringLiteral("UPDATE t SET name = 'perdu', amount = -1"));
      status = '1';
      if (write(ready[1], &status, 1) != 1) _exit(1);
      for (;;) pause();  // killed here, the transaction open
    } catch (...) {
    }
    if (write(ready[1], &status, 1) != 1) _exit(1);
    _exit(1);
  }
  close(ready[1]);
  char status = '0';
  const bool told = read(ready[0], &status, 1) == 1;
  close(ready[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(told);
  ASSERT_EQ(status, '1');
  ASSERT_TRUE(QFile::exists(journal));
  ASSERT_NE(ReadAll(file), before);

  {
    TDbConnection wrong(Params(file, "ReadWrite", QStringLiteral("mauvais")));
    EXPECT_EQ(ErrorOf([&] { wrong.Open(); }), OtherKeyOrDamaged(file));
  }
  EXPECT_TRUE(QFile::exists(journal));

  TDbConnection db(Params(file, "ReadWrite", kPassword));
  db.Open();
  EXPECT_EQ(ReadSample(db), 2000);
  TDbQuery q(db, QStringLiteral("SELECT count(*) FROM t WHERE name LIKE 'MARQUEUR-JOURNAL%'"));
  q.Open();
  EXPECT_EQ(q.AsInteger(0), 2000);
  EXPECT_FALSE(QFile::exists(journal));
}

// With temporary storage put back on disk, a sort larger than the cache
// spills to temporary files, which the layer enciphers as streams: the rows
// still read back in order.
TEST(Journal, LargeSortsReadBackInOrder) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("projet.kvarn"));
  CreateSample(file, kPassword, 20000, kJournalMarker);
  TDbConnection db(Params(file, "ReadWrite", kPassword));
  db.Open();
  db.Execute(QStringLiteral("PRAGMA cache_size=10; PRAGMA temp_store=FILE"));
  TDbQuery q(db, QStringLiteral("SELECT amount, name FROM t ORDER BY amount DESC"));
  int n = 0;
  double last = 1e300;
  bool ordered = true;
  for (q.Open(); !q.Eof(); q.Next(), ++n) {
    ordered = ordered && q.AsFloat(0) <= last && q.AsString(1).startsWith(kJournalMarker);
    last = q.AsFloat(0);
  }
  EXPECT_EQ(n, 20000);
  EXPECT_TRUE(ordered);
}

// Pages read ahead during a scan never outlive the reader's lock: a lookup
// after another connection's write reads that write, never the pages the
// reader's last scan read ahead.
TEST(Journal, PagesReadAheadNeverGoStale) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("projet.kvarn"));
  {
    // Another table first, so that a lookup in t does not start on page 2.
    TDbConnection db(Params(file, "CreateUTF8", kPassword));
    db.Execute(QStringLiteral("PRAGMA page_size=1024; CREATE TABLE autre (x)"));
  }
  CreateSample(file, kPassword, 3000, kJournalMarker);
  TDbConnection reader(Params(file, "ReadWrite", kPassword));
  TDbConnection writer(Params(file, "ReadWrite", kPassword));
  const QString sum = QStringLiteral("SELECT total(amount) FROM t");
  const QString last = QStringLiteral("SELECT amount FROM t WHERE id = 3000");
  const double before = reader.ExecuteScalar(sum).toDouble();  // the scan reads the last pages ahead
  writer.Execute(QStringLiteral("UPDATE t SET amount = amount + 1"));
  EXPECT_EQ(reader.ExecuteScalar(last).toDouble(), 2999 * 1.25 + 1);
  EXPECT_EQ(reader.ExecuteScalar(sum).toDouble(), before + 3000);
  reader.Execute(QStringLiteral("UPDATE t SET amount = amount + 1 WHERE id % 2 = 0"));
  EXPECT_EQ(writer.ExecuteScalar(last).toDouble(), 2999 * 1.25 + 2);
  EXPECT_EQ(writer.ExecuteScalar(sum).toDouble(), before + 4500);
}
