/*
 * Fixes the message of each failure kind that takes no argument, so a throw site names only the
 * type and the text is written in one place.
 */
#include "ARNErrors.h"

namespace Kvarn::inline Model {

EKVARNItemNotFound::EKVARNItemNotFound() : EVeskException(QStringLiteral("Item not found")) {}
EKVARNDuplicate::EKVARNDuplicate() : EVeskException(QStringLiteral("Duplicates not allowed")) {}
EKVARNRangeError::EKVARNRangeError() : EVeskException(QStringLiteral("Range check error")) {}
EKVARNIntOverflow::EKVARNIntOverflow() : EVeskException(QStringLiteral("Integer overflow")) {}
EKVARNArgumentOutOfRange::EKVARNArgumentOutOfRange()
    : EVeskException(QStringLiteral("Argument out of range")) {}

}  // namespace Kvarn::Model
