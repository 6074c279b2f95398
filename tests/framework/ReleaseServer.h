/*
 * Serves one page from inside the test's own process through Qt signals, so an event loop must run
 * while a client waits. The bytes of each socket gather in `pending` until the headers end; then
 * Serve counts the request and answers.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace Kvarn::Testing {

// A one-page HTTP server on 127.0.0.1: answers every GET with `status` and
// `body`, or never answers when `silent`.
class ReleaseServer {
public:
  QByteArray status = "200 OK";
  QByteArray body;
  bool silent = false;
  int requests = 0;

  ReleaseServer() {
    // Port 0 lets the system choose a free one, which Url() reads back.
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        socket->setParent(&server);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
      }
    });
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/release.txt").arg(server.serverPort()); }

private:
  void Serve(QTcpSocket* socket) {
    QByteArray& request = pending[socket];
    request += socket->readAll();
    if (!request.contains("\r\n\r\n")) return;
    request.clear();
    ++requests;
    // Counted but unanswered, with the connection left open, so the client has to give up by
    // itself.
    if (silent) return;
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
  }

  QTcpServer server;
  QHash<QTcpSocket*, QByteArray> pending;
};

}  // namespace Kvarn::Testing
