/*
 * Turns HTTPS GETs into inflated answers or typed exceptions. Get and Download wait in Run, which
 * hands the thread's current cancellation to the wait; GetLater starts its GET, returns, and
 * reports through a callback once Finished is emitted. Get and GetLater share Answer, which
 * inflates gzip bodies, while Download passes the bytes straight to its target. Endings without an
 * answer go through ThrowEnd, which picks the exception and its message.
 */
#include "ARNHttpClient.h"

#include "ARNGzip.h"
#include "DevLog.h"

#include <QCoreApplication>
#include <QIODevice>

namespace Kvarn::inline Web {
namespace {

using Kvarn::Framework::TVeskHttpsEnd;
using Kvarn::Framework::TVeskHttpsGet;

// One pointer per thread, so a scope opened on one thread does not touch the requests of another;
// null outside any scope.
thread_local Kvarn::Framework::TVeskCancellation* tCurrentCancel = nullptr;

// Why `get` gave no usable answer, and the message of its exception.
TKVHTTPEchec EchecDe(TVeskHttpsEnd end) {
  // There is no default, so a compiler that warns about unhandled enumerators will point here when
  // TVeskHttpsEnd grows.
  switch (end) {
    case TVeskHttpsEnd::TimedOut:
    case TVeskHttpsEnd::Stalled: return {TKVHTTPGenreEchec::DelaiDepasse};
    case TVeskHttpsEnd::Certificate: return {TKVHTTPGenreEchec::Certificat};
    case TVeskHttpsEnd::TooLarge:
    case TVeskHttpsEnd::Malformed:
    case TVeskHttpsEnd::Unwritten: return {TKVHTTPGenreEchec::Illisible};
    case TVeskHttpsEnd::Redirected: return {TKVHTTPGenreEchec::Redirige};
    case TVeskHttpsEnd::Running:
    case TVeskHttpsEnd::Answered:
    case TVeskHttpsEnd::Cancelled:
    case TVeskHttpsEnd::BadAddress:
    case TVeskHttpsEnd::Unreachable: break;
  }
  return {TKVHTTPGenreEchec::Injoignable};
}

// Raises what a request that ended without a usable answer stands for; the
// system's own text goes to the developer log with the address.
[[noreturn]] void ThrowEnd(const TVeskHttpsGet& get, bool download) {
  const TVeskHttpsEnd end = get.End();
  // Leaves before the log and the failure kinds: EKVHTTPCancelled does not derive from
  // EKVHTTPException, so a handler for failed requests does not catch it.
  if (end == TVeskHttpsEnd::Cancelled) throw EKVHTTPCancelled();
  Kvarn::Framework::DevLog::Info(QStringLiteral("Requête web sans réponse utilisable : %1 (%2)")
                                     .arg(get.Url().toString(QUrl::RemoveQuery), get.ErrorText()));
  const TKVHTTPEchec echec = EchecDe(end);
  // TooLarge, Unwritten and Malformed share the kind Illisible and differ by message. The default
  // takes timeouts and transport failures: Stalled, for example, raises EKVHTTPClientException
  // with the kind DelaiDepasse and that kind's sentence.
  switch (end) {
    case TVeskHttpsEnd::TooLarge:
      throw EKVHTTPAnswerException(echec, download ? QStringLiteral("Réponse trop volumineuse.")
                                                   : QStringLiteral("Réponse illisible ou trop volumineuse."));
    case TVeskHttpsEnd::Unwritten:
      throw EKVHTTPAnswerException(echec, QStringLiteral("Réponse impossible à enregistrer."));
    case TVeskHttpsEnd::Malformed:
      throw EKVHTTPAnswerException(echec, QStringLiteral("Réponse illisible ou trop volumineuse."));
    case TVeskHttpsEnd::Redirected: throw EKVHTTPAnswerException(echec, echec.Cause());
    case TVeskHttpsEnd::BadAddress:
      throw EKVHTTPClientException(QStringLiteral("Adresse web invalide : ") + get.Url().toString(QUrl::RemoveQuery));
    default: throw EKVHTTPClientException(echec.Genre, echec.Cause());
  }
}

// Runs `get` to its end under the cancellation scope of the thread, and
// raises unless an answer came.
void Run(TVeskHttpsGet& get, bool download) {
  if (!QCoreApplication::instance())
    throw EKVHTTPClientException(QStringLiteral("Requête web impossible sans application."));
  Kvarn::Framework::WaitFor(get, tCurrentCancel);
  if (get.End() != TVeskHttpsEnd::Answered) ThrowEnd(get, download);
}

// The answer of a GET that ended, its body inflated; raises as Get does.
TKVHTTPResponse Answer(const TVeskHttpsGet& get, QByteArray body) {
  // Run has already checked this for Get; for GetLater it is the only check.
  if (get.End() != TVeskHttpsEnd::Answered) ThrowEnd(get, false);
  TKVHTTPResponse response;
  response.StatusCode = get.StatusCode();
  response.ContentEncoding = get.Header("Content-Encoding");
  response.Body = std::move(body);
  // An empty body skips the inflation, which would refuse it as truncated: an answer without
  // content may still carry the gzip header. The status is not looked at, so a 404 comes back as a
  // normal response.
  if (response.ContentEncoding.trimmed().compare("gzip", Qt::CaseInsensitive) == 0 && !response.Body.isEmpty()) {
    std::optional<QByteArray> inflated = DecompresserGZip(response.Body);
    if (!inflated)
      throw EKVHTTPAnswerException(QStringLiteral("Réponse illisible ou trop volumineuse."));
    // ContentEncoding keeps the value received, so "gzip" there does not mean that Body still
    // needs inflating.
    response.Body = std::move(*inflated);
  }
  return response;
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
    case TKVHTTPGenreEchec::Redirige:
      return QStringLiteral("Le service a renvoyé la requête vers une autre adresse, qui n’a pas été suivie.");
  }
  return {};
}

EKVHTTPCancelled::EKVHTTPCancelled() : EVeskException(QStringLiteral("Requête web annulée.")) {}

// Only pointers are kept: the cancellation must outlive the scope, and nested scopes must end in
// reverse order for the destructor to restore the right one.
TKVHTTPCancelScope::TKVHTTPCancelScope(Kvarn::Framework::TVeskCancellation& cancel) : m_previous(tCurrentCancel) {
  tCurrentCancel = &cancel;
}

TKVHTTPCancelScope::~TKVHTTPCancelScope() { tCurrentCancel = m_previous; }

Kvarn::Framework::TVeskCancellation* TKVHTTPCancelScope::Current() { return tCurrentCancel; }

TKVHTTPPendingGet::~TKVHTTPPendingGet() = default;

// The settings are read here once; a later change reaches only clients created after it.
TKVHTTPClient::TKVHTTPClient() : FOptions(Kvarn::Framework::TVeskHttpsOptions::FromSettings()) {}

void TKVHTTPClient::SetCustomHeader(const QByteArray& name, const QByteArray& value) {
  for (auto& header : FOptions.Headers) {
    // Header names ignore case: setting "accept-language" after "Accept-Language" changes the
    // value and keeps the first spelling, instead of sending the header twice.
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
      header.second = value;
      return;
    }
  }
  FOptions.Headers.append({name, value});
}

Kvarn::Framework::TVeskHttpsOptions TKVHTTPClient::Options(const QByteArray& accept, const QByteArray& encodings,
                                                          qint64 maxBytes) const {
  // Works on a copy, so the headers added for one request do not pile up in FOptions for the next.
  Kvarn::Framework::TVeskHttpsOptions options = FOptions;
  // Naming the encodings ourselves: only those we inflate come back.
  options.Headers.prepend({"Accept-Encoding", encodings});
  options.Headers.prepend({"Accept", accept});
  options.MaxBodyBytes = maxBytes;
  return options;
}

TKVHTTPResponse TKVHTTPClient::Get(const QUrl& url) {
  // Declared before the GET, whose callback holds a reference to it, and so destroyed after it.
  QByteArray body;
  // The body as received is held to the cap of the inflated answer, gzip or
  // not: an endless or oversized answer is cut off there, not read whole.
  TVeskHttpsGet get(url, Options("application/json", "gzip,identity", kMaxInflatedAnswer),
                    [&body](const QByteArray& part) {
                      body += part;
                      return true;
                    });
  Run(get, false);
  return Answer(get, std::move(body));
}

std::unique_ptr<TKVHTTPPendingGet> TKVHTTPClient::GetLater(const QUrl& url, TKVHTTPPendingGet::TDone done) {
  // The constructor is private and open to this class as a friend; std::make_unique could not call
  // it.
  std::unique_ptr<TKVHTTPPendingGet> pending(new TKVHTTPPendingGet);
  // The lambdas may keep this address: moving the unique_ptr to the caller does not move the
  // object, and the GET that holds them belongs to it.
  TKVHTTPPendingGet* self = pending.get();
  self->FGet = std::make_unique<TVeskHttpsGet>(url, Options("application/json", "gzip,identity", kMaxInflatedAnswer),
                                               [self](const QByteArray& part) {
                                                 self->FBody += part;
                                                 return true;
                                               });
  // The GET is also the context of the connection, so destroying the pending request removes the
  // connection and `done` is not called.
  QObject::connect(self->FGet.get(), &TVeskHttpsGet::Finished, self->FGet.get(), [self, done = std::move(done)] {
    std::optional<TKVHTTPResponse> response;
    TKVHTTPEchec echec;
    try {
      response = Answer(*self->FGet, std::exchange(self->FBody, {}));
    } catch (const EKVHTTPException& e) {
      echec = e.Echec();
    } catch (const std::exception&) {
      // Other standard exceptions become a failure kind too, so `done` is still called and they do
      // not escape into the code that emitted the signal.
      echec = {TKVHTTPGenreEchec::Injoignable};
    }
    // Last: the callback may destroy the pending request.
    done(std::move(response), echec);
  });
  // Started only once the connection exists, so that Finished cannot be missed.
  self->FGet->Start();
  return pending;
}

int TKVHTTPClient::Download(const QUrl& url, QIODevice& target, qint64 maxBytes) {
  // Asking for identity alone makes `maxBytes` count the same bytes that reach the target. A short
  // write counts as a refusal: 1000 bytes taken of a part of 4096 returns false, as does the -1 of
  // a failed write.
  TVeskHttpsGet get(url, Options("*/*", "identity", maxBytes),
                    [&target](const QByteArray& part) { return target.write(part) == part.size(); });
  Run(get, true);
  // An error status does not raise: the body of a 404 is in `target` as well, so the caller has to
  // check the status before using it.
  return get.StatusCode();
}

}  // namespace Kvarn::Web
