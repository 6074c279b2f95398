#pragma once

// The library's stream base and its view of memory.

#include <cstdint>

namespace Kvarn::inline SecureStorage {

enum class tSeekOrigin { soBeginning, soCurrent, soEnd };

class tStream {
public:
  virtual ~tStream() = default;
  tStream() = default;
  tStream(const tStream&) = delete;
  tStream& operator=(const tStream&) = delete;

  /// Up to `aCount` bytes into `aBuffer`; gives how many were read.
  virtual std::int32_t Read(void* aBuffer, std::int32_t aCount) = 0;
  /// Writes `aCount` bytes; gives how many were written.
  virtual std::int32_t Write(const void* aBuffer, std::int32_t aCount) = 0;
  /// Moves the position; gives the new one.
  virtual std::int64_t Seek(std::int64_t aOffset, tSeekOrigin aOrigin) = 0;
  /// Seeks to the end and back.
  virtual std::int64_t GetSize();

  std::int64_t GetPosition() { return Seek(0, tSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t aPosition) { Seek(aPosition, tSeekOrigin::soBeginning); }
};

/// A stream over memory that it does not own.
class tCustomMemoryStream : public tStream {
public:
  std::int32_t Read(void* aBuffer, std::int32_t aCount) override;
  /// Any position is taken, also beyond the end; reading there gives 0.
  std::int64_t Seek(std::int64_t aOffset, tSeekOrigin aOrigin) override;
  std::int64_t GetSize() override { return fSize; }

  const std::uint8_t* Memory() const { return fMemory; }

protected:
  void SetPointer(std::uint8_t* aMemory, std::int64_t aSize) {
    fMemory = aMemory;
    fSize = aSize;
  }
  std::uint8_t* fMemory = nullptr;
  std::int64_t fSize = 0;
  std::int64_t fPosition = 0;
};

}  // namespace Kvarn::SecureStorage
