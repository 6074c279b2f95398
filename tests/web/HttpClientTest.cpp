/*
 * Exercises the HTTP client against servers that run inside the test process. A typical test opens
 * a settings scope, starts a TestServer, gives it a handler that turns a request into a reply,
 * then creates a client inside that scope and checks both what came back and what the server
 * recorded. Get and Download block until the answer is in, while GetLater hands it to a callback
 * from the event loop. Failures are told apart by exception type and by the kind held in Echec,
 * and the server's request list and streamed byte count show how early the client stopped.
 */
#include "ARNGzip.h"
#include "ARNHttpClient.h"
#include "WebTestSupport.h"

#include <QBuffer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace Kvarn::inline Web {
namespace {

using Testing::SettingsScope;
using Testing::TestReply;
using Testing::TestRequest;
using Testing::TestServer;

// The settings of a test against the HTTPS server of the test, trusted
// through the certificate setting, with `more`.
QHash<QString, QString> Trusting(QHash<QString, QString> more = {}) {
  // insert replaces a value already present under this key, so a caller cannot pass another
  // certificate file through `more`.
  more.insert(QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile);
  return more;
}

// The limit counts inflated bytes and is inclusive: 1000 bytes pass a limit of 1000 and fail one
// of 999. A failure yields no value at all, never the part inflated so far.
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
  // A gzip member ends with an 8-byte trailer holding checksum and length. Cutting 5 bytes leaves
  // the compressed data whole and only the trailer short, so the truncated case shows that
  // inflating all the text is not enough. Members may follow one another and their texts are
  // joined, but other bytes after a member spoil the whole input.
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
  // The comparison is between optionals, so a refusal (nullopt) is not mistaken for a successful
  // empty result.
  for (const Case& c : cases) EXPECT_EQ(DecompresserGZip(c.input, c.limit), c.expected) << c.name;
}

TEST(HttpClient, SendsItsHeadersAndReadsEveryAnswer) {
  SettingsScope settings(Trusting());
  TestServer server(TestServer::Mode::Tls);
  QHash<QByteArray, TestReply> replies;
  const QByteArray json = R"({"status": {"return": "success"}})";
  replies["/identity"] = {"200 OK", {}, json};
  replies["/gzip"] = {"200 OK", {{"Content-Encoding", "gzip"}}, Testing::Gzip(json)};
  // Same coding as above in another letter case: the client has to compare the name of the coding
  // without regard to case.
  replies["/GZIP"] = {"200 OK", {{"Content-Encoding", "GZip"}}, Testing::Gzip(json)};
  replies["/notfound"] = {"404 Not Found", {}, json};
  replies["/unavailable"] = {"503 Service Unavailable", {}, {}};
  // A coding other than gzip is neither decoded nor refused; the bytes are handed over as they
  // came.
  replies["/deflate"] = {"200 OK", {{"Content-Encoding", "deflate"}}, "raw"};
  // The handler holds `replies` by reference and looks it up at each request, which is why the
  // chunked entry can still be added further down, before the first request.
  server.handler = [&](const TestRequest& r) { return replies.value(r.target); };

  struct Case {
    const char* target;
    int status;
    QByteArray body;
  };
  const Case cases[] = {
      {"/identity", 200, json},  {"/gzip", 200, json},        {"/GZIP", 200, json},
      {"/notfound", 404, json},  {"/unavailable", 503, {}},   {"/deflate", 200, "raw"},
      {"/chunked", 200, json},
  };
  // The body in pieces of a few bytes, with an extension and a trailer.
  QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // The JSON is 33 bytes long, so this gives four pieces of 7 bytes and a last one of 5; mid stops
  // at the end of the data by itself.
  for (qsizetype i = 0; i < json.size(); i += 7) {
    const QByteArray piece = json.mid(i, 7);
    // Chunk sizes are hexadecimal in HTTP, hence base 16. The first piece goes out as "7;x=1", its
    // 7 bytes and a line end, and the client must skip the extension after the semicolon.
    chunked += QByteArray::number(piece.size(), 16) + ";x=1\r\n" + piece + "\r\n";
  }
  chunked += "0\r\nX-Fin: oui\r\n\r\n";
  // The last field marks a reply whose body already contains its own status line and headers, as
  // the chunk framing has to reach the client exactly as written above.
  replies["/chunked"] = {"200 OK", {}, chunked, 0, 0, 0, true};
  for (const Case& c : cases) {
    TKVHTTPClient client;
    // The same header is set twice in different letter case. The server must see "jeton" alone, so
    // the second call replaces the first value instead of adding a second line.
    client.SetCustomHeader("X-App-Token", "first");
    client.SetCustomHeader("x-app-token", "jeton");
    const TKVHTTPResponse response = client.Get(QUrl(server.Url(QString::fromLatin1(c.target))));
    EXPECT_EQ(response.StatusCode, c.status) << c.target;
    EXPECT_EQ(response.Body, c.body) << c.target;
  }
  // One request per case: an error status such as 503 is returned to the caller and not retried.
  ASSERT_EQ(server.requests.size(), std::size(cases));
  for (const TestRequest& r : server.requests) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.Header("Accept"), "application/json");
    EXPECT_EQ(r.Header("Accept-Encoding"), "gzip,identity");
    EXPECT_EQ(r.Header("X-App-Token"), "jeton");
    EXPECT_EQ(r.Header("Host"), server.Host().toLatin1());
    EXPECT_FALSE(r.headers.contains("authorization"));
  }
}

TEST(HttpClient, RefusesBodiesThatDoNotInflateOrInflateTooFar) {
  SettingsScope settings(Trusting());
  TestServer server(TestServer::Mode::Tls);
  // A long run of one character compresses to a small fraction of its size, so this body arrives
  // well under the cap and exceeds it, by one byte, only while being inflated.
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
  // The stream is finite but four times the cap, twice kBound. A client that read to the end would
  // therefore break the bound checked below.
  const TestReply endless{"200 OK", {}, {}, 0, 4 * kMaxInflatedAnswer};
  TestReply endlessGzip = endless;
  // The streamed bytes are no gzip data, but the outcome expected is the same as for the plain
  // stream: the refusal has to come without collecting the body first.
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
    // The server adds up what it streams across requests, so the count restarts for each case;
    // otherwise an earlier endless case would weigh on the next.
    server.bytesStreamed = 0;
    TKVHTTPClient client;
    // Both outcomes are checked: a normal return is right only for a case not refused, and the
    // answer exception only for a refused one. The last handler turns other exceptions into
    // failures, so a timeout cannot pass for a refusal at the cap.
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
  // The client gives up after 250 ms and the server answers after 5000 ms, a gap wide enough for a
  // slow machine not to blur the two.
  SettingsScope settings(Trusting({{QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("250")}}));
  TestServer server(TestServer::Mode::Tls);
  // Answers well after the timeout: a client that waited would get it.
  server.handler = [](const TestRequest&) { return TestReply{"200 OK", {}, "late", 5000}; };
  TKVHTTPClient client;
  EXPECT_EQ(client.TimeoutMs(), 250);
  EXPECT_THROW(client.Get(QUrl(server.Url(QStringLiteral("/slow")))), EKVHTTPClientException);
  // The request did reach the server, and a timeout does not make the client send it again.
  EXPECT_EQ(server.requests.size(), 1);

  const QString refused = QStringLiteral("https://127.0.0.1:%1/").arg(Testing::ClosedPort());
  EXPECT_THROW(client.Get(QUrl(refused)), EKVHTTPClientException);
  // An https address with an empty host has nowhere to connect to and must raise like a failed
  // connection.
  EXPECT_THROW(client.Get(QUrl(QStringLiteral("https:///tools"))), EKVHTTPClientException);
}

// Every request is HTTPS: an http service is never asked.
TEST(HttpClient, RefusesEveryAddressButHttps) {
  SettingsScope settings;
  TestServer plain;
  plain.handler = [](const TestRequest&) { return TestReply{"200 OK", {}, "[]"}; };
  QBuffer target;
  target.open(QIODevice::WriteOnly);
  // The last address has no scheme at all. The http one points to a live server, so a client that
  // did ask would get a valid answer, and both the missing exception and the recorded request
  // would show it.
  for (const QString& address : {plain.Url(QStringLiteral("/tools")), QStringLiteral("file:///etc/hostname"),
                                 QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("tools")}) {
    SCOPED_TRACE(address.toStdString());
    EXPECT_THROW(TKVHTTPClient().Get(QUrl(address)), EKVHTTPClientException);
    EXPECT_THROW(TKVHTTPClient().Download(QUrl(address), target, 1000), EKVHTTPClientException);
  }
  EXPECT_TRUE(plain.requests.isEmpty());
}

// A head that is not HTTP, or passes its bounds, ends the request as soon as
// it is known, whatever is left of the time; so does an answer cut short.
TEST(HttpClient, HeadsBeyondTheirBoundsAndAnswersCutShortAreRefused) {
  SettingsScope settings(Trusting({{QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("20000")}}));
  TestServer server(TestServer::Mode::Tls);
  // Builds a reply sent as it stands, without a status line or headers from the server, so that
  // malformed heads can be written. `streamed` is the number of further bytes that follow the
  // text.
  const auto raw = [](QByteArray head, qint64 streamed = 0) {
    return TestReply{"", {}, std::move(head), 0, streamed, 0, true};
  };
  QByteArray manyLines = "HTTP/1.1 200 OK\r\n";
  // Each line holds about 1 KB and is unremarkable alone; together they make a head of some 200
  // KB, which has to be stopped although no single line is endless.
  for (int i = 0; i < 200; ++i) manyLines += "X-Ligne-" + QByteArray::number(i) + ": " + QByteArray(1000, 'a') + "\r\n";
  QByteArray manyFields = "HTTP/1.1 200 OK\r\n";
  // These 150 fields take 1390 bytes in total (10 of 8 bytes, 90 of 9, 50 of 10), so here the
  // number of fields is what must be refused, not the size of the head.
  for (int i = 0; i < 150; ++i) manyFields += "X-" + QByteArray::number(i) + ": a\r\n";
  struct Case {
    const char* what;
    TestReply reply;
  };
  // The cut answers announce more than they send: 5 bytes of 100 for the length, 5 bytes of
  // hexadecimal 10, that is 16, for the chunk. The last case announces 2147483647 bytes and sends
  // one, so it must be refused on the announced size.
  const Case cases[] = {
      {"an endless header line", raw("HTTP/1.1 200 OK\r\nX-Long: ", 64 * kMaxInflatedAnswer)},
      {"an endless status line", raw("HTTP/1.1 200 ", 64 * kMaxInflatedAnswer)},
      {"a head of 200 long lines", raw(manyLines + "\r\n[]")},
      {"150 fields", raw(manyFields + "\r\n[]")},
      {"not HTTP", raw("SSH-2.0-OpenSSH\r\n\r\n")},
      {"a length that is no number", raw("HTTP/1.1 200 OK\r\nContent-Length: douze\r\n\r\n[]")},
      {"two lengths", raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n[]")},
      {"a body cut short", raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[1, 2")},
      {"a chunk cut short", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n[1, 2")},
      {"a chunk size that is no number", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n[]\r\n0\r\n\r\n")},
      {"a chunk beyond the cap", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffff\r\n[")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.handler = [&](const TestRequest&) { return c.reply; };
    server.bytesStreamed = 0;
    try {
      TKVHTTPClient().Get(QUrl(server.Url(QStringLiteral("/tete"))));
      ADD_FAILURE() << "accepted";
    } catch (const EKVHTTPAnswerException& e) {
      // The kind matters as much as the exception: Illisible shows that the client judged the
      // bytes, where running out of the 20 seconds would be a DelaiDepasse.
      EXPECT_EQ(e.Echec().Genre, TKVHTTPGenreEchec::Illisible);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    // The endless cases offer 64 times the cap, so staying under twice the cap proves that reading
    // stopped early.
    EXPECT_LT(server.bytesStreamed, 2 * kMaxInflatedAnswer);
  }
}

// An answer that goes silent is given up once no byte came for the idle
// bound, long before its deadline; one that comes steadily, however slowly,
// is read to its end.
TEST(HttpClient, AnAnswerThatGoesSilentIsGivenUp) {
  SettingsScope settings(Trusting({{QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("60000")},
                                   {QStringLiteral("WEB_IDLE_TIMEOUT_MS"), QStringLiteral("400")}}));
  TestServer server(TestServer::Mode::Tls);
  struct Case {
    const char* what;
    TestReply reply;
    bool read;
  };
  // The idle bound is 400 ms. Gaps of 40 ms stay far below it and gaps of 1500 ms go past it; the
  // wait for the head counts as silence in the same way as a gap inside the body.
  const Case cases[] = {
      {"a byte every 40 ms", {"200 OK", {}, "[1, 2, 3]", 0, 0, 40}, true},
      {"a byte every 1.5 s", {"200 OK", {}, "[1, 2, 3]", 0, 0, 1500}, false},
      {"the head 1.5 s late", {"200 OK", {}, "[1, 2, 3]", 1500}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.handler = [&](const TestRequest&) { return c.reply; };
    try {
      EXPECT_EQ(TKVHTTPClient().Get(QUrl(server.Url(QStringLiteral("/goutte")))).Body, c.reply.body);
      EXPECT_TRUE(c.read);
    } catch (const EKVHTTPClientException& e) {
      EXPECT_FALSE(c.read) << e.what();
      // Silence is reported with the same kind as a missed deadline, so a caller needs no separate
      // case for it.
      EXPECT_EQ(e.Echec().Genre, TKVHTTPGenreEchec::DelaiDepasse);
    }
  }
}

// A redirect is followed to the same scheme, host and port only, with the
// request's headers; anywhere else it ends the request, which never reaches
// the other address.
TEST(HttpClient, RedirectsAreFollowedToTheSameOriginOnly) {
  SettingsScope settings(Trusting());
  TestServer server(TestServer::Mode::Tls);
  TestServer otherPort(TestServer::Mode::Tls);
  TestServer otherHost(TestServer::Mode::Tls, QHostAddress(QStringLiteral("127.0.0.2")));
  TestServer plain;
  // These servers answer 200 to whatever is asked, so a redirect wrongly followed would succeed
  // with the body "ailleurs" and be caught by the body check as well as by their request lists.
  for (TestServer* s : {&otherPort, &otherHost, &plain})
    s->handler = [](const TestRequest&) { return TestReply{"200 OK", {}, "ailleurs"}; };
  struct Case {
    const char* what;
    QByteArray location;
    bool followed;
  };
  // The origin has to match in scheme, host and port together: the refused servers differ in one
  // of them or more. The last case stays on the same origin and is refused all the same, since a
  // chain of redirects must come to an end.
  const Case cases[] = {
      {"a path of the same origin", "/ici", true},
      {"a whole address of the same origin", server.Url(QStringLiteral("/ici")).toLatin1(), true},
      {"another port", otherPort.Url(QStringLiteral("/ici")).toLatin1(), false},
      {"another host", otherHost.Url(QStringLiteral("/ici")).toLatin1(), false},
      {"http", plain.Url(QStringLiteral("/ici")).toLatin1(), false},
      {"a file", "file:///etc/hostname", false},
      {"itself, endlessly", "/depart", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.handler = [&](const TestRequest& r) {
      if (r.target == "/ici") return TestReply{"200 OK", {}, "ici"};
      return TestReply{"302 Found", {{"Location", c.location}}, {}};
    };
    server.requests.clear();
    TKVHTTPClient client;
    client.SetCustomHeader("Authorization", "Bearer jeton");
    try {
      EXPECT_EQ(client.Get(QUrl(server.Url(QStringLiteral("/depart")))).Body, "ici");
      EXPECT_TRUE(c.followed);
      // One request for the first address and one for the target. This is an ASSERT because the
      // next line reads the second entry.
      ASSERT_EQ(server.requests.size(), 2);
      EXPECT_EQ(server.requests[1].Header("Authorization"), "Bearer jeton");
    } catch (const EKVHTTPAnswerException& e) {
      EXPECT_FALSE(c.followed);
      EXPECT_EQ(e.Echec().Genre, TKVHTTPGenreEchec::Redirige);
    }
  }
  // These lists are not cleared between cases, so one check after the loop covers them all.
  for (TestServer* s : {&otherPort, &otherHost, &plain}) EXPECT_TRUE(s->requests.isEmpty());
}

// The cancellation of a scope, triggered from the wait's own loop after
// `afterMs`.
struct CancelLater {
  // The constructor body runs once both members exist, although they are declared below. The timer
  // keeps a bare pointer to this object, which must therefore live until it has fired; the
  // requests below wait longer than the 100 ms given.
  explicit CancelLater(int afterMs) { QTimer::singleShot(afterMs, [this] { cancel.Cancel(); }); }
  Kvarn::Framework::TVeskCancellation cancel;
  // Declared after `cancel`, to which it refers, so that it is created later and destroyed first.
  TKVHTTPCancelScope scope{cancel};
};

TEST(HttpClient, ACancelledRequestEndsAtOnceAndIsNoFailure) {
  // Both bounds lie at 20 s and the answer comes after 8 s, so neither can end the wait at 100 ms;
  // a request that ignored the cancel would get its answer and reach the ADD_FAILURE.
  SettingsScope settings(Trusting({{QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("20000")},
                                   {QStringLiteral("WEB_IDLE_TIMEOUT_MS"), QStringLiteral("20000")}}));
  TestServer server(TestServer::Mode::Tls);
  server.handler = [](const TestRequest&) { return TestReply{"200 OK", {}, "late", 8000}; };
  QBuffer target;
  target.open(QIODevice::WriteOnly);
  const std::function<void()> requests[] = {
      [&] { TKVHTTPClient().Get(QUrl(server.Url(QStringLiteral("/lent")))); },
      [&] { TKVHTTPClient().Download(QUrl(server.Url(QStringLiteral("/lent"))), target, 1000); },
  };
  for (const auto& request : requests) {
    // A new cancellation and scope for each kind of request: a scope that was cancelled stays so,
    // and the second request would otherwise never start waiting.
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
  // Zero, a negative number and a word are all unusable and treated like a missing setting, not as
  // "no timeout".
  for (const char* value : {"0", "-5", "quinze"}) {
    SettingsScope settings({{QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QString::fromLatin1(value)}});
    EXPECT_EQ(TKVHTTPClient().TimeoutMs(), 15000) << value;
  }
  SettingsScope none;
  EXPECT_EQ(TKVHTTPClient().TimeoutMs(), 15000);
}

// The three blocks ask the same server under different settings, each with a client created inside
// its own scope.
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
  // Only the trusted block got through: the certificate is judged before the request is sent, so a
  // server that fails the check never sees it.
  EXPECT_EQ(server.requests.size(), 1);
}

TEST(HttpClient, DownloadWritesTheBodyAsSentWithinTheCap) {
  SettingsScope settings(Trusting());
  TestServer server(TestServer::Mode::Tls);
  const QByteArray big(1000, 'x');
  server.handler = [&](const TestRequest& request) {
    if (request.target == "/absent") return TestReply{"404 Not Found", {}, "introuvable"};
    // Without a length: its end is the end of the connection.
    if (request.target == "/sans-longueur")
      return TestReply{"", {}, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big, 0, 0, 0, true};
    // The header claims gzip while the body is plain text. Download must ignore the claim and
    // write the 1000 bytes as they came; an attempt to inflate them would fail.
    return TestReply{"200 OK", {{"Content-Encoding", "gzip"}}, big};
  };
  const QUrl unsized(server.Url(QStringLiteral("/sans-longueur")));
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
      {"unannounced, exactly the cap", unsized, 1000, 200, big},
      {"unannounced, beyond the cap", unsized, 999, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TKVHTTPClient client;
    if (c.status == 0) {
      EXPECT_THROW(client.Download(c.url, target, c.cap), EKVHTTPAnswerException);
      // Without a length the excess shows only while bytes arrive, so part of the body may already
      // be in the target. The rule is that no more than the cap is ever written, not that the
      // target stays empty.
      EXPECT_LE(target.data().size(), c.cap);
    } else {
      EXPECT_EQ(client.Download(c.url, target, c.cap), c.status);
      EXPECT_EQ(target.data(), c.written);
    }
  }
  ASSERT_FALSE(server.requests.isEmpty());
  // Download asks for the body uncompressed, unlike Get, since it never inflates.
  EXPECT_EQ(server.requests[0].Header("accept-encoding"), "identity");

  // A target that cannot be written to ends the download with the exception used for a bad answer,
  // instead of losing the bytes silently.
  QBuffer readOnly;
  readOnly.open(QIODevice::ReadOnly);
  EXPECT_THROW(TKVHTTPClient().Download(QUrl(server.Url(QStringLiteral("/fichier"))), readOnly, 1000),
               EKVHTTPAnswerException);
}

TEST(HttpClient, DownloadTimeIsBoundedByTheClient) {
  SettingsScope settings(Trusting());
  TestServer server(TestServer::Mode::Tls);
  server.handler = [](const TestRequest&) {
    TestReply reply{"200 OK", {}, "tard"};
    reply.delayMs = 3000;
    return reply;
  };
  TKVHTTPClient client;
  // The value set on the client takes precedence over the setting and its default, for this client
  // alone.
  client.SetTimeoutMs(200);
  EXPECT_EQ(client.TimeoutMs(), 200);
  QBuffer target;
  target.open(QIODevice::WriteOnly);
  EXPECT_THROW(client.Download(QUrl(server.Url(QStringLiteral("/lent"))), target, 1000), EKVHTTPClientException);
  EXPECT_TRUE(target.data().isEmpty());
}

// A request answered later leaves the caller's loop free: its answer comes
// through the event loop, and a request abandoned first is never answered.
TEST(HttpClient, ARequestAnsweredLaterLeavesTheCallerFree) {
  SettingsScope settings(Trusting());
  TestServer server(TestServer::Mode::Tls);
  server.handler = [](const TestRequest& r) {
    if (r.target == "/absent") return TestReply{"404 Not Found", {}, "{}"};
    return TestReply{"200 OK", {{"Content-Encoding", "gzip"}}, Testing::Gzip("[1]"), 300};
  };
  std::optional<TKVHTTPResponse> answer;
  TKVHTTPEchec echec;
  int calls = 0;
  // The callback gets either a response or a reason. It writes to locals of the test, so
  // `pending`, declared after them, is destroyed before they are.
  const auto done = [&](std::optional<TKVHTTPResponse> response, const TKVHTTPEchec& why) {
    ++calls;
    answer = std::move(response);
    echec = why;
  };
  // The client is a temporary that is gone at the end of this statement; the pending request has
  // to carry on without it.
  std::unique_ptr<TKVHTTPPendingGet> pending = TKVHTTPClient().GetLater(QUrl(server.Url(QStringLiteral("/plus-tard"))), done);
  // The callback must not run from inside GetLater: the caller does not hold `pending` yet at that
  // point.
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 10000));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->StatusCode, 200);
  EXPECT_EQ(answer->Body, "[1]");
  EXPECT_FALSE(echec.EstEchec());

  // Assigning here destroys the finished request. A failed connection also arrives through the
  // callback, with no response and the kind Injoignable, and is not thrown.
  pending = TKVHTTPClient().GetLater(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(Testing::ClosedPort())), done);
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 1; }, 10000));
  EXPECT_FALSE(answer);
  EXPECT_EQ(echec.Genre, TKVHTTPGenreEchec::Injoignable);

  pending = TKVHTTPClient().GetLater(QUrl(server.Url(QStringLiteral("/plus-tard"))), done);
  // Destroying the object is how a request is abandoned. The wait that follows is twice the
  // server's delay of 300 ms, so a callback still to come would have raised the count to 3.
  pending.reset();
  QTest::qWait(600);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace Kvarn::Web
