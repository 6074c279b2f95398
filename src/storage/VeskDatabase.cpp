/*
 * Opens one database connection from a parameter list or a JSON configuration and passes the
 * connection's events to one subscriber. Connect stores the subscriber, then fills FcurrentParams
 * directly or through ConnectFromJSON, SelectDatabase and TakeEntry; DoConnectDatabase opens
 * FFDConnection from them. Parameters are replaced through SetCurrentParams, which wipes the old
 * passwords. Configuration errors are raised as exceptions.
 */
#include "VeskDatabase.h"

#include "AsciiCase.h"
#include "VeskDBEvents.h"
#include "VeskDatabaseParams.h"
#include "VeskException.h"
#include "VeskFormat.h"
#include "VeskLogLog.h"

namespace Kvarn::inline Framework {
namespace {

using Kvarn::Storage::EDbError;
using Kvarn::Storage::TDbConnection;
using Kvarn::Storage::TDbConnectionEvents;
using Kvarn::Storage::TDbQuery;
using Kvarn::Storage::TDbRecoverAction;
using Type = TVeskDBConnectionSimpleEventType;

// The same name must be used to add the definition to the manager and to select it.
const QString kMainConnection = QStringLiteral("MainConnection");

}  // namespace

// The callbacks capture `this`, so they are bound to this very object. They look up the subscriber
// at each event, so a later Connect can change it without setting them again.
TVeskDatabase::TVeskDatabase() {
  TDbConnectionEvents events;
  events.Login = [this](TDbConnection& connection, const QStringList& params) {
    // The event carries the addresses of the callback's arguments, so a subscriber should not keep
    // them after Notify returns.
    NotifyEvent(std::make_shared<TVeskDBConnectionOnLoginEvent>(&params, QString(), &connection));
  };
  events.Error = [this](const EDbError& error) { NotifySimple(Type::OnErrorEvent, &error); };
  events.Lost = [this] { NotifySimple(Type::OnLostEvent); };
  events.Restored = [this] { NotifySimple(Type::OnRestoredEvent); };
  events.Recover = [this](const EDbError& error, TDbRecoverAction& action) {
    auto event = std::make_shared<TVeskDBConnectionOnRecoverEvent>(&error, QString(), action);
    NotifyEvent(event);
    // The answer is read as soon as Notify returns, so the subscriber has to choose the action
    // within that call.
    action = event->GetAction();
  };
  events.BeforeStartTransaction = [this] { NotifySimple(Type::BeforeStartTransactionEvent); };
  events.AfterStartTransaction = [this] { NotifySimple(Type::AfterStartTransactionEvent); };
  events.BeforeCommit = [this] { NotifySimple(Type::BeforeCommitEvent); };
  events.AfterCommit = [this] { NotifySimple(Type::AfterCommitEvent); };
  events.BeforeRollback = [this] { NotifySimple(Type::BeforeRollbackEvent); };
  events.AfterRollback = [this] { NotifySimple(Type::AfterRollbackEvent); };
  events.BeforeConnect = [this] { NotifySimple(Type::BeforeConnectEvent); };
  events.AfterConnect = [this] { NotifySimple(Type::AfterConnectEvent); };
  events.BeforeDisconnect = [this] { NotifySimple(Type::BeforeDisconnectEvent); };
  events.AfterDisconnect = [this] { NotifySimple(Type::AfterDisconnectEvent); };
  FFDConnection.SetEvents(std::move(events));
}

TVeskDatabase::~TVeskDatabase() { Kvarn::Storage::WipeParamPasswords(FcurrentParams); }

void TVeskDatabase::NotifyEvent(const IVeskDBConnectionBaseEventPtr& event) {
  if (FOnDbEventSubscriber) FOnDbEventSubscriber->Notify(event);
}

void TVeskDatabase::NotifySimple(TVeskDBConnectionSimpleEventType type, const std::exception* exception) {
  // Spares building an event that nobody would receive.
  if (!FOnDbEventSubscriber) return;
  NotifyEvent(std::make_shared<TVeskDBConnectionSimpleEvent>(
      TVeskDBConnectionSimpleEventCreateParams(type, QString(), exception)));
}

// The caller owns the query; should Open throw, the unique_ptr frees it.
std::unique_ptr<TDbQuery> TVeskDatabase::NewQuery(const QString& sSQL, bool bOpen) {
  auto query = std::make_unique<TDbQuery>(FFDConnection, sSQL);
  if (bOpen) query->Open();
  return query;
}

QVariant TVeskDatabase::NewScalarQuery(const QString& sSQL) { return FFDConnection.ExecuteScalar(sSQL); }

bool TVeskDatabase::DoConnectDatabase() {
  if (FcurrentParams.isEmpty()) throw EVeskException(QStringLiteral("Aucune Configuration"));
  // Closes an open connection first.
  FFDConnection.SetParams({});
  // A DriverID sends the parameters through a named definition in the manager; without one the
  // connection takes them directly.
  if (const std::optional<QString> driver = Kvarn::Storage::FindParam(FcurrentParams, QStringLiteral("DriverID"))) {
    FFDManager.Add(kMainConnection, *driver, FcurrentParams);
    FFDConnection.SetConnectionDefName(FFDManager, kMainConnection);
    TVeskLogLogLog::Info(QStringLiteral("Connection DB utilisant un FDManager"));
  } else {
    FFDConnection.SetParams(FcurrentParams);
    TVeskLogLogLog::Info(QStringLiteral("Connection DB n’utilisant PAS un FDManager, connection avec FDConnection seulement"));
  }
  FFDConnection.Open();
  // Reached only when Open did not throw, so after a failure the type of the previous connection
  // remains.
  FDatabaseType = TVeskDBTypeFromText(FFDConnection.Param(QStringLiteral("DRIVERID")));
  return FFDConnection.IsOpen();
}

bool TVeskDatabase::DoDisconnectDatabase() {
  FFDConnection.Close();
  return true;
}

// FcurrentParams outlives a disconnection, and may be filled without connecting, so the connection
// is tested first.
QString TVeskDatabase::GetDatabaseName() const {
  if (!GetIsConnected()) return {};
  return Kvarn::Storage::FindParam(FcurrentParams, QStringLiteral("database")).value_or(QString());
}

void TVeskDatabase::SetAutoCommitUpdates(bool value) {
  FAutoCommitUpdates = value;
  FFDConnection.SetAutoCommitUpdates(value);
}

void TVeskDatabase::SetCurrentParams(QStringList params) {
  // Must come before the assignment, which would release the old strings with their passwords
  // still in memory.
  Kvarn::Storage::WipeParamPasswords(FcurrentParams);
  FcurrentParams = std::move(params);
}

bool TVeskDatabase::Connect(const IVeskDBConnectRequest& request) {
  // Stored before anything is opened so that the events of connecting reach the new subscriber; a
  // null one silences them.
  FOnDbEventSubscriber = request.GetSubscriber();
  // Tested first, so a request that offers both interfaces is treated as a parameter list. This
  // path connects at once, without looking at GetAutoConnect.
  if (const auto* params = dynamic_cast<const IVeskDBConnectParamsRequest*>(&request)) {
    SetCurrentParams(params->GetParamList());
    return DoConnectDatabase();
  }
  if (const auto* json = dynamic_cast<const IVeskDBConnectJSONRequest*>(&request))
    return ConnectFromJSON(*json, request.GetAutoConnect());
  throw EVeskException(QStringLiteral("interface non supporté !   "));
}

bool TVeskDatabase::ConnectFromJSON(const IVeskDBConnectJSONRequest& request, bool autoConnect) {
  FCfgJSONroot = request.GetConfigRoot();
  std::optional<QJsonObject> config;
  // A lone configuration is taken whatever its name when the request allows it; otherwise the
  // first one whose name matches without regard to ASCII case wins.
  if (FCfgJSONroot.size() == 1 && request.GetTakeSingle()) {
    config = JsonObjectAt(FCfgJSONroot, 0);
  } else {
    const QString wanted = request.GetConfigName();
    for (qsizetype i = 0; i < FCfgJSONroot.size() && !config; ++i) {
      const QJsonObject candidate = JsonObjectAt(FCfgJSONroot, i);
      if (SameTextAscii(JsonString(candidate, QStringLiteral("_ConfigName")), wanted)) config = candidate;
    }
    if (!config) throw EVeskException(VeskFormat(u"Nom de config «%s» not found !", {wanted}));
  }
  SelectDatabase(JsonArray(*config, QStringLiteral("Databases")), request);
  // False here means that no connection was tried; the parameters are selected and kept.
  if (!autoConnect) return false;
  return DoConnectDatabase();
}

// Raises "pas normal!!!!" when the selection gives no parameters: a
// declined chooser never leaves the parameters of an earlier request to be
// connected with.
void TVeskDatabase::SelectDatabase(const QJsonArray& databases, const IVeskDBConnectJSONRequest& request) {
  const QString requested = request.GetRequestedDatabase();
  QStringList names;
  bool taken = false;
  if (databases.size() == 1 && request.GetTakeSingle()) {
    const QJsonObject entry = JsonObjectAt(databases, 0);
    const QString found = JsonString(entry, QStringLiteral("_DatabaseName"));
    // An empty request accepts the lone entry; a given name must match it, so that another
    // database is not opened by mistake.
    if (!requested.isEmpty() && !SameTextAscii(requested, found))
      throw EVeskException(VeskFormat(u"Le nom de la base de données spécifiée («%s») et celle retrouvé dans le "
                                      u"fichier de config («%s») sont différents!",
                                      {requested, found}));
    TakeEntry(entry);
    taken = true;
  } else {
    for (qsizetype i = 0; i < databases.size() && !taken; ++i) {
      const QJsonObject entry = JsonObjectAt(databases, i);
      // Names are gathered in the order of `databases`, so the index that the chooser returns fits
      // both lists.
      names.append(JsonString(entry, QStringLiteral("_DatabaseName")));
      if (SameTextAscii(names.back(), requested)) {
        TakeEntry(entry);
        taken = true;
      }
    }
  }
  // Also reached when the entry found gives no parameters. `taken` is cleared so that only a valid
  // choice counts from here on.
  if (!taken || FcurrentParams.isEmpty()) {
    taken = false;
    int index = -1;
    const std::shared_ptr<IVeskDBChooser> chooser = request.GetChooser();
    if (chooser && chooser->ChooseDatabase(QStringLiteral("Sélectionner une des bases de données suivante"), names,
                                           index) &&
        index >= 0 && index < databases.size()) {
      TakeEntry(JsonObjectAt(databases, index));
      taken = true;
    }
  }
  // Tested again because the chosen entry may be empty too.
  if (!taken || FcurrentParams.isEmpty()) throw EVeskException(QStringLiteral("pas normal!!!!"));
}

// An entry without parameters is not refused here; SelectDatabase checks for that afterwards.
void TVeskDatabase::TakeEntry(const QJsonObject& entry) {
  QStringList params;
  TVeskDatabaseParamsFromJSON(entry).GetParams(&params);
  SetCurrentParams(std::move(params));
}

void InstallDatabaseService() {
  // Each call of the factory makes a separate object with its own connection.
  SetDatabaseFactory([] { return std::make_shared<TVeskDatabase>(); });
}

}  // namespace Kvarn::Framework
