#pragma once

#include <QLoggingCategory>
#include <QString>

namespace KV::ARN {

/// The developer log of the model ("kvarn.model"): anomalies that the user
/// need not see (a reference id missing from the reference data, a person
/// responsible without a role...). The work goes on after each.
Q_DECLARE_LOGGING_CATEGORY(lcKVARNModel)

/// Sends `message` to the developer log (warning level).
void LogAnomalie(const QString& message);

}  // namespace KV::ARN
