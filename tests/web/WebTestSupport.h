#pragma once

// Test support of the web library: settings and surroundings set for one
// test, a small HTTP or HTTPS server on 127.0.0.1 and a certificate made for
// it, gzip compression.

#include "ARNWebEnvironment.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>

namespace Kvarn::Testing {

// Settings given by name while the scope lives; defaults for the others.
class SettingsScope {
public:
  explicit SettingsScope(QHash<QString, QString> values = {});
  ~SettingsScope();
  void Set(const QString& name, const QString& value) { FValues.insert(name, value); }

private:
  QHash<QString, QString> FValues;
};

// The web surroundings while the scope lives: connected, no debugger, no key
// held, a cache folder of its own (emptied with the scope).
class EnvironmentScope {
public:
  EnvironmentScope();
  ~EnvironmentScope();
  bool connected = true;
  bool debugger = false;
  Qt::KeyboardModifiers keys;
  QString CacheFolder() const { return FCache.path() + u'/'; }

private:
  QTemporaryDir FCache;
};

// A self-signed certificate for 127.0.0.1 (made once per process with
// OpenSSL) and a PEM file holding it, to trust it through a setting.
struct TestCertificate {
  QSslCertificate certificate;
  QSslKey key;
  QString pemFile;
};
const TestCertificate& LoopbackCertificate();

// A request as the server read it.
struct TestRequest {
  QByteArray method;
  QByteArray target;                  // path and query, as sent
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray Header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct TestReply {
  QByteArray status = "200 OK";
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int delayMs = 0;  // answers that much later
  // After `body`, that many more bytes, without Content-Length, sent as fast
  // as the client takes them; the connection then stays open.
  qint64 streamedBytes = 0;
};

// A server on 127.0.0.1 that answers each request through `handler` and
// keeps the requests. It closes itself after a minute at the latest and when
// destroyed; it serves only while an event loop runs (the client's).
class TestServer : public QTcpServer {
public:
  enum class Mode { Plain, Tls };
  explicit TestServer(Mode mode = Mode::Plain);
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
  Mode FMode;
  QHash<QTcpSocket*, QByteArray> FPending;
  QSet<QTcpSocket*> FHeldBack;
};

// A port on 127.0.0.1 where nothing listens.
quint16 ClosedPort();

// Midnight UTC of that day.
inline QDateTime Day(int y, int m, int d) { return QDate(y, m, d).startOfDay(Qt::UTC); }

// `data` as one gzip member.
QByteArray Gzip(const QByteArray& data);

}  // namespace Kvarn::Testing
