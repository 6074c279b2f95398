#pragma once

#include "VeskException.h"

namespace KV::ARN {

// The failures of the model. Each carries the exact text the caller reports;
// the kinds let a caller tell a broken precondition from missing reference
// data without parsing messages.

/// A key looked up in a reference dictionary is not there: "Item not found".
class EKVARNItemNotFound : public Morvex::EVeskException {
public:
  EKVARNItemNotFound();
};

/// A key added twice to a dictionary: "Duplicates not allowed".
class EKVARNDuplicate : public Morvex::EVeskException {
public:
  EKVARNDuplicate();
};

/// A value outside the range an operation accepts: "Range check error".
class EKVARNRangeError : public Morvex::EVeskException {
public:
  EKVARNRangeError();
};

/// An integer sum or counter beyond 32 bits: "Integer overflow".
class EKVARNIntOverflow : public Morvex::EVeskException {
public:
  EKVARNIntOverflow();
};

/// An index outside a list: "Argument out of range".
class EKVARNArgumentOutOfRange : public Morvex::EVeskException {
public:
  EKVARNArgumentOutOfRange();
};

/// A caller broke a precondition of the model ("Nature non définie",
/// "non actif !"): the text names the precondition.
class EKVARNAssertionFailed : public Morvex::EVeskException {
public:
  explicit EKVARNAssertionFailed(QString message) : EVeskException(std::move(message)) {}
};

}  // namespace KV::ARN
