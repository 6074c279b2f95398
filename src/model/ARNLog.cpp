#include "ARNLog.h"

#include "DevLog.h"

namespace KV::ARN {

void LogAnomalie(const QString& message) { Morvex::DevLog::Warning(message); }

}  // namespace KV::ARN
