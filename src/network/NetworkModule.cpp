// The network module (VeskNetwork.h): Qt's network library, opened by the
// program the first time it makes a request.
#include "VeskNetwork.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace {

// Waits for `reply` in a local event loop that excludes user input; a reply
// still running after `timeoutMs` is aborted. True when it finished in time
// (successfully or not).
bool WaitForReply(QNetworkReply& reply, int timeoutMs) {
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(timeoutMs);
  if (!reply.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (reply.isFinished()) return true;
  reply.abort();
  return false;
}

QSslConfiguration StrictTls(const QString& caFile, bool& noCertificateRead) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!caFile.isEmpty()) {
    const QList<QSslCertificate> roots =
        QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    // An unreadable file trusts nothing: every secure request then fails.
    noCertificateRead = roots.isEmpty();
    tls.setCaCertificates(roots);
  }
  return tls;
}

class TQtNetwork final : public Morvex::INetwork {
public:
  Morvex::TNetworkAnswer Get(const Morvex::TNetworkGet& get) override {
    Morvex::TNetworkAnswer answer;
    QNetworkAccessManager manager;
    QNetworkRequest request(get.Url);
    for (const auto& [name, value] : get.Headers) request.setRawHeader(name, value);
    request.setTransferTimeout(get.TimeoutMs);
    if (get.StrictTls && get.Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
      request.setSslConfiguration(StrictTls(get.CaCertificatesFile, answer.NoCertificateRead));

    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    answer.Finished = WaitForReply(*reply, get.TimeoutMs);
    if (!answer.Finished) return answer;
    const QNetworkReply::NetworkError error = reply->error();
    answer.Succeeded = error == QNetworkReply::NoError;
    // Errors below 200 are those of the connection itself.
    answer.NoAnswer = error != QNetworkReply::NoError && static_cast<int>(error) < 200;
    answer.ErrorText = reply->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) answer.Status = status.toInt();
    answer.ContentEncoding = reply->rawHeader("Content-Encoding");
    answer.Body = reply->readAll();
    return answer;
  }

  bool ComputerIsConnected() override {
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
      const QNetworkInterface::InterfaceFlags flags = i.flags();
      if (flags.testFlag(QNetworkInterface::IsLoopBack)) continue;
      if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
          !i.addressEntries().isEmpty())
        return true;
    }
    return false;
  }
};

}  // namespace

extern "C" Q_DECL_EXPORT Morvex::INetwork* KvarnNetworkModule() {
  static TQtNetwork network;
  return &network;
}
