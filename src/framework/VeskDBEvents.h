/*
 * Carries one notification from the connection to its subscriber, as one of three event classes
 * behind the interfaces of VeskDBInterfaces.h. A simple event is built by copying a separate
 * parameter object, while the recover and login events take their values directly. The texts are
 * held by value; errors, lists and connections are bare pointers. Two events can be changed by the
 * subscriber, and a change stays in the event object, so the code that raised it must read the
 * event again after Notify returns.
 */
#pragma once

// The event objects that the database-connection service hands its
// subscriber. None owns what it refers to: an exception or a parameter list
// lives as long as the notification that carries it.

#include "VeskDBInterfaces.h"

namespace Kvarn::inline Framework {

class TVeskDBConnectionSimpleEventCreateParams final : public IVeskDBConnectionSimpleEventCreateParams {
public:
  TVeskDBConnectionSimpleEventCreateParams(TVeskDBConnectionSimpleEventType eventType, QString msg,
                                           const std::exception* exception)
      : FMsg(std::move(msg)), FEventType(eventType), FException(exception) {}

  TVeskDBConnectionSimpleEventType GetEventType() const override { return FEventType; }
  const std::exception* GetException() const override { return FException; }
  QString GetMessage() const override { return FMsg; }

private:
  QString FMsg;
  TVeskDBConnectionSimpleEventType FEventType;
  // Null for an event that reports no error, so a reader must test it first.
  const std::exception* FException;
};

class TVeskDBConnectionSimpleEvent final : public IVeskDBConnectionSimpleEvent {
public:
  /// Raises "Type TVeskDatabaseSimpleEvent non supporté" for a type outside
  /// the enumeration.
  explicit TVeskDBConnectionSimpleEvent(const IVeskDBConnectionSimpleEventCreateParams& params);

  QString GetMsg() const override { return FMsg; }
  QString GetDetails() const override { return FDetails; }
  TVeskDBConnectionSimpleEventType GetEventType() const override { return FEventType; }
  const std::exception* GetException() const override { return FException; }

private:
  QString FMsg;
  // Worked out once at construction from the event type, so GetDetails itself cannot raise.
  QString FDetails;
  TVeskDBConnectionSimpleEventType FEventType;
  const std::exception* FException;
};

class TVeskDBConnectionOnRecoverEvent final : public IVeskDBConnectionOnRecoverEvent {
public:
  TVeskDBConnectionOnRecoverEvent(const std::exception* exception, QString msg,
                                  Kvarn::Storage::TDbRecoverAction action)
      : FMsg(std::move(msg)), FException(exception), FAction(action) {}

  QString GetMsg() const override { return FMsg; }
  const std::exception* GetException() const override { return FException; }
  Kvarn::Storage::TDbRecoverAction GetAction() const override { return FAction; }
  // Overwrites the action given at construction; if no subscriber calls it, GetAction still
  // returns that first value.
  void SetAction(Kvarn::Storage::TDbRecoverAction action) override { FAction = action; }

private:
  QString FMsg;
  const std::exception* FException;
  // Can be held by value although VeskDBInterfaces.h only declares the enumeration, because that
  // declaration fixes its int base.
  Kvarn::Storage::TDbRecoverAction FAction;
};

class TVeskDBConnectionOnLoginEvent final : public IVeskDBConnectionOnLoginEvent {
public:
  TVeskDBConnectionOnLoginEvent(const QStringList* params, QString msg, Kvarn::Storage::TDbConnection* connection)
      : FMsg(std::move(msg)), FAParams(params), FConnection(connection) {}

  QString GetMsg() const override { return FMsg; }
  const QStringList* GetParams() const override { return FAParams; }
  Kvarn::Storage::TDbConnection* GetConnection() const override { return FConnection; }
  void SetParams(const QStringList* params) override { FAParams = params; }

private:
  QString FMsg;
  // SetParams swaps this pointer without copying the list, so a replacement list must outlive
  // every later GetParams call.
  const QStringList* FAParams;
  Kvarn::Storage::TDbConnection* FConnection;
};

}  // namespace Kvarn::Framework
