// The database-connection service's unit. The program creates the service
// (VeskDBInterfaces.h) but opens no connection through it: the project and
// reference files have their own, in storage. The unit takes its place among
// the framework's units at start-up.
#include "VeskDebug.h"

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(Database, "System.Morvex.Database", "System.Vesk.Database")

}  // namespace
}  // namespace Kvarn::Framework
