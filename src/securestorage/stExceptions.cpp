/*
 * Turns a failed condition into an eAssertionFailed whose text ends with the file and line of
 * aWhere.
 */
#include "stExceptions.h"

namespace Kvarn::inline SecureStorage {

void Assert(bool aCondition, std::string_view aMessage, std::source_location aWhere) {
  if (aCondition) return;
  throw eAssertionFailed(std::string(aMessage) + " (" + aWhere.file_name() + ", line " +
                         std::to_string(aWhere.line()) + ")");
}

}  // namespace Kvarn::SecureStorage
