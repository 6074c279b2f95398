#pragma once

// The serialiser's streams: a read-only view of memory, a memory stream
// that wipes every block it gives up, and a stream that keeps a copy of all
// that is read through it.

#include "stStreams.h"
#include "stWipe.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Kvarn::inline SecureStorage {

/// A view of memory that refuses every write.
class tReadStream final : public tCustomMemoryStream {
public:
  /// A view of `aCount` bytes at `aBuffer`, which must outlive it.
  tReadStream(const void* aBuffer, std::int32_t aCount);
  /// A view of `aCount` bytes of `aBuffer` from `aOffset`; the array lives
  /// at least as long as the view. eException when the range lies outside.
  tReadStream(std::shared_ptr<const tBytes> aBuffer, std::int32_t aCount, std::int32_t aOffset);

  /// eReadOnly "Stream is read only".
  std::int32_t Write(const void* aBuffer, std::int32_t aCount) override;

private:
  std::shared_ptr<const tBytes> fBuffer;
};

/// A memory stream whose block grows in steps of 8,192 bytes and is wiped
/// over its whole capacity whenever it is given up: reallocated, emptied or
/// freed with the stream. Bytes between the size and the capacity read as 0
/// when the size grows over them.
///
/// Its own reference count is for streams made with new and handed over:
/// Release and Invalidate delete the stream.
class tSecureMemoryStream final : public tCustomMemoryStream {
public:
  static constexpr std::int64_t kStep = 8192;

  tSecureMemoryStream() = default;
  ~tSecureMemoryStream() override;

  std::int32_t Write(const void* aBuffer, std::int32_t aCount) override;
  /// A negative size counts as 0; the capacity grows when needed, and a
  /// position beyond the new size moves to the end.
  void SetSize(std::int64_t aSize);
  std::int64_t Capacity() const { return fCapacity; }
  /// Rounds up to a multiple of 8,192 (0 stays 0, and frees the block); the
  /// content is kept up to the new capacity. eStreamError "Out of memory
  /// while expanding memory stream" when there is no memory for it.
  void SetCapacity(std::int64_t aCapacity);

  /// The whole file becomes the content; eStreamError when it cannot be read,
  /// and the stream is unchanged.
  void LoadFromFile(const std::string& aFileName);
  /// Creates the file with the content; eStreamError when it cannot.
  void SaveToFile(const std::string& aFileName) const;

  std::int32_t AddRef() noexcept;
  /// Deletes the stream when the count drops to 0 or below.
  std::int32_t Release();
  /// Marks the stream invalid and deletes it when no reference is held.
  void Invalidate();
  std::int32_t RefCount() const noexcept { return fRefCount.load(); }
  bool Invalid() const noexcept { return fInvalid; }

private:
  // The block of `aCapacity` bytes (rounded) holding the first `aKeep`
  // bytes of the content, the rest zero; the old block is wiped and freed.
  void Reallocate(std::int64_t aCapacity, std::int64_t aKeep);
  void Free();

  std::int64_t fCapacity = 0;
  std::atomic<std::int32_t> fRefCount{0};
  bool fInvalid = false;
  // Set once the stream is being deleted: a reference taken and dropped
  // while it goes (its count is then at 0) must not delete it again.
  std::atomic<bool> fFreeing{false};
};

/// A read-only stream over a source stream (not owned) that keeps a copy of
/// every byte read through it in a secure memory stream of its own.
class tCacheStream final : public tStream {
public:
  explicit tCacheStream(tStream& aSource);

  /// Reads from the source and appends what was read to the cache.
  std::int32_t Read(void* aBuffer, std::int32_t aCount) override;
  /// Refused: -1.
  std::int32_t Write(const void* aBuffer, std::int32_t aCount) override;
  /// Only the question of the position (0 from the current position) is
  /// answered, with the source's position; anything else gives -1.
  std::int64_t Seek(std::int64_t aOffset, tSeekOrigin aOrigin) override;
  /// The source's size.
  std::int64_t GetSize() override;

  tStream& Source() const { return fSource; }
  /// The cache's capacity; 0 without cache.
  std::int64_t Capacity() const;
  /// A positive capacity makes the cache when there is none; 0 or less frees
  /// it.
  void SetCapacity(std::int64_t aCapacity);
  /// Hands the cache, every byte read so far, to the caller; later reads are
  /// not kept.
  std::unique_ptr<tSecureMemoryStream> ExtractCache();

private:
  tStream& fSource;
  std::unique_ptr<tSecureMemoryStream> fCache = std::make_unique<tSecureMemoryStream>();
};

/// `aArray` becomes `aCount` zero bytes (none when negative).
void NewZeroBytes(std::int32_t aCount, tBytes& aArray);
/// The same bytes as an 8-bit text, and back.
std::string BytesToRawString(const tBytes& aBytes);
tBytes RawStringToBytes(std::string_view aText);

}  // namespace Kvarn::SecureStorage
