#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "VeskException.h"

#include <functional>

#include <gtest/gtest.h>

namespace Morvex::Testing {

// The whole content of a file; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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

}  // namespace Morvex::Testing
