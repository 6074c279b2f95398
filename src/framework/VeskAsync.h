#pragma once

// Work started on a thread of its own, for the start-up's parallel steps.

#include <future>
#include <system_error>
#include <utility>

namespace Morvex {

/// Runs `work` on a new thread; where no thread can start, when the result
/// is first waited for. The future's destruction waits for the work.
template <class TWork>
auto StartAsync(TWork work) {
  try {
    return std::async(std::launch::async, std::move(work));
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(work));
  }
}

}  // namespace Morvex
