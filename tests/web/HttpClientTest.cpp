#include "ARNGzip.h"
#include "ARNHttpClient.h"
#include "WebTestSupport.h"

#include <gtest/gtest.h>

namespace KV::ARN {
namespace {

using Testing::SettingsScope;
using Testing::TestReply;
using Testing::TestRequest;
using Testing::TestServer;

TEST(Gzip, InflatesWholeStreamsWithinTheCap) {
  const QByteArray text = "{\"a\": \"é\"}";
  const QByteArray member = Testing::Gzip(text);
  const QByteArray big(1000, 'x');
  struct Case {
    const char* name;
    QByteArray input;
    qsizetype limit;
    std::optional<QByteArray> expected;
  };
  const Case cases[] = {
      {"one member", member, kMaxInflatedAnswer, text},
      {"two members", member + Testing::Gzip("!"), kMaxInflatedAnswer, text + "!"},
      {"exactly the cap", Testing::Gzip(big), 1000, big},
      {"one byte over the cap", Testing::Gzip(big), 999, std::nullopt},
      {"truncated", member.left(member.size() - 5), kMaxInflatedAnswer, std::nullopt},
      {"not gzip", "{\"a\": 1}", kMaxInflatedAnswer, std::nullopt},
      {"gzip then garbage", member + "garbage", kMaxInflatedAnswer, std::nullopt},
      {"nothing", QByteArray(), kMaxInflatedAnswer, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecompresserGZip(c.input, c.limit), c.expected) << c.name;
}

TEST(HttpClient, SendsItsHeadersAndReadsEveryAnswer) {
  TestServer server;
  QHash<QByteArray, TestReply> replies;
  const QByteArray json = R"({"status": {"return": "success"}})";
  replies["/identity"] = {"200 OK", {}, json};
  replies["/gzip"] = {"200 OK", {{"Content-Encoding", "gzip"}}, Testing::Gzip(json)};
  replies["/GZIP"] = {"200 OK", {{"Content-Encoding", "GZip"}}, Testing::Gzip(json)};
  replies["/notfound"] = {"404 Not Found", {}, json};
  replies["/unavailable"] = {"503 Service Unavailable", {}, {}};
  replies["/deflate"] = {"200 OK", {{"Content-Encoding", "deflate"}}, "raw"};
  server.handler = [&](const TestRequest& r) { return replies.value(r.target); };

  struct Case {
    const char* target;
    int status;
    QByteArray body;
  };
  const Case cases[] = {
      {"/identity", 200, json},  {"/gzip", 200, json},        {"/GZIP", 200, json},
      {"/notfound", 404, json},  {"/unavailable", 503, {}},   {"/deflate", 200, "raw"},
  };
  for (const Case& c : cases) {
    TKVHTTPClient client;
    client.SetCustomHeader("X-App-Token", "first");
    client.SetCustomHeader("x-app-token", "jeton");
    const TKVHTTPResponse response = client.Get(QUrl(server.Url(QString::fromLatin1(c.target))));
    EXPECT_EQ(response.StatusCode, c.status) << c.target;
    EXPECT_EQ(response.Body, c.body) << c.target;
  }
  ASSERT_EQ(server.requests.size(), std::size(cases));
  for (const TestRequest& r : server.requests) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.Header("Accept"), "application/json");
    EXPECT_EQ(r.Header("Accept-Encoding"), "gzip,identity");
    EXPECT_EQ(r.Header("X-App-Token"), "jeton");
    EXPECT_FALSE(r.headers.contains("authorization"));
  }
}

TEST(HttpClient, RefusesBodiesThatDoNotInflateOrInflateTooFar) {
  TestServer server;
  const QByteArray huge = Testing::Gzip(QByteArray(kMaxInflatedAnswer + 1, ' '));
  server.handler = [&](const TestRequest& r) {
    return TestReply{"200 OK", {{"Content-Encoding", "gzip"}}, r.target == "/huge" ? huge : "not gzip at all"};
  };
  for (const char* target : {"/broken", "/huge"}) {
    TKVHTTPClient client;
    EXPECT_THROW(client.Get(QUrl(server.Url(QString::fromLatin1(target)))), EKVHTTPAnswerException) << target;
  }
}

TEST(HttpClient, FailsWithoutAnAnswerInBoundedTime) {
  SettingsScope settings({{QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("250")}});
  TestServer server;
  // Answers well after the timeout: a client that waited would get it.
  server.handler = [](const TestRequest&) { return TestReply{"200 OK", {}, "late", 5000}; };
  TKVHTTPClient client;
  EXPECT_EQ(client.TimeoutMs(), 250);
  EXPECT_THROW(client.Get(QUrl(server.Url(QStringLiteral("/slow")))), EKVHTTPClientException);
  EXPECT_EQ(server.requests.size(), 1);

  const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(Testing::ClosedPort());
  EXPECT_THROW(client.Get(QUrl(refused)), EKVHTTPClientException);
  EXPECT_THROW(client.Get(QUrl(QStringLiteral("https:///tools"))), EKVHTTPClientException);
}

TEST(HttpClient, TimeoutSettingFallsBackToFifteenSeconds) {
  for (const char* value : {"0", "-5", "quinze"}) {
    SettingsScope settings({{QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QString::fromLatin1(value)}});
    EXPECT_EQ(TKVHTTPClient().TimeoutMs(), 15000) << value;
  }
  SettingsScope none;
  EXPECT_EQ(TKVHTTPClient().TimeoutMs(), 15000);
}

TEST(HttpClient, VerifiesTheServerCertificate) {
  TestServer server(TestServer::Mode::Tls);
  server.handler = [](const TestRequest&) { return TestReply{"200 OK", {}, "[]"}; };
  const QUrl url(server.Url(QStringLiteral("/secure")));

  {
    SettingsScope trusted({{QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile}});
    EXPECT_EQ(TKVHTTPClient().Get(url).Body, "[]");
  }
  {
    SettingsScope systemRoots;
    EXPECT_THROW(TKVHTTPClient().Get(url), EKVHTTPClientException);
  }
  {
    SettingsScope missingFile({{QStringLiteral("WEB_CA_CERTIFICATES_FILE"), QStringLiteral("/nonexistent/ca.pem")}});
    EXPECT_THROW(TKVHTTPClient().Get(url), EKVHTTPClientException);
  }
  EXPECT_EQ(server.requests.size(), 1);
}

}  // namespace
}  // namespace KV::ARN
