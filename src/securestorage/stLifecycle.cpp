/*
 * Starts the units of a fixed table in order and stops them in reverse, driven by the constructor
 * and destructor of one guard. A counter of begun units links the two: the constructor raises it
 * before each start-up, and the destructor counts it down to zero. Exceptions from either
 * direction become one report line each and do not leave the guard.
 */
#include "stLifecycle.h"

#include "stBlockCipher.h"
#include "stBlowFish.h"
#include "stDERUtils.h"
#include "stGlobalYarrow.h"
#include "stMemoryMapFiler.h"
#include "stRegistries.h"
#include "stYarrow.h"

#include <cstddef>
#include <exception>

namespace Kvarn::inline SecureStorage {
namespace {

// A unit's start-up and shut-down blocks; nil where the unit has nothing to
// run.
struct tUnitBlocks {
  const char* Unit;
  void (*StartUp)();
  void (*ShutDown)(const tSecureStorageGuard::tReport& aReport);
};

// In start-up order.
constexpr tUnitBlocks kUnits[] = {
    {"stYarrow", &detail::StartUpYarrow, &detail::ShutDownYarrow},
    {"stSecUtils", nullptr, &detail::ShutDownRegistries},
    {"stBlockCipher", &detail::StartUpBlockCipher, &detail::ShutDownBlockCipher},
    {"stBlowFish", &detail::StartUpBlowFish, &detail::ShutDownBlowFish},
    {"stCustomProtoComp", nullptr, nullptr},
    {"stMemoryMapFiler", &detail::StartUpMemoryMapFiler, &detail::ShutDownMemoryMapFiler},
    {"stDERUtils", &detail::StartUpDERUtils, &detail::ShutDownDERUtils},
    {"stGlobalYarrow", &detail::StartUpGlobalYarrow, &detail::ShutDownGlobalYarrow},
};

// How many units have begun their start-up; their shut-down is owed.
std::size_t gStartedUnits = 0;
// Set while an owning guard lives; a nested guard sees it, leaves fOwnsUnits false, and so its
// destructor stops nothing.
bool gGuarded = false;

std::string MessageOf(std::exception_ptr aError) {
  try {
    std::rethrow_exception(aError);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

void Report(const tSecureStorageGuard::tReport& aReport, const std::string& aLine) {
  if (aReport) aReport(aLine);
}

}  // namespace

tSecureStorageGuard::tSecureStorageGuard(tReport aReport) : fReport(std::move(aReport)) {
  if (gGuarded) return;
  gGuarded = fOwnsUnits = true;
  for (const tUnitBlocks& unit : kUnits) {
    // Counted first: a unit that fails half-way still gets its shut-down.
    ++gStartedUnits;
    try {
      if (unit.StartUp) unit.StartUp();
    } catch (...) {
      Report(fReport, std::string("Exception starting ") + unit.Unit + ": " + MessageOf(std::current_exception()));
      // Returning normally matters, because the destructor runs only for a finished constructor.
      // If the fourth unit raises, the counter stands at 4 and entries 3 down to 0 are stopped.
      return;
    }
  }
}

tSecureStorageGuard::~tSecureStorageGuard() {
  if (!fOwnsUnits) return;
  // The counter drops after a failed shut-down too, so the loop ends at 0 and a later guard starts
  // from the first unit again.
  for (; gStartedUnits > 0; --gStartedUnits) {
    const tUnitBlocks& unit = kUnits[gStartedUnits - 1];
    try {
      if (unit.ShutDown) unit.ShutDown(fReport);
    } catch (...) {
      // Caught here because a destructor is noexcept by default: an exception leaving it would end
      // the process.
      Report(fReport, std::string("Exception stopping ") + unit.Unit + ": " + MessageOf(std::current_exception()));
    }
  }
  gGuarded = false;
}

}  // namespace Kvarn::SecureStorage
