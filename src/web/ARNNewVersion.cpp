/*
 * Downloads a small JSON document over HTTPS, keeps what it says in one process-wide record and
 * compares its dotted version with a given one. A check clears the record, then Remplir notes the
 * response status, parses the body and has ReadDocument copy the fields. InfoNouvelleVersion takes
 * the waiting route; the verification object takes the asynchronous one and owns its request.
 * Unless forced, both ask Perime first: a successful reading serves for a day, while a failed one
 * leaves LastChecked null, so the next call asks again.
 */
#include "ARNNewVersion.h"

#include "ARNHttpClient.h"
#include "ARNWebEnvironment.h"
#include "ARNWebText.h"
#include "ARNWebUtils.h"
#include "DevLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <vector>

namespace Kvarn::inline Web {
namespace {

TKVARNNewVersionInfo& Record() {
  static TKVARNNewVersionInfo record;
  return record;
}

void ReadDocument(const QJsonObject& document, TKVARNNewVersionInfo& info) {
  if (document.contains(u"version")) info.VersionNumber = TextOf(document.value(u"version"));
  if (document.contains(u"urlTelechargement")) {
    // The notice opens this address: anything but https is dropped.
    const QString address = TextOf(document.value(u"urlTelechargement"));
    if (EstAdresseHttps(address)) info.URLDownload = address;
  }
  if (document.contains(u"miseEnGarde")) info.MiseEnGarde = TextOf(document.value(u"miseEnGarde"));
  if (document.contains(u"messageAmelioration"))
    info.MessageAmelioration = TextOf(document.value(u"messageAmelioration"));
  const QJsonValue improvements = document.value(u"ameliorations");
  if (improvements.isArray()) {
    const QJsonArray list = improvements.toArray();
    // An entry that TextOf cannot render still takes its place, as an empty text.
    for (qsizetype i = 0; i < std::min(list.size(), kMaxAmeliorations); ++i) info.Ameliorations.append(TextOf(list[i]));
  }
}

// The fields of a dotted version; none when one is not an integer.
std::optional<std::vector<long long>> Fields(const QString& version) {
  // An empty version splits into one empty part, which does not convert: a document without a
  // version gives none, not version 0.
  std::vector<long long> fields;
  for (const QString& part : version.split(u'.')) {
    bool ok = false;
    const long long n = part.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    fields.push_back(n);
  }
  return fields;
}

// Whether `publiee` is newer than `courante`; none when either is not
// made of dotted whole numbers.
std::optional<bool> PlusRecente(const QString& publiee, const QString& courante) {
  const std::optional<std::vector<long long>> running = Fields(courante);
  const std::optional<std::vector<long long>> published = Fields(publiee);
  if (!running || !published) return std::nullopt;
  const std::size_t count = std::max(running->size(), published->size());
  for (std::size_t i = 0; i < count; ++i) {
    // With 2.9.1 running and 2.10 published, 2 equals 2, then 9 < 10 returns true; compared as
    // text, "2.10" would come before "2.9.1".
    const long long mine = i < running->size() ? (*running)[i] : 0;
    const long long theirs = i < published->size() ? (*published)[i] : 0;
    if (mine != theirs) return mine < theirs;
  }
  return false;
}

// What the record takes of an answer (the record cleared before).
void Remplir(TKVARNNewVersionInfo& info, const TKVHTTPResponse& response) {
  // Set before the early returns: a page that is not JSON, sent with status 200, leaves Responded
  // true and Valid false.
  info.Responded = response.StatusCode < 400;
  // A developer aid: the copy is written, never read.
  if (WebEnvironment().DebuggerAttached())
    WriteCacheFileWhenAbsent(WebEnvironment().CacheFolder() + QStringLiteral("NewVersion.json"), response.Body);
  if (!info.Responded || response.Body.isEmpty()) return;
  // Anything but a JSON object tells nothing of a new version: the check
  // failed, and it is tried again at the next reading.
  const QJsonDocument document = QJsonDocument::fromJson(response.Body);
  if (!document.isObject()) return;
  info.LastChecked = QDateTime::currentDateTime();
  info.RawJSON = response.ContentAsString();
  ReadDocument(document.object(), info);
  // An object without any known field is valid too; its empty VersionNumber then makes PlusRecente
  // answer none.
  info.Valid = true;
}

void NoterEchec(const TKVHTTPEchec& echec) {
  if (echec.Genre == TKVHTTPGenreEchec::Injoignable || echec.Genre == TKVHTTPGenreEchec::Certificat ||
      echec.Genre == TKVHTTPGenreEchec::DelaiDepasse)
    Kvarn::Framework::DevLog::Warning(QStringLiteral(" DNS Not Found"));
}

// The record was never read, or was read more than a day ago.
bool Perime() {
  const QDateTime lastChecked = Record().LastChecked;
  // A record read on Monday at 10:00 goes stale just after 10:00 on Tuesday.
  return lastChecked.isNull() || lastChecked < QDateTime::currentDateTime().addDays(-1);
}

}  // namespace

bool EstAdresseHttps(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void InitNouvelleVersionInfo(TKVARNNewVersionInfo& info) { info = TKVARNNewVersionInfo(); }

QString URLNouvelleVersion() {
  return QStringLiteral("https://") + Kvarn::Framework::TVeskSettings::Get(kMakerWebHostSetting).trimmed() +
         QStringLiteral("/data/affaires/json/maj-arn.json");
}

void VerifierNouvelleVersion() {
  TKVARNNewVersionInfo& info = Record();
  InitNouvelleVersionInfo(info);
  // The record is already cleared: offline, the caller finds it empty rather than with the values
  // of an earlier reading.
  if (!TKVARNWebUtils::ConnexionInternetFonctionnelle()) return;
  // Failures stay inside; callers learn of them from the record's fields alone.
  try {
    TKVHTTPClient client;
    Remplir(info, client.Get(QUrl(URLNouvelleVersion())));
  } catch (const EKVHTTPException& e) {
    NoterEchec(e.Echec());
  } catch (const std::exception&) {
  }
}

struct TKVARNVerificationNouvelleVersion::TPrivate {
  // Context of the zero timer: it dies with this object, and the pending call of `fini` with it.
  QObject contexte;
  std::unique_ptr<TKVHTTPPendingGet> requete;
};

TKVARNVerificationNouvelleVersion::TKVARNVerificationNouvelleVersion(bool forcee, TFini fini)
    : d(std::make_unique<TPrivate>()) {
  const bool demander = forcee || Perime();
  // Cleared at once, so the old values are gone while the request is still under way.
  if (demander) InitNouvelleVersionInfo(Record());
  if (!demander || !TKVARNWebUtils::ConnexionInternetFonctionnelle()) {
    // The zero timer waits for the event loop, which lets the caller store the object before
    // `fini` runs. The return below also matters: `fini` has been moved from.
    QTimer::singleShot(0, &d->contexte, [fini = std::move(fini)] { fini(Record()); });
    return;
  }
  d->requete = TKVHTTPClient().GetLater(
      QUrl(URLNouvelleVersion()),
      [fini = std::move(fini)](std::optional<TKVHTTPResponse> response, const TKVHTTPEchec& echec) {
        if (response)
          Remplir(Record(), *response);
        else
          NoterEchec(echec);
        fini(Record());
      });
}

TKVARNVerificationNouvelleVersion::~TKVARNVerificationNouvelleVersion() = default;

TKVARNNewVersionInfo InfoNouvelleVersion() {
  // During an outage the record stays stale, so each call tries, and waits, again.
  if (Perime()) VerifierNouvelleVersion();
  return Record();
}

void TKVARNWebUtils::ForceCheckNewVersion() { VerifierNouvelleVersion(); }

bool VersionPlusRecente(const TKVARNNewVersionInfo& info, const QString& versionCourante) {
  return PlusRecente(info.VersionNumber, versionCourante).value_or(false);
}

std::optional<bool> NouvelleVersionPubliee(const TKVARNNewVersionInfo& info, const QString& versionCourante) {
  // Keeps "could not tell" apart from "not newer", which VersionPlusRecente merges into false.
  if (!info.Valid) return std::nullopt;
  return PlusRecente(info.VersionNumber, versionCourante);
}

}  // namespace Kvarn::Web
