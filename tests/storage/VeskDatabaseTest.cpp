// The database-connection service over this layer's connection, with fakes
// of the connection requests and of the database chooser.
#include "AnsiCodec.h"
#include "StorageTestSupport.h"
#include "VeskDBEvents.h"
#include "VeskDatabase.h"
#include "VeskEncrypt.h"
#include "VeskLogLog.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Kvarn;
using Kvarn::Storage::EDbError;
using Kvarn::Storage::TDbRecoverAction;
using Kvarn::Storage::TDbTransaction;
using Type = Kvarn::Framework::TVeskDBConnectionSimpleEventType;

namespace {

// Only an EVeskException is turned into its text. An exception of another type passes through and
// fails the test that called this. The fixed text returned at the end tells "nothing was raised"
// apart from an exception with an empty message.
QString RaisedText(const std::function<void()>& action) {
  try {
    action();
  } catch (const EVeskException& e) {
    return e.Message();
  }
  return QStringLiteral("<no exception>");
}

// One line per event: the simple event's type (and its error's text), or
// "Login" / "Recover".
class TRecordingSubscriber final : public IVeskDBConnectionSubscriber {
public:
  // Tells the three kinds of event apart by dynamic cast, since all of them arrive through one
  // base pointer. An event that fits none of the three is ignored and leaves no line.
  void Notify(const IVeskDBConnectionBaseEventPtr& event) override {
    if (const auto simple = std::dynamic_pointer_cast<IVeskDBConnectionSimpleEvent>(event)) {
      QString line = simple->GetDetails();
      if (simple->GetException()) line += QStringLiteral(": ") + ExceptionMessage(*simple->GetException());
      events << line;
      // Thrown only after the line is recorded, so a refused event still shows in the list.
      if (raiseOn && simple->GetEventType() == *raiseOn) throw EVeskException(QStringLiteral("Refusé par l’abonné"));
    } else if (const auto login = std::dynamic_pointer_cast<IVeskDBConnectionOnLoginEvent>(event)) {
      events << QStringLiteral("Login");
      // A copy of the list, so the tests can look at it once Connect has returned and the event
      // may be gone.
      loginParams = *login->GetParams();
      loginConnection = login->GetConnection();
    } else if (const auto recover = std::dynamic_pointer_cast<IVeskDBConnectionOnRecoverEvent>(event)) {
      events << QStringLiteral("Recover: ") + ExceptionMessage(*recover->GetException());
      // Read before SetAction replaces it, so this holds what the connection proposed and not the
      // answer given here.
      proposed = recover->GetAction();
      recover->SetAction(answer);
    }
  }

  QStringList events;
  // Empty by default, and then no event raises.
  std::optional<Type> raiseOn;
  QStringList loginParams;
  Kvarn::Storage::TDbConnection* loginConnection = nullptr;
  TDbRecoverAction proposed = TDbRecoverAction::Default;
  TDbRecoverAction answer = TDbRecoverAction::Default;
};

// Answers with a fixed position in place of a user and keeps what it was asked. A negative pick
// means a refusal: index is still written, but the result is false. The call is counted in both
// cases.
class TFakeChooser final : public IVeskDBChooser {
public:
  bool ChooseDatabase(const QString& prompt, const QStringList& names, int& index) override {
    ++calls;
    asked = prompt;
    offered = names;
    index = pick;
    return pick >= 0;
  }
  int pick = -1;  // declines
  int calls = 0;
  QString asked;
  QStringList offered;
};

// The part that both kinds of request share. Used on its own it offers neither a parameter list
// nor a JSON configuration, which is how the failure table reaches the "interface non supporté"
// error.
struct TRequestBase : IVeskDBConnectRequest {
  std::shared_ptr<IVeskDBConnectionSubscriber> GetSubscriber() const override { return subscriber; }
  bool GetAutoConnect() const override { return autoConnect; }
  std::shared_ptr<IVeskDBConnectionSubscriber> subscriber;
  bool autoConnect = true;
};

struct TParamsRequest final : TRequestBase, IVeskDBConnectParamsRequest {
  explicit TParamsRequest(QStringList lines) : params(std::move(lines)) {}
  QStringList GetParamList() const override { return params; }
  QStringList params;
};

// By default it asks for the configuration "Prod", names no database and does not accept a lone
// entry as it is; each test changes only what its case needs. The chooser keeps its concrete type,
// so a test can set the pick and read the calls through the request.
struct TJsonRequest final : TRequestBase, IVeskDBConnectJSONRequest {
  std::shared_ptr<IVeskDBChooser> GetChooser() const override { return chooser; }
  QJsonArray GetConfigRoot() const override { return root; }
  QString GetConfigName() const override { return configName; }
  bool GetTakeSingle() const override { return takeSingle; }
  QString GetRequestedDatabase() const override { return requested; }
  std::shared_ptr<TFakeChooser> chooser = std::make_shared<TFakeChooser>();
  QJsonArray root;
  QString configName = QStringLiteral("Prod");
  bool takeSingle = false;
  QString requested;
};

QJsonObject Config(const QString& name, const QJsonArray& databases) {
  return {{QStringLiteral("_ConfigName"), name}, {QStringLiteral("Databases"), databases}};
}

QJsonObject Entry(const QString& name, const QJsonObject& params) {
  return {{QStringLiteral("_DatabaseName"), name}, {QStringLiteral("_Params"), params}};
}

// The entry is taken by value, so the caller's object stays as it was. The flag is a JSON value
// and not a bool, because the tests also store null and a string there.
QJsonObject WithFlag(QJsonObject entry, const QJsonValue& pwdEncoded) {
  entry.insert(QStringLiteral("_PwdEncoded"), pwdEncoded);
  return entry;
}

// Holds spaces and a character outside ASCII, so encoding and decoding are exercised on more than
// plain letters.
const QString kServicePassword = QStringLiteral("Mot de passe n°7");

// Two encrypted databases, "Projets" and "Archives", whose configuration
// entries hold the password encoded.
class VeskDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    TVeskSettings::SetSource({});
    fileA = dir.filePath(QStringLiteral("projets.kvarn"));
    fileB = dir.filePath(QStringLiteral("archives.kvarn"));
    // The two files differ in their number of rows, 2 and 3, so a count tells which of them is
    // open.
    Kvarn::Testing::StorageTest::CreateSample(fileA, kServicePassword, 2);
    Kvarn::Testing::StorageTest::CreateSample(fileB, kServicePassword, 3);
  }

  QJsonObject ParamsOf(const QString& file, const QJsonValue& password) const {
    return {{QStringLiteral("DriverID"), QStringLiteral("SQLite")},
            {QStringLiteral("Database"), file},
            {QStringLiteral("Password"), password}};
  }
  // The encoded password and the true flag go together: without the flag the service would pass
  // the encoded text on as the password, and the file would not open.
  QJsonObject EncodedEntry(const QString& name, const QString& file) const {
    const QString encoded = QString::fromLatin1(TVeskEncryption::EncodePassword(kServicePassword, QString()));
    return WithFlag(Entry(name, ParamsOf(file, encoded)), true);
  }
  // The order matters to the chooser cases: position 0 is "Projets" (fileA) and position 1 is
  // "Archives" (fileB).
  QJsonArray BothDatabases() const {
    return {EncodedEntry(QStringLiteral("Projets"), fileA), EncodedEntry(QStringLiteral("Archives"), fileB)};
  }

  // Declared before the service, so it is destroyed after it: the connection is gone before the
  // directory and its database files are removed.
  QTemporaryDir dir;
  QString fileA, fileB;
  TVeskDatabase service;
};

}  // namespace

TEST_F(VeskDatabaseTest, FailuresRaiseTheirExactTexts) {
  struct TFailureCase {
    const char* expected;
    std::function<void(TVeskDatabase&)> action;
  };
  // Builds the action of a JSON case: a request with this root, then the case's own adjustments,
  // then Connect.
  const auto json = [this](QJsonArray root, std::function<void(TJsonRequest&)> adjust = {}) {
    // Captured by copy, because the action runs from the table long after the parameters of the
    // outer lambda have ended.
    return [root, adjust](TVeskDatabase& db) {
      TJsonRequest request;
      request.root = root;
      if (adjust) adjust(request);
      db.Connect(request);
    };
  };
  const QJsonArray one = {Config(QStringLiteral("Prod"), {EncodedEntry(QStringLiteral("Projets"), fileA)})};
  // The texts are compared whole, spaces and spelling included. "pas normal!!!!" needs two
  // databases, a name that matches neither and a chooser that declines, which is its default pick
  // of -1. "Node non assigné" comes from an entry that has a name but no _Params. In the last JSON
  // case Databases is a string where an array is expected.
  const std::vector<TFailureCase> cases = {
      {"Aucune Configuration", [](TVeskDatabase& db) { db.DoConnectDatabase(); }},
      {"interface non supporté !   ",
       [](TVeskDatabase& db) {
         TRequestBase bare;
         db.Connect(bare);
       }},
      {"Nom de config «Recette» not found !",
       json({Config(QStringLiteral("Prod"), {}), Config(QStringLiteral("Test"), {})},
            [](TJsonRequest& r) { r.configName = QStringLiteral("Recette"); })},
      {"Le nom de la base de données spécifiée («Ventes») et celle retrouvé dans le fichier de config («Projets») "
       "sont différents!",
       json(one, [](TJsonRequest& r) {
         // Accepting the lone database does not override a name that was asked for: "Ventes"
         // against the single entry "Projets" is an error, not a silent connection to "Projets".
         r.takeSingle = true;
         r.requested = QStringLiteral("Ventes");
       })},
      {"pas normal!!!!",
       json({Config(QStringLiteral("Prod"), BothDatabases())},
            [](TJsonRequest& r) { r.requested = QStringLiteral("Ventes"); })},
      {"Node non assigné",
       json({Config(QStringLiteral("Prod"), {QJsonObject{{QStringLiteral("_DatabaseName"), QStringLiteral("Projets")}}})},
            [](TJsonRequest& r) { r.requested = QStringLiteral("Projets"); })},
      {"Le membre JSON « _PwdEncoded » n’est pas un booléen",
       json({Config(QStringLiteral("Prod"), {WithFlag(Entry(QStringLiteral("Projets"), ParamsOf(fileA, kServicePassword)),
                                                      QStringLiteral("yes"))})},
            [](TJsonRequest& r) { r.takeSingle = true; })},
      {"Le membre JSON « Databases » n’est pas un tableau",
       json({QJsonObject{{QStringLiteral("_ConfigName"), QStringLiteral("Prod")},
                         {QStringLiteral("Databases"), QStringLiteral("Projets")}}})},
      // The connection's own errors, unchanged.
      {"Paramètre de connexion absent : DriverID",
       [this](TVeskDatabase& db) { db.Connect(TParamsRequest({QStringLiteral("Database=") + fileA})); }},
      {"Pilote de base de données non pris en charge : MSAcc",
       [this](TVeskDatabase& db) {
         db.Connect(TParamsRequest({QStringLiteral("DriverID=MSAcc"), QStringLiteral("Database=") + fileA}));
       }},
  };
  for (const TFailureCase& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new service for each case, so the state checked below comes from this failure alone and
    // not from an earlier one.
    TVeskDatabase db;
    EXPECT_EQ(RaisedText([&] { c.action(db); }), QString::fromUtf8(c.expected));
    // Besides raising, a failed request must leave the service closed and without a database type.
    EXPECT_FALSE(db.GetIsConnected());
    EXPECT_EQ(db.GetDatabaseType(), TVeskDBType::Unknown);
  }
}

TEST_F(VeskDatabaseTest, TheConfigurationAndTheDatabaseThatAJsonRequestSelects) {
  struct TSelectionCase {
    const char* name;
    QJsonArray root;
    QString configName;
    bool takeSingle;
    QString requested;
    int pick;
    QString expectedFile;
    QStringList offered;  // empty: the chooser is not asked
  };
  const QJsonArray onlyA = {EncodedEntry(QStringLiteral("Projets"), fileA)};
  const QStringList both = {QStringLiteral("Projets"), QStringLiteral("Archives")};
  // Where the chooser must stay out of it, pick is -1, so asking it by mistake would also make the
  // connection fail. In the third case "PROD" finds "prod" and "archives" finds "Archives". In the
  // fourth, "Ventes" matches nothing and pick 1 of the two offered names gives fileB. In the last,
  // take-single has no effect on two entries, so pick 0 gives fileA.
  const std::vector<TSelectionCase> cases = {
      {"the single configuration under another name", {Config(QStringLiteral("Autre"), onlyA)}, "Prod", true, "Projets",
       -1, fileA, {}},
      {"the single database without a name", {Config(QStringLiteral("Prod"), onlyA)}, "Prod", true, "", -1, fileA, {}},
      {"by names without regard to case",
       {Config(QStringLiteral("Test"), onlyA), Config(QStringLiteral("prod"), BothDatabases())}, "PROD", false,
       "archives", -1, fileB, {}},
      {"several without a match: the chooser's pick", {Config(QStringLiteral("Prod"), BothDatabases())}, "Prod", false,
       "Ventes", 1, fileB, both},
      {"several and take-single: by name all the same", {Config(QStringLiteral("Prod"), BothDatabases())}, "Prod",
       true, "", 0, fileA, both},
  };
  for (const TSelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVeskDatabase db;
    TJsonRequest request;
    request.root = c.root;
    request.configName = c.configName;
    request.takeSingle = c.takeSingle;
    request.requested = c.requested;
    request.chooser->pick = c.pick;
    EXPECT_TRUE(db.Connect(request));
    EXPECT_TRUE(db.GetIsConnected());
    // The service reports the path of the open file as the database name, not the _DatabaseName of
    // the configuration.
    EXPECT_EQ(db.GetDatabaseName(), c.expectedFile);
    EXPECT_EQ(db.GetDatabaseType(), TVeskDBType::SQLite);
    // Counts the calls exactly, so a second prompt for the same request would fail here too.
    EXPECT_EQ(request.chooser->calls, c.offered.isEmpty() ? 0 : 1);
    if (!c.offered.isEmpty()) {
      EXPECT_EQ(request.chooser->offered, c.offered);
      EXPECT_EQ(request.chooser->asked, QStringLiteral("Sélectionner une des bases de données suivante"));
    }
  }
}

TEST_F(VeskDatabaseTest, ThePasswordIsDecodedOnlyWhenTheEntrySaysItIsEncoded) {
  // Every case stores this same encoded text; only the flag beside it changes, so the flag alone
  // decides what is staged.
  const QString encoded = QString::fromLatin1(TVeskEncryption::EncodePassword(kServicePassword, QString()));
  const struct {
    const char* name;
    QJsonValue flag;
    QString expected;
  } cases[] = {
      {"false", false, encoded},
      {"true", true, kServicePassword},
      {"null", QJsonValue::Null, encoded},
      {"absent", QJsonValue::Undefined, encoded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject entry = Entry(QStringLiteral("Projets"), ParamsOf(fileA, encoded));
    // Undefined stands for a member that is not there, so the entry is left without a flag. Null,
    // by contrast, is stored as a real member, and both must count as "not encoded".
    if (!c.flag.isUndefined()) entry = WithFlag(entry, c.flag);
    TJsonRequest request;
    request.root = {Config(QStringLiteral("Prod"), {entry})};
    request.takeSingle = true;
    // Staging is enough, and needed: in three of the four cases the password stays encoded, and
    // the file would not open with it.
    request.autoConnect = false;
    EXPECT_FALSE(service.Connect(request));
    // Looks for the whole line, so a password that merely contains the expected text does not
    // pass.
    EXPECT_TRUE(service.CurrentConfig().contains(QStringLiteral("Password=") + c.expected));
  }
}

// Staged parameters connect later; a second connection replaces the
// definition of the first and closes it first; the diagnostics log says
// which way each took, and never a password.
TEST_F(VeskDatabaseTest, StagedThenConnectedAndConnectedAgain) {
  const QString log = dir.filePath(QStringLiteral("MorvexLog.log"));
  TVeskLogLogLog::SetQuietMode(false);
  TVeskLogLogLog::SetFileName(log);
  // Puts the process-wide log settings back however the test ends, even through an exception, so
  // later tests do not write to a file in this test's temporary directory.
  struct TLogReset {
    ~TLogReset() {
      TVeskLogLogLog::Finalize();
      TVeskLogLogLog::SetQuietMode(true);
      TVeskLogLogLog::SetFileName(QString());
    }
  } logReset;

  auto subscriber = std::make_shared<TRecordingSubscriber>();
  TJsonRequest request;
  request.subscriber = subscriber;
  request.root = {Config(QStringLiteral("Prod"), BothDatabases())};
  request.requested = QStringLiteral("Projets");
  request.autoConnect = false;
  // False means "not connected", not "failed": the parameters are kept for DoConnectDatabase.
  // Until then the file name stays empty and the subscriber hears nothing.
  EXPECT_FALSE(service.Connect(request));
  EXPECT_FALSE(service.GetIsConnected());
  EXPECT_EQ(service.GetDatabaseName(), QString());
  EXPECT_TRUE(service.CurrentConfig().contains(QStringLiteral("Database=") + fileA));
  EXPECT_TRUE(subscriber->events.isEmpty());

  EXPECT_TRUE(service.DoConnectDatabase());
  EXPECT_EQ(service.GetDatabaseName(), fileA);
  EXPECT_EQ(service.GetFDConnection().ConnectionDefName(), QStringLiteral("MainConnection"));

  request.requested = QStringLiteral("Archives");
  request.autoConnect = true;
  // Drops the events of the first connection, so the list below holds only what the replacement
  // causes.
  subscriber->events.clear();
  EXPECT_TRUE(service.Connect(request));
  EXPECT_EQ(service.GetDatabaseName(), fileB);
  EXPECT_EQ(service.GetFDConnection().Param(QStringLiteral("Database")), fileB);
  // Three rows exist only in the second file, so the query proves that the data changed along with
  // the reported name.
  EXPECT_EQ(service.NewScalarQuery(QStringLiteral("SELECT count(*) FROM t")), QVariant(qint64(3)));
  // Both disconnect events come before the first connect event: the old file is closed before the
  // new one is opened.
  EXPECT_EQ(subscriber->events, QStringList({"BeforeDisconnectEvent", "AfterDisconnectEvent", "BeforeConnectEvent",
                                             "Login", "AfterConnectEvent"}));

  // Without a DriverID line the parameters go to the connection itself,
  // which refuses them.
  EXPECT_EQ(RaisedText([&] { service.Connect(TParamsRequest({QStringLiteral("Database=") + fileA})); }),
            QStringLiteral("Paramètre de connexion absent : DriverID"));
  // The name "MainConnection" must not survive from the earlier connections, even though this
  // attempt failed.
  EXPECT_TRUE(service.GetFDConnection().ConnectionDefName().isEmpty());

  // Closes the log before it is read back; the guard above calls it again at the end.
  TVeskLogLogLog::Finalize();
  const QString written = Ansi::ToUnicode(Kvarn::Testing::StorageTest::ReadAll(log));
  // One line for each Connect call: the two JSON requests, then the one without a driver. Staging
  // and connecting "Projets" in two steps gives a single line. Comparing the whole text also shows
  // that no parameter, and so no password, was written.
  EXPECT_EQ(written, QStringLiteral("INFO: Connection DB utilisant un FDManager\r\n"
                                    "INFO: Connection DB utilisant un FDManager\r\n"
                                    "INFO: Connection DB n’utilisant PAS un FDManager, connection avec FDConnection "
                                    "seulement\r\n"));
}

TEST_F(VeskDatabaseTest, ClosedConnectionsAndTheUpdateOption) {
  EXPECT_EQ(service.GetDatabaseName(), QString());
  // Closing is repeatable: it answers true before any connection and again after the real one is
  // closed.
  EXPECT_TRUE(service.DoDisconnectDatabase());
  EXPECT_TRUE(service.Connect(TParamsRequest(Kvarn::Testing::StorageTest::Params(fileA, "ReadOnly", kServicePassword))));
  EXPECT_EQ(service.GetDatabaseName(), fileA);
  EXPECT_TRUE(service.DoDisconnectDatabase());
  EXPECT_FALSE(service.GetIsConnected());
  EXPECT_EQ(service.GetDatabaseName(), QString());
  EXPECT_TRUE(service.DoDisconnectDatabase());

  EXPECT_FALSE(service.AutoCommitUpdates());
  // The option is set to true and then back to false, and each value must reach the underlying
  // connection as well as the service.
  for (const bool value : {true, false}) {
    service.SetAutoCommitUpdates(value);
    EXPECT_EQ(service.AutoCommitUpdates(), value);
    EXPECT_EQ(service.GetFDConnection().AutoCommitUpdates(), value);
  }
}

TEST_F(VeskDatabaseTest, ASubscriberSeesEveryEventOfARealEncryptedFile) {
  auto subscriber = std::make_shared<TRecordingSubscriber>();
  TJsonRequest request;
  request.subscriber = subscriber;
  request.root = {Config(QStringLiteral("Prod"), {EncodedEntry(QStringLiteral("Projets"), fileA)})};
  request.takeSingle = true;
  // Fatal on failure, since everything below needs the open connection.
  ASSERT_TRUE(service.Connect(request));
  EXPECT_EQ(subscriber->loginConnection, &service.GetFDConnection());
  // The login event carries the decoded password, although the configuration held it encoded.
  EXPECT_TRUE(subscriber->loginParams.contains(QStringLiteral("Password=") + kServicePassword));

  Kvarn::Storage::TDbConnection& connection = service.GetFDConnection();
  {
    // The braces end the transaction here, before the next one starts on the same connection.
    TDbTransaction committed(connection);
    service.NewQuery(QStringLiteral("INSERT INTO t (name, amount) VALUES ('gardée', 2.5)"), false)->ExecSQL();
    committed.Commit();
  }
  {
    // Left without Commit on purpose: the end of the scope rolls the insert back and produces the
    // two rollback events.
    TDbTransaction dropped(connection);
    service.NewQuery(QStringLiteral("INSERT INTO t (name, amount) VALUES ('perdue', 3.75)"), false)->ExecSQL();
  }
  // The sample has ids 1 and 2, so the committed row is the newest. Had the rollback failed,
  // "perdue" would come first. With true the query comes back already open, whereas the inserts
  // pass false and are run by the caller.
  EXPECT_EQ(service.NewQuery(QStringLiteral("SELECT name FROM t ORDER BY id DESC"), true)->AsString(0),
            QStringLiteral("gardée"));
  EXPECT_EQ(RaisedText([&] { service.NewQuery(QStringLiteral("SELEC 1"), true); }),
            QStringLiteral("near \"SELEC\": syntax error"));
  connection.SignalLost();
  connection.SignalRestored();
  // The subscriber answers Retry where Fail is proposed, so the result shows whose decision wins,
  // and the proposed action shows what the subscriber was told.
  subscriber->answer = TDbRecoverAction::Retry;
  EXPECT_EQ(connection.SignalRecover(EDbError(QStringLiteral("Serveur perdu")), TDbRecoverAction::Fail),
            TDbRecoverAction::Retry);
  EXPECT_EQ(subscriber->proposed, TDbRecoverAction::Fail);
  EXPECT_TRUE(service.DoDisconnectDatabase());

  // The full list in order: queries that succeed add nothing, and the failed one adds its error
  // text. The empty comments at the line ends keep one step on each row when the code is
  // formatted.
  EXPECT_EQ(subscriber->events,
            QStringList({"BeforeConnectEvent", "Login", "AfterConnectEvent",                          //
                         "BeforeStartTransactionEvent", "AfterStartTransactionEvent",                 //
                         "BeforeCommitEvent", "AfterCommitEvent",                                     //
                         "BeforeStartTransactionEvent", "AfterStartTransactionEvent",                 //
                         "BeforeRollbackEvent", "AfterRollbackEvent",                                 //
                         "OnErrorEvent: near \"SELEC\": syntax error",                                //
                         "OnLostEvent", "OnRestoredEvent", "Recover: Serveur perdu",                  //
                         "BeforeDisconnectEvent", "AfterDisconnectEvent"}));
}

TEST_F(VeskDatabaseTest, RecoveryWithoutSubscriberKeepsTheProposedAction) {
  // Retry goes in and Retry comes out: with nobody to answer, the proposal itself is the result.
  EXPECT_EQ(service.GetFDConnection().SignalRecover(EDbError(QStringLiteral("perdu")), TDbRecoverAction::Retry),
            TDbRecoverAction::Retry);
}

TEST_F(VeskDatabaseTest, ASubscriberThatRaisesBeforeConnectingLeavesTheConnectionClosed) {
  auto subscriber = std::make_shared<TRecordingSubscriber>();
  // Raised at the first event of a connection, before the login. The text must reach the caller
  // unchanged, and neither Login nor AfterConnectEvent may follow.
  subscriber->raiseOn = Type::BeforeConnectEvent;
  TParamsRequest request(Kvarn::Testing::StorageTest::Params(fileA, "ReadWrite", kServicePassword));
  request.subscriber = subscriber;
  EXPECT_EQ(RaisedText([&] { service.Connect(request); }), QStringLiteral("Refusé par l’abonné"));
  EXPECT_FALSE(service.GetIsConnected());
  EXPECT_EQ(service.GetDatabaseType(), TVeskDBType::Unknown);
  EXPECT_EQ(subscriber->events, QStringList({"BeforeConnectEvent"}));
}
