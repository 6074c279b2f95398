/*
 * Builds the framework's exception and gets the text of any standard one.
 */
#include "VeskException.h"

namespace Kvarn::inline Framework {

// The UTF-8 copy is made from the member, declared and so initialised first, because `message` has
// been moved from.
EVeskException::EVeskException(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

QString ExceptionMessage(const std::exception& e) {
  if (auto* vesk = dynamic_cast<const EVeskException*>(&e)) return vesk->Message();
  return QString::fromUtf8(e.what());
}

}  // namespace Kvarn::Framework
