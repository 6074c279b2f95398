// The database access layer: connections from parameter lists, named
// parameters, typed reads, the format option and transactions.
#include "../framework/LogTestSupport.h"
#include "DevLog.h"
#include "FileFaults.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace Kvarn::Storage;
using namespace Kvarn::Testing::StorageTest;

namespace {

// Gives each test its own temporary folder and a new database opened with a password, holding one
// empty table, so generated keys start at 1 and no test sees another's rows. Members are destroyed
// in reverse order: `db` goes before `dir`, so the connection is gone when the folder is removed.
class DatabaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    file = dir.filePath(QStringLiteral("essai.kvarn"));
    db.SetParams(Params(file, "CreateUTF8", QStringLiteral("TarnWisp")));
    // There is no `Open` before this: `Execute` opens a closed connection from its parameters, and
    // the CreateUTF8 mode makes the file at that moment.
    db.Execute(QStringLiteral(
        "CREATE TABLE tblMesure (id_Mesure INTEGER PRIMARY KEY autoincrement NOT NULL, Mesure_Nom NVARCHAR(50) NULL, "
        "Mesure_Ordre INTEGER NULL, Mesure_XValeurMax FLOAT NULL, Mesure_XActif BIT NULL, Mesure_Date DATE NULL, "
        "Mesure_Moment DATETIME NULL, Mesure_Image BLOB NULL)"));
  }

  // Adds one row through a query of its own and returns the generated key. The two parameters are
  // named differently on purpose, one with its colon and one without it and in lower case, so each
  // call also checks how names are matched.
  std::int64_t Insert(const QString& name, int order) {
    TDbQuery q(db, QStringLiteral("INSERT INTO tblMesure (Mesure_Nom, Mesure_Ordre) VALUES (:Nom, :Ordre)"));
    q.SetText(QStringLiteral(":Nom"), name);
    q.SetInteger(QStringLiteral("ordre"), order);
    EXPECT_EQ(q.ExecSQL(), 1);
    return db.LastInsertId();
  }

  QTemporaryDir dir;
  QString file;
  TDbConnection db;
};

}  // namespace

// Wrong parameter lists fail with a clear message; ReadOnly and ReadWrite
// never create a missing file, CreateUTF8 does.
TEST(DatabaseParams, OpeningFromTheParameterList) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("absent.kvarn"));
  // The last row gives no OpenMode and expects the same failure as ReadOnly and ReadWrite: the
  // default mode does not create a file either.
  const struct {
    QStringList params;
    const char* message;
  } cases[] = {
      {{QStringLiteral("Database=") + missing}, "Paramètre de connexion absent : DriverID"},
      {{QStringLiteral("DriverID=MSSQL"), QStringLiteral("Database=") + missing},
       "Pilote de base de données non pris en charge : MSSQL"},
      {{QStringLiteral("DriverID=SQLite")}, "Paramètre de connexion absent : Database"},
      {{QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + missing, QStringLiteral("OpenMode=Create")},
       "Mode d’ouverture non pris en charge : Create"},
      {Params(missing, "ReadOnly", std::nullopt), "le fichier ou le dossier n’existe pas"},
      {Params(missing, "ReadWrite", QStringLiteral("TarnWisp")), "le fichier ou le dossier n’existe pas"},
      {{QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + missing}, "le fichier ou le dossier n’existe pas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Built outside the checked lambda: a wrong list must be accepted here and raise only in
    // `Open`.
    TDbConnection db(c.params);
    EXPECT_EQ(ErrorOf([&] { db.Open(); }), QString::fromUtf8(c.message));
    EXPECT_FALSE(db.IsOpen());
    // Checked in each pass because the rows share one path: a file left by one case would change
    // the reason for which the later ones fail.
    EXPECT_FALSE(QFile::exists(missing));
  }
  // The names and the values are in another case than above, and must be recognised all the same.
  TDbConnection created({QStringLiteral("driverid=sqlite"), QStringLiteral("DATABASE=") + missing,
                         QStringLiteral("openmode=createutf8")});
  created.Open();
  EXPECT_TRUE(created.IsOpen());
  EXPECT_TRUE(QFile::exists(missing));
  EXPECT_EQ(created.ExecuteScalar(QStringLiteral("PRAGMA encoding")).toString(), QStringLiteral("UTF-8"));
}

// The row is written while the connection may still write, then the same connection is closed and
// given ReadOnly parameters. The count of 1 shows that the refused insert left nothing and that
// the connection still answers after the error.
TEST_F(DatabaseTest, ReadOnlyRefusesWrites) {
  Insert(QStringLiteral("Éclairage"), 1);
  db.Close();
  db.SetParams(Params(file, "ReadOnly", QStringLiteral("TarnWisp")));
  EXPECT_EQ(ErrorOf([&] { Insert(QStringLiteral("Chauffage"), 2); }),
            QStringLiteral("la base de données est en lecture seule"));
  EXPECT_EQ(db.ExecuteScalar(QStringLiteral("SELECT count(*) FROM tblMesure")).toInt(), 1);
}

// What keeps a database from being read or written reads in French; SQLite's
// own text stays for the developer log, and for failures of another kind.
TEST_F(DatabaseTest, TheCommonCausesOfAFailureReadInFrench) {
  Insert(QStringLiteral("Éclairage"), 1);
  db.Close();
  const QString texte = dir.filePath(QStringLiteral("texte.kvarn"));
  // 4096 bytes of text, without the header that starts an SQLite file, so the content itself is
  // refused and not the path.
  WriteAll(texte, QByteArray(4096, 't'));
  const QString interdit = dir.filePath(QStringLiteral("interdit.kvarn"));
  QFile::copy(file, interdit);
  // An empty set takes every permission away. The copy is made first, as it could not be read
  // afterwards.
  QFile::setPermissions(interdit, {});
  // Stays unopened until the locking case runs its first statement.
  TDbConnection verrou(Params(file, "ReadWrite", QStringLiteral("TarnWisp")));
  // The last two rows depend on each other: the DELETE is refused by the lock, so row 1 is still
  // there for the constraint row. That one inserts NULL, which gets the next free key, then 1,
  // which collides. An empty `sql` means that opening alone must fail.
  const struct {
    const char* name;
    QStringList params;
    QString sql;
    const char* message;
  } cases[] = {
      {"a file that is no database", Params(texte, "ReadOnly", std::nullopt), {}, "le fichier « %1 » n’est pas une base de données"},
      {"a folder", Params(dir.path(), "ReadOnly", std::nullopt), {}, "c’est un dossier"},
      {"a file that may not be read", Params(interdit, "ReadOnly", QStringLiteral("TarnWisp")), {}, "l’accès est refusé"},
      {"a database another connection writes", Params(file, "ReadWrite", QStringLiteral("TarnWisp")),
       QStringLiteral("DELETE FROM tblMesure"), "la base de données est verrouillée"},
      {"a constraint", Params(file, "ReadWrite", QStringLiteral("TarnWisp")),
       QStringLiteral("INSERT INTO tblMesure (id_Mesure) VALUES (NULL), (1)"), "UNIQUE constraint failed: tblMesure.id_Mesure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case is recognised by its name: reword the row without "another connection" and no lock
    // is taken, so its DELETE succeeds.
    const bool locks = QByteArray(c.name).contains("another connection");
    if (locks) verrou.Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    TDbConnection other(c.params);
    QString message;
    {
      Kvarn::Testing::PermissionsRespectees permissions;
      message = ErrorOf([&] {
        other.Open();
        if (!c.sql.isEmpty()) other.Execute(c.sql);
      });
    }
    // `replace` and not `arg`: most of these messages have no %1, and `arg` warns when it finds no
    // place marker.
    EXPECT_EQ(message, QString::fromUtf8(c.message).replace(QStringLiteral("%1"), texte));
    // Frees the file before the next case, which writes to the same database.
    if (locks) verrou.Execute(QStringLiteral("ROLLBACK"));
  }

  auto log = std::make_shared<Kvarn::Testing::TRecordingAppender>(QStringLiteral("database-causes"));
  Kvarn::Framework::DevLog::Logger()->AddAppender(log);
  TDbConnection absent(Params(dir.filePath(QStringLiteral("absent.kvarn")), "ReadOnly", std::nullopt));
  // The returned message is ignored: only what the failure leaves in the developer log matters
  // here.
  ErrorOf([&] { absent.Open(); });
  // The logger is shared by the whole process, so the appender is taken off before anything is
  // checked.
  Kvarn::Framework::DevLog::Logger()->RemoveAppender(log->GetName());
  // Comparing the whole list also proves that one failure writes exactly one line. Code 14 is
  // SQLite's SQLITE_CANTOPEN.
  EXPECT_EQ(log->lines, QStringList{QStringLiteral("INFO|SQLite : unable to open database file (code 14)")});
}

// A damaged file, or one that lacks what the program reads, says so in
// French and names the file; SQLite's or the encryption's own text goes to
// the developer log.
TEST(DatabaseDamage, ADamagedFileIsToldInFrenchAndNamed) {
  QTemporaryDir dir;
  const QString chiffre = dir.filePath(QStringLiteral("chiffre.kvarn"));
  CreateSample(chiffre, kPassword, 1000);
  const QString clair = dir.filePath(QStringLiteral("clair.kvarn"));
  CreateSample(clair, std::nullopt, 1000);
  const QByteArray bytesChiffre = ReadAll(chiffre);
  const QByteArray bytesClair = ReadAll(clair);
  // An assertion that stops the test, because the damage below is done at fixed offsets: the
  // changed byte is at 5 * 4096 + 100 = 20580, and the file must reach well past it.
  ASSERT_GT(bytesChiffre.size(), 8 * 4096);
  // Each damaged content goes to a file of its own, so `chiffre` and `clair` stay whole for the
  // rows that need a sound file.
  const auto copie = [&](const char* name, const QByteArray& bytes) {
    const QString file = dir.filePath(QString::fromLatin1(name));
    WriteAll(file, bytes);
    return file;
  };
  QByteArray premierePage = bytesChiffre;
  premierePage.replace(0, 4096, QByteArray(4096, '\x5a'));
  QByteArray octetInverse = bytesChiffre;
  // Flipping the lowest bit changes the byte whatever its value was. Offset 20580 falls in the
  // sixth page, so the damage is away from the start of the file. The expected error is still the
  // one of a wrong key, which is why the French message gives both causes.
  octetInverse[5 * 4096 + 100] = static_cast<char>(octetInverse[5 * 4096 + 100] ^ 0x01);
  QByteArray clairAbime = bytesClair;
  // Bytes 8192 to 12287, the third page. The first page, with the SQLite header, is intact: the
  // file is still recognised as a database and the damage is met on reading.
  clairAbime.replace(2 * 4096, 4096, QByteArray(4096, '\x5a'));

  // A null `sql` reads the sample data; otherwise the statement asks a sound file for a table or
  // column it does not have.
  const struct {
    const char* name;
    QString file;
    std::optional<QString> password;
    const char* sql;
    const char* message;  // %1: the file
    const char* logged;
  } cases[] = {
      {"a file cut short", copie("coupe.kvarn", bytesChiffre.first(bytesChiffre.size() / 2)), kPassword, nullptr,
       "le fichier « %1 » est endommagé", "database disk image is malformed"},
      {"its first page overwritten", copie("page1.kvarn", premierePage), kPassword, nullptr,
       "le fichier « %1 » est endommagé, ou chiffré avec une autre clé", "Cipher: Invalid password"},
      {"one byte changed", copie("octet.kvarn", octetInverse), kPassword, nullptr,
       "le fichier « %1 » est endommagé, ou chiffré avec une autre clé", "Cipher: Invalid password"},
      {"a page of a plain file overwritten", copie("clair-abime.kvarn", clairAbime), std::nullopt, nullptr,
       "le fichier « %1 » est endommagé", "database disk image is malformed"},
      {"a plain file opened with a key", clair, kPassword, nullptr, "le fichier « %1 » n’est pas chiffré",
       "Cipher: DB is not encrypted"},
      {"a missing table", chiffre, kPassword, "SELECT * FROM tblProjet", "la table « tblProjet » manque au fichier « %1 »",
       "no such table: tblProjet"},
      {"a missing column", chiffre, kPassword, "SELECT Projet_Titre FROM t", "la colonne « Projet_Titre » manque au fichier « %1 »",
       "no such column: Projet_Titre"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new appender for each case, so the lines checked below come from this case alone.
    auto log = std::make_shared<Kvarn::Testing::TRecordingAppender>(QStringLiteral("database-damage"));
    Kvarn::Framework::DevLog::Logger()->AddAppender(log);
    TDbConnection db(Params(c.file, "ReadOnly", c.password));
    // The connection opens inside the lambda, so the failure may come from opening or from
    // reading.
    const QString message = ErrorOf([&] {
      if (c.sql)
        db.ExecuteScalar(QString::fromLatin1(c.sql));
      else
        ReadSample(db);
    });
    Kvarn::Framework::DevLog::Logger()->RemoveAppender(log->GetName());
    EXPECT_EQ(message, QString::fromUtf8(c.message).arg(c.file));
    // A search in the joined lines, not an equality: only the original text has to be there,
    // whatever else is logged around it.
    EXPECT_TRUE(log->lines.join(u'\n').contains(QString::fromLatin1(c.logged))) << log->lines.join(u'\n').toStdString();
  }
}

// One prepared statement serves many lookups; names ignore case and the colon.
TEST_F(DatabaseTest, PreparedQueryIsReusedWithNamedParameters) {
  // `i % 3` spreads the 30 rows evenly: orders 0, 1 and 2 get ten rows each and order 3 none, so
  // its pass checks an empty result.
  for (int i = 1; i <= 30; ++i) Insert(QStringLiteral("Mesure %1").arg(i), i % 3);
  TDbQuery q(db, QStringLiteral("SELECT * FROM tblMesure WHERE Mesure_Ordre = :pOrdre ORDER BY id_Mesure"));
  q.Prepare();
  for (int order : {0, 1, 2, 3}) {
    q.SetInteger(QStringLiteral("POrdre"), order);
    int rows = 0;
    // `Open` after a new parameter value runs the statement again from its first row, with no
    // close or new `Prepare` in between.
    for (q.Open(); !q.Eof(); q.Next()) {
      EXPECT_EQ(q.AsInteger(QStringLiteral("mesure_ordre")), order);
      ++rows;
    }
    EXPECT_EQ(rows, order == 3 ? 0 : 10);
    EXPECT_TRUE(q.IsPrepared());
  }
  // The fetch limit: the first row only, then Eof.
  q.SetFetchLimit(1);
  // Ten rows match order 2. The first by key is row 2 (2 % 3 = 2), hence "Mesure 2", and the limit
  // makes the next step report the end.
  q.SetInteger(QStringLiteral(":pOrdre"), 2);
  q.Open();
  EXPECT_EQ(q.AsString(QStringLiteral("Mesure_Nom")), QStringLiteral("Mesure 2"));
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(ErrorOf([&] { q.SetInteger(QStringLiteral("pAutre"), 1); }), QStringLiteral("Paramètre inconnu : pAutre"));
  EXPECT_EQ(ErrorOf([&] { q.AsString(QStringLiteral("Absent")); }), QStringLiteral("Champ inconnu : Absent"));
}

// NULL reads as 0, the empty text, False and an invalid date; so does every
// field when there is no row, as for an empty header table.
TEST_F(DatabaseTest, NullAndMissingRowsReadAsNeutralValues) {
  // The columns left out have no default, so they are NULL too and one row serves all the typed
  // reads.
  TDbQuery insert(db, QStringLiteral("INSERT INTO tblMesure (Mesure_Nom) VALUES (NULL)"));
  insert.ExecSQL();
  // The first pass reads a row of NULLs. The second finds no row, since generated keys are
  // positive, and must give the same answers.
  for (const char* where : {"", " WHERE id_Mesure < 0"}) {
    SCOPED_TRACE(where);
    TDbQuery q(db, QStringLiteral("SELECT * FROM tblMesure") + QLatin1String(where));
    q.Open();
    EXPECT_TRUE(q.IsNull(QStringLiteral("Mesure_Nom")));
    EXPECT_EQ(q.AsString(QStringLiteral("Mesure_Nom")), QString());
    EXPECT_EQ(q.AsInteger(QStringLiteral("Mesure_Ordre")), 0);
    EXPECT_EQ(q.AsFloat(QStringLiteral("Mesure_XValeurMax")), 0.0);
    EXPECT_FALSE(q.AsBoolean(QStringLiteral("Mesure_XActif")));
    EXPECT_FALSE(q.AsDate(QStringLiteral("Mesure_Date")).isValid());
    EXPECT_FALSE(q.Value(QStringLiteral("Mesure_Moment")).isValid());
  }
}

// The format option stores every empty text as NULL; without it '' stays ''.
TEST_F(DatabaseTest, EmptyTextAsNullOption) {
  for (bool option : {true, false}) {
    SCOPED_TRACE(option);
    db.SetEmptyTextAsNull(option);
    // Three different texts: a null QString, an empty one that is not null, and a space. With the
    // option the first two become NULL, giving 2. Without it even the null QString is stored as
    // '', giving 0. The space is kept in both passes.
    Insert(QString(), 1);
    Insert(QStringLiteral(""), 2);
    Insert(QStringLiteral(" "), 3);
    TDbQuery q(db, QStringLiteral("SELECT count(*) FROM tblMesure WHERE Mesure_Nom IS NULL"));
    q.Open();
    EXPECT_EQ(q.AsInteger(0), option ? 2 : 0);
    // The count covers the whole table, so the rows of this pass must go before the next.
    db.Execute(QStringLiteral("DELETE FROM tblMesure"));
  }
}

// By position, the parameters count from 1 in the order of the SQL text;
// the empty-text option holds there too.
TEST_F(DatabaseTest, ParametersByPosition) {
  db.SetEmptyTextAsNull(true);
  TDbQuery insert(db, QStringLiteral("INSERT INTO tblMesure (Mesure_Ordre, Mesure_Nom, Mesure_XValeurMax, Mesure_Date) "
                                     "VALUES (:o, :n, :x, :d)"));
  EXPECT_EQ(insert.ParamCount(), 4);
  // The same statement runs twice: first with a value in each place, then with an order of 8 and a
  // null text, an explicit NULL and an invalid date, which must all be stored as NULL. A value
  // left over from the first run would show in the second row.
  for (int i = 0; i < 2; ++i) {
    insert.SetInteger(1, 7 + i);
    insert.SetText(2, i ? QString() : QStringLiteral("Éclairage"));
    i ? insert.SetNull(3) : insert.SetFloat(3, 2.5);
    insert.SetDate(4, i ? QDate() : QDate(2011, 1, 1));
    insert.ExecSQL();
  }
  // With four parameters, 5 is just past the last and 0 just before the first; the error gives the
  // position in place of a name.
  EXPECT_EQ(ErrorOf([&] { insert.SetInteger(5, 1); }), QStringLiteral("Paramètre inconnu : 5"));
  EXPECT_EQ(ErrorOf([&] { insert.SetNull(0); }), QStringLiteral("Paramètre inconnu : 0"));
  TDbQuery q(db, QStringLiteral("SELECT Mesure_Ordre, Mesure_Nom, Mesure_XValeurMax, Mesure_Date FROM tblMesure "
                                "ORDER BY id_Mesure"));
  q.Open();
  // Fields count from 0, unlike parameters, which count from 1.
  EXPECT_EQ(q.AsInteger(0), 7);
  EXPECT_EQ(q.AsString(1), QStringLiteral("Éclairage"));
  EXPECT_EQ(q.AsFloat(2), 2.5);
  EXPECT_EQ(q.AsString(3), QStringLiteral("2011-01-01"));
  q.Next();
  EXPECT_EQ(q.AsInteger(0), 8);
  EXPECT_TRUE(q.IsNull(1));
  EXPECT_TRUE(q.IsNull(2));
  EXPECT_TRUE(q.IsNull(3));
}

// Binds one value of each kind through the generic `SetValue`, which has only the type of its
// argument to go by, and reads each back with the matching typed accessor.
TEST_F(DatabaseTest, TypedValuesRoundTrip) {
  const QDate date(2011, 1, 1);
  const QDateTime moment(QDate(2024, 2, 29), QTime(13, 45, 7, 250), Qt::UTC);
  // The length is given because the data starts with a zero byte, which would otherwise end it at
  // once: three bytes and the five letters make 8.
  const QByteArray image("\x00\x01\xFFimage", 8);
  TDbQuery insert(db, QStringLiteral("INSERT INTO tblMesure (Mesure_Nom, Mesure_Ordre, Mesure_XValeurMax, "
                                     "Mesure_XActif, Mesure_Date, Mesure_Moment, Mesure_Image) "
                                     "VALUES (:n, :o, :x, :a, :d, :m, :i)"));
  insert.SetValue(QStringLiteral("n"), QStringLiteral("Thermopompe « air-eau »"));
  insert.SetValue(QStringLiteral("o"), 42);
  // 0.5625 is 9/16, so the number is exact in binary and can be compared for equality.
  insert.SetValue(QStringLiteral("x"), 1234.5625);
  insert.SetValue(QStringLiteral("a"), true);
  insert.SetValue(QStringLiteral("d"), date);
  insert.SetValue(QStringLiteral("m"), moment);
  insert.SetValue(QStringLiteral("i"), image);
  insert.ExecSQL();

  TDbQuery q(db, QStringLiteral("SELECT * FROM tblMesure"));
  q.Open();
  EXPECT_EQ(q.AsString(QStringLiteral("Mesure_Nom")), QStringLiteral("Thermopompe « air-eau »"));
  EXPECT_EQ(q.AsInt64(QStringLiteral("Mesure_Ordre")), 42);
  EXPECT_EQ(q.AsFloat(QStringLiteral("Mesure_XValeurMax")), 1234.5625);
  EXPECT_TRUE(q.AsBoolean(QStringLiteral("Mesure_XActif")));
  EXPECT_EQ(q.AsDate(QStringLiteral("Mesure_Date")), date);
  EXPECT_EQ(q.AsString(QStringLiteral("Mesure_Date")), QStringLiteral("2011-01-01"));
  EXPECT_EQ(q.AsDateTime(QStringLiteral("Mesure_Moment")), moment);
  EXPECT_EQ(q.AsBlob(QStringLiteral("Mesure_Image")), image);
}

// Date-times are wall clocks without a zone: in a zone with daylight saving,
// a time of the night the clocks go from 2:00 to 3:00 and one of the hour
// that comes twice are written and read back as they are, in every stored
// form that the layer reads.
TEST_F(DatabaseTest, DateTimesAreWallClocksInAZoneWithDaylightSaving) {
  const TLocalZone zone("America/Montreal");
  // Compared as text down to the millisecond, with the zone mark included; comparing QDateTime
  // values would only compare instants, and a failure is easier to read this way.
  const auto iso = [](const QDateTime& d) { return d.toString(Qt::ISODateWithMs).toStdString(); };
  // 2:30 does not exist that night in this zone. Held as UTC, where no hour is skipped or
  // repeated, the date and clock time stay as given; the values read back are expected in that
  // form.
  const QDateTime gap(QDate(2019, 3, 10), QTime(2, 30, 0, 250), Qt::UTC);
  struct Case {
    const char* name;
    QDateTime written;  // bound with SetDateTime when valid
    const char* stored;  // else this SQL value
    const char* text;
    QDateTime read;
  };
  const Case cases[] = {
      {"in the gap", gap, nullptr, "2019-03-10 02:30:00.250", gap},
      {"in the repeated hour", QDateTime(QDate(2019, 11, 3), QTime(1, 30), Qt::UTC), nullptr,
       "2019-11-03 01:30:00.000", QDateTime(QDate(2019, 11, 3), QTime(1, 30), Qt::UTC)},
      {"local time in the gap, which Qt holds invalid", QDateTime(QDate(2019, 3, 10), QTime(2, 30, 0, 250)), nullptr,
       "2019-03-10 02:30:00.250", gap},
      {"without milliseconds", {}, "'2019-03-10 02:30:00'", nullptr, QDateTime(QDate(2019, 3, 10), QTime(2, 30), Qt::UTC)},
      {"with an offset, taken as written", {}, "'2019-03-10T02:30:00.250-05:00'", nullptr, gap},
      {"a Julian day", {}, "julianday('2019-03-10 02:30:00.250')", nullptr, gap},
  };
  for (const Case& c : cases) {
    db.Execute(QStringLiteral("DELETE FROM tblMesure"));
    // Tests the date and not the whole value: the local time in the gap is invalid for Qt but
    // still has its date, and must be bound like the others. Only the rows with a `stored` value
    // have no date.
    if (c.written.date().isValid()) {
      TDbQuery insert(db, QStringLiteral("INSERT INTO tblMesure (Mesure_Moment) VALUES (:m)"));
      insert.SetDateTime(QStringLiteral("m"), c.written);
      insert.ExecSQL();
    } else {
      // The value goes in as SQL text, past the layer's own writing, to give the reader forms it
      // does not write itself. The offset of -05:00 must be ignored: 2:30 is expected, not 7:30. A
      // Julian day is a floating-point number of days, with steps of about 0.04 ms at this date,
      // so the 250 ms can be recovered by rounding.
      db.Execute(QStringLiteral("INSERT INTO tblMesure (Mesure_Moment) VALUES (%1)").arg(QLatin1String(c.stored)));
    }
    TDbQuery q(db, QStringLiteral("SELECT Mesure_Moment FROM tblMesure"));
    q.Open();
    if (c.text) {
      EXPECT_EQ(q.AsString(0).toStdString(), c.text) << c.name;
    }
    EXPECT_EQ(iso(q.AsDateTime(0)), iso(c.read)) << c.name;
  }
}

// Follows the generated keys through a transaction that fails and one that commits, then checks
// the rows that are left, the number of changed rows and a syntax error in SQLite's own words.
TEST_F(DatabaseTest, GeneratedKeysAndTransactions) {
  EXPECT_EQ(Insert(QStringLiteral("un"), 1), 1);
  EXPECT_EQ(Insert(QStringLiteral("deux"), 2), 2);
  // The insert into a missing table raises before `Commit`, so `tx` is destroyed on the way to the
  // handler and rolls "trois" back. Should nothing be raised, the handler's check is skipped, but
  // "trois" would be committed and the key 3 expected below would be taken.
  try {
    TDbTransaction tx(db);
    Insert(QStringLiteral("trois"), 3);
    EXPECT_TRUE(db.InTransaction());
    db.Execute(QStringLiteral("INSERT INTO tblAbsente VALUES (1)"));
    tx.Commit();
  } catch (const EDbError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("la table « tblAbsente » manque au fichier « %1 »").arg(file));
  }
  EXPECT_FALSE(db.InTransaction());
  {
    // AUTOINCREMENT keeps its counter in a table of the database, so the rollback put it back to 2
    // along with the rows.
    TDbTransaction tx(db);
    EXPECT_EQ(Insert(QStringLiteral("quatre"), 4), 3);  // the rolled-back key is given again
    tx.Commit();
  }
  EXPECT_EQ(db.ExecuteScalar(QStringLiteral("SELECT group_concat(Mesure_Nom) FROM tblMesure")).toString(),
            QStringLiteral("un,deux,quatre"));
  TDbQuery update(db, QStringLiteral("UPDATE tblMesure SET Mesure_Ordre = 0 WHERE Mesure_Ordre > :min"));
  update.SetInteger(QStringLiteral("min"), 1);
  // `ExecSQL` returns the number of rows changed: "deux" (2) and "quatre" (4) are above 1, "un" is
  // not.
  EXPECT_EQ(update.ExecSQL(), 2);
  EXPECT_EQ(ErrorOf([&] { db.Execute(QStringLiteral("SELEC 1")); }), QStringLiteral("near \"SELEC\": syntax error"));
}

// A query opens its closed connection again; one without connection fails.
TEST_F(DatabaseTest, QueriesFollowTheirConnection) {
  Insert(QStringLiteral("un"), 1);
  TDbQuery q(db, QStringLiteral("SELECT Mesure_Nom FROM tblMesure"));
  q.Open();
  db.Close();
  // Closing the connection drops the statements of its queries; the next `Open` has to prepare the
  // SQL again as well as reopen the file.
  EXPECT_FALSE(q.IsPrepared());
  q.Open();
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(q.AsString(0), QStringLiteral("un"));

  TDbQuery orphan;
  orphan.SetSQL(QStringLiteral("SELECT 1"));
  EXPECT_EQ(ErrorOf([&] { orphan.Open(); }), QStringLiteral("Requête sans connexion"));
  // Held by pointer so that it can be destroyed before the query that uses it.
  auto other = std::make_unique<TDbConnection>(Params(file, "ReadOnly", QStringLiteral("TarnWisp")));
  TDbQuery survivor(*other, QStringLiteral("SELECT 1"));
  survivor.Open();
  other.reset();
  // The connection detaches its queries when it is destroyed. Without that, `survivor` would keep
  // a pointer to freed memory; it now fails like a query that had no connection from the start.
  EXPECT_EQ(survivor.Connection(), nullptr);
  EXPECT_EQ(ErrorOf([&] { survivor.Open(); }), QStringLiteral("Requête sans connexion"));
}

// A definition is taken by name, the later one of a name replacing the
// earlier; every error of the connection and of its queries reaches the
// error hook once, before it is raised.
TEST_F(DatabaseTest, ConnectionDefinitionsAndTheErrorHook) {
  QStringList errors;
  TDbConnectionEvents events;
  events.Error = [&errors](const EDbError& e) { errors << e.Message(); };
  db.SetEvents(events);

  TDbConnectionDefs defs;
  QStringList withoutDriver = Params(file, "ReadOnly", QStringLiteral("TarnWisp"));
  // `Params` puts DriverID first. Without it, the driver can only come from the definition's
  // second argument, which the check on `db.Params()` finds back at the head of the list.
  withoutDriver.removeFirst();
  // Anything kept from this first definition would show: its driver is not supported, its password
  // is wrong and its mode is ReadWrite.
  defs.Add(QStringLiteral("Main"), QStringLiteral("MSSQL"), Params(file, "ReadWrite", QStringLiteral("faux")));
  defs.Add(QStringLiteral("MAIN"), QStringLiteral("SQLite"), withoutDriver);
  EXPECT_EQ(defs.Count(), 1);
  db.SetConnectionDefName(defs, QStringLiteral("main"));
  EXPECT_EQ(db.ConnectionDefName(), QStringLiteral("main"));
  EXPECT_EQ(db.Params(), QStringList{QStringLiteral("DriverID=SQLite")} + withoutDriver);
  db.Open();
  EXPECT_EQ(db.Param(QStringLiteral("OpenMode")), QStringLiteral("ReadOnly"));

  EXPECT_EQ(ErrorOf([&] { db.SetConnectionDefName(defs, QStringLiteral("Autre")); }),
            QStringLiteral("Définition de connexion inconnue : Autre"));
  TDbQuery q(db, QStringLiteral("SELECT Mesure_Nom FROM tblMesure"));
  // The query itself opens without error; it is the read of an unknown field that reaches the
  // hook, through the query's connection.
  EXPECT_EQ(ErrorOf([&] { q.Open(); q.AsString(QStringLiteral("absent")); }), QStringLiteral("Champ inconnu : absent"));
  EXPECT_EQ(ErrorOf([&] { db.Execute(QStringLiteral("DELETE FROM tblMesure")); }),
            QStringLiteral("la base de données est en lecture seule"));
  // The exact list, in order, shows that no error is reported twice, even one raised by a query
  // and passed on by its connection.
  EXPECT_EQ(errors, QStringList({"Définition de connexion inconnue : Autre", "Champ inconnu : absent",
                                 "la base de données est en lecture seule"}));
}

// A hook that raises stops the operation; a transaction left without commit
// keeps the raise out of its destructor.
TEST_F(DatabaseTest, RaisingHooks) {
  TDbConnectionEvents events;
  // Deliberately not an `EDbError`: the transaction's destructor must hold back this type too.
  events.BeforeRollback = [] { throw Kvarn::Framework::EVeskException(QStringLiteral("Retour refusé")); };
  events.BeforeCommit = [] { throw EDbError(QStringLiteral("Validation refusée")); };
  db.SetEvents(events);
  {
    TDbTransaction tx(db);
    Insert(QStringLiteral("un"), 1);
    // The hook runs before the commit itself, so its exception leaves the transaction open, and
    // `tx` still has to roll back at the end of the block.
    EXPECT_EQ(ErrorOf([&] { tx.Commit(); }), QStringLiteral("Validation refusée"));
  }
  // The rollback was refused as well, so the transaction is still open. Reaching this line is part
  // of the test: an exception leaving a destructor would end the program.
  EXPECT_TRUE(db.InTransaction());
}
