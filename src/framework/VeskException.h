#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace Kvarn::inline Framework {

/// The framework's exception: carries the exact text that the user or the
/// caller sees. `what()` gives the same text in UTF-8.
class EVeskException : public std::exception {
public:
  explicit EVeskException(QString message);

  const QString& Message() const noexcept { return m_message; }
  const char* what() const noexcept override { return m_utf8.constData(); }

private:
  QString m_message;
  QByteArray m_utf8;
};

/// The text of any exception: the message of an EVeskException, else what().
QString ExceptionMessage(const std::exception& e);

}  // namespace Kvarn::Framework
