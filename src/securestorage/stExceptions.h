#pragma once

// The secure-storage library's exceptions. Messages are English and exact:
// callers compare them. Every class derives from eException.

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Kvarn::inline SecureStorage {

/// The general exception of the library.
class eException : public std::runtime_error {
public:
  explicit eException(const std::string& aMessage) : std::runtime_error(aMessage) {}
  std::string Message() const { return what(); }
};

/// The silent abort: the program's guarded handlers stop the work it
/// interrupts and show nothing.
class eAbort : public eException {
public:
  eAbort() : eException("Operation aborted") {}
  explicit eAbort(const std::string& aMessage) : eException(aMessage) {}
};

/// A failed assertion of Assert; checked in every build.
class eAssertionFailed : public eException {
public:
  using eException::eException;
};

/// A class that cannot be registered or a registered class that is missing.
class eClassRegistration : public eException {
public:
  using eException::eException;
};

/// A write to a stream that only reads.
class eReadOnly : public eException {
public:
  using eException::eException;
};

/// Misuse of a string list: an index outside it, a refused operation.
class eStringListError : public eException {
public:
  using eException::eException;
};

/// A stream that cannot grow, open its file or write it.
class eStreamError : public eException {
public:
  using eException::eException;
};

/// Raises eAssertionFailed with "<message> (<file>, line <n>)" unless
/// `aCondition` holds, whatever the build type.
void Assert(bool aCondition, std::string_view aMessage = "Assertion failed",
            std::source_location aWhere = std::source_location::current());

}  // namespace Kvarn::SecureStorage
