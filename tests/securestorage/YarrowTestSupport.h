#pragma once

// Helpers of the random-generator tests: a SHA-1 hash class over OpenSSL's
// SHA-1 (the library has none of its own), and the library started with it
// registered.

#include "stHashClass.h"
#include "stLifecycle.h"

#include <chrono>
#include <functional>

namespace Kvarn::Testing {

/// Two distinct SHA-1 classes: the registry keeps one per algorithm.
extern const tHashClassDescriptor& kTestSHA1;
extern const tHashClassDescriptor& kOtherTestSHA1;

/// The library started as the program starts it, then the test SHA-1
/// registered: the process-wide generator is made and has reseeded once.
/// All of it stopped at the end.
struct tStartedWithSHA1 {
  tStartedWithSHA1();
  tSecureStorageGuard Guard;
};

/// Polls `aDone` until it holds or `aLimit` has passed; its last answer.
/// Reseed threads run at idle priority: on a busy machine they wait long.
bool WaitFor(const std::function<bool()>& aDone, std::chrono::milliseconds aLimit = std::chrono::seconds(60));

}  // namespace Kvarn::Testing
