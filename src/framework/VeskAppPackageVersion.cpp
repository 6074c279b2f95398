// The version record of the framework's package.
#include "VeskDebug.h"

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(AppPackageVersion, "System.MorvexApp.PackageVersion", "System.VeskApp.PackageVersion")

}  // namespace
}  // namespace Kvarn::Framework
