#pragma once

// Test support of the web library: settings and surroundings set for one
// test, and the local server of the web tests (TestServer.h).

#include "ARNWebEnvironment.h"
#include "TestServer.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace Kvarn::Testing {

// Settings given by name while the scope lives; defaults for the others.
class SettingsScope {
public:
  explicit SettingsScope(QHash<QString, QString> values = {});
  ~SettingsScope();
  void Set(const QString& name, const QString& value) { FValues.insert(name, value); }

private:
  QHash<QString, QString> FValues;
};

// The web surroundings while the scope lives: connected, no debugger, no key
// held, a cache folder of its own (emptied with the scope).
class EnvironmentScope {
public:
  EnvironmentScope();
  ~EnvironmentScope();
  bool connected = true;
  bool debugger = false;
  Qt::KeyboardModifiers keys;
  QString CacheFolder() const { return FCache.path() + u'/'; }

private:
  QTemporaryDir FCache;
};

// Midnight UTC of that day.
inline QDateTime Day(int y, int m, int d) { return QDate(y, m, d).startOfDay(Qt::UTC); }

}  // namespace Kvarn::Testing
