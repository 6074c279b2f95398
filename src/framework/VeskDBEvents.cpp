#include "VeskDBEvents.h"

namespace Morvex {

TVeskDBConnectionSimpleEvent::TVeskDBConnectionSimpleEvent(const IVeskDBConnectionSimpleEventCreateParams& params)
    : FMsg(params.GetMessage()),
      FDetails(ToString(params.GetEventType())),
      FEventType(params.GetEventType()),
      FException(params.GetException()) {}

}  // namespace Morvex
