/*
 * Copies the parameters into the event; an out-of-range type throws from ToString while FDetails
 * is initialised, before any object exists.
 */
#include "VeskDBEvents.h"

namespace Kvarn::inline Framework {

TVeskDBConnectionSimpleEvent::TVeskDBConnectionSimpleEvent(const IVeskDBConnectionSimpleEventCreateParams& params)
    : FMsg(params.GetMessage()),
      FDetails(ToString(params.GetEventType())),
      FEventType(params.GetEventType()),
      FException(params.GetException()) {}

}  // namespace Kvarn::Framework
