/*
 * Runs the new-version check against a local TLS server and examines the record it leaves. A test
 * sets `reply`, forces a check, which sends the request itself, then reads the result through
 * InfoNouvelleVersion. That reading takes no argument and may answer from a record already held,
 * so each test begins with a forced check. The number of requests the server has received tells an
 * answer from the record from a new download. One test uses TKVARNVerificationNouvelleVersion
 * instead, which hands the record to a callback once the event loop runs.
 */
#include "ARNNewVersion.h"
#include "ARNWebUtils.h"
#include "WebTestSupport.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace Kvarn::inline Web {
namespace {

using Testing::TestReply;
using Testing::TestRequest;
using Testing::TestServer;

const char kPath[] = "/data/affaires/json/maj-arn.json";

// The maker's host is an HTTPS server of the test.
class NewVersion : public ::testing::Test {
protected:
  NewVersion()
      : server(TestServer::Mode::Tls),
        settings({{QStringLiteral("MAKER_WEB_HOST"), server.Host()},
                  {QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile}}) {
    // Reads `reply` when a request arrives, so a test can change it between two checks. A request
    // for another target gets 404, which would make the check fail rather than pass unnoticed.
    server.handler = [this](const TestRequest& r) {
      return r.target == kPath ? reply : TestReply{"404 Not Found", {}, {}};
    };
  }

  Testing::EnvironmentScope environment;
  // Must stay declared before `settings`, whose initializer calls server.Host(): members are
  // initialized in order of declaration, whatever the order of the constructor's list.
  TestServer server;
  Testing::SettingsScope settings;
  TestReply reply;
};

TEST_F(NewVersion, DocumentRead) {
  reply.body = R"({"version": "5.2.1", "urlTelechargement": "https://maker.test/ARN-5.2.1.exe",
                   "miseEnGarde": "Fermez ARN avant l’installation.", "messageAmelioration": "Cette version apporte :",
                   "ameliorations": ["Calcul corrigé", "Nouvelle mesure", 3]})";
  reply.headers = {{"Content-Encoding", "gzip"}};
  // Kept before the body is compressed, because RawJSON must hold the decoded text and not the
  // gzip bytes.
  const QByteArray text = reply.body;
  reply.body = Testing::Gzip(text);
  // Taken before the forced check, so that LastChecked can be bounded from below.
  const QDateTime before = QDateTime::currentDateTime();
  TKVARNWebUtils::ForceCheckNewVersion();
  const TKVARNNewVersionInfo info = InfoNouvelleVersion();

  // One request for two calls: the reading reuses what the forced check downloaded. The test stops
  // here on another count, since the next lines index the first request.
  ASSERT_EQ(server.requests.size(), 1);
  EXPECT_EQ(server.requests[0].Header("Accept"), "application/json");
  EXPECT_EQ(server.requests[0].Header("Accept-Encoding"), "gzip,identity");
  EXPECT_TRUE(info.Responded);
  EXPECT_TRUE(info.Valid);
  EXPECT_GE(info.LastChecked, before);
  EXPECT_EQ(info.RawJSON, QString::fromUtf8(text));
  EXPECT_EQ(info.VersionNumber, QStringLiteral("5.2.1"));
  EXPECT_EQ(info.URLDownload, QStringLiteral("https://maker.test/ARN-5.2.1.exe"));
  EXPECT_EQ(info.MiseEnGarde, QStringLiteral("Fermez ARN avant l’installation."));
  EXPECT_EQ(info.MessageAmelioration, QStringLiteral("Cette version apporte :"));
  // The third element is the JSON number 3, not a string; it is kept as the text "3" rather than
  // dropped.
  EXPECT_EQ(info.Ameliorations, (QStringList{QStringLiteral("Calcul corrigé"), QStringLiteral("Nouvelle mesure"),
                                             QStringLiteral("3")}));
  EXPECT_TRUE(VersionPlusRecente(info, QStringLiteral("5.1")));
}

TEST_F(NewVersion, DocumentsOfEveryKind) {
  struct Case {
    const char* name;
    TestReply reply;
    bool responded;
    bool valid;
    QString version;
    QString url;
  };
  const Case cases[] = {
      {"without improvement message", {"200 OK", {}, R"({"version": "5.1"})"}, true, true, "5.1", ""},
      {"plain http download", {"200 OK", {}, R"({"version": "5.3", "urlTelechargement": "http://maker.test/a"})"},
       true, true, "5.3", ""},
      {"script download", {"200 OK", {}, R"j({"urlTelechargement": "javascript:alert(1)"})j"}, true, true, "", ""},
      {"file download", {"200 OK", {}, R"({"urlTelechargement": "file:///tmp/setup"})"}, true, true, "", ""},
      {"upper-case scheme", {"200 OK", {}, R"({"urlTelechargement": "HTTPS://maker.test/a"})"}, true, true, "",
       "HTTPS://maker.test/a"},
      {"not JSON", {"200 OK", {}, "<html>maintenance</html>"}, true, false, "", ""},
      {"empty", {"200 OK", {}, {}}, true, false, "", ""},
      {"not found", {"404 Not Found", {}, R"({"version": "9.9"})"}, false, false, "", ""},
  };
  for (const Case& c : cases) {
    reply = c.reply;
    TKVARNWebUtils::ForceCheckNewVersion();
    const TKVARNNewVersionInfo info = InfoNouvelleVersion();
    EXPECT_EQ(info.Responded, c.responded) << c.name;
    EXPECT_EQ(info.Valid, c.valid) << c.name;
    // LastChecked is set exactly when the record is valid, so a failed case must also clear the
    // time left by the case before it.
    EXPECT_EQ(info.LastChecked.isNull(), !c.valid) << c.name;
    EXPECT_EQ(info.VersionNumber, c.version) << c.name;
    EXPECT_EQ(info.URLDownload, c.url) << c.name;
    EXPECT_TRUE(info.MessageAmelioration.isEmpty()) << c.name;
    EXPECT_TRUE(info.Ameliorations.isEmpty()) << c.name;
  }
}

// A list of improvements is read up to its hundredth, in order: a longer
// one costs no more.
TEST_F(NewVersion, TheFirstHundredImprovementsAreRead) {
  // The limit itself, one past it, and a list far beyond it.
  for (const int count : {100, 101, 400000}) {
    SCOPED_TRACE(count);
    QByteArray list;
    // The comma goes before every element but the first, giving "1","2","3" with no trailing
    // comma, which would make the document malformed.
    for (int i = 1; i <= count; ++i) list += (i > 1 ? ",\"" : "\"") + QByteArray::number(i) + '"';
    reply.body = R"({"version": "9.0", "ameliorations": [)" + list + "]}";
    TKVARNWebUtils::ForceCheckNewVersion();
    const TKVARNNewVersionInfo info = InfoNouvelleVersion();
    EXPECT_EQ(info.VersionNumber, QStringLiteral("9.0"));
    // Stops the test on a wrong size, because first() and last() need a list that is not empty.
    ASSERT_EQ(info.Ameliorations.size(), 100);
    EXPECT_EQ(info.Ameliorations.first(), QStringLiteral("1"));
    EXPECT_EQ(info.Ameliorations.last(), QStringLiteral("100"));
  }
}

// An answer that cannot be read as the document is a failed check, never a
// document without a newer version.
TEST_F(NewVersion, AnAnswerThatCannotBeReadTellsNothing) {
  // A second address, so that it counts as another host. Its version 99.0 would show as newer if
  // the redirect were followed.
  TestServer other(TestServer::Mode::Tls, QHostAddress(QStringLiteral("127.0.0.2")));
  other.handler = [](const TestRequest&) { return TestReply{"200 OK", {}, R"({"version": "99.0"})"}; };
  // The brackets balance, so only the depth of nesting can make this document unreadable.
  const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
  struct Case {
    const char* name;
    TestReply reply;
    // Three outcomes: true for newer, false for read but not newer, nullopt when the answer tells
    // nothing.
    std::optional<bool> newer;  // against 5.1
  };
  // "5.1.0" against 5.1 gives false, so a missing last part counts as zero. The malformed and
  // error cases carry 9.0, which would give true if their text were used in spite of the fault.
  const Case cases[] = {
      {"newer", {"200 OK", {}, R"({"version": "5.2"})"}, true},
      {"the same", {"200 OK", {}, R"({"version": "5.1.0"})"}, false},
      {"malformed", {"200 OK", {}, R"({"version": "9.0",})"}, std::nullopt},
      {"cut short", {"200 OK", {}, R"({"version": "9.)"}, std::nullopt},
      {"empty", {"200 OK", {}, {}}, std::nullopt},
      {"200,000 deep", {"200 OK", {}, deep}, std::nullopt},
      {"a bare text", {"200 OK", {}, R"("9.0")"}, std::nullopt},
      {"no version", {"200 OK", {}, R"({"miseEnGarde": "Attention"})"}, std::nullopt},
      {"a version that is no number", {"200 OK", {}, R"({"version": "cinq"})"}, std::nullopt},
      {"a redirect to a file", {"302 Found", {{"Location", "file:///etc/maj-arn.json"}}, {}}, std::nullopt},
      {"a redirect to another host", {"302 Found", {{"Location", other.Url(QStringLiteral("/maj.json")).toLatin1()}}, {}},
       std::nullopt},
      {"an error", {"500 Internal Server Error", {}, R"({"version": "9.0"})"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reply = c.reply;
    TKVARNWebUtils::ForceCheckNewVersion();
    const TKVARNNewVersionInfo info = InfoNouvelleVersion();
    EXPECT_EQ(NouvelleVersionPubliee(info, QStringLiteral("5.1")), c.newer);
    // VersionPlusRecente folds "not known" into false; only NouvelleVersionPubliee keeps the two
    // apart.
    EXPECT_EQ(VersionPlusRecente(info, QStringLiteral("5.1")), c.newer.value_or(false));
  }
  EXPECT_TRUE(other.requests.isEmpty());
}

// The check that its caller does not wait for fills the same record, once.
TEST_F(NewVersion, ACheckNotWaitedForFillsTheRecordLater) {
  reply.body = R"({"version": "5.3"})";
  // Holds the answer back long enough for the abandoned check below to be destroyed before it
  // arrives.
  reply.delayMs = 200;
  std::vector<QString> seen;
  const auto note = [&](const TKVARNNewVersionInfo& info) { seen.push_back(info.VersionNumber); };
  {
    // The first argument forces a request, as ForceCheckNewVersion does; with false, a fresh
    // record is enough.
    TKVARNVerificationNouvelleVersion check(true, note);
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 10000));
  }
  EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("5.3")});
  EXPECT_EQ(InfoNouvelleVersion().VersionNumber, QStringLiteral("5.3"));
  EXPECT_EQ(server.requests.size(), 1);

  // Fresh: answered from the record, without a request.
  {
    TKVARNVerificationNouvelleVersion check(false, note);
    // Even an answer from the record comes through the event loop, never from within the
    // constructor, so a caller can rely on one order of events.
    EXPECT_EQ(seen.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 10000));
  }
  EXPECT_EQ(seen.back(), QStringLiteral("5.3"));
  EXPECT_EQ(server.requests.size(), 1);

  // Abandoned: never answered.
  {
    // Destroyed at once, while its answer is still pending.
    TKVARNVerificationNouvelleVersion check(true, note);
  }
  // Twice the reply's delay of 200 ms, so a late call to `note` would have had time to show.
  QTest::qWait(400);
  EXPECT_EQ(seen.size(), 2);
}

// The running count of requests is the measure here: 1 after the first check and two readings, 2
// after the second forced check.
TEST_F(NewVersion, AskedOncePerDayUnlessForcedOrFailed) {
  reply.body = R"({"version": "5.1"})";
  TKVARNWebUtils::ForceCheckNewVersion();
  EXPECT_EQ(InfoNouvelleVersion().VersionNumber, QStringLiteral("5.1"));
  EXPECT_EQ(InfoNouvelleVersion().VersionNumber, QStringLiteral("5.1"));
  EXPECT_EQ(server.requests.size(), 1);

  reply.body = R"({"version": "5.2"})";
  TKVARNWebUtils::ForceCheckNewVersion();
  EXPECT_EQ(InfoNouvelleVersion().VersionNumber, QStringLiteral("5.2"));
  EXPECT_EQ(server.requests.size(), 2);

  // A failed download is tried again at the next reading.
  reply = {"503 Service Unavailable", {}, {}};
  // Two requests are added, from 2 to 4: the forced check fails, and the reading that follows
  // tries again instead of keeping the failure.
  TKVARNWebUtils::ForceCheckNewVersion();
  EXPECT_FALSE(InfoNouvelleVersion().Responded);
  EXPECT_EQ(server.requests.size(), 4);

  // Without a connection nothing is sent, so the count stays at 4, and version 5.2 read earlier is
  // not offered in its place.
  environment.connected = false;
  TKVARNWebUtils::ForceCheckNewVersion();
  const TKVARNNewVersionInfo offline = InfoNouvelleVersion();
  EXPECT_FALSE(offline.Valid);
  EXPECT_TRUE(offline.VersionNumber.isEmpty());
  EXPECT_FALSE(VersionPlusRecente(offline, QStringLiteral("5.1")));
  EXPECT_EQ(server.requests.size(), 4);
}

TEST_F(NewVersion, CopyWrittenNeverReadWhileADebuggerIsAttached) {
  const QString copy = environment.CacheFolder() + QStringLiteral("NewVersion.json");
  reply.body = R"({"version": "5.1"})";
  TKVARNWebUtils::ForceCheckNewVersion();
  EXPECT_FALSE(QFile::exists(copy));

  environment.debugger = true;
  TKVARNWebUtils::ForceCheckNewVersion();
  QFile written(copy);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), reply.body);

  // The copy now exists and holds 5.1, so reading 5.4 shows that the answer came from the server.
  reply.body = R"({"version": "5.4"})";
  TKVARNWebUtils::ForceCheckNewVersion();
  EXPECT_EQ(InfoNouvelleVersion().VersionNumber, QStringLiteral("5.4"));
  // The first readAll left the position at the end of the file.
  written.seek(0);
  EXPECT_EQ(written.readAll(), R"({"version": "5.1"})");
  // One request for each of the three forced checks, none for the reading.
  EXPECT_EQ(server.requests.size(), 3);
}

}  // namespace
}  // namespace Kvarn::Web
