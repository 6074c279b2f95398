// The encrypted page format as files show it, checked against an independent
// codec and the stock SQLite library.
#include "CipherVfs.h"
#include "ReferenceCodec.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QRandomGenerator>

using namespace Kvarn::Storage;
using namespace Kvarn::Testing::StorageTest;

namespace {

const QString kClearMarker = QStringLiteral("MARQUEUR-CLAIR");

// Rows of t read by the stock library from a plain file, or -1.
int StockCount(const QString& file, QString* firstName = nullptr) {
  sqlite3* db = nullptr;
  int n = -1;
  if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*), min(name) FROM t", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      n = sqlite3_column_int(stmt, 0);
      if (firstName) *firstName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return n;
}

// A plain file made by the stock library, its pages reserving `reserve` bytes.
void StockCreate(const QString& file, int reserve, int rows) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
  sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount FLOAT); BEGIN", nullptr, nullptr,
               nullptr);
  for (int i = 0; i < rows; ++i) {
    const QByteArray sql = QStringLiteral("INSERT INTO t (name, amount) VALUES ('%1 n°%2', %3)")
                               .arg(kClearMarker)
                               .arg(i)
                               .arg(i * 1.25)
                               .toUtf8();
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

int HeaderPageSize(const QByteArray& file) { return (quint8(file[16]) << 8) | (quint8(file[17]) << 16); }

}  // namespace

// A new file: random salt, plain page size and reserve, no plaintext, and
// pages the independent codec decodes into a file the stock library reads.
TEST(PageFormat, NewFilesAtEveryPageSize) {
  for (int pageSize : {512, 4096, 65536}) {
    SCOPED_TRACE(pageSize);
    const int rows = pageSize / 8;  // some 40 bytes a row: a few pages
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("projet.kvarn"));
    CreateSample(file, kPassword, rows, kClearMarker, pageSize);

    const QByteArray bytes = ReadAll(file);
    ASSERT_GE(bytes.size(), 3 * pageSize);
    EXPECT_EQ(bytes.size() % pageSize, 0);
    EXPECT_FALSE(bytes.startsWith(QByteArray("SQLite format 3\0", 16)));
    EXPECT_NE(bytes.left(16), QByteArray(16, '\0'));
    EXPECT_EQ(HeaderPageSize(bytes), pageSize);
    EXPECT_EQ(quint8(bytes[20]), 32);
    EXPECT_FALSE(bytes.contains(kClearMarker.toUtf8()));
    EXPECT_EQ(ReadSample(file, kPassword), rows);

    QByteArray plain;
    ASSERT_TRUE(Kvarn::Testing::ReferenceCodec::Decode(bytes, kPassword.toUtf8(), plain));
    const QString plainFile = dir.filePath(QStringLiteral("clair.db"));
    WriteAll(plainFile, plain);
    EXPECT_EQ(StockCount(plainFile), rows);
  }
}

// Every algorithm, both ways: the layer's files decode independently, and
// independently encoded files open through the layer. The prefix chooses the
// scheme whatever its case, and stays part of the key.
TEST(PageFormat, EveryAlgorithmAgreesWithTheIndependentCodec) {
  const struct {
    const char* password;
    int reserve;
  } cases[] = {
      {"secret", 32},          {"aes-128:secret", 32},     {"AES-128:secret", 32},     {"aes-192:secret", 32},
      {"aes-256:secret", 32},  {"aes-ctr-128:secret", 16}, {"aes-ctr-192:secret", 16}, {"Aes-Ctr-256:secret", 16},
      {"aes-ecb-128:secret", 0}, {"aes-ecb-192:secret", 0}, {"aes-ecb-256:secret", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    const QString password = QString::fromLatin1(c.password);
    QTemporaryDir dir;
    const QString layerFile = dir.filePath(QStringLiteral("couche.kvarn"));
    CreateSample(layerFile, password, 120, kClearMarker, 1024);
    const QByteArray bytes = ReadAll(layerFile);
    EXPECT_EQ(quint8(bytes[20]), c.reserve);
    EXPECT_FALSE(bytes.contains(kClearMarker.toUtf8()));

    QByteArray plain;
    ASSERT_TRUE(Kvarn::Testing::ReferenceCodec::Decode(bytes, password.toUtf8(), plain));
    WriteAll(dir.filePath(QStringLiteral("clair.db")), plain);
    QString firstName;
    EXPECT_EQ(StockCount(dir.filePath(QStringLiteral("clair.db")), &firstName), 120);
    EXPECT_TRUE(firstName.startsWith(kClearMarker));

    const QString stockFile = dir.filePath(QStringLiteral("stock.db"));
    StockCreate(stockFile, c.reserve, 120);
    QByteArray encoded;
    ASSERT_TRUE(Kvarn::Testing::ReferenceCodec::Encode(ReadAll(stockFile), password.toUtf8(), encoded));
    const QString encodedFile = dir.filePath(QStringLiteral("code.kvarn"));
    WriteAll(encodedFile, encoded);
    EXPECT_EQ(ReadSample(encodedFile, password), 120);
  }
  // The prefix is key material: the same scheme with the prefix in another case is another key.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("prefixe.kvarn"));
  CreateSample(file, QStringLiteral("AES-128:secret"), 10);
  EXPECT_EQ(ErrorOf([&] { ReadSample(file, QStringLiteral("aes-128:secret")); }), OtherKeyOrDamaged(file));
}

TEST(PageFormat, TwoSavesDifferAndBothOpen) {
  QTemporaryDir dir;
  const QString first = dir.filePath(QStringLiteral("a.kvarn"));
  const QString second = dir.filePath(QStringLiteral("b.kvarn"));
  CreateSample(first, kPassword, 200);
  CreateSample(second, kPassword, 200);
  const QByteArray a = ReadAll(first);
  const QByteArray b = ReadAll(second);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(a.left(16), b.left(16));
  for (qsizetype page = 4096; page < a.size(); page += 4096) EXPECT_NE(a.mid(page, 4096), b.mid(page, 4096));
  EXPECT_EQ(ReadSample(first, kPassword), 200);
  EXPECT_EQ(ReadSample(second, kPassword), 200);
}

// One changed byte anywhere in a page's encrypted region fails that page.
TEST(PageFormat, AnyChangedByteFailsItsPage) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("projet.kvarn"));
  CreateSample(file, kPassword, 40, kClearMarker, 512);
  const QByteArray original = ReadAll(file);
  const int pages = int(original.size() / 512);
  ASSERT_GE(pages, 4);
  for (int page = 0; page < pages; ++page) {
    SCOPED_TRACE(page + 1);
    const int start = page == 0 ? 96 : 0;
    QByteArray damaged = original;
    const qsizetype at = page * 512 + start + QRandomGenerator::global()->bounded(512 - start);
    damaged[at] = char(damaged[at] ^ 0x01);
    WriteAll(file, damaged);
    EXPECT_EQ(ErrorOf([&] { ReadSample(file, kPassword); }), OtherKeyOrDamaged(file));
  }
}

// What the connection says for every failure of opening, never with the password.
TEST(PageFormat, OpeningFailures) {
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("clair.db"));
  const QString encrypted = dir.filePath(QStringLiteral("chiffre.kvarn"));
  CreateSample(plain, std::nullopt, 5);
  CreateSample(encrypted, kPassword, 5);
  const struct {
    const QString& file;
    std::optional<QString> password;
    QString message;
  } cases[] = {
      {plain, kPassword, NotEncrypted(plain)},
      {plain, QStringLiteral("aes-ctr-256:TarnWisp"), NotEncrypted(plain)},
      {plain, QStringLiteral("aes-ecb-128:TarnWisp"), NotEncrypted(plain)},
      {encrypted, std::nullopt, NotADatabase(encrypted)},
      {encrypted, QStringLiteral("Brisevolnée"), OtherKeyOrDamaged(encrypted)},
      {encrypted, QString(), QStringLiteral("Cipher: Password must be not empty")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    const QString message = ErrorOf([&] { ReadSample(c.file, c.password); });
    EXPECT_EQ(message, c.message);
    if (c.password && !c.password->isEmpty()) {
      EXPECT_FALSE(message.contains(*c.password));
    }
  }
}

// A keyed connection takes the same key again but never another.
TEST(PageFormat, SecondKeyMustBeTheSame) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("projet.kvarn"));
  CreateSample(file, kPassword, 5);
  TDbConnection db(Params(file, "ReadWrite", kPassword));
  db.Open();
  EXPECT_EQ(CipherVfs::Key(db.Handle(), kPassword.toUtf8()), TCipherError::None);
  EXPECT_EQ(CipherErrorText(CipherVfs::Key(db.Handle(), QByteArray("TarnWisp2"))),
            QStringLiteral("Cipher: Invalid password is specified"));
  EXPECT_EQ(ReadSample(db), 5);
}

// The fixed derivation keys are settings: another configured value gives
// files that the defaults do not open; a value that is no key fails.
TEST(PageFormat, DerivationKeysAreSettings) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("projet.kvarn"));
  const QString other = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  QString configured = other;
  Kvarn::Framework::TVeskSettings::SetSource([&](const QString& name) -> std::optional<QString> {
    if (name == QLatin1String(PageCipherKey256.name)) return configured;
    return std::nullopt;
  });
  CreateSample(file, kPassword, 20);
  EXPECT_EQ(ReadSample(file, kPassword), 20);
  QByteArray plain;
  EXPECT_TRUE(Kvarn::Testing::ReferenceCodec::Decode(ReadAll(file), kPassword.toUtf8(), plain));
  configured = QStringLiteral("pas une clé");
  EXPECT_EQ(ErrorOf([&] { ReadSample(file, kPassword); }), QStringLiteral("Cipher: Failed to initialize algorythm"));
  Kvarn::Framework::TVeskSettings::SetSource({});
  EXPECT_EQ(ErrorOf([&] { ReadSample(file, kPassword); }), OtherKeyOrDamaged(file));
}
