/*
 * Measures a stream by seeking, and reads from a block of memory through a movable position. Seek
 * stores positions unclamped, so Read has to check them before it copies.
 */
#include "stStreams.h"

#include <algorithm>
#include <cstring>

namespace Kvarn::inline SecureStorage {

std::int64_t tStream::GetSize() {
  // The position is saved first because seeking to the end loses it.
  const std::int64_t position = Seek(0, tSeekOrigin::soCurrent);
  const std::int64_t size = Seek(0, tSeekOrigin::soEnd);
  Seek(position, tSeekOrigin::soBeginning);
  return size;
}

std::int32_t tCustomMemoryStream::Read(void* aBuffer, std::int32_t aCount) {
  if (fPosition < 0 || aCount <= 0) return 0;
  const std::int64_t available = fSize - fPosition;
  if (available <= 0) return 0;
  // With size 10, position 8 and aCount 5, 2 bytes are copied.
  const auto count = std::int32_t(std::min<std::int64_t>(available, aCount));
  std::memcpy(aBuffer, fMemory + fPosition, std::size_t(count));
  fPosition += count;
  return count;
}

std::int64_t tCustomMemoryStream::Seek(std::int64_t aOffset, tSeekOrigin aOrigin) {
  switch (aOrigin) {
    case tSeekOrigin::soBeginning: fPosition = aOffset; break;
    case tSeekOrigin::soCurrent: fPosition += aOffset; break;
    case tSeekOrigin::soEnd: fPosition = fSize + aOffset; break;
  }
  return fPosition;
}

}  // namespace Kvarn::SecureStorage
