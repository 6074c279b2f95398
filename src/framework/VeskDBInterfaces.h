#pragma once

// The database-connection service: one connection of the database layer
// (src/storage) behind IVeskDatabase, opened from a parameter list or from a
// JSON configuration, whose every event reaches one subscriber as an event
// object, synchronously, on the thread of the operation that raised it.
//
// The framework only declares the service; the database layer implements it
// (VeskDatabase.h of src/storage) and main installs its factory, since the
// layer sits above the framework. The layer's own types are named here and
// never used.

#include "VeskDBTypes.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>

namespace Kvarn::inline Storage {
class TDbConnection;
class TDbQuery;
enum class TDbRecoverAction : int;
}  // namespace Kvarn::Storage

namespace Kvarn::inline Framework {

/// The common ancestor of the event objects.
class IVeskDBConnectionBaseEvent {
public:
  virtual ~IVeskDBConnectionBaseEvent() = default;
};
using IVeskDBConnectionBaseEventPtr = std::shared_ptr<IVeskDBConnectionBaseEvent>;

/// What a simple event is made from.
class IVeskDBConnectionSimpleEventCreateParams {
public:
  virtual ~IVeskDBConnectionSimpleEventCreateParams() = default;
  virtual TVeskDBConnectionSimpleEventType GetEventType() const = 0;
  /// The error of an error event (not owned, alive while the event is
  /// notified); null for the others.
  virtual const std::exception* GetException() const = 0;
  virtual QString GetMessage() const = 0;
};

class IVeskDBConnectionSimpleEvent : public IVeskDBConnectionBaseEvent {
public:
  virtual QString GetMsg() const = 0;
  /// The text of the event type.
  virtual QString GetDetails() const = 0;
  virtual TVeskDBConnectionSimpleEventType GetEventType() const = 0;
  virtual const std::exception* GetException() const = 0;
};

/// A connection's loss: the subscriber decides what the layer does next by
/// SetAction.
class IVeskDBConnectionOnRecoverEvent : public IVeskDBConnectionBaseEvent {
public:
  virtual QString GetMsg() const = 0;
  virtual const std::exception* GetException() const = 0;
  virtual Kvarn::Storage::TDbRecoverAction GetAction() const = 0;
  virtual void SetAction(Kvarn::Storage::TDbRecoverAction action) = 0;
};

/// Raised as the connection opens. Its parameters hold the password: never
/// log or show them.
class IVeskDBConnectionOnLoginEvent : public IVeskDBConnectionBaseEvent {
public:
  virtual QString GetMsg() const = 0;
  /// The connection's parameters (not owned, alive while the event is
  /// notified).
  virtual const QStringList* GetParams() const = 0;
  virtual Kvarn::Storage::TDbConnection* GetConnection() const = 0;
  /// Replaces the event's reference only: the connection never reads it.
  virtual void SetParams(const QStringList* params) = 0;
};

class IVeskDBConnectionSubscriber {
public:
  virtual ~IVeskDBConnectionSubscriber() = default;
  /// A raise goes on to the operation that raised the event.
  virtual void Notify(const IVeskDBConnectionBaseEventPtr& event) = 0;
};

/// The connection parameters of one database entry of a configuration.
class IVeskDatabaseParams {
public:
  virtual ~IVeskDatabaseParams() = default;
  /// Replaces the lines of `sl` by the parameters, "name=value" each.
  virtual void GetParams(QStringList* sl) const = 0;
  virtual bool IsPasswordEncoded() const = 0;
};

/// Asks the user to pick one database of a list.
class IVeskDBChooser {
public:
  virtual ~IVeskDBChooser() = default;
  /// True when the user picked a name, whose position in `names` is then
  /// `index`.
  virtual bool ChooseDatabase(const QString& prompt, const QStringList& names, int& index) = 0;
};

/// A connection request: an object that offers this interface and one of
/// the two below.
class IVeskDBConnectRequest {
public:
  virtual ~IVeskDBConnectRequest() = default;
  /// The subscriber of the connection's events; may be null.
  virtual std::shared_ptr<IVeskDBConnectionSubscriber> GetSubscriber() const = 0;
  virtual bool GetAutoConnect() const = 0;
};

class IVeskDBConnectParamsRequest {
public:
  virtual ~IVeskDBConnectParamsRequest() = default;
  /// The connection parameters, "name=value" each.
  virtual QStringList GetParamList() const = 0;
};

/// A connection from a JSON configuration: an array of configurations, each
/// an object with "_ConfigName" (string) and "Databases" (array of entries);
/// an entry is an object with "_DatabaseName" (string), "_PwdEncoded"
/// (Boolean, optional, null counts as false) and "_Params" (object, one
/// member per parameter).
class IVeskDBConnectJSONRequest {
public:
  virtual ~IVeskDBConnectJSONRequest() = default;
  virtual std::shared_ptr<IVeskDBChooser> GetChooser() const = 0;
  virtual QJsonArray GetConfigRoot() const = 0;
  virtual QString GetConfigName() const = 0;
  virtual bool GetTakeSingle() const = 0;
  /// May be empty.
  virtual QString GetRequestedDatabase() const = 0;
};

class IVeskDatabase {
public:
  virtual ~IVeskDatabase() = default;

  /// A new query on the connection with `sSQL` as its text, opened when
  /// `bOpen`; the caller owns it.
  virtual std::unique_ptr<Kvarn::Storage::TDbQuery> NewQuery(const QString& sSQL, bool bOpen) = 0;
  /// The first field of the first row of `sSQL`; null without a row.
  virtual QVariant NewScalarQuery(const QString& sSQL) = 0;
  /// The connection, owned by the service.
  virtual Kvarn::Storage::TDbConnection& GetFDConnection() = 0;
  /// Opens the connection with the current parameters (closing it first
  /// when open); whether it is open.
  virtual bool DoConnectDatabase() = 0;
  /// Closes the connection; True.
  virtual bool DoDisconnectDatabase() = 0;
  /// Unknown until a connection succeeds.
  virtual TVeskDBType GetDatabaseType() const = 0;
  virtual bool GetIsConnected() const = 0;
  /// When connected, the value of the first current parameter named
  /// "database" without regard to case; otherwise empty.
  virtual QString GetDatabaseName() const = 0;
  /// Takes the request's subscriber, then connects with its parameter list,
  /// or from its JSON configuration; whether this call connected.
  virtual bool Connect(const IVeskDBConnectRequest& request) = 0;
};

using TVeskDatabaseFactory = std::function<std::shared_ptr<IVeskDatabase>()>;
/// Installed by main before CreateApplication. Without one the application
/// object has no database-connection service (DB() is null).
void SetDatabaseFactory(TVeskDatabaseFactory factory);

}  // namespace Kvarn::Framework
