#pragma once

// The HTTPS client of the web lookups and of the new-version document.
//
// Each request configures a new client and frees it afterwards. The client
// speaks TLS 1.2 or later and always verifies the peer's certificate and
// name (no error is ever ignored); the trusted roots are the system's, or
// only those of the file named by the setting WEB_CA_CERTIFICATES_FILE. It
// asks for "application/json" and "gzip,identity"; a gzip answer, whatever
// the case of its Content-Encoding header, is inflated before any other use.
//
// A GET is synchronous for its caller: it runs a local event loop that
// excludes user input, bounded by the setting WEB_TRANSFER_TIMEOUT_MS from
// the request to the last byte. Inside a cancellation scope
// (TKVHTTPCancelScope) the loop takes user input too, and the user may stop
// the request. Only the address may be logged; the headers carry tokens and
// never are.

#include "VeskException.h"
#include "VeskNetwork.h"
#include "VeskSettings.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstdint>

class QIODevice;
class QNetworkRequest;

namespace Kvarn::inline Web {

/// How long one request may take, in milliseconds, from the request to the
/// last byte of the answer.
inline constexpr Kvarn::Framework::TVeskSetting kWebTransferTimeoutMsSetting{"WEB_TRANSFER_TIMEOUT_MS", "15000"};
/// A PEM file of the certificates to trust instead of the system's roots;
/// empty, the default, means the system's roots.
inline constexpr Kvarn::Framework::TVeskSetting kWebCaCertificatesFileSetting{"WEB_CA_CERTIFICATES_FILE", ""};

/// Why a request gave no usable answer.
enum class TKVHTTPGenreEchec : std::uint8_t {
  Aucun = 0,
  SansConnexion,  ///< the computer has no connection
  DelaiDepasse,   ///< no whole answer within the timeout
  Injoignable,    ///< refused connection, unknown host, or another transport failure
  Certificat,     ///< the TLS handshake or the certificate check failed
  Illisible,      ///< the body cannot be read
  ErreurHTTP,     ///< a status of 400 or more without a usable answer
};

/// A failure's kind, with the HTTP status for ErreurHTTP.
struct TKVHTTPEchec {
  TKVHTTPGenreEchec Genre = TKVHTTPGenreEchec::Aucun;
  int StatutHTTP = 0;

  bool EstEchec() const { return Genre != TKVHTTPGenreEchec::Aucun; }
  /// The cause in one French sentence; empty for Aucun.
  QString Cause() const;
  friend bool operator==(const TKVHTTPEchec&, const TKVHTTPEchec&) = default;
};

/// A failure of a request, with its kind.
class EKVHTTPException : public Kvarn::Framework::EVeskException {
public:
  EKVHTTPException(TKVHTTPEchec echec, QString message) : EVeskException(std::move(message)), FEchec(echec) {}
  const TKVHTTPEchec& Echec() const noexcept { return FEchec; }

private:
  TKVHTTPEchec FEchec;
};

/// No HTTP answer arrived: a bad address, a host not found, a refused
/// connection, a failed TLS handshake or certificate check, a timeout.
class EKVHTTPClientException : public EKVHTTPException {
public:
  explicit EKVHTTPClientException(QString message)
      : EKVHTTPException({TKVHTTPGenreEchec::Injoignable}, std::move(message)) {}
  EKVHTTPClientException(TKVHTTPGenreEchec genre, QString message) : EKVHTTPException({genre}, std::move(message)) {}
};

/// An answer arrived but its body cannot be used: a body beyond its cap as
/// received, a gzip body that does not inflate, or inflates beyond the cap.
class EKVHTTPAnswerException : public EKVHTTPException {
public:
  explicit EKVHTTPAnswerException(QString message)
      : EKVHTTPException({TKVHTTPGenreEchec::Illisible}, std::move(message)) {}
  EKVHTTPAnswerException(TKVHTTPEchec echec, QString message) : EKVHTTPException(echec, std::move(message)) {}
};

/// The user cancelled the request: neither the service nor the connection
/// failed, so it is no EKVHTTPClientException.
class EKVHTTPCancelled : public Kvarn::Framework::EVeskException {
public:
  EKVHTTPCancelled();
};

/// While a scope lives, every request of this thread may be cancelled
/// through its cancellation, and then raises EKVHTTPCancelled; a request
/// started once it is cancelled raises at once. Scopes nest: the innermost
/// holds. The scope's owner keeps the user's other windows out of reach
/// while a request waits, since the wait takes user input.
class TKVHTTPCancelScope {
public:
  explicit TKVHTTPCancelScope(Kvarn::Framework::TVeskCancellation& cancel);
  ~TKVHTTPCancelScope();
  TKVHTTPCancelScope(const TKVHTTPCancelScope&) = delete;
  TKVHTTPCancelScope& operator=(const TKVHTTPCancelScope&) = delete;

  /// The cancellation of the innermost scope of this thread; null outside any.
  static Kvarn::Framework::TVeskCancellation* Current();

private:
  Kvarn::Framework::TVeskCancellation* m_previous;
};

/// An HTTP answer of any status, with its (inflated) body.
struct TKVHTTPResponse {
  int StatusCode = 0;
  QByteArray ContentEncoding;
  QByteArray Body;

  /// The body as text (UTF-8).
  QString ContentAsString() const { return QString::fromUtf8(Body); }
};

class TKVHTTPClient {
public:
  /// A client configured from the settings read now.
  TKVHTTPClient();

  /// A header sent with every request of this client, replacing one of the
  /// same name.
  void SetCustomHeader(const QByteArray& name, const QByteArray& value);

  /// Sends a GET of `url` and waits for the whole answer. The body is read
  /// whatever the status. Raises EKVHTTPClientException when no answer
  /// arrived in time, EKVHTTPAnswerException, the transfer aborted as soon as
  /// it is known, when the body (as received or inflated) would exceed
  /// kMaxInflatedAnswer or does not inflate, and EKVHTTPCancelled when the
  /// user cancelled it.
  /// Needs a QCoreApplication (without one it raises EKVHTTPClientException).
  TKVHTTPResponse Get(const QUrl& url);

  /// Sends a GET of `url` and writes the body of the answer, whatever its
  /// status, to `target` as it arrives, as sent (no encoding but identity
  /// is accepted). Returns the status. Raises EKVHTTPClientException and
  /// EKVHTTPCancelled as Get does, and EKVHTTPAnswerException, the transfer aborted, when the body
  /// would exceed `maxBytes` or `target` refuses a write: `target` may then
  /// hold a part of it.
  int Download(const QUrl& url, QIODevice& target, qint64 maxBytes);

  int TimeoutMs() const { return FTimeoutMs; }
  /// Bounds the later requests of this client instead of the setting; a
  /// value not above 0 is ignored.
  void SetTimeoutMs(int timeoutMs) {
    if (timeoutMs > 0) FTimeoutMs = timeoutMs;
  }

private:
  QNetworkRequest Request(const QUrl& url, const QByteArray& accept, const QByteArray& encodings) const;

  int FTimeoutMs;
  QString FCaCertificatesFile;
  QList<QPair<QByteArray, QByteArray>> FCustomHeaders;
};

}  // namespace Kvarn::Web
