/*
 * Finds who hears a diagnostic by following m_owner links until a handler or null turns up, with
 * delivery and the Listened query walking the same path.
 */
#include "VeskXmlDebug.h"

namespace Kvarn::inline Framework {

void TDebugComponent::DoDebugOut(TsdObject* sender, TsdWarnStyle style, const QByteArray& message) {
  for (TDebugComponent* component = this; component; component = component->m_owner) {
    if (component->m_onDebugOut) {
      component->m_onDebugOut(sender, style, message);
      // The nearest handler takes the message for itself; owners further up never see it.
      return;
    }
  }
}

bool TDebugComponent::Listened() const {
  for (const TDebugComponent* component = this; component; component = component->m_owner)
    if (component->m_onDebugOut) return true;
  return false;
}

void TDebugPersistent::DoDebugOut(TsdObject* sender, TsdWarnStyle style, const QByteArray& message) {
  if (m_owner) m_owner->DoDebugOut(sender, style, message);
}

}  // namespace Kvarn::Framework
