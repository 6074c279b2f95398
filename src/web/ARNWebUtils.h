#pragma once

// The web side of the program's utilities: the internet-connection test, the
// lookup of a lighting product in the qualified-products list (DLC) and of a
// heat-pump model in the two ENERGY STAR datasets, the reading of their
// answers, and the check for a newer published version (ARNNewVersion.h).
//
// Every request is synchronous, on the user-interface thread, through a new
// TKVHTTPClient. Hosts and tokens are settings; only addresses are logged.
// A request that the user cancels (TKVHTTPCancelScope) raises
// EKVHTTPCancelled from every lookup, never a failure or a "false".
//
// While a debugger is attached (ARNWebEnvironment.h), answers are kept in the
// cache folder ("<code>.json" for the lighting lookup, "ENERGYSTAR1/" and
// "ENERGYSTAR2/" for the heat-pump datasets): a cached answer is read instead
// of asking, and a fresh answer is written when no copy exists yet. Holding
// Shift sends the lighting request to the test path of its host, holding
// Control sends it to the loopback address and the heat-pump requests to the
// mock host; Shift, Alt and Control together make the connection test fail.

#include "ARNHttpClient.h"
#include "ARNWebText.h"
#include "VeskSettings.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace Kvarn::inline Web {

/// The host of the lighting-product lookup (HTTPS); empty by default.
inline constexpr Kvarn::Framework::TVeskSetting kDLCLookupHostSetting{"DLC_LOOKUP_HOST", ""};
/// The bearer token of the lighting-product lookup.
inline constexpr Kvarn::Framework::TVeskSetting kDLCLookupTokenSetting{"DLC_LOOKUP_TOKEN", "qpr4mzwd", true};
/// The host of the heat-pump datasets (HTTPS); empty by default.
inline constexpr Kvarn::Framework::TVeskSetting kEnergyStarHostSetting{"ENERGYSTAR_LOOKUP_HOST", ""};
/// The application token of the heat-pump datasets.
inline constexpr Kvarn::Framework::TVeskSetting kEnergyStarTokenSetting{"ENERGYSTAR_APP_TOKEN", "Qm7pRzLx2WnHbKd9TfGcVs3Ja",
                                                              true};
/// The host of the heat-pump mock service of the developers (HTTPS); empty by default.
inline constexpr Kvarn::Framework::TVeskSetting kEnergyStarMockHostSetting{"ENERGYSTAR_MOCK_HOST", ""};

/// "Aucune connexion internet.": raised by both lookups without a connection.
QString MsgAucuneConnexion();

/// One entry of a lighting product's version history.
struct TKVARNDLCModeleHistInfo {
  QDateTime aDate;  ///< null when the entry has no date
  QString aStatus;
  double Version = 0;
  QString Classification;
};

/// The result of a lighting-product lookup. Null date-times stand for 0.
struct TKVARNDLCModeleInfo {
  QString NoDLC;              ///< the product code looked up
  bool DLCResponded = false;  ///< the service answered with a status below 400
  QString RawJSON;            ///< the answer's text
  bool EstValide = false;     ///< the answer was read completely
  QString mainCategory_categoryName;
  QString currentProductVersionAudit_classification_typeName;
  double ratedLightOutput = 0;  ///< lumens
  QDateTime dateQualified;
  QDateTime currentProductVersionAudit_dateDelisted;
  QString PrimaryUse;
  QString manufacturerAccount_company;
  QString brand_brandName;
  QString productName;  ///< the model number
  QString productID;
  QDateTime Date_15Month;  ///< date of the history entry in force 15 months ago
  QString status_15Month;
  QString classification_15Month;
  double Version_15Month = 0;
  std::vector<TKVARNDLCModeleHistInfo> History;  ///< in the answer's order
  QString Classification_BestOf;
  QString Status_BestOf;
  bool IsSetdateQualified = false;
  bool IsSetcurrentProductVersionAudit_dateDelisted = false;
  /// Why the lookup gave no usable answer; Aucun when it did, and when the
  /// service answered that it knows no such product.
  TKVHTTPEchec Echec;
};

/// The result of a heat-pump lookup.
struct TKVARNEnergyStarModeleInfo {
  QString UniqueId;          ///< the identifier looked up
  bool ESResponded = false;  ///< no step sets it: it stays false
  QString URLUsed;           ///< "Ducted Heat Pumps" or "Mini-Split": the dataset that answered
  QString RawJSON;
  bool EstValide = false;
  QString OutdoorUnitBrandName;
  QString OutdoorUnitModelNumber;
  bool ColdClimate = false;
  double CoolingCapacity = 0;  ///< Btu/h
  double HeatingCapacity = 0;  ///< Btu/h
  /// Why the lookup gave no usable answer; Aucun when it did, and when both
  /// datasets answered that they know no such model.
  TKVHTTPEchec Echec;
};

/// Class operations only.
class TKVARNWebUtils {
public:
  TKVARNWebUtils() = delete;

  /// The computer's connected state; false while Shift, Alt and Control are
  /// held under a debugger.
  static bool ConnexionInternetFonctionnelle();

  /// Looks up the lighting product `code`. True when an answer was received
  /// and parsed as a JSON object; the record tells the rest (EstValide false
  /// for an answer that is not about this product or cannot be read). False
  /// when the request failed or the answer is empty or not a JSON object;
  /// DLCResponded then tells whether the service answered. Raises
  /// "Aucune connexion internet." without a connection. The record keeps
  /// the kind of failure whether it raises or not.
  static bool GetDLCModeleInfo(const QString& code, TKVARNDLCModeleInfo& info);
  /// The lighting answer for `code` as a JSON object; false without a
  /// connection, on a failed request, an empty answer or one that is not an
  /// object.
  static bool DLCInfoJSON(const QString& code, QJsonObject& json);
  /// GetDLCModeleInfo's result. `valide` is true only when the product was
  /// found and read, and then when `limiteRetrait` is null, the product has
  /// no delisting date, or the limit is earlier than that date.
  static bool DLCModeleEstValide(const QString& code, bool& valide, const QDateTime& limiteRetrait);
  /// The delisting rule of DLCModeleEstValide alone.
  static bool DLCValidePourLimite(const TKVARNDLCModeleInfo& info, const QDateTime& limiteRetrait);

  /// Looks up the heat-pump model `identifiant`: true when either dataset
  /// answered with a non-empty text; EstValide tells whether a model was
  /// found and read. Raises "Aucune connexion internet." without a
  /// connection; a failed request raises too (an EKVHTTPException). The
  /// record keeps the kind of failure whether it raises or not.
  static bool GetESModeleInfo(const QString& identifiant, TKVARNEnergyStarModeleInfo& info);
  /// Asks dataset 1, then dataset 2 when the first found nothing. True once a
  /// non-empty answer was parsed; `json` is the last array parsed, `texte`
  /// (when given) its text, `nomDataset` the name of the dataset that found
  /// the model (empty when none did). A failed request, or an answer that is
  /// not a JSON array, raises an EKVHTTPException. False when both answers
  /// were empty, and then `echec` (when given) tells why.
  static bool EnergyStarInfoJSON(const QString& identifiant, QJsonArray& json, QString& nomDataset,
                                 QString* texte = nullptr, TKVHTTPEchec* echec = nullptr);

  /// Fills History from the answer's "versionHistory", in order. Raises when
  /// a date does not convert.
  static void LireHistoriqueVersionsDLC(const QJsonObject& answer, TKVARNDLCModeleInfo& info);
  /// The history entry in force 15 months before `now`: walks
  /// "versionHistory" in order while the date found is later than the
  /// cut-off, keeping each entry dated earlier than the one kept so far.
  /// Raises when a date does not convert.
  static void TrouverStatut18Mois(const QJsonObject& answer, TKVARNDLCModeleInfo& info,
                                  const QDateTime& now = WallClockNow());
  /// The best status and classification over the history entries whose
  /// version is not below `versionMinimale`.
  static void TrouverBestOf(const QJsonObject& answer, TKVARNDLCModeleInfo& info, double versionMinimale);
  /// The history entry in force at `date`: the newest entry dated on or
  /// before it (the history lists the newest first), the oldest when all are
  /// later, an empty entry when the history is empty. An entry without a date
  /// counts as dated at the origin.
  static TKVARNDLCModeleHistInfo GetInfoForDate(const TKVARNDLCModeleInfo& info, const QDate& date);

  /// The address of the lighting lookup of `code` (sent to the developer log).
  static QString URLRechercheDLC(const QString& code);
  /// The address of heat-pump dataset `site` (1 or 2) for `identifiant`
  /// (sent to the developer log); another number raises "site invalide".
  static QString URLRechercheEnergyStar(const QString& identifiant, int site);
  /// `code` with every "/", ":", "\" and "|" replaced by "_".
  static QString NomFichierCache(const QString& code);

  /// Clears the new-version record and downloads the document again,
  /// whatever its age (ARNNewVersion.h).
  static void ForceCheckNewVersion();
};

}  // namespace Kvarn::Web
