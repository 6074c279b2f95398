#include "ARNGzip.h"
#include "ARNHttpClient.h"
#include "WebTestSupport.h"

#include <QBuffer>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace Kvarn::inline Web {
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

// Plain or compressed, an answer is held to the cap as it arrives: one
// announced beyond it is refused at its headers, an endless one as soon as
// it passes the cap, long before the timeout.
TEST(HttpClient, RefusesAnswersBeyondTheCapAsTheyArrive) {
  SettingsScope settings({{QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("5000")},
                          {QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile}});
  TestServer server(TestServer::Mode::Tls);
  // What reaches the connection before the client stops: the cap, and what
  // the sockets' buffers hold on the way.
  constexpr qint64 kBound = 2 * kMaxInflatedAnswer;
  const TestReply endless{"200 OK", {}, {}, 0, 4 * kMaxInflatedAnswer};
  TestReply endlessGzip = endless;
  endlessGzip.headers = {{"Content-Encoding", "gzip"}};
  struct Case {
    const char* what;
    TestReply reply;
    bool refused;
  };
  const Case cases[] = {
      {"exactly the cap", {"200 OK", {}, QByteArray(kMaxInflatedAnswer, 'x')}, false},
      {"announced one byte beyond the cap", {"200 OK", {}, QByteArray(kMaxInflatedAnswer + 1, 'x')}, true},
      {"endless", endless, true},
      {"endless, said to be gzip", endlessGzip, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.handler = [&](const TestRequest&) { return c.reply; };
    server.bytesStreamed = 0;
    TKVHTTPClient client;
    try {
      const TKVHTTPResponse response = client.Get(QUrl(server.Url(QStringLiteral("/sans-fin"))));
      EXPECT_FALSE(c.refused) << "accepted " << response.Body.size() << " bytes";
      EXPECT_EQ(response.Body, c.reply.body);
    } catch (const EKVHTTPAnswerException& e) {
      EXPECT_TRUE(c.refused);
      EXPECT_STREQ(e.what(), "Réponse illisible ou trop volumineuse.");
      EXPECT_EQ(e.Echec().Genre, TKVHTTPGenreEchec::Illisible);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_LT(server.bytesStreamed, kBound);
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

// The cancellation of a scope, triggered from the wait's own loop after
// `afterMs`.
struct CancelLater {
  explicit CancelLater(int afterMs) { QTimer::singleShot(afterMs, [this] { cancel.Cancel(); }); }
  Kvarn::Framework::TVeskCancellation cancel;
  TKVHTTPCancelScope scope{cancel};
};

TEST(HttpClient, ACancelledRequestEndsAtOnceAndIsNoFailure) {
  SettingsScope settings({{QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("20000")}});
  TestServer server;
  server.handler = [](const TestRequest&) { return TestReply{"200 OK", {}, "late", 8000}; };
  QBuffer target;
  target.open(QIODevice::WriteOnly);
  const std::function<void()> requests[] = {
      [&] { TKVHTTPClient().Get(QUrl(server.Url(QStringLiteral("/lent")))); },
      [&] { TKVHTTPClient().Download(QUrl(server.Url(QStringLiteral("/lent"))), target, 1000); },
  };
  for (const auto& request : requests) {
    const CancelLater later(100);
    try {
      request();
      ADD_FAILURE() << "the request waited for its answer";
    } catch (const EKVHTTPCancelled&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "a cancel taken for a failure: " << e.what();
    }
    // A request started once the scope is cancelled raises too.
    EXPECT_THROW(request(), EKVHTTPCancelled);
  }
  EXPECT_TRUE(target.data().isEmpty());
  // Outside the scope, requests are not cancellable and run to their end.
  EXPECT_EQ(TKVHTTPCancelScope::Current(), nullptr);
  server.handler = [](const TestRequest&) { return TestReply{"200 OK", {}, "vite"}; };
  EXPECT_EQ(TKVHTTPClient().Get(QUrl(server.Url(QStringLiteral("/vite")))).Body, "vite");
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

// An answer without Content-Length: its end is the end of the connection.
class UnsizedServer {
public:
  explicit UnsizedServer(QByteArray body) : FBody(std::move(body)) {
    EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = FServer.nextPendingConnection();
      socket->setParent(&FServer);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        if (!socket->readAll().contains("\r\n\r\n")) return;
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + FBody);
        socket->disconnectFromHost();
      });
    });
  }
  QUrl Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/fichier").arg(FServer.serverPort())); }

private:
  QByteArray FBody;
  QTcpServer FServer;
};

TEST(HttpClient, DownloadWritesTheBodyAsSentWithinTheCap) {
  TestServer server;
  server.handler = [](const TestRequest& request) {
    if (request.target == "/absent") return TestReply{"404 Not Found", {}, "introuvable"};
    return TestReply{"200 OK", {{"Content-Encoding", "gzip"}}, QByteArray(1000, 'x')};
  };
  const QByteArray big(1000, 'x');
  UnsizedServer unsized(big);
  struct Case {
    const char* what;
    QUrl url;
    qint64 cap;
    int status;  // 0: the answer is refused
    QByteArray written;
  };
  const Case cases[] = {
      {"a body, never inflated", QUrl(server.Url(QStringLiteral("/fichier"))), 1000, 200, big},
      {"a 404 with its body", QUrl(server.Url(QStringLiteral("/absent"))), 1000, 404, "introuvable"},
      {"announced beyond the cap", QUrl(server.Url(QStringLiteral("/fichier"))), 999, 0, {}},
      {"unannounced, exactly the cap", unsized.Url(), 1000, 200, big},
      {"unannounced, beyond the cap", unsized.Url(), 999, 0, {}},
  };
  SettingsScope settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TKVHTTPClient client;
    if (c.status == 0) {
      EXPECT_THROW(client.Download(c.url, target, c.cap), EKVHTTPAnswerException);
      EXPECT_LE(target.data().size(), c.cap);
    } else {
      EXPECT_EQ(client.Download(c.url, target, c.cap), c.status);
      EXPECT_EQ(target.data(), c.written);
    }
  }
  ASSERT_FALSE(server.requests.isEmpty());
  EXPECT_EQ(server.requests[0].Header("accept-encoding"), "identity");

  QBuffer readOnly;
  readOnly.open(QIODevice::ReadOnly);
  EXPECT_THROW(TKVHTTPClient().Download(QUrl(server.Url(QStringLiteral("/fichier"))), readOnly, 1000),
               EKVHTTPAnswerException);
}

TEST(HttpClient, DownloadTimeIsBoundedByTheClient) {
  TestServer server;
  server.handler = [](const TestRequest&) {
    TestReply reply{"200 OK", {}, "tard"};
    reply.delayMs = 3000;
    return reply;
  };
  SettingsScope settings;
  TKVHTTPClient client;
  client.SetTimeoutMs(200);
  EXPECT_EQ(client.TimeoutMs(), 200);
  QBuffer target;
  target.open(QIODevice::WriteOnly);
  EXPECT_THROW(client.Download(QUrl(server.Url(QStringLiteral("/lent"))), target, 1000), EKVHTTPClientException);
  EXPECT_TRUE(target.data().isEmpty());
}

}  // namespace
}  // namespace Kvarn::Web
