#pragma once

// The database-connection service (VeskDBInterfaces.h) over this layer's
// connection. Its connection is a TDbConnection, so SQLite is the one
// driver that opens; another DriverID fails with the connection's own
// error.
//
// The current parameters (CurrentConfig) hold the password in the clear, as
// the connection's do: never log or show them. Every failure of the
// service's own is an EVeskException with its French text; errors of the
// connection and its queries reach the caller unchanged, after the error
// event.

#include "Database.h"
#include "VeskDBInterfaces.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Kvarn::inline Framework {

class TVeskDatabase final : public IVeskDatabase {
public:
  /// Type Unknown, no parameters, no subscriber; the connection's fifteen
  /// events are forwarded to the subscriber from now on.
  TVeskDatabase();
  ~TVeskDatabase() override;
  TVeskDatabase(const TVeskDatabase&) = delete;
  TVeskDatabase& operator=(const TVeskDatabase&) = delete;

  std::unique_ptr<Kvarn::Storage::TDbQuery> NewQuery(const QString& sSQL, bool bOpen) override;
  QVariant NewScalarQuery(const QString& sSQL) override;
  Kvarn::Storage::TDbConnection& GetFDConnection() override { return FFDConnection; }
  /// Without parameters raises "Aucune Configuration". With a DriverID line
  /// the parameters become the definition "MainConnection" (replacing the
  /// one of an earlier call), which the connection takes; without one they
  /// are the connection's own. Each way writes its line to the diagnostics
  /// log. The type is then read from the connection's DriverID.
  bool DoConnectDatabase() override;
  bool DoDisconnectDatabase() override;
  TVeskDBType GetDatabaseType() const override { return FDatabaseType; }
  bool GetIsConnected() const override { return FFDConnection.IsOpen(); }
  QString GetDatabaseName() const override;
  /// A parameter request connects whatever its GetAutoConnect says; a JSON
  /// request selects the configuration and the database, staging their
  /// parameters, and connects when it asks to. Other requests raise
  /// "interface non supporté !   ".
  bool Connect(const IVeskDBConnectRequest& request) override;

  bool AutoCommitUpdates() const { return FAutoCommitUpdates; }
  /// Also sets the connection's update option of that name.
  void SetAutoCommitUpdates(bool value);
  /// The current connection parameters, password included.
  const QStringList& CurrentConfig() const { return FcurrentParams; }

private:
  bool ConnectFromJSON(const IVeskDBConnectJSONRequest& request, bool autoConnect);
  void SelectDatabase(const QJsonArray& databases, const IVeskDBConnectJSONRequest& request);
  void TakeEntry(const QJsonObject& entry);
  void SetCurrentParams(QStringList params);
  void NotifySimple(TVeskDBConnectionSimpleEventType type, const std::exception* exception = nullptr);
  void NotifyEvent(const IVeskDBConnectionBaseEventPtr& event);

  TVeskDBType FDatabaseType = TVeskDBType::Unknown;
  std::shared_ptr<IVeskDBConnectionSubscriber> FOnDbEventSubscriber;
  Kvarn::Storage::TDbConnectionDefs FFDManager;
  Kvarn::Storage::TDbConnection FFDConnection;
  QJsonArray FCfgJSONroot;
  bool FAutoCommitUpdates = false;
  QStringList FcurrentParams;
};

/// Makes TVeskDatabase the application object's database-connection
/// service; main calls it before CreateApplication.
void InstallDatabaseService();

}  // namespace Kvarn::Framework
