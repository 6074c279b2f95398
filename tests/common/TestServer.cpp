/*
 * Runs a small HTTP/1.1 server inside the test process, in clear or over TLS with a self-signed
 * certificate made on first use. A new connection gets a socket whose incoming bytes gather in
 * FPending until a request head is complete; the handler's reply then goes out at once, after a
 * delay, or not at all, and its body whole, byte by byte or as a counted stream. Sockets and
 * timers work through Qt's event loop, so nothing is answered while the server's thread blocks
 * without running one. Two helpers give a port that refuses connections and gzip data.
 */
#include "TestServer.h"

#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

namespace Kvarn::Testing {

// ---------------------------------------------------------------- certificate

namespace {

// Free must return void to match the parameter, which is why BIO uses BIO_free_all: BIO_free
// returns an int.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Copies the bytes, since the memory belongs to the BIO and goes with it.
QByteArray BioBytes(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return QByteArray(data, static_cast<qsizetype>(size));
}

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension made here is freed afterwards.
void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, "extension");
  X509_EXTENSION_free(ext);
}

TestCertificate MakeCertificate() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Check(key != nullptr, "key");
  CertPtr cert(X509_new());
  Check(cert != nullptr, "certificate");
  // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Valid from an hour ago, so a slightly late clock still accepts it, until seven days (604,800
  // seconds) from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                             0);
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key.get());
  AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  // Clients compare the address they called with this list, so a TLS server listening on another
  // address would fail their host check.
  AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:127.0.0.2,DNS:localhost");
  // Signing comes after the fields and extensions are set, because the signature covers them. The
  // result is the signature's size, hence the test for more than 0 rather than for 1.
  Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

  BioPtr certPem(BIO_new(BIO_s_mem()));
  BioPtr keyPem(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_X509(certPem.get(), cert.get()) == 1, "certificate PEM");
  Check(PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");

  // Static so that pemFile stays readable after the return; the folder is removed when the process
  // ends.
  static QTemporaryDir folder;
  TestCertificate made;
  made.certificate = QSslCertificate(BioBytes(certPem.get()), QSsl::Pem);
  made.key = QSslKey(BioBytes(keyPem.get()), QSsl::Ec, QSsl::Pem);
  made.pemFile = folder.filePath(QStringLiteral("loopback.pem"));
  QFile file(made.pemFile);
  Check(file.open(QIODevice::WriteOnly) && file.write(BioBytes(certPem.get())) > 0, "PEM file");
  return made;
}

}  // namespace

const TestCertificate& LoopbackCertificate() {
  // Made once and shared by the servers of the process. If making it throws, the static stays
  // unset and the next call tries again.
  static const TestCertificate certificate = MakeCertificate();
  return certificate;
}

// ---------------------------------------------------------------- server

namespace {

constexpr int kServerLifetimeMs = 60 * 1000;

// The request at the front of `buffer` once its head is complete (requests
// of these tests have no body); the buffer keeps what follows.
std::optional<TestRequest> TakeRequest(QByteArray& buffer) {
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  // An incomplete head leaves the buffer untouched, so the next bytes received complete it.
  if (end < 0) return std::nullopt;
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  buffer.remove(0, end + 4);
  TestRequest request;
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  request.target = first.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
  }
  return request;
}

// The head of `reply`, and its body unless it trickles.
QByteArray Render(const TestReply& reply) {
  QByteArray out = "HTTP/1.1 " + reply.status + "\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  // A streamed body is not in reply.body, whose size would announce a wrong length. A trickled one
  // is, so its full length is announced before its first byte.
  if (reply.streamedBytes == 0) out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (reply.trickleMs == 0) out += reply.body;
  return out;
}

}  // namespace

TestServer::TestServer(Mode mode, const QHostAddress& address) : FMode(mode) {
  // Port 0 lets the system choose a free port, which Host() and Url() then report.
  EXPECT_TRUE(listen(address, 0)) << errorString().toStdString();
  // Stops accepting new connections after a minute; sockets already open stay.
  QTimer::singleShot(kServerLifetimeMs, this, [this] { close(); });
}

TestServer::~TestServer() {
  close();
  // Before the members go: a socket's handlers use them.
  for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
    socket->disconnect();
    delete socket;
  }
}

QString TestServer::Host() const { return QStringLiteral("%1:%2").arg(serverAddress().toString()).arg(serverPort()); }

QString TestServer::Url(const QString& target) const {
  return (FMode == Mode::Tls ? QStringLiteral("https://") : QStringLiteral("http://")) + Host() + target;
}

void TestServer::incomingConnection(qintptr descriptor) {
  QTcpSocket* socket = nullptr;
  if (FMode == Mode::Tls) {
    auto* secure = new QSslSocket(this);
    secure->setLocalCertificate(LoopbackCertificate().certificate);
    secure->setPrivateKey(LoopbackCertificate().key);
    secure->setProtocol(QSsl::TlsV1_2OrLater);
    socket = secure;
  } else {
    // Being children of the server is what lets the destructor find the sockets.
    socket = new QTcpSocket(this);
  }
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
  connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
    FPending.remove(socket);
    // Counts a client that left while its answer was still held back. Sending takes the socket out
    // of the set first, so the server's own closing is not counted.
    if (FHeldBack.remove(socket)) ++closedBeforeAnswer;
    socket->deleteLater();
  });
  if (FMode == Mode::Tls) static_cast<QSslSocket*>(socket)->startServerEncryption();
}

void TestServer::Serve(QTcpSocket* socket) {
  QByteArray& buffer = FPending[socket];
  buffer += socket->readAll();
  while (std::optional<TestRequest> request = TakeRequest(buffer)) {
    request->host = Host().toLatin1();
    requests.append(*request);
    const TestReply reply = handler ? handler(*request) : TestReply{"404 Not Found", {}, {}, 0};
    // A delayed send can run after the client has gone; the pointer is then null and nothing is
    // written.
    QPointer<QTcpSocket> target(socket);
    auto send = [this, target, reply] {
      if (!target) return;
      FHeldBack.remove(target.data());
      target->write(reply.raw ? reply.body : Render(reply));
      if (reply.trickleMs > 0) {
        Trickle(target, reply.body, reply.trickleMs);
      } else if (reply.streamedBytes > 0) {
        Stream(target, reply.streamedBytes);
      } else {
        target->disconnectFromHost();
      }
    };
    // No send is scheduled here: the connection stays open until the client leaves or the server
    // is destroyed.
    if (reply.delayMs == TestReply::kHeldBack) {
      FHeldBack.insert(socket);
    } else if (reply.delayMs > 0) {
      FHeldBack.insert(socket);
      QTimer::singleShot(reply.delayMs, socket, send);
    } else {
      send();
    }
  }
}

// One byte of `bytes` every `everyMs`, then the end of the connection.
void TestServer::Trickle(QTcpSocket* socket, QByteArray bytes, int everyMs) {
  // Owned by the socket, so it stops with it. With 3 bytes every 100 ms, they leave at about 100,
  // 200 and 300 ms, and the closing starts at 400.
  auto* timer = new QTimer(socket);
  auto left = std::make_shared<QByteArray>(std::move(bytes));
  connect(timer, &QTimer::timeout, socket, [socket, timer, left] {
    if (left->isEmpty()) {
      timer->stop();
      socket->disconnectFromHost();
      return;
    }
    socket->write(left->left(1));
    left->remove(0, 1);
  });
  timer->start(everyMs);
}

// Hands the socket the next chunk only once it has sent nearly all it holds,
// so that what the server counts is what reached the connection.
void TestServer::Stream(QTcpSocket* socket, qint64 bytes) {
  static constexpr qint64 kChunk = 64 * 1024;
  auto* secure = qobject_cast<QSslSocket*>(socket);
  // Shared because pump is copied into the connection and also called directly below; both copies
  // must count down the same total.
  auto left = std::make_shared<qint64>(bytes);
  auto pump = [this, socket, secure, left] {
    // Over TLS, bytes wait both before and after encryption, so both queues count. For 150 KiB,
    // the chunks are 64, 64 and 22 KiB.
    while (*left > 0 && socket->bytesToWrite() + (secure ? secure->encryptedBytesToWrite() : 0) < kChunk) {
      const qint64 size = std::min(kChunk, *left);
      if (socket->write(QByteArray(size, 'x')) != size) return;
      *left -= size;
      bytesStreamed += size;
    }
  };
  if (secure) {
    connect(secure, &QSslSocket::encryptedBytesWritten, socket, pump);
  } else {
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
  }
  pump();
}

// Listens briefly to learn a free port, then releases it. Nothing reserves the number afterwards,
// so use it promptly.
quint16 ClosedPort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

// ---------------------------------------------------------------- gzip

QByteArray Gzip(const QByteArray& data) {
  z_stream z{};
  // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own
  // format.
  EXPECT_EQ(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The bound depends on the settings above, so it is taken after them; it leaves room for a
  // single deflate call to finish the stream.
  QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return out;
}

}  // namespace Kvarn::Testing
