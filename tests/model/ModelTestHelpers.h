#pragma once

#include "VeskException.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace Kvarn::Testing {

/// A UTF-16 literal as a QString.
inline QString Q(const char16_t* s) { return QString::fromUtf16(s); }

/// The message of the exception of type E that `fn` raises; a marker text
/// when it raises nothing (another type escapes and fails the test).
template <typename E = Kvarn::Framework::EVeskException, typename Fn>
QString MessageOf(Fn&& fn) {
  try {
    fn();
  } catch (const E& e) {
    return e.Message();
  }
  return QStringLiteral("<no exception>");
}

}  // namespace Kvarn::Testing
