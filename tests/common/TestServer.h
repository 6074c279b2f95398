#pragma once

// A small HTTP or HTTPS server on a loopback address for the tests of every
// web request, the certificate made for it, and gzip compression.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace Kvarn::Testing {

// A self-signed certificate for 127.0.0.1, 127.0.0.2 and localhost (made
// once per process with OpenSSL) and a PEM file holding it, to trust it
// through the setting WEB_CA_CERTIFICATES_FILE.
struct TestCertificate {
  QSslCertificate certificate;
  QSslKey key;
  QString pemFile;
};
const TestCertificate& LoopbackCertificate();

// A request as the server read it.
struct TestRequest {
  QByteArray method;
  QByteArray target;                     // path and query, as sent
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray host;                       // the address it reached ("127.0.0.1:port")
  QByteArray Header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct TestReply {
  static constexpr int kHeldBack = -1;
  QByteArray status = "200 OK";
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int delayMs = 0;  // answers that much later; kHeldBack: never, until the client closes
  // After `body`, that many more bytes, without Content-Length, sent as fast
  // as the client takes them; the connection then stays open.
  qint64 streamedBytes = 0;
  // The body one byte at a time, one every that many milliseconds.
  int trickleMs = 0;
  // `body` is the whole answer, head included, sent as it stands.
  bool raw = false;
};

// A server on a loopback address that answers each request through `handler`
// and keeps the requests. It closes itself after a minute at the latest and
// when destroyed; it serves only while an event loop runs (the client's).
class TestServer : public QTcpServer {
public:
  enum class Mode { Plain, Tls };
  explicit TestServer(Mode mode = Mode::Plain, const QHostAddress& address = QHostAddress::LocalHost);
  ~TestServer() override;
  std::function<TestReply(const TestRequest&)> handler;
  QList<TestRequest> requests;
  // Connections that the client closed while their answer was held back.
  int closedBeforeAnswer = 0;
  // The streamed bytes handed to the connections so far.
  qint64 bytesStreamed = 0;
  // "127.0.0.1:port", for the host settings.
  QString Host() const;
  QString Url(const QString& target) const;

protected:
  void incomingConnection(qintptr descriptor) override;

private:
  void Serve(QTcpSocket* socket);
  void Stream(QTcpSocket* socket, qint64 bytes);
  void Trickle(QTcpSocket* socket, QByteArray bytes, int everyMs);
  Mode FMode;
  QHash<QTcpSocket*, QByteArray> FPending;
  QSet<QTcpSocket*> FHeldBack;
};

// A port on 127.0.0.1 where nothing listens.
quint16 ClosedPort();

// `data` as one gzip member.
QByteArray Gzip(const QByteArray& data);

}  // namespace Kvarn::Testing
