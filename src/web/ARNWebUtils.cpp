/*
 * Looks up products in two web services, one for lighting and one for heat pumps, and turns their
 * JSON answers into info records that carry a reason when nothing usable came. Fetch makes the
 * requests for both and, while a debugger is attached, goes through the answer cache. A lighting
 * answer is read field by field, then its version history is put through three rules; for a heat
 * pump, two datasets are tried in turn until one holds a model. A lookup that returns true has
 * read an answer, which does not make the product valid: EstValide tells that.
 */
#include "ARNWebUtils.h"

#include "ARNHttpClient.h"
#include "ARNWebEnvironment.h"
#include "ARNWebText.h"
#include "AsciiCase.h"
#include "DevLog.h"
#include "VeskException.h"

#include <QFile>
#include <QJsonDocument>
#include <QUrl>

#include <optional>

namespace Kvarn::inline Web {

using Kvarn::Framework::DevLog::Info;
using Kvarn::Framework::EVeskException;
using Kvarn::Framework::SameTextAscii;
using Kvarn::Framework::TVeskSettings;

namespace {

// The lighting answers are read with the minimum version 4.4 of the
// technical requirements.
constexpr double kBestOfMinimumVersion = 4.4;

// Encodes reserved characters as well: "A&B/1" becomes "A%26B%2F1", so a code can neither add a
// parameter nor change the path.
QString PercentEncoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString HttpsBase(const Kvarn::Framework::TVeskSetting& hostSetting) {
  // The setting holds the host alone, since the scheme is put in front here; blanks around it
  // would spoil the address.
  return QStringLiteral("https://") + TVeskSettings::Get(hostSetting).trimmed();
}

// The keys held, as the developer switches see them: none without a debugger.
Qt::KeyboardModifiers DeveloperKeys() {
  const TKVARNWebEnvironment& environment = WebEnvironment();
  return environment.DebuggerAttached() ? environment.HeldModifiers() : Qt::KeyboardModifiers();
}

// ------------------------------------------------------------ answer cache

QString CacheFile(const QString& subFolder, const QString& code) {
  // `subFolder` is empty or ends with a separator, as CacheFolder does, since the parts are simply
  // joined.
  return WebEnvironment().CacheFolder() + subFolder + TKVARNWebUtils::NomFichierCache(code) + QStringLiteral(".json");
}

std::optional<QByteArray> ReadCache(const QString& path) {
  QFile file(path);
  // A file that is absent or cannot be opened sends Fetch to the network. An empty file that opens
  // is a cached answer with an empty body, not none.
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// ------------------------------------------------------------ requests

struct TAnswer {
  QByteArray body;
  bool responded = false;  // a status below 400; false for a cached copy
  int status = 0;          // 0 for a cached copy
};

// Why an answer that cannot be used is of no use: its status when that is
// an error, else its body.
TKVHTTPEchec EchecReponse(const TAnswer& answer) {
  // A cached copy has status 0, so it is reported as unreadable and not as an HTTP error.
  if (answer.status >= 400) return {TKVHTTPGenreEchec::ErreurHTTP, answer.status};
  return {TKVHTTPGenreEchec::Illisible};
}

// One GET with its service header, through the cache while a debugger is
// attached. Raises what the client raises.
TAnswer Fetch(const QString& url, const QByteArray& header, const QByteArray& value, const QString& cacheFile) {
  const bool debugging = WebEnvironment().DebuggerAttached();
  if (debugging) {
    // A copy found here ends the call before a client exists: nothing is sent, and the answer
    // counts as not responded.
    if (std::optional<QByteArray> cached = ReadCache(cacheFile)) return {*cached, false};
  }
  TKVHTTPClient client;
  client.SetCustomHeader(header, value);
  const TKVHTTPResponse response = client.Get(QUrl(url));
  // The body is stored whatever its status, and an existing copy is not replaced, so later
  // debugging runs go on reading the first one.
  if (debugging) WriteCacheFileWhenAbsent(cacheFile, response.Body);
  return {response.Body, response.StatusCode < 400, response.StatusCode};
}

// The lighting answer; none when the request failed, and then `echec`
// tells why.
std::optional<TAnswer> FetchDLC(const QString& code, TKVHTTPEchec& echec) {
  // The first handler that matches wins: cancellation must stay above the wider ones, or it could
  // be turned into an ordinary failure and a "none" result.
  try {
    return Fetch(TKVARNWebUtils::URLRechercheDLC(code), "Authorization",
                 "Bearer " + TVeskSettings::Get(kDLCLookupTokenSetting).toUtf8(), CacheFile(QString(), code));
  } catch (const EKVHTTPCancelled&) {
    throw;  // the user's, not the service's
  } catch (const EKVHTTPClientException& e) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral(" DNS Not Found"));
    echec = e.Echec();
  } catch (const EKVHTTPException& e) {
    echec = e.Echec();
  } catch (const std::exception&) {
    echec = {TKVHTTPGenreEchec::Injoignable};
  }
  return std::nullopt;
}

std::optional<QJsonObject> ParseObject(const QByteArray& body) {
  const QJsonDocument document = QJsonDocument::fromJson(body);
  if (!document.isObject()) return std::nullopt;
  return document.object();
}

// ------------------------------------------------------------ answer rules

double NumberOr0(const QJsonValue& value) { return value.isDouble() ? value.toDouble() : 0; }

// Ranks let TrouverBestOf compare statuses. An unknown one ranks below "Delisted", the starting
// value there, and so cannot replace it.
int StatusRank(const QString& status) {
  if (SameTextAscii(status, u"Listed")) return 2;
  if (SameTextAscii(status, u"Delisted")) return 1;
  return 0;
}

// An unknown classification ranks below "Standard", so it does not displace the starting value of
// TrouverBestOf.
int ClassificationRank(const QString& classification) {
  if (SameTextAscii(classification, u"Premium")) return 2;
  if (SameTextAscii(classification, u"Standard")) return 1;
  return 0;
}

// The fields of "result" and the history rules; raises when a date does
// not convert.
void ReadDLCAnswer(const QJsonObject& answer, TKVARNDLCModeleInfo& info) {
  // A missing "result", or one that is not an object, becomes an empty object: the fields below
  // then stay empty or 0 and nothing raises.
  const QJsonObject result = answer.value(u"result").toObject();
  info.mainCategory_categoryName = TextOf(result.value(u"Category"));
  info.currentProductVersionAudit_classification_typeName = TextOf(result.value(u"Classification"));
  // A number sent as text counts as 0 here, whereas NumberEnUS would read it.
  info.ratedLightOutput = NumberOr0(result.value(u"Reported Light Output"));
  info.PrimaryUse = TextOf(result.value(u"Primary Use"));
  const QString qualified = TextOf(result.value(u"Date Qualified"));
  if (!qualified.isEmpty()) {
    info.IsSetdateQualified = true;
    info.dateQualified = ConvertDateDLC(qualified.trimmed());
  }
  const QString delisted = TextOf(result.value(u"Date Delisted")).trimmed();
  if (!delisted.isEmpty()) {
    // The flag goes up before the conversion. If that raises, GetDLCModeleInfo catches it and
    // marks the whole answer as not valid.
    info.IsSetcurrentProductVersionAudit_dateDelisted = true;
    info.currentProductVersionAudit_dateDelisted = ConvertDateDLC(delisted);
  }
  info.manufacturerAccount_company = TextOf(result.value(u"Manufacturer"));
  info.brand_brandName = TextOf(result.value(u"Brand Name"));
  info.productName = TextOf(result.value(u"Model Number"));
  info.productID = TextOf(result.value(u"Product ID"));
  // The history rules come last because they build on fields stored above: TrouverStatut18Mois
  // starts from the current classification, and TrouverBestOf may need that and the delisting
  // date.
  TKVARNWebUtils::LireHistoriqueVersionsDLC(answer, info);
  TKVARNWebUtils::TrouverStatut18Mois(answer, info);
  TKVARNWebUtils::TrouverBestOf(answer, info, kBestOfMinimumVersion);
}

// Must agree with the site numbers in URLRechercheEnergyStar; the loop in EnergyStarInfoJSON
// passes 1 and 2 only.
QString DatasetName(int site) { return site == 1 ? QStringLiteral("Ducted Heat Pumps") : QStringLiteral("Mini-Split"); }

// One folder per dataset, because the same identifier is asked of both and their answers must not
// share a file.
QString DatasetCacheFolder(int site) { return QStringLiteral("ENERGYSTAR%1/").arg(site); }

}  // namespace

// Taken from the failure kind itself, so the text raised agrees with the reason left in `Echec`.
QString MsgAucuneConnexion() { return TKVHTTPEchec{TKVHTTPGenreEchec::SansConnexion}.Cause(); }

// ---------------------------------------------------------------- addresses

QString TKVARNWebUtils::NomFichierCache(const QString& code) {
  QString name = code;
  for (QChar& c : name) {
    // Keeps a code from naming a folder or a drive: "AB/12:3" becomes "AB_12_3".
    if (c == u'/' || c == u':' || c == u'\\' || c == u'|') c = u'_';
  }
  return name;
}

QString TKVARNWebUtils::URLRechercheDLC(const QString& code) {
  const Qt::KeyboardModifiers keys = DeveloperKeys();
  QString base = HttpsBase(kDLCLookupHostSetting);
  QString path = QStringLiteral("/tools/ssldetailedlookup");
  // Control is tested first and wins when Shift is held too. Without a debugger DeveloperKeys is
  // empty and the configured host and normal path stand.
  if (keys.testFlag(Qt::ControlModifier))
    base = QStringLiteral("https://127.0.0.1");
  else if (keys.testFlag(Qt::ShiftModifier))
    path = QStringLiteral("/tttools/ssldetailedlookup");
  const QString url = base + path + QStringLiteral("?product=") + PercentEncoded(code);
  Info(url);
  return url;
}

QString TKVARNWebUtils::URLRechercheEnergyStar(const QString& identifiant, int site) {
  QString path;
  // A site other than 1 or 2 raises before an address is built.
  if (site == 1)
    path = QStringLiteral("/resource/3m3x-a2hy.json");
  else if (site == 2)
    path = QStringLiteral("/resource/akti-mt5s.json");
  else
    throw EVeskException(QStringLiteral("site invalide"));
  const QString url = DeveloperKeys().testFlag(Qt::ControlModifier)
                          ? HttpsBase(kEnergyStarMockHostSetting) + QStringLiteral("/pd_id=") + PercentEncoded(identifiant)
                          : HttpsBase(kEnergyStarHostSetting) + path + QStringLiteral("?pd_id=") +
                                PercentEncoded(identifiant);
  Info(url);
  return url;
}

// ---------------------------------------------------------------- connection

bool TKVARNWebUtils::ConnexionInternetFonctionnelle() {
  constexpr Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
  // Holding all three keys under a debugger simulates being offline. The mask ignores further
  // keys, and the comparison demands all three: Control and Shift alone change nothing here.
  if ((DeveloperKeys() & all) == all) return false;
  return WebEnvironment().IsConnected();
}

// ---------------------------------------------------------------- lighting

bool TKVARNWebUtils::GetDLCModeleInfo(const QString& code, TKVARNDLCModeleInfo& info) {
  // Emptied before anything can fail, so a reused record shows no values of an earlier product.
  info = TKVARNDLCModeleInfo();
  info.NoDLC = code;
  if (!ConnexionInternetFonctionnelle()) {
    // Filled before raising, so a caller that catches the exception can still read the reason in
    // `info`.
    info.Echec = {TKVHTTPGenreEchec::SansConnexion};
    throw EVeskException(MsgAucuneConnexion());
  }

  const std::optional<TAnswer> answer = FetchDLC(code, info.Echec);
  if (!answer) return false;
  info.DLCResponded = answer->responded;
  if (answer->body.isEmpty()) {
    info.Echec = EchecReponse(*answer);
    return false;
  }

  // Kept before parsing, so the text is available even when it proves unreadable.
  info.RawJSON = QString::fromUtf8(answer->body);
  const std::optional<QJsonObject> json = ParseObject(answer->body);
  if (!json) {
    info.Echec = EchecReponse(*answer);
    return false;
  }
  const QJsonObject status = json->value(u"status").toObject();
  // The service must report success and echo the code asked for, ASCII case aside ("ab12" matches
  // "AB12"). Otherwise the product stays not valid but the answer counts as read, and below status
  // 400 `Echec` is left alone.
  if (SameTextAscii(TextOf(status.value(u"return")), u"success") &&
      SameTextAscii(TextOf(status.value(u"product")), code)) {
    // A single date that does not convert invalidates the answer, though the fields read before it
    // stay in `info`.
    try {
      ReadDLCAnswer(*json, info);
      info.EstValide = true;
    } catch (const std::exception&) {
      info.EstValide = false;
      info.Echec = EchecReponse(*answer);
    }
  }
  // An error status says no more about the product than a failed request.
  if (!info.EstValide && answer->status >= 400) info.Echec = EchecReponse(*answer);
  return true;
}

bool TKVARNWebUtils::DLCInfoJSON(const QString& code, QJsonObject& json) {
  // Quieter than GetDLCModeleInfo: a missing connection gives false instead of raising, and the
  // reason for a failure is dropped. A cancellation still passes through from FetchDLC.
  json = QJsonObject();
  if (!ConnexionInternetFonctionnelle()) return false;
  TKVHTTPEchec echec;
  const std::optional<TAnswer> answer = FetchDLC(code, echec);
  if (!answer || answer->body.isEmpty()) return false;
  const std::optional<QJsonObject> parsed = ParseObject(answer->body);
  if (!parsed) return false;
  json = *parsed;
  return true;
}

bool TKVARNWebUtils::DLCValidePourLimite(const TKVARNDLCModeleInfo& info, const QDateTime& limiteRetrait) {
  const QDateTime& delisted = info.currentProductVersionAudit_dateDelisted;
  // The comparison is strict. With a limit of 2024-01-01, a product delisted on 2024-06-30 is
  // valid and one delisted on 2024-01-01 is not; without a limit, or without a delisting date, it
  // is valid.
  return limiteRetrait.isNull() || delisted.isNull() || limiteRetrait < delisted;
}

bool TKVARNWebUtils::DLCModeleEstValide(const QString& code, bool& valide, const QDateTime& limiteRetrait) {
  TKVARNDLCModeleInfo info;
  // Raises without a connection, and then `valide` keeps the value the caller gave it.
  const bool result = GetDLCModeleInfo(code, info);
  // A product that the service does not know, or whose answer could not be
  // read, is never valid.
  valide = result && info.EstValide && DLCValidePourLimite(info, limiteRetrait);
  return result;
}

void TKVARNWebUtils::LireHistoriqueVersionsDLC(const QJsonObject& answer, TKVARNDLCModeleInfo& info) {
  const QJsonArray history = answer.value(u"versionHistory").toArray();
  info.History.clear();
  info.History.reserve(static_cast<std::size_t>(history.size()));
  for (const QJsonValue& element : history) {
    const QJsonObject entry = element.toObject();
    // Added before the date is looked at: an undated entry stays in place with its default values,
    // so History keeps the order and length of the answer's list. GetInfoForDate expects such
    // entries.
    TKVARNDLCModeleHistInfo& item = info.History.emplace_back();
    const QString date = TextOf(entry.value(u"Date")).trimmed();
    if (date.isEmpty()) continue;
    item.aDate = ConvertDateDLC(date);
    item.aStatus = TextOf(entry.value(u"Status"));
    item.Classification = TextOf(entry.value(u"Classification"));
    item.Version = NumberOr0(entry.value(u"Version"));
  }
}

void TKVARNWebUtils::TrouverStatut18Mois(const QJsonObject& answer, TKVARNDLCModeleInfo& info, const QDateTime& now) {
  // Looks for the state in force 15 months before `now`, taking the history as newest first. The
  // largest date as a start lets the first dated entry win; with no history, the product counts as
  // listed with its current classification.
  info.Date_15Month = LargestDateTime();
  info.status_15Month = QStringLiteral("Listed");
  info.classification_15Month = info.currentProductVersionAudit_classification_typeName;
  const QDateTime cutOff = now.addMonths(-15);
  const QJsonArray history = answer.value(u"versionHistory").toArray();
  for (const QJsonValue& element : history) {
    // Stops once the entry kept is at or before the cut-off. With `now` at 2024-06-15 the cut-off
    // is 2023-03-15: an entry of 2024-01-10 is taken, then one of 2022-11-05, and the next is not
    // examined.
    if (!(info.Date_15Month > cutOff)) break;
    const QJsonObject entry = element.toObject();
    const QString text = TextOf(entry.value(u"Date")).trimmed();
    // An undated entry gets the largest date, which is not below the one kept, so it is passed
    // over.
    const QDateTime date = text.isEmpty() ? LargestDateTime() : ConvertDateDLC(text);
    if (date < info.Date_15Month) {
      info.Date_15Month = date;
      info.status_15Month = TextOf(entry.value(u"Status"));
      info.classification_15Month = TextOf(entry.value(u"Classification"));
      info.Version_15Month = NumberOr0(entry.value(u"Version"));
    }
  }
}

void TKVARNWebUtils::TrouverBestOf(const QJsonObject& answer, TKVARNDLCModeleInfo& info, double versionMinimale) {
  // Starts from the lowest known ranks; entries below can only match or raise them.
  info.Status_BestOf = QStringLiteral("Delisted");
  info.Classification_BestOf = QStringLiteral("Standard");
  const QJsonArray history = answer.value(u"versionHistory").toArray();
  // Without a history, the requirements version of the product itself decides. At a minimum of
  // 4.4, a version of 4.4 without a delisting date is "Listed"; one of 4.0, or no number at all,
  // stays "Delisted".
  if (history.isEmpty()) {
    info.Classification_BestOf = info.currentProductVersionAudit_classification_typeName;
    const QJsonValue requirements = answer.value(u"result").toObject().value(u"Technical Requirements Version");
    if (requirements.isDouble() && !(requirements.toDouble() < versionMinimale))
      info.Status_BestOf = info.currentProductVersionAudit_dateDelisted.isNull() ? QStringLiteral("Listed")
                                                                                : QStringLiteral("Delisted");
    return;
  }
  for (const QJsonValue& element : history) {
    const QJsonObject entry = element.toObject();
    const QJsonValue version = entry.value(u"Version");
    if (!version.isDouble() || version.toDouble() < versionMinimale || !entry.contains(u"Status")) continue;
    const QString status = TextOf(entry.value(u"Status"));
    // Equal ranks go on, so a further entry can still improve the classification: "Listed" with
    // "Standard", followed by "Listed" with "Premium", ends as "Listed" and "Premium".
    if (StatusRank(status) < StatusRank(info.Status_BestOf)) continue;
    info.Status_BestOf = status;
    if (!entry.contains(u"Classification")) continue;
    const QString classification = TextOf(entry.value(u"Classification"));
    if (ClassificationRank(classification) > ClassificationRank(info.Classification_BestOf))
      info.Classification_BestOf = classification;
  }
}

TKVARNDLCModeleHistInfo TKVARNWebUtils::GetInfoForDate(const TKVARNDLCModeleInfo& info, const QDate& date) {
  if (info.History.empty()) return {};
  // The walk goes from the back, the oldest entry in a newest-first list, and keeps the last one
  // not after `date`. With entries of 2023-05-01, 2021-02-01 and 2019-08-01, the date 2022-01-01
  // gives that of 2021. A date before them all gives the oldest.
  TKVARNDLCModeleHistInfo found = info.History.back();
  for (auto it = info.History.rbegin(); it != info.History.rend(); ++it) {
    // An entry without a date counts as dated at the origin, before any date.
    if (!it->aDate.isNull() && it->aDate.date() > date) break;
    found = *it;
  }
  return found;
}

// ---------------------------------------------------------------- heat pumps

bool TKVARNWebUtils::EnergyStarInfoJSON(const QString& identifiant, QJsonArray& json, QString& nomDataset,
                                        QString* texte, TKVHTTPEchec* echec) {
  // The connection is not checked here; GetESModeleInfo does so before calling.
  nomDataset.clear();
  json = QJsonArray();
  bool result = false;
  // Of two empty answers, an error status tells more than an empty body.
  TKVHTTPEchec vide;
  // An empty list leaves `nomDataset` empty, which sends the loop on to the second dataset; a list
  // with a model ends it.
  for (int site = 1; site <= 2 && nomDataset.isEmpty(); ++site) {
    const TAnswer answer = Fetch(URLRechercheEnergyStar(identifiant, site), "X-App-Token",
                                 TVeskSettings::Get(kEnergyStarTokenSetting).toUtf8(),
                                 CacheFile(DatasetCacheFolder(site), identifiant));
    if (answer.body.isEmpty()) {
      if (vide.Genre != TKVHTTPGenreEchec::ErreurHTTP) vide = EchecReponse(answer);
      continue;
    }
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    // Raises at once, even for the first dataset, in which case the second is not asked.
    if (!document.isArray())
      throw EKVHTTPAnswerException(EchecReponse(answer), QStringLiteral("Réponse ENERGY STAR illisible."));
    json = document.array();
    if (texte) *texte = QString::fromUtf8(answer.body);
    // One readable list is enough: "[]" from the first dataset and an empty body from the second
    // still return true, with no model and no dataset name. `vide` is handed over only when
    // neither gave a list.
    result = true;
    if (!json.isEmpty()) nomDataset = DatasetName(site);
  }
  if (!result && echec) *echec = vide;
  return result;
}

bool TKVARNWebUtils::GetESModeleInfo(const QString& identifiant, TKVARNEnergyStarModeleInfo& info) {
  info = TKVARNEnergyStarModeleInfo();
  info.UniqueId = identifiant;
  if (!ConnexionInternetFonctionnelle()) {
    info.Echec = {TKVHTTPGenreEchec::SansConnexion};
    throw EVeskException(MsgAucuneConnexion());
  }

  QJsonArray models;
  QString dataset;
  QString text;
  try {
    // On false, the call has already put the reason in `info.Echec`.
    if (!EnergyStarInfoJSON(identifiant, models, dataset, &text, &info.Echec)) return false;
  } catch (const EKVHTTPException& e) {
    // Recorded as well as raised again, so the reason is in `info` whichever way the caller looks.
    info.Echec = e.Echec();
    throw;
  }
  if (models.isEmpty()) return true;  // no model: not valid

  info.URLUsed = dataset;
  info.RawJSON = text;
  // Only the first model is used. If it is not an object, its fields read as absent and the
  // missing cooling capacity below makes the answer unreadable.
  const QJsonObject model = models.first().toObject();
  info.OutdoorUnitModelNumber = TextOf(model.value(u"model_number"));
  info.OutdoorUnitBrandName = TextOf(model.value(u"outdoor_unit_brand_name"));
  const std::optional<double> cooling = NumberEnUS(model.value(u"cooling_capacity_btu_h"));
  if (!cooling) {  // not valid
    info.Echec = {TKVHTTPGenreEchec::Illisible};
    return true;
  }
  info.CoolingCapacity = *cooling;
  // Unlike the cooling capacity, this one is optional: a missing or unreadable value becomes 0 and
  // the model stays valid.
  info.HeatingCapacity = NumberEnUS(model.value(u"heating_capacity_at_47_f_btu_h")).value_or(0);
  info.ColdClimate = SameTextAscii(TextOf(model.value(u"cold_climate")), u"YES");
  info.EstValide = true;
  return true;
}

}  // namespace Kvarn::Web
