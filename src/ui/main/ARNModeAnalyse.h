#pragma once

// Whether the analysis mode may be offered on this computer: a debugger is
// attached, the computer belongs to one of the maker's internal DNS domains,
// or the user's settings hold this computer's access code, which the
// Alt + right-button gesture writes and deletes.

#include "VeskSettings.h"

#include <QString>

namespace Kvarn::inline Platform {
class ISystemInformation;
class IUserSettings;
}  // namespace Kvarn::Platform

namespace Kvarn::inline Ui {

/// The maker's internal DNS domains. A computer whose domain is one of them,
/// or a subdomain of one, may offer the analysis mode. An empty value names
/// no domain.
inline constexpr Kvarn::Framework::TVeskSetting kMakerInternalDomain1Setting{"MAKER_INTERNAL_DOMAIN_1", "velor-maudin.example"};
inline constexpr Kvarn::Framework::TVeskSetting kMakerInternalDomain2Setting{"MAKER_INTERNAL_DOMAIN_2",
                                                                   "reseau.velor-maudin.example"};

/// The value of the per-user settings that holds the access code.
inline constexpr const char* kModeSuperUserValue = "ModeSuperUser";

/// Whether `domain` is `makerDomain` or ends with "." followed by it,
/// without regard to case. An empty side never matches.
bool DomainMatches(const QString& domain, const QString& makerDomain);

/// Whether `dnsDomain` matches one of the two maker's domains.
bool IsMakerNetworkComputer(const QString& dnsDomain);

/// The access code of the computer named `computerName`: decimal digits that
/// depend on the name alone (letters compared without regard to case).
QString ComputeSuperUserCode(const QString& computerName);

/// The permission, tested in order: a debugger is attached; the computer's
/// DNS domain is a maker's domain; "ModeSuperUser" holds exactly this
/// computer's code.
bool ModeAnalyseAllowed(const Kvarn::Platform::ISystemInformation& system,
                        const Kvarn::Platform::IUserSettings& settings);

/// The gesture: deletes "ModeSuperUser" when it exists, otherwise writes this
/// computer's code there. The permission the gesture gives: false after a
/// deletion, true after a write.
bool ToggleModeSuperUser(const Kvarn::Platform::ISystemInformation& system, Kvarn::Platform::IUserSettings& settings);

}  // namespace Kvarn::Ui
