/*
 * Exercises the two product lookups, lighting (DLC) and heat pumps (Energy Star), through one
 * local HTTPS server that plays both services. The fixture points the host settings at that
 * server, routes requests by path to tables the tests fill, and records the developer log. A test
 * puts answers in the tables, calls TKVARNWebUtils, then checks the returned record, the requests
 * that were sent and at times the log. The two lookups report trouble differently, the lighting
 * one often by returning false and the heat pump one often by raising, and a large part of the
 * cases pins that difference down.
 */
#include "../framework/LogTestSupport.h"
#include "../framework/TestSupport.h"
#include "ARNHttpClient.h"
#include "ARNWebUtils.h"
#include "DevLog.h"
#include "VeskException.h"
#include "WebTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace Kvarn::inline Web {
namespace {

using Testing::Day;

using Testing::TestReply;
using Testing::TestRequest;
using Testing::TestServer;

// The two tokens differ, so a token sent to the wrong service, or written to the log, can be
// recognised by its text.
const QString kLightingToken = QStringLiteral("jeton-dlc-essai");
const QString kHeatPumpToken = QStringLiteral("jeton-es-essai");


// A file that cannot be opened gives a marker text instead of an empty array, so that a missing
// cache file shows up clearly in a failed comparison.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Both services on one HTTPS server of the test, trusted through the
// certificate setting; the developer log recorded.
class Lookup : public ::testing::Test {
protected:
  Lookup()
      : server(TestServer::Mode::Tls),
        settings({{QStringLiteral("DLC_LOOKUP_HOST"), server.Host()},
                  {QStringLiteral("DLC_LOOKUP_TOKEN"), kLightingToken},
                  {QStringLiteral("ENERGYSTAR_LOOKUP_HOST"), server.Host()},
                  {QStringLiteral("ENERGYSTAR_APP_TOKEN"), kHeatPumpToken},
                  {QStringLiteral("ENERGYSTAR_MOCK_HOST"), server.Host()},
                  {QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile},
                  {QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("5000")}}) {
    // The handler points back at the fixture, so what a test changes in the tables later on is
    // seen by the next request.
    server.handler = [this](const TestRequest& r) { return Answer(r); };
    Kvarn::Framework::DevLog::Logger()->AddAppender(devLog);
  }
  ~Lookup() override {
    // The logger is shared and outlives the test, so the appender must come off here. The scan
    // that follows applies to each test of this fixture: neither token may ever appear in a log
    // line, whatever the test was about.
    Kvarn::Framework::DevLog::Logger()->RemoveAppender(devLog->GetName());
    for (const QString& line : devLog->lines) {
      EXPECT_FALSE(line.contains(kLightingToken)) << line.toStdString();
      EXPECT_FALSE(line.contains(kHeatPumpToken)) << line.toStdString();
    }
  }

  // Both services share one host, so the path decides which table answers. An identifier with no
  // entry still gets a reply, with an empty body for the datasets, and an unknown path gets a 404
  // with an empty JSON object.
  TestReply Answer(const TestRequest& r) {
    const QUrl url(QString::fromLatin1(r.target));
    const QUrlQuery query(url);
    if (url.path() == u"/tools/ssldetailedlookup")
      return lighting.value(query.queryItemValue(QStringLiteral("product"), QUrl::FullyDecoded));
    if (url.path() == u"/resource/3m3x-a2hy.json")
      return {datasetStatus, {}, dataset1.value(query.queryItemValue(QStringLiteral("pd_id")))};
    if (url.path() == u"/resource/akti-mt5s.json")
      return {datasetStatus, {}, dataset2.value(query.queryItemValue(QStringLiteral("pd_id")))};
    // The mock address carries the identifier in the path, with no query. Its prefix is 7
    // characters long, so "/pd_id=4000001" looks up "4000001", always in the first dataset.
    if (url.path().startsWith(u"/pd_id=")) return {"200 OK", {}, dataset1.value(url.path().mid(7))};
    return {"404 Not Found", {}, "{}"};
  }
  // Counts by substring of the target, which works because the identifiers of a table are equally
  // long and distinct, so none is found inside another.
  int RequestsFor(const QString& identifier) const {
    return static_cast<int>(std::count_if(server.requests.begin(), server.requests.end(), [&](const TestRequest& r) {
      return QString::fromLatin1(r.target).contains(identifier);
    }));
  }

  // The members are created in this order. `server` has to exist before `settings`, whose values
  // contain its host and port.
  Testing::EnvironmentScope environment;
  TestServer server;
  Testing::SettingsScope settings;
  std::shared_ptr<Kvarn::Testing::TRecordingAppender> devLog =
      std::make_shared<Kvarn::Testing::TRecordingAppender>(QStringLiteral("web-test"));
  QHash<QString, TestReply> lighting;
  QHash<QString, QByteArray> dataset1;
  QHash<QString, QByteArray> dataset2;
  // Shared by both datasets, so a test cannot make one fail by status and the other not.
  QByteArray datasetStatus = "200 OK";
};

// The values are chosen for their awkward forms: the product in lower case, a date with blanks
// around it, a numeric product ID, and a history with the newest entry first.
const char kFullAnswer[] = R"({
  "status": {"return": "success", "product": "pab 12/x&y"},
  "result": {
    "Category": "Outdoor Luminaires", "Classification": "Premium", "Reported Light Output": 12500.5,
    "Primary Use": "Wall Pack", "Date Qualified": "2015-03-02", "Date Delisted": " 2019-06-01 ",
    "Manufacturer": "Lumenord", "Brand Name": "Nordlite", "Model Number": "NL-WP-120", "Product ID": 51234,
    "Technical Requirements Version": 5.1},
  "versionHistory": [
    {"Date": "2016-04-01", "Status": "Delisted", "Classification": "Premium", "Version": 5.0},
    {"Date": "2015-03-02", "Status": "Listed", "Classification": "Standard", "Version": 4.4}]
})";

TEST_F(Lookup, LightingProductReadCompletely) {
  // The blank, slash and ampersand must all be escaped in the request. A bare ampersand would end
  // the value, and the service would look up "PAB 12/X".
  const QString code = QStringLiteral("PAB 12/X&Y");
  lighting[code] = {"200 OK", {}, kFullAnswer};
  TKVARNDLCModeleInfo info;
  ASSERT_TRUE(TKVARNWebUtils::GetDLCModeleInfo(code, info));

  ASSERT_EQ(server.requests.size(), 1);
  const TestRequest& request = server.requests[0];
  EXPECT_EQ(request.target, "/tools/ssldetailedlookup?product=PAB%2012%2FX%26Y");
  EXPECT_EQ(request.Header("Authorization"), "Bearer " + kLightingToken.toUtf8());
  EXPECT_FALSE(request.headers.contains("x-app-token"));
  EXPECT_TRUE(devLog->lines.contains(QStringLiteral("INFO|https://") + server.Host() +
                                     QStringLiteral("/tools/ssldetailedlookup?product=PAB%2012%2FX%26Y")));

  // The record keeps the code as the caller wrote it, although the service answered in lower case.
  EXPECT_EQ(info.NoDLC, code);
  EXPECT_TRUE(info.DLCResponded);
  EXPECT_TRUE(info.EstValide);
  EXPECT_EQ(info.RawJSON, QString::fromUtf8(kFullAnswer));
  EXPECT_EQ(info.mainCategory_categoryName, QStringLiteral("Outdoor Luminaires"));
  EXPECT_EQ(info.currentProductVersionAudit_classification_typeName, QStringLiteral("Premium"));
  EXPECT_EQ(info.ratedLightOutput, 12500.5);
  EXPECT_EQ(info.PrimaryUse, QStringLiteral("Wall Pack"));
  EXPECT_TRUE(info.IsSetdateQualified);
  EXPECT_EQ(info.dateQualified, Day(2015, 3, 2));
  EXPECT_TRUE(info.IsSetcurrentProductVersionAudit_dateDelisted);
  // The delisting date is read despite the blanks around it.
  EXPECT_EQ(info.currentProductVersionAudit_dateDelisted, Day(2019, 6, 1));
  EXPECT_EQ(info.manufacturerAccount_company, QStringLiteral("Lumenord"));
  EXPECT_EQ(info.brand_brandName, QStringLiteral("Nordlite"));
  EXPECT_EQ(info.productName, QStringLiteral("NL-WP-120"));
  EXPECT_EQ(info.productID, QStringLiteral("51234"));
  ASSERT_EQ(info.History.size(), 2u);
  EXPECT_EQ(info.History[0].aDate, Day(2016, 4, 1));
  EXPECT_EQ(info.History[0].aStatus, QStringLiteral("Delisted"));
  EXPECT_EQ(info.History[0].Classification, QStringLiteral("Premium"));
  EXPECT_EQ(info.History[0].Version, 5.0);
  EXPECT_EQ(info.History[1].Version, 4.4);
  // The first two values agree with the newest history entry. The best-of values are picked
  // independently of each other: "Listed" stands only in the 2015 entry, whose own classification
  // is "Standard", while "Premium" comes from elsewhere.
  EXPECT_EQ(info.Date_15Month, Day(2016, 4, 1));
  EXPECT_EQ(info.status_15Month, QStringLiteral("Delisted"));
  EXPECT_EQ(info.Status_BestOf, QStringLiteral("Listed"));
  EXPECT_EQ(info.Classification_BestOf, QStringLiteral("Premium"));

  // Delisted on 1 June 2019: valid against a limit before that day only.
  bool valid = false;
  // The return value says that the lookup worked and `valid` carries the verdict, which is why the
  // second call returns true while the product is no longer valid.
  EXPECT_TRUE(TKVARNWebUtils::DLCModeleEstValide(code, valid, Day(2018, 11, 19)));
  EXPECT_TRUE(valid);
  EXPECT_TRUE(TKVARNWebUtils::DLCModeleEstValide(code, valid, Day(2019, 6, 1)));
  EXPECT_FALSE(valid);

  QJsonObject json;
  EXPECT_TRUE(TKVARNWebUtils::DLCInfoJSON(code, json));
  EXPECT_EQ(json.value(u"result").toObject().value(u"Brand Name").toString(), QStringLiteral("Nordlite"));
}

TEST_F(Lookup, LightingAnswersOfEveryKind) {
  // `extra` is pasted inside the result object straight after the category, so it must begin with
  // a comma.
  auto answer = [](const char* product, const char* extra = "") {
    return QByteArray(R"({"status": {"return": "success", "product": ")") + product +
           R"("}, "result": {"Category": "Indoor Luminaires")" + extra + "}}";
  };
  // Three separate facts are checked: what the call returns, whether the record says the service
  // responded, and whether the product is valid. They vary independently, so one cannot be derived
  // from another.
  struct Case {
    const char* code;
    TestReply reply;
    bool result;
    bool responded;
    bool valid;
  };
  // A 404 with a usable body is read and valid, yet does not count as a response. JSON that is an
  // array, or no JSON at all, makes the call return false, whereas another product, an error
  // status or an impossible date such as 30 February leaves it true with the product not valid.
  // For BADHISTORY, chopped(1) drops the last brace so that the history lands beside the result,
  // not inside it.
  const Case cases[] = {
      {"OK", {"200 OK", {}, answer("OK")}, true, true, true},
      {"CASE", {"200 OK", {}, answer("case")}, true, true, true},
      {"GZ", {"200 OK", {{"Content-Encoding", "GZIP"}}, Testing::Gzip(answer("GZ"))}, true, true, true},
      {"NOTFOUND", {"404 Not Found", {}, answer("NOTFOUND")}, true, false, true},
      {"DOWN", {"503 Service Unavailable", {}, {}}, false, false, false},
      {"OTHER", {"200 OK", {}, answer("SOMETHING ELSE")}, true, true, false},
      {"ERROR", {"200 OK", {}, R"({"status": {"return": "error", "product": "ERROR"}})"}, true, true, false},
      {"NOSTATUS", {"200 OK", {}, R"({"result": {}})"}, true, true, false},
      {"NOTJSON", {"200 OK", {}, "<html>erreur</html>"}, false, true, false},
      {"ARRAY", {"200 OK", {}, "[]"}, false, true, false},
      {"BADDATE", {"200 OK", {}, answer("BADDATE", R"(, "Date Qualified": "2015-02-30")")}, true, true, false},
      {"BADHISTORY",
       {"200 OK", {}, answer("BADHISTORY").chopped(1) + R"(, "versionHistory": [{"Date": "hier"}]})"},
       true, true, false},
      {"SPACES", {"200 OK", {}, answer("SPACES", R"(, "Date Delisted": "   ")")}, true, true, true},
  };
  for (const Case& c : cases) lighting[QString::fromLatin1(c.code)] = c.reply;
  for (const Case& c : cases) {
    TKVARNDLCModeleInfo info;
    EXPECT_EQ(TKVARNWebUtils::GetDLCModeleInfo(QString::fromLatin1(c.code), info), c.result) << c.code;
    EXPECT_EQ(info.DLCResponded, c.responded) << c.code;
    EXPECT_EQ(info.EstValide, c.valid) << c.code;
    if (c.valid) {
      EXPECT_EQ(info.mainCategory_categoryName, QStringLiteral("Indoor Luminaires")) << c.code;
    }
    // A compressed reply holds other bytes than the text the record keeps, so the raw text is
    // compared only for replies without headers.
    if (!c.reply.body.isEmpty() && c.reply.headers.isEmpty()) {
      EXPECT_EQ(info.RawJSON, QString::fromUtf8(c.reply.body)) << c.code;
    }
  }
  TKVARNDLCModeleInfo spaces;
  TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("SPACES"), spaces);
  // A date made of blanks counts as no date: the flag stays off and the product stays valid,
  // unlike a date that cannot be read.
  EXPECT_FALSE(spaces.IsSetcurrentProductVersionAudit_dateDelisted);
  EXPECT_TRUE(spaces.currentProductVersionAudit_dateDelisted.isNull());

  // A product the service does not know is never valid, whatever the limit.
  bool valid = true;
  // The null date stands for no limit. The two calls differ in their return value: a service that
  // answered about another product gives true, one that is down gives false.
  EXPECT_TRUE(TKVARNWebUtils::DLCModeleEstValide(QStringLiteral("OTHER"), valid, QDateTime()));
  EXPECT_FALSE(valid);
  EXPECT_FALSE(TKVARNWebUtils::DLCModeleEstValide(QStringLiteral("DOWN"), valid, QDateTime()));
  EXPECT_FALSE(valid);
}

TEST_F(Lookup, LightingWithoutConnectionOrService) {
  environment.connected = false;
  TKVARNDLCModeleInfo info;
  // With no connection this call raises, whereas DLCInfoJSON just below turns the same situation
  // into false.
  EXPECT_EQ(Kvarn::Testing::MessageOf([&] { TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("X"), info); }),
            QStringLiteral("Aucune connexion internet."));
  QJsonObject json;
  EXPECT_FALSE(TKVARNWebUtils::DLCInfoJSON(QStringLiteral("X"), json));
  // The connection is checked first, so nothing was sent for either call.
  EXPECT_TRUE(server.requests.isEmpty());

  environment.connected = true;
  settings.Set(QStringLiteral("DLC_LOOKUP_HOST"), QStringLiteral("127.0.0.1:%1").arg(Testing::ClosedPort()));
  // A service that cannot be reached is no exception for the lighting lookup: it returns false and
  // leaves a warning in the log.
  EXPECT_FALSE(TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("X"), info));
  EXPECT_FALSE(info.DLCResponded);
  EXPECT_TRUE(devLog->lines.contains(QStringLiteral("WARN| DNS Not Found")));
}

TEST_F(Lookup, ACancelledLookupRaisesTheCancelWhateverItOtherwiseSwallows) {
  // The reply comes after 4 s, below the fixture's timeout of 5 s, so without the cancel the first
  // lookup would succeed and not raise.
  lighting.insert(QStringLiteral("LENT"), TestReply{"200 OK", {}, kFullAnswer, 4000});
  dataset1.insert(QStringLiteral("1234567"), "[]");
  Kvarn::Framework::TVeskCancellation cancel;
  const TKVHTTPCancelScope scope(cancel);
  QTimer::singleShot(100, [&] { cancel.Cancel(); });
  bool valide = true;
  // This lookup is cancelled while it waits. The two after it start with the scope already
  // cancelled and must raise as well. Both lighting calls return false for other failures, so the
  // cancel has to be let through on purpose.
  EXPECT_THROW(TKVARNWebUtils::DLCModeleEstValide(QStringLiteral("LENT"), valide, {}), EKVHTTPCancelled);
  QJsonObject json;
  EXPECT_THROW(TKVARNWebUtils::DLCInfoJSON(QStringLiteral("LENT"), json), EKVHTTPCancelled);
  TKVARNEnergyStarModeleInfo es;
  EXPECT_THROW(TKVARNWebUtils::GetESModeleInfo(QStringLiteral("1234567"), es), EKVHTTPCancelled);
}

// Gives an array with a single model. `fields` goes after the brand name and must therefore be
// empty or begin with a comma.
QByteArray Model(const char* fields) {
  return QByteArray(R"([{"model_number": "OU-36", "outdoor_unit_brand_name": "Frimatic")") + fields + "}]";
}

TEST_F(Lookup, HeatPumpOverItsTwoDatasets) {
  const QByteArray full = Model(R"(, "cooling_capacity_btu_h": "36000", "heating_capacity_at_47_f_btu_h": "38000.5",
                                     "cold_climate": "YES")");
  // `first` and `second` are the bodies of the two datasets, and `requests` tells how many of them
  // should have been asked: 1 when the first one settles the matter, 2 when it has no model.
  struct Case {
    const char* id;
    QByteArray first;
    QByteArray second;
    bool result;
    bool valid;
    QString dataset;
    int requests;
    bool cold;
    double heating;
  };
  // The cooling capacity decides validity, as text or as a number. Without it, or with a form like
  // "36,000", the model is invalid, the other values keep their defaults even when present, and
  // the second dataset is not asked. An unreadable heating capacity merely becomes 0. Two empty
  // arrays mean "not listed" and return true, while two empty bodies return false.
  const Case cases[] = {
      {"1000001", full, {}, true, true, "Ducted Heat Pumps", 1, true, 38000.5},
      {"1000002", "[]", full, true, true, "Mini-Split", 2, true, 38000.5},
      {"1000003", {}, full, true, true, "Mini-Split", 2, true, 38000.5},
      {"1000004", Model(R"(, "cooling_capacity_btu_h": "36000", "cold_climate": "Yes")"), {}, true, true,
       "Ducted Heat Pumps", 1, true, 0},
      {"1000005", Model(R"(, "cooling_capacity_btu_h": 24000, "cold_climate": "NO")"), {}, true, true,
       "Ducted Heat Pumps", 1, false, 0},
      {"1000006", Model(R"(, "cooling_capacity_btu_h": "24000", "heating_capacity_at_47_f_btu_h": "n/a")"), {}, true,
       true, "Ducted Heat Pumps", 1, false, 0},
      {"1000007", Model(R"(, "heating_capacity_at_47_f_btu_h": "38000", "cold_climate": "YES")"), {}, true, false,
       "Ducted Heat Pumps", 1, false, 0},
      {"1000008", Model(R"(, "cooling_capacity_btu_h": "36,000")"), {}, true, false, "Ducted Heat Pumps", 1, false, 0},
      {"1000009", "[]", "[]", true, false, "", 2, false, 0},
      {"1000010", {}, {}, false, false, "", 2, false, 0},
  };
  for (const Case& c : cases) {
    dataset1[QString::fromLatin1(c.id)] = c.first;
    dataset2[QString::fromLatin1(c.id)] = c.second;
  }
  for (const Case& c : cases) {
    const QString id = QString::fromLatin1(c.id);
    TKVARNEnergyStarModeleInfo info;
    EXPECT_EQ(TKVARNWebUtils::GetESModeleInfo(id, info), c.result) << c.id;
    EXPECT_EQ(info.UniqueId, id) << c.id;
    // Holds even for a model that was found, so this flag does not tell whether the heat pump
    // service answered; EstValide and the return value have to be used.
    EXPECT_FALSE(info.ESResponded) << c.id;
    EXPECT_EQ(info.EstValide, c.valid) << c.id;
    EXPECT_EQ(info.URLUsed, c.dataset) << c.id;
    EXPECT_EQ(RequestsFor(id), c.requests) << c.id;
    EXPECT_EQ(info.ColdClimate, c.cold) << c.id;
    EXPECT_EQ(info.HeatingCapacity, c.heating) << c.id;
    if (c.valid) {
      EXPECT_EQ(info.OutdoorUnitModelNumber, QStringLiteral("OU-36")) << c.id;
      EXPECT_EQ(info.OutdoorUnitBrandName, QStringLiteral("Frimatic")) << c.id;
      EXPECT_GT(info.CoolingCapacity, 0) << c.id;
      // An empty array is 2 bytes long, so a longer first body is the one that held the model;
      // otherwise the raw text must come from the second dataset.
      EXPECT_EQ(info.RawJSON, QString::fromUtf8(c.first.size() > 2 ? c.first : c.second)) << c.id;
    }
  }
  // The heat pump service gets its token in its own header and never an Authorization, the reverse
  // of the lighting lookup.
  for (const TestRequest& r : server.requests) {
    EXPECT_EQ(r.Header("X-App-Token"), kHeatPumpToken.toUtf8());
    EXPECT_FALSE(r.headers.contains("authorization"));
  }
}

TEST_F(Lookup, HeatPumpFailuresRaise) {
  // Valid JSON, but an object where the lookup expects an array of models: this raises, and is not
  // taken for an empty list.
  dataset1[QStringLiteral("2000001")] = R"({"error": "bad request"})";
  TKVARNEnergyStarModeleInfo info;
  EXPECT_THROW(TKVARNWebUtils::GetESModeleInfo(QStringLiteral("2000001"), info), Kvarn::Framework::EVeskException);

  environment.connected = false;
  EXPECT_EQ(Kvarn::Testing::MessageOf([&] { TKVARNWebUtils::GetESModeleInfo(QStringLiteral("2000002"), info); }),
            QStringLiteral("Aucune connexion internet."));
  environment.connected = true;

  settings.Set(QStringLiteral("ENERGYSTAR_LOOKUP_HOST"), QStringLiteral("127.0.0.1:%1").arg(Testing::ClosedPort()));
  // The same closed port made the lighting lookup return false; here the exception reaches the
  // caller.
  EXPECT_THROW(TKVARNWebUtils::GetESModeleInfo(QStringLiteral("2000003"), info), EKVHTTPClientException);
}

TEST(HttpFailure, EachKindHasItsFrenchCause) {
  using G = TKVHTTPGenreEchec;
  // These sentences are compared word for word, including the typographic apostrophe. The HTTP
  // status is the one variable part, put into the text of ErreurHTTP, and the absence of failure
  // has an empty cause.
  const std::pair<TKVHTTPEchec, QString> cases[] = {
      {{G::Aucun}, QString()},
      {{G::SansConnexion}, QStringLiteral("Aucune connexion internet.")},
      {{G::DelaiDepasse}, QStringLiteral("Le service n’a pas répondu dans le délai prévu.")},
      {{G::Injoignable}, QStringLiteral("Le service est injoignable.")},
      {{G::Certificat},
       QStringLiteral("La connexion sécurisée au service a été refusée : son certificat n’a pas pu être vérifié.")},
      {{G::Illisible}, QStringLiteral("La réponse du service est illisible.")},
      {{G::ErreurHTTP, 503}, QStringLiteral("Le service a répondu par une erreur (HTTP 503).")},
      {{G::Redirige},
       QStringLiteral("Le service a renvoyé la requête vers une autre adresse, qui n’a pas été suivie.")},
  };
  for (const auto& [echec, cause] : cases) EXPECT_EQ(echec.Cause(), cause) << cause.toStdString();
}

// The requests that a server saw, one line each: where, what, which token.
std::string RequestsLog(const TestServer& server) {
  std::string log;
  for (const TestRequest& r : server.requests) {
    log += (r.host + " " + r.method + " " + r.target + " Authorization=" + r.Header("Authorization") +
            " X-App-Token=" + r.Header("X-App-Token") + "\n")
               .toStdString();
  }
  return log;
}

// A service that sends its lookup elsewhere never gives that address the
// token: a redirect is followed to the same scheme, host and port only, and
// one anywhere else fails the lookup as a service that sent it away.
TEST_F(Lookup, ARedirectElsewhereNeverCarriesTheToken) {
  TestServer otherPort(TestServer::Mode::Tls);
  TestServer otherHost(TestServer::Mode::Tls, QHostAddress(QStringLiteral("127.0.0.2")));
  TestServer plain;
  const QByteArray product = R"({"status": {"return": "success", "product": "P"}, "result": {}})";
  const QByteArray model = Model(R"(, "cooling_capacity_btu_h": "12000")");
  for (TestServer* elsewhere : {&otherPort, &otherHost, &plain}) {
    // The other servers would give a fully usable answer, so a redirect wrongly followed would
    // make the lookup succeed and contradict `followed`.
    elsewhere->handler = [&](const TestRequest& r) {
      return TestReply{"200 OK", {}, r.target.contains("ssldetailedlookup") ? product : model};
    };
  }
  const auto to = [](const TestServer& s, const char* target) { return s.Url(QString::fromLatin1(target)).toLatin1(); };
  struct Case {
    const char* name;
    QByteArray lightingTo;
    QByteArray heatPumpTo;
    bool followed;
  };
  // The mark "suivi=1" tells the handler below that the redirect was followed, so that it answers
  // instead of redirecting again. The localhost case uses the same port and reaches the same
  // machine under another name: hosts are compared by name, and a different one is another origin.
  const Case cases[] = {
      {"the same origin", "/tools/ssldetailedlookup?product=P&suivi=1", "/resource/3m3x-a2hy.json?pd_id=5000001&suivi=1",
       true},
      {"another port", to(otherPort, "/tools/ssldetailedlookup?product=P"), to(otherPort, "/resource/3m3x-a2hy.json"),
       false},
      {"another host", to(otherHost, "/tools/ssldetailedlookup?product=P"), to(otherHost, "/resource/3m3x-a2hy.json"),
       false},
      {"localhost", "https://localhost:" + QByteArray::number(server.serverPort()) + "/tools/ssldetailedlookup?product=P",
       "https://localhost:" + QByteArray::number(server.serverPort()) + "/resource/3m3x-a2hy.json", false},
      {"http", to(plain, "/tools/ssldetailedlookup?product=P"), to(plain, "/resource/3m3x-a2hy.json"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.requests.clear();
    // This takes the place of the fixture's routing for the rest of the test, so the product
    // tables are not used here.
    server.handler = [&](const TestRequest& r) {
      if (r.target.contains("suivi=1")) return TestReply{"200 OK", {}, r.target.contains("ssldetailedlookup") ? product : model};
      return TestReply{"302 Found", {{"Location", r.target.contains("ssldetailedlookup") ? c.lightingTo : c.heatPumpTo}}, {}};
    };

    // This record hides the fixture's table of the same name inside the loop.
    TKVARNDLCModeleInfo lighting;
    EXPECT_EQ(TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("P"), lighting), c.followed);
    EXPECT_EQ(lighting.EstValide, c.followed);
    // The lighting lookup does not raise on a refused redirect: it returns false and the reason
    // stays in the record. The heat pump lookup below raises it instead.
    EXPECT_EQ(lighting.Echec, c.followed ? TKVHTTPEchec{} : TKVHTTPEchec{TKVHTTPGenreEchec::Redirige});

    TKVARNEnergyStarModeleInfo heatPump;
    try {
      EXPECT_TRUE(TKVARNWebUtils::GetESModeleInfo(QStringLiteral("5000001"), heatPump));
      EXPECT_TRUE(c.followed);
      EXPECT_TRUE(heatPump.EstValide);
    } catch (const EKVHTTPException& e) {
      EXPECT_FALSE(c.followed);
      EXPECT_EQ(e.Echec().Genre, TKVHTTPGenreEchec::Redirige);
    }

    // The tokens reached the service's own host, and it alone.
    for (const TestRequest& r : server.requests) {
      if (r.target.contains("ssldetailedlookup"))
        EXPECT_EQ(r.Header("Authorization"), ("Bearer " + kLightingToken).toUtf8()) << RequestsLog(server);
      else
        EXPECT_EQ(r.Header("X-App-Token"), kHeatPumpToken.toUtf8()) << RequestsLog(server);
    }
    // Two lookups of two requests each when the redirect is followed, one request each when it is
    // not. The refused heat pump lookup stops at its first dataset and does not go on to the
    // second.
    EXPECT_EQ(server.requests.size(), c.followed ? 4 : 2) << RequestsLog(server);
    for (const TestServer* elsewhere : {&otherPort, &otherHost, &plain})
      EXPECT_TRUE(elsewhere->requests.isEmpty()) << RequestsLog(*elsewhere);
  }
}

// Where the services are, for the failures of the connection itself.
enum class Where { Server, ClosedPort, UntrustedServer, UnknownHost };

TEST_F(Lookup, LookupRecordsKeepTheKindOfFailure) {
  using G = TKVHTTPGenreEchec;
  // Both settings are written for each case, also when they go back to normal, so that a closed
  // port or an untrusted certificate does not carry over into the next case.
  const auto place = [&](Where where, const char* hostSetting) {
    QString host = server.Host();
    if (where == Where::ClosedPort) host = QStringLiteral("127.0.0.1:%1").arg(Testing::ClosedPort());
    // The ending .invalid is reserved and never resolves, so the failure does not depend on the
    // network of the machine.
    if (where == Where::UnknownHost) host = QStringLiteral("hote-inconnu.invalid");
    settings.Set(QString::fromLatin1(hostSetting), host);
    // The system's roots do not know the test's certificate.
    settings.Set(QStringLiteral("WEB_CA_CERTIFICATES_FILE"),
                 where == Where::UntrustedServer ? QString() : Testing::LoopbackCertificate().pemFile);
  };
  // Ends with an empty result object. For the unreadable date, chopped(2) removes the last two
  // braces, which reopens the result so that a field can be added before closing it again.
  const QByteArray usable = R"({"status": {"return": "success", "product": "P"}, "result": {}})";

  struct LightingCase {
    const char* name;
    Where where;
    TestReply reply;
    bool result;
    TKVHTTPEchec echec;
  };
  // An error status takes precedence over the body: an empty or unreadable 502 or 503 is an HTTP
  // error, and the same body with 200 is Illisible. A usable 404 is no failure, nor is a service
  // that properly answers "error". An unreadable date is recorded as a failure although the call
  // returns true.
  const LightingCase lightingCases[] = {
      {"503 empty", Where::Server, {"503 Service Unavailable", {}, {}}, false, {G::ErreurHTTP, 503}},
      {"200 empty", Where::Server, {"200 OK", {}, {}}, false, {G::Illisible}},
      {"200 not JSON", Where::Server, {"200 OK", {}, "<html>"}, false, {G::Illisible}},
      {"502 not JSON", Where::Server, {"502 Bad Gateway", {}, "<html>"}, false, {G::ErreurHTTP, 502}},
      {"gzip broken", Where::Server, {"200 OK", {{"Content-Encoding", "gzip"}}, "pas du gzip"}, false, {G::Illisible}},
      {"404 JSON error", Where::Server, {"404 Not Found", {}, R"({"status": {"return": "error"}})"}, true,
       {G::ErreurHTTP, 404}},
      {"404 usable", Where::Server, {"404 Not Found", {}, usable}, true, {}},
      {"return error", Where::Server, {"200 OK", {}, R"({"status": {"return": "error", "product": "P"}})"}, true, {}},
      {"unreadable date", Where::Server,
       {"200 OK", {}, usable.chopped(2) + R"("Date Qualified": "hier"}})"}, true, {G::Illisible}},
      {"slow", Where::Server, {"200 OK", {}, usable, 2000}, false, {G::DelaiDepasse}},
      {"closed port", Where::ClosedPort, {}, false, {G::Injoignable}},
      {"unknown host", Where::UnknownHost, {}, false, {G::Injoignable}},
      {"untrusted", Where::UntrustedServer, {}, false, {G::Certificat}},
  };
  for (const LightingCase& c : lightingCases) {
    SCOPED_TRACE(c.name);
    lighting[QStringLiteral("P")] = c.reply;
    place(c.where, "DLC_LOOKUP_HOST");
    // Only the slow answer meets a short timeout: a slow name server must
    // not turn an unknown host into a timeout.
    settings.Set(QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), c.reply.delayMs > 0 ? QStringLiteral("400") : QStringLiteral("5000"));
    TKVARNDLCModeleInfo info;
    EXPECT_EQ(TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("P"), info), c.result);
    EXPECT_EQ(info.Echec, c.echec) << info.Echec.Cause().toStdString();
  }

  struct HeatPumpCase {
    const char* name;
    Where where;
    QByteArray status;
    QByteArray body;
    // `raises` and `echec` are separate because a failure can be recorded without being raised, as
    // with an empty body or a missing cooling capacity.
    bool raises;
    TKVHTTPEchec echec;
  };
  const HeatPumpCase heatPumpCases[] = {
      {"503 empty", Where::Server, "503 Service Unavailable", {}, false, {G::ErreurHTTP, 503}},
      {"200 empty", Where::Server, "200 OK", {}, false, {G::Illisible}},
      {"200 not JSON", Where::Server, "200 OK", "<html>", true, {G::Illisible}},
      {"500 not JSON", Where::Server, "500 Internal Server Error", "<html>", true, {G::ErreurHTTP, 500}},
      {"no cooling capacity", Where::Server, "200 OK", Model(""), false, {G::Illisible}},
      {"none listed", Where::Server, "200 OK", "[]", false, {}},
      {"found", Where::Server, "200 OK", Model(R"(, "cooling_capacity_btu_h": "12000")"), false, {}},
      {"closed port", Where::ClosedPort, {}, {}, true, {G::Injoignable}},
      {"untrusted", Where::UntrustedServer, {}, {}, true, {G::Certificat}},
  };
  for (const HeatPumpCase& c : heatPumpCases) {
    SCOPED_TRACE(c.name);
    datasetStatus = c.status;
    dataset1[QStringLiteral("5000001")] = c.body;
    // Both datasets give the same body, so the expected failure does not depend on which of them
    // was asked last.
    dataset2[QStringLiteral("5000001")] = c.body;
    place(c.where, "ENERGYSTAR_LOOKUP_HOST");
    TKVARNEnergyStarModeleInfo info;
    bool raised = false;
    try {
      TKVARNWebUtils::GetESModeleInfo(QStringLiteral("5000001"), info);
    } catch (const EKVHTTPException& e) {
      raised = true;
      EXPECT_EQ(e.Echec(), c.echec);
    }
    EXPECT_EQ(raised, c.raises);
    // Checked whether or not the call raised: the reason must be stored in the record before the
    // exception leaves, so that a caller holding just the record still knows it.
    EXPECT_EQ(info.Echec, c.echec) << info.Echec.Cause().toStdString();
  }

  environment.connected = false;
  TKVARNDLCModeleInfo lightingInfo;
  TKVARNEnergyStarModeleInfo heatPumpInfo;
  EXPECT_THROW(TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("P"), lightingInfo), Kvarn::Framework::EVeskException);
  EXPECT_THROW(TKVARNWebUtils::GetESModeleInfo(QStringLiteral("5000001"), heatPumpInfo), Kvarn::Framework::EVeskException);
  // Even the failure found before a request is made is left in the record.
  EXPECT_EQ(lightingInfo.Echec, TKVHTTPEchec{G::SansConnexion});
  EXPECT_EQ(heatPumpInfo.Echec, TKVHTTPEchec{G::SansConnexion});
}

TEST_F(Lookup, AnswerCacheWhileADebuggerIsAttached) {
  const QByteArray answer = R"({"status": {"return": "success", "product": "C/1"}, "result": {}})";
  // Sent compressed, so that the cached file can show whether it was written before or after
  // inflating.
  lighting[QStringLiteral("C/1")] = {"200 OK", {{"Content-Encoding", "gzip"}}, Testing::Gzip(answer)};
  lighting[QStringLiteral("C/2")] = {"200 OK", {}, answer};
  dataset1[QStringLiteral("3000001")] = "[]";
  dataset2[QStringLiteral("3000001")] = Model(R"(, "cooling_capacity_btu_h": "12000")");
  const QString cache = environment.CacheFolder();

  // Without a debugger nothing is kept.
  TKVARNDLCModeleInfo info;
  EXPECT_TRUE(TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("C/2"), info));
  EXPECT_TRUE(QDir(cache).isEmpty());

  environment.debugger = true;
  EXPECT_TRUE(TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("C/1"), info));
  EXPECT_TRUE(info.DLCResponded);
  // The slash of the product code becomes an underscore, as it would otherwise name a subfolder:
  // "C/1" is kept as C_1.json.
  EXPECT_EQ(ReadFile(cache + QStringLiteral("C_1.json")), answer);  // inflated
  TKVARNEnergyStarModeleInfo model;
  EXPECT_TRUE(TKVARNWebUtils::GetESModeleInfo(QStringLiteral("3000001"), model));
  // The empty array of the first dataset is kept too. Without it, a later lookup would have to ask
  // the server again before turning to the second dataset.
  EXPECT_EQ(ReadFile(cache + QStringLiteral("ENERGYSTAR1/3000001.json")), "[]");
  EXPECT_EQ(ReadFile(cache + QStringLiteral("ENERGYSTAR2/3000001.json")), dataset2[QStringLiteral("3000001")]);
  const qsizetype asked = server.requests.size();

  // Read back instead of asking.
  lighting.clear();
  // With its tables emptied, the server has no usable answer left for these lookups, so success
  // below can come only from the files.
  dataset2.clear();
  EXPECT_TRUE(TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("C/1"), info));
  // The record is the one used above, where this flag was true, so reading from the cache has to
  // turn it off: it tells that the service itself answered, not that an answer was found.
  EXPECT_FALSE(info.DLCResponded);
  EXPECT_TRUE(info.EstValide);
  EXPECT_TRUE(TKVARNWebUtils::GetESModeleInfo(QStringLiteral("3000001"), model));
  EXPECT_TRUE(model.EstValide);
  EXPECT_EQ(model.URLUsed, QStringLiteral("Mini-Split"));
  EXPECT_EQ(server.requests.size(), asked);
}

TEST_F(Lookup, DeveloperKeySwitchesWhileADebuggerIsAttached) {
  TKVARNDLCModeleInfo info;
  TKVARNEnergyStarModeleInfo model;
  const QString normal = QStringLiteral("https://") + server.Host() + QStringLiteral("/tools/ssldetailedlookup?product=K");

  // Keys mean nothing without a debugger.
  environment.keys = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
  EXPECT_TRUE(TKVARNWebUtils::ConnexionInternetFonctionnelle());
  EXPECT_EQ(TKVARNWebUtils::URLRechercheDLC(QStringLiteral("K")), normal);

  // The same three keys are still held. With the debugger they now simulate a lost connection, and
  // the lookup stops with its usual message.
  environment.debugger = true;
  EXPECT_FALSE(TKVARNWebUtils::ConnexionInternetFonctionnelle());
  EXPECT_EQ(Kvarn::Testing::MessageOf([&] { TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("K"), info); }),
            QStringLiteral("Aucune connexion internet."));

  environment.keys = Qt::ShiftModifier;
  EXPECT_TRUE(TKVARNWebUtils::ConnexionInternetFonctionnelle());
  // Shift alone spoils the path, so the server answers 404. The result is of no interest here;
  // what counts is the address asked for.
  TKVARNWebUtils::GetDLCModeleInfo(QStringLiteral("K"), info);
  ASSERT_FALSE(server.requests.isEmpty());
  EXPECT_EQ(server.requests.last().target, "/tttools/ssldetailedlookup?product=K");

  environment.keys = Qt::ControlModifier;
  EXPECT_EQ(TKVARNWebUtils::URLRechercheDLC(QStringLiteral("K")),
            QStringLiteral("https://127.0.0.1/tools/ssldetailedlookup?product=K"));
  // The list still holds the Shift request, and the count below must cover the heat pump lookup
  // alone.
  server.requests.clear();
  dataset1[QStringLiteral("4000001")] = Model(R"(, "cooling_capacity_btu_h": "12000")");
  EXPECT_TRUE(TKVARNWebUtils::GetESModeleInfo(QStringLiteral("4000001"), model));
  EXPECT_TRUE(model.EstValide);
  ASSERT_EQ(server.requests.size(), 1);
  // With Control held, the lookup goes to the mock host setting, which the fixture points at the
  // same server, and puts the identifier in the path instead of a query. A single request is
  // enough, since the first answer has the model.
  EXPECT_EQ(server.requests[0].target, "/pd_id=4000001");
}

}  // namespace
}  // namespace Kvarn::Web
