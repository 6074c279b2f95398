#include "ARNHttpClient.h"

#include "ARNGzip.h"
#include "DevLog.h"
#include "VeskNetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>
#include <functional>
#include <memory>

namespace Kvarn::inline Web {
namespace {

using Kvarn::Framework::TVeskSettings;

// Errors below 200 are those of the connection itself (refused, host not
// found, TLS, timeout, proxy): no HTTP answer came back.
bool IsTransportError(QNetworkReply::NetworkError error) {
  return error != QNetworkReply::NoError && static_cast<int>(error) < 200;
}

TKVHTTPGenreEchec GenreEchec(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::SslHandshakeFailedError: return TKVHTTPGenreEchec::Certificat;
    // The transfer timeout aborts the reply.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return TKVHTTPGenreEchec::DelaiDepasse;
    default: return TKVHTTPGenreEchec::Injoignable;
  }
}

[[noreturn]] void ThrowTimeout() {
  throw EKVHTTPClientException(TKVHTTPGenreEchec::DelaiDepasse,
                               QStringLiteral("La requête web n’a pas abouti dans le délai imparti."));
}

[[noreturn]] void ThrowTransportError(const QNetworkReply& reply) {
  throw EKVHTTPClientException(GenreEchec(reply.error()), QStringLiteral("La requête web a échoué : ") + reply.errorString());
}

[[noreturn]] void ThrowUnusableAnswer() {
  throw EKVHTTPAnswerException(QStringLiteral("Réponse illisible ou trop volumineuse."));
}

// Takes a reply's body as its bytes arrive, so that Qt's own buffer stays
// small whatever the size of the answer, and hands each chunk to `sink`. As
// soon as the body, announced or received, passes `maxBytes`, or `sink`
// refuses a chunk, the reply is aborted and nothing more is read.
class TBodyReader {
public:
  TBodyReader(QNetworkReply& reply, qint64 maxBytes, std::function<bool(const QByteArray&)> sink)
      : FReply(reply), FMaxBytes(maxBytes), FSink(std::move(sink)) {
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &reply, [this] {
      const QVariant length = FReply.header(QNetworkRequest::ContentLengthHeader);
      if (length.isValid() && length.toLongLong() > FMaxBytes) Stop(FTooLarge);
    });
    QObject::connect(&reply, &QNetworkReply::readyRead, &reply, [this] { Drain(); });
  }

  void Drain() {
    if (FTooLarge || FUnwritten) return;
    // Never more than one byte past the cap leaves Qt's buffer.
    const QByteArray chunk = FReply.read(std::min(FReply.bytesAvailable(), FMaxBytes - FReceived + 1));
    FReceived += chunk.size();
    if (FReceived > FMaxBytes) {
      Stop(FTooLarge);
    } else if (!chunk.isEmpty() && !FSink(chunk)) {
      Stop(FUnwritten);
    }
  }
  bool TooLarge() const { return FTooLarge; }
  bool Unwritten() const { return FUnwritten; }

private:
  void Stop(bool& why) {
    if (FTooLarge || FUnwritten) return;
    why = true;
    FReply.abort();
  }

  QNetworkReply& FReply;
  qint64 FMaxBytes;
  std::function<bool(const QByteArray&)> FSink;
  qint64 FReceived = 0;
  bool FTooLarge = false;
  bool FUnwritten = false;
};

QSslConfiguration TlsConfiguration(const QString& caFile) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!caFile.isEmpty()) {
    const QList<QSslCertificate> roots =
        QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    // An unreadable file trusts nothing: every secure request then fails.
    if (roots.isEmpty()) Kvarn::Framework::DevLog::Warning(QStringLiteral("Aucun certificat lu dans ") + caFile);
    tls.setCaCertificates(roots);
  }
  return tls;
}

thread_local Kvarn::Framework::TVeskCancellation* tCurrentCancel = nullptr;

// The wait of one request, under the cancellation scope of the thread.
// False when it timed out; raises when the user cancelled it.
bool Wait(QNetworkReply& reply, int timeoutMs) {
  switch (Kvarn::Framework::WaitForReply(reply, timeoutMs, tCurrentCancel)) {
    case Kvarn::Framework::TVeskWaitEnd::Finished: return true;
    case Kvarn::Framework::TVeskWaitEnd::TimedOut: return false;
    case Kvarn::Framework::TVeskWaitEnd::Cancelled: break;
  }
  throw EKVHTTPCancelled();
}

}  // namespace

QString TKVHTTPEchec::Cause() const {
  switch (Genre) {
    case TKVHTTPGenreEchec::Aucun: return {};
    case TKVHTTPGenreEchec::SansConnexion: return QStringLiteral("Aucune connexion internet.");
    case TKVHTTPGenreEchec::DelaiDepasse: return QStringLiteral("Le service n’a pas répondu dans le délai prévu.");
    case TKVHTTPGenreEchec::Injoignable: return QStringLiteral("Le service est injoignable.");
    case TKVHTTPGenreEchec::Certificat:
      return QStringLiteral(
          "La connexion sécurisée au service a été refusée : son certificat n’a pas pu être vérifié.");
    case TKVHTTPGenreEchec::Illisible: return QStringLiteral("La réponse du service est illisible.");
    case TKVHTTPGenreEchec::ErreurHTTP:
      return QStringLiteral("Le service a répondu par une erreur (HTTP %1).").arg(StatutHTTP);
  }
  return {};
}

EKVHTTPCancelled::EKVHTTPCancelled() : EVeskException(QStringLiteral("Requête web annulée.")) {}

TKVHTTPCancelScope::TKVHTTPCancelScope(Kvarn::Framework::TVeskCancellation& cancel) : m_previous(tCurrentCancel) {
  tCurrentCancel = &cancel;
}

TKVHTTPCancelScope::~TKVHTTPCancelScope() { tCurrentCancel = m_previous; }

Kvarn::Framework::TVeskCancellation* TKVHTTPCancelScope::Current() { return tCurrentCancel; }

TKVHTTPClient::TKVHTTPClient()
    : FTimeoutMs(TVeskSettings::GetInt(kWebTransferTimeoutMsSetting)),
      FCaCertificatesFile(TVeskSettings::Get(kWebCaCertificatesFileSetting).trimmed()) {
  if (FTimeoutMs <= 0) FTimeoutMs = QByteArray(kWebTransferTimeoutMsSetting.defaultValue).toInt();
}

void TKVHTTPClient::SetCustomHeader(const QByteArray& name, const QByteArray& value) {
  for (auto& header : FCustomHeaders) {
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
      header.second = value;
      return;
    }
  }
  FCustomHeaders.append({name, value});
}

QNetworkRequest TKVHTTPClient::Request(const QUrl& url, const QByteArray& accept, const QByteArray& encodings) const {
  if (!url.isValid() || url.host().isEmpty())
    throw EKVHTTPClientException(QStringLiteral("Adresse web invalide : ") + url.toString());
  if (!QCoreApplication::instance())
    throw EKVHTTPClientException(QStringLiteral("Requête web impossible sans application."));

  QNetworkRequest request(url);
  request.setRawHeader("Accept", accept);
  // Naming the encodings ourselves also stops Qt from inflating behind our back.
  request.setRawHeader("Accept-Encoding", encodings);
  for (const auto& [name, value] : FCustomHeaders) request.setRawHeader(name, value);
  request.setTransferTimeout(FTimeoutMs);
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
    request.setSslConfiguration(TlsConfiguration(FCaCertificatesFile));
  return request;
}

TKVHTTPResponse TKVHTTPClient::Get(const QUrl& url) {
  const QNetworkRequest request = Request(url, "application/json", "gzip,identity");
  QNetworkAccessManager manager;
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  TKVHTTPResponse response;
  // The body as received is held to the cap of the inflated answer, gzip or
  // not: an endless or oversized answer is cut off there, not read whole.
  TBodyReader body(*reply, kMaxInflatedAnswer, [&response](const QByteArray& chunk) {
    response.Body += chunk;
    return true;
  });
  const bool finished = Wait(*reply, FTimeoutMs);
  if (finished) body.Drain();
  if (body.TooLarge()) ThrowUnusableAnswer();
  if (!finished)
    ThrowTimeout();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (IsTransportError(reply->error()) || !status.isValid())
    ThrowTransportError(*reply);

  response.StatusCode = status.toInt();
  response.ContentEncoding = reply->rawHeader("Content-Encoding");
  if (response.ContentEncoding.trimmed().compare("gzip", Qt::CaseInsensitive) == 0 && !response.Body.isEmpty()) {
    std::optional<QByteArray> inflated = DecompresserGZip(response.Body);
    if (!inflated) ThrowUnusableAnswer();
    response.Body = std::move(*inflated);
  }
  return response;
}

int TKVHTTPClient::Download(const QUrl& url, QIODevice& target, qint64 maxBytes) {
  const QNetworkRequest request = Request(url, "*/*", "identity");
  QNetworkAccessManager manager;
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  TBodyReader body(*reply, maxBytes,
                   [&target](const QByteArray& chunk) { return target.write(chunk) == chunk.size(); });
  const bool finished = Wait(*reply, FTimeoutMs);
  if (finished) body.Drain();
  if (body.TooLarge()) throw EKVHTTPAnswerException(QStringLiteral("Réponse trop volumineuse."));
  if (body.Unwritten()) throw EKVHTTPAnswerException(QStringLiteral("Réponse impossible à enregistrer."));
  if (!finished)
    ThrowTimeout();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (IsTransportError(reply->error()) || !status.isValid())
    ThrowTransportError(*reply);
  return status.toInt();
}

}  // namespace Kvarn::Web
