/*
 * Routes model anomalies through one function to the framework's developer log.
 */
#include "ARNLog.h"

#include "DevLog.h"

namespace Kvarn::inline Model {

void LogAnomalie(const QString& message) { Kvarn::Framework::DevLog::Warning(message); }

}  // namespace Kvarn::Model
