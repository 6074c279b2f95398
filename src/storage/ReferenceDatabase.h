#pragma once

#include "VeskSettings.h"

namespace Kvarn::inline Storage {

/// The read-only reference database beside the executable.
inline constexpr const char* kReferenceDatabaseFileName = "kvarndata.sdb";

/// Its password ("Password" of its connection, without algorithm prefix).
/// Secret: never logged or shown. The build's reference-database builder
/// and the program read the same setting.
extern const Kvarn::Framework::TVeskSetting ReferenceDatabasePassword;

}  // namespace Kvarn::Storage
