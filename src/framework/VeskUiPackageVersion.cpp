// The version record of the framework's user-interface package.
#include "VeskDebug.h"

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(UiPackageVersion, "VCL.Morvex.PackageVersion", "VCL.Morvex.PackageVersion")

}  // namespace
}  // namespace Kvarn::Framework
