#pragma once

// The HTTPS client of the web lookups and of the new-version document.
//
// Each request configures a new client and frees it afterwards, and is made
// as every web request of the program (VeskNetwork.h): HTTPS only, TLS 1.2
// or later, the peer's certificate and name always verified (against the
// system's roots, or only those of the setting WEB_CA_CERTIFICATES_FILE),
// its answer held to kMaxInflatedAnswer, its head to a few kilobytes, its
// time to WEB_TRANSFER_TIMEOUT_MS in all and WEB_IDLE_TIMEOUT_MS without a
// byte, a redirect followed only to the same scheme, host and port. It asks
// for "application/json" and "gzip,identity"; a gzip answer, whatever the
// case of its Content-Encoding header, is inflated before any other use.
//
// A GET is synchronous for its caller (Get, Download): it runs a local event
// loop that excludes user input. Inside a cancellation scope
// (TKVHTTPCancelScope) the loop takes user input too, and the user may stop
// the request. GetLater leaves the caller's window working: the answer comes
// back through the event loop. Only the address may be logged; the headers
// carry tokens and never are.

#include "VeskException.h"
#include "VeskNetwork.h"
#include "VeskSettings.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace Kvarn::inline Web {

/// Why a request gave no usable answer.
enum class TKVHTTPGenreEchec : std::uint8_t {
  Aucun = 0,
  SansConnexion,  ///< the computer has no connection
  DelaiDepasse,   ///< no whole answer within the timeout, or no byte for too long
  Injoignable,    ///< refused connection, unknown host, or another transport failure
  Certificat,     ///< the TLS handshake or the certificate check failed
  Illisible,      ///< the answer cannot be read: not HTTP, cut short, too large, or its body
  ErreurHTTP,     ///< a status of 400 or more without a usable answer
  Redirige,       ///< the service sent the request to another address, which is never followed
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
/// connection, a failed TLS handshake or certificate check, a timeout. Its
/// message is the French cause; the system's text goes to the developer log.
class EKVHTTPClientException : public EKVHTTPException {
public:
  explicit EKVHTTPClientException(QString message)
      : EKVHTTPException({TKVHTTPGenreEchec::Injoignable}, std::move(message)) {}
  EKVHTTPClientException(TKVHTTPGenreEchec genre, QString message) : EKVHTTPException({genre}, std::move(message)) {}
};

/// An answer arrived but cannot be used: a head that is not HTTP or passes
/// its bounds, an answer cut short, a body beyond its cap as received, a gzip
/// body that does not inflate or inflates beyond the cap, a redirect to
/// another address.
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

/// A GET that its caller does not wait for (TKVHTTPClient::GetLater).
/// Destroying it abandons the request: its callback is then never called.
class TKVHTTPPendingGet {
public:
  /// The answer, or none and why.
  using TDone = std::function<void(std::optional<TKVHTTPResponse> response, const TKVHTTPEchec& echec)>;
  ~TKVHTTPPendingGet();
  TKVHTTPPendingGet(const TKVHTTPPendingGet&) = delete;
  TKVHTTPPendingGet& operator=(const TKVHTTPPendingGet&) = delete;

private:
  friend class TKVHTTPClient;
  TKVHTTPPendingGet() = default;
  std::unique_ptr<Kvarn::Framework::TVeskHttpsGet> FGet;
  QByteArray FBody;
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
  /// it is known, when the answer cannot be used (its body, as received or
  /// inflated, would exceed kMaxInflatedAnswer or does not inflate; a
  /// redirect elsewhere), and EKVHTTPCancelled when the user cancelled it.
  /// Needs a QCoreApplication (without one it raises EKVHTTPClientException).
  TKVHTTPResponse Get(const QUrl& url);

  /// The same GET, answered later: returns at once, and `done` is called
  /// once, from the event loop, with what Get would have returned, or with
  /// none and the kind of what Get would have raised.
  std::unique_ptr<TKVHTTPPendingGet> GetLater(const QUrl& url, TKVHTTPPendingGet::TDone done);

  /// Sends a GET of `url` and writes the body of the answer, whatever its
  /// status, to `target` as it arrives, as sent (no encoding but identity
  /// is accepted). Returns the status. Raises EKVHTTPClientException and
  /// EKVHTTPCancelled as Get does, and EKVHTTPAnswerException, the transfer
  /// aborted, when the answer cannot be used, the body would exceed
  /// `maxBytes` or `target` refuses a write: `target` may then hold a part
  /// of it.
  int Download(const QUrl& url, QIODevice& target, qint64 maxBytes);

  int TimeoutMs() const { return FOptions.TimeoutMs; }
  /// Bounds the later requests of this client instead of the setting; a
  /// value not above 0 is ignored.
  void SetTimeoutMs(int timeoutMs) {
    if (timeoutMs > 0) FOptions.TimeoutMs = timeoutMs;
  }

private:
  Kvarn::Framework::TVeskHttpsOptions Options(const QByteArray& accept, const QByteArray& encodings,
                                              qint64 maxBytes) const;

  Kvarn::Framework::TVeskHttpsOptions FOptions;
};

}  // namespace Kvarn::Web
