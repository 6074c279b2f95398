#pragma once

#include <QString>

namespace Kvarn::inline Model {

/// Sends a model anomaly that the user need not see (a reference id missing
/// from the reference data, a person responsible without a role...) to the
/// developer log as a warning. The work goes on after each.
void LogAnomalie(const QString& message);

}  // namespace Kvarn::Model
