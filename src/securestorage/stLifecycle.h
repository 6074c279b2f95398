#pragma once

// The start-up and shut-down of the library's units.
//
// The units start in a fixed order and stop in the reverse order, each
// once, run by one guard that the program makes first in main, before
// anything else, and destroys last, on every way out of main. Nothing runs
// from static constructors or destructors.

#include <functional>
#include <string>

namespace Kvarn::inline SecureStorage {

class tSecureStorageGuard {
public:
  /// Receives each failure of the start-up and the shut-down as one line;
  /// no window exists at either time.
  using tReport = std::function<void(const std::string& aLine)>;

  /// Starts the units. A unit whose start-up raises is reported, the later
  /// ones are not started, and the program goes on: nothing outside the
  /// library calls it. A guard made while another one lives does nothing.
  explicit tSecureStorageGuard(tReport aReport = {});
  /// Stops the started units, last first; each failure is reported and the
  /// shut-down goes on.
  ~tSecureStorageGuard();
  tSecureStorageGuard(const tSecureStorageGuard&) = delete;
  tSecureStorageGuard& operator=(const tSecureStorageGuard&) = delete;

private:
  tReport fReport;
  bool fOwnsUnits = false;
};

}  // namespace Kvarn::SecureStorage
