#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "VeskException.h"

#include <functional>

#include <gtest/gtest.h>

namespace Kvarn::Testing {

// The whole content of a file; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A QString as gtest prints it best.
inline std::string Text(const QString& s) { return s.toStdString(); }

// Replaces the file's content by `bytes`.
inline void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The message of the EVeskException that `action` raises, or
// "<no exception>".
inline QString MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EVeskException& e) {
    return e.Message();
  }
  return QStringLiteral("<no exception>");
}

// Sets or clears an environment variable for one test and restores it.
class EnvVar {
public:
  EnvVar(const char* name, const QString& value) : m_name(name), m_saved(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value.toUtf8());
  }
  ~EnvVar() {
    if (m_had) qputenv(m_name, m_saved);
    else qunsetenv(m_name);
  }

private:
  const char* m_name;
  QByteArray m_saved;
  bool m_had;
};

}  // namespace Kvarn::Testing
