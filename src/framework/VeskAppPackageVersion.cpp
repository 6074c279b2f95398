// The version record of the framework's package.
#include "VeskDebug.h"

namespace Morvex {
namespace {

VESK_REGISTER_UNIT("$Header: src/framework/VeskAppPackageVersion.cpp,v 1.0 kvarn Exp $", "System.VeskApp.PackageVersion")

}  // namespace
}  // namespace Morvex
