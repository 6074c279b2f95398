#pragma once

// Watches the memory that the thread which made the watch gives up while it
// is on: every block that the wiping allocator frees must be all zero over
// its whole size, and no block freed by anyone (the global operator delete of
// this test binary) may still hold the secret. Without the global
// replacement (AddressSanitizer builds) only the first check is made.

#include <cstddef>
#include <string_view>

namespace Kvarn::Testing {

class tFreedMemoryWatch {
public:
  explicit tFreedMemoryWatch(std::string_view aSecret);
  ~tFreedMemoryWatch();
  void Stop();

  /// Blocks of the wiping allocator freed while on, and how many of them
  /// had a byte other than 0.
  int WipedBlocks() const;
  int UnwipedBlocks() const;
  /// The sizes of the wiping allocator's blocks, summed.
  std::size_t WipedBytes() const;
  /// Freed blocks, of any kind, that held the secret.
  int BlocksHoldingTheSecret() const;
};

}  // namespace Kvarn::Testing
