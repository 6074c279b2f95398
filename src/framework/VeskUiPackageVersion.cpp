// The version record of the framework's user-interface package.
#include "VeskDebug.h"

namespace Morvex {
namespace {

VESK_REGISTER_UNIT("$Header: src/framework/VeskUiPackageVersion.cpp,v 1.0 kvarn Exp $", "VCL.Morvex.PackageVersion")

}  // namespace
}  // namespace Morvex
