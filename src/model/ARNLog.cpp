#include "ARNLog.h"

namespace KV::ARN {

Q_LOGGING_CATEGORY(lcKVARNModel, "kvarn.model")

void LogAnomalie(const QString& message) { qCWarning(lcKVARNModel).noquote() << message; }

}  // namespace KV::ARN
