/*
 * Moves bytes between memory, files and other streams while controlling what copies stay behind.
 * tReadStream only points its base class at existing memory. In tSecureMemoryStream, Write and
 * SetSize grow the block through Reallocate, which fills a new block before giving up the old one,
 * and LoadFromFile builds a second stream and swaps blocks with it. tCacheStream forwards reads to
 * its source and writes the received bytes into a tSecureMemoryStream until ExtractCache hands
 * that over.
 */
#include "stReadStrm.h"

#include "stExceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Kvarn::inline SecureStorage {
namespace {

const char kOutOfMemory[] = "Out of memory while expanding memory stream";

struct tFileCloser {
  void operator()(std::FILE* aFile) const { std::fclose(aFile); }
};
using tFile = std::unique_ptr<std::FILE, tFileCloser>;

// Unbuffered, so that no buffer of the C library keeps a copy of the content.
tFile OpenUnbuffered(const std::string& aFileName, const char* aMode, const char* aFailure) {
  tFile file(std::fopen(aFileName.c_str(), aMode));
  if (!file) throw eStreamError(std::string(aFailure) + " \"" + aFileName + "\". " + std::strerror(errno));
  // The buffering mode can only be set before the first read or write, so this directly follows
  // the open.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

}  // namespace

tReadStream::tReadStream(const void* aBuffer, std::int32_t aCount) {
  // A null buffer or a negative count gives an empty view. SetPointer takes a writable pointer,
  // hence the cast.
  SetPointer(static_cast<std::uint8_t*>(const_cast<void*>(aBuffer)), aBuffer ? std::max(aCount, 0) : 0);
}

tReadStream::tReadStream(std::shared_ptr<const tBytes> aBuffer, std::int32_t aCount, std::int32_t aOffset)
    : fBuffer(std::move(aBuffer)) {
  const std::int64_t size = fBuffer ? std::int64_t(fBuffer->size()) : 0;
  // The sum is taken in 64 bits: offset 2147483647 with count 1 would overflow 32 bits and pass
  // the test. A null array has size 0, so only offset 0 with count 0 is accepted for it.
  if (aCount < 0 || aOffset < 0 || std::int64_t(aOffset) + aCount > size)
    throw eException("tReadStream.Create: Access Violation");
  // Never written through: Write refuses.
  if (aCount > 0) SetPointer(const_cast<std::uint8_t*>(fBuffer->data()) + aOffset, aCount);
}

std::int32_t tReadStream::Write(const void*, std::int32_t) { throw eReadOnly("Stream is read only"); }

tSecureMemoryStream::~tSecureMemoryStream() { Free(); }

void tSecureMemoryStream::Free() {
  detail::WipeAndFree(fMemory, std::size_t(fCapacity));
  SetPointer(nullptr, 0);
  fCapacity = 0;
}

void tSecureMemoryStream::Reallocate(std::int64_t aCapacity, std::int64_t aKeep) {
  if (aCapacity > std::numeric_limits<std::int64_t>::max() - kStep) throw eStreamError(kOutOfMemory);
  // Rounds up to whole steps: 1 gives 8192, 8192 stays, 8193 gives 16384. The check above keeps
  // the addition from overflowing.
  const std::int64_t capacity = aCapacity <= 0 ? 0 : (aCapacity + kStep - 1) / kStep * kStep;
  if (capacity == fCapacity) return;
  if (capacity == 0) {
    Free();
    return;
  }
  std::uint8_t* block;
  try {
    if (std::uint64_t(capacity) > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
    // The old block is untouched until this succeeds, so running out of memory leaves the content
    // as it was.
    block = static_cast<std::uint8_t*>(detail::Allocate(std::size_t(capacity)));
  } catch (const std::bad_alloc&) {
    throw eStreamError(kOutOfMemory);
  }
  const std::int64_t kept = std::clamp<std::int64_t>(aKeep, 0, capacity);
  if (kept > 0) std::memcpy(block, fMemory, std::size_t(kept));
  std::memset(block + kept, 0, std::size_t(capacity - kept));
  detail::WipeAndFree(fMemory, std::size_t(fCapacity));
  fCapacity = capacity;
  // Shrinking below the content cuts the size too: 10000 bytes brought to a capacity of 8192 leave
  // a size of 8192.
  SetPointer(block, std::min(fSize, capacity));
}

void tSecureMemoryStream::SetCapacity(std::int64_t aCapacity) { Reallocate(aCapacity, fSize); }

void tSecureMemoryStream::SetSize(std::int64_t aSize) {
  const std::int64_t size = std::max<std::int64_t>(aSize, 0);
  if (size > fCapacity) Reallocate(size, fSize);
  // Shrinking leaves old bytes in the block, so they are cleared when the size grows again: going
  // from 100 to 40 and then to 60 zeroes bytes 40 to 59.
  if (size > fSize) std::memset(fMemory + fSize, 0, std::size_t(size - fSize));
  fSize = size;
  if (fPosition > size) fPosition = size;
}

std::int32_t tSecureMemoryStream::Write(const void* aBuffer, std::int32_t aCount) {
  if (fPosition < 0 || aCount <= 0) return 0;
  const std::int64_t end = fPosition + aCount;
  // A position beyond the size leaves a gap that SetSize zeroes: size 4, position 10 and count 3
  // give size 13 with bytes 4 to 9 zero. Growth can replace fMemory, so the copy comes after it.
  if (end > fSize) SetSize(end);
  std::memcpy(fMemory + fPosition, aBuffer, std::size_t(aCount));
  fPosition = end;
  return aCount;
}

void tSecureMemoryStream::LoadFromFile(const std::string& aFileName) {
  tFile file = OpenUnbuffered(aFileName, "rb", "Cannot open file");
  std::int64_t size = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) throw eStreamError("Stream read error");
  // Read into a stream of its own, so that a failure leaves this one as it
  // was; the blocks are then exchanged and the old one goes with `loaded`.
  tSecureMemoryStream loaded;
  loaded.SetSize(size);
  if (size > 0 && std::fread(loaded.fMemory, 1, std::size_t(size), file.get()) != std::size_t(size))
    throw eStreamError("Stream read error");
  std::swap(fMemory, loaded.fMemory);
  std::swap(fCapacity, loaded.fCapacity);
  std::swap(fSize, loaded.fSize);
  if (fPosition > fSize) fPosition = fSize;
}

void tSecureMemoryStream::SaveToFile(const std::string& aFileName) const {
  tFile file = OpenUnbuffered(aFileName, "wb", "Cannot create file");
  const bool written = fSize == 0 || std::fwrite(fMemory, 1, std::size_t(fSize), file.get()) == std::size_t(fSize);
  // release() gives up ownership before the close, so the deleter cannot close the file a second
  // time. After a failed write the close here is skipped and the deleter does it.
  if (!written || std::fclose(file.release()) != 0) throw eStreamError("Stream write error");
}

std::int32_t tSecureMemoryStream::AddRef() noexcept { return fRefCount.fetch_add(1) + 1; }

std::int32_t tSecureMemoryStream::Release() {
  const std::int32_t count = fRefCount.fetch_sub(1) - 1;
  // The exchange lets one caller alone reach the delete. The count is kept in a local because the
  // members are gone afterwards.
  if (count <= 0 && !fFreeing.exchange(true)) delete this;
  return count;
}

void tSecureMemoryStream::Invalidate() {
  fInvalid = true;
  if (fRefCount.load() <= 0 && !fFreeing.exchange(true)) delete this;
}

tCacheStream::tCacheStream(tStream& aSource) : fSource(aSource) {}

std::int32_t tCacheStream::Read(void* aBuffer, std::int32_t aCount) {
  const std::int32_t count = fSource.Read(aBuffer, aCount);
  // Only the bytes actually received are cached, so a short read of 3 out of 10 adds 3.
  if (count > 0 && fCache) fCache->Write(aBuffer, count);
  return count;
}

std::int32_t tCacheStream::Write(const void*, std::int32_t) { return -1; }

std::int64_t tCacheStream::Seek(std::int64_t aOffset, tSeekOrigin aOrigin) {
  if (aOffset == 0 && aOrigin == tSeekOrigin::soCurrent) return fSource.GetPosition();
  return -1;
}

std::int64_t tCacheStream::GetSize() { return fSource.GetSize(); }

std::int64_t tCacheStream::Capacity() const { return fCache ? fCache->Capacity() : 0; }

void tCacheStream::SetCapacity(std::int64_t aCapacity) {
  if (aCapacity <= 0) {
    fCache.reset();
    return;
  }
  if (!fCache) fCache = std::make_unique<tSecureMemoryStream>();
  fCache->SetCapacity(aCapacity);
}

// The move leaves fCache null, which is what Read tests before keeping a copy.
std::unique_ptr<tSecureMemoryStream> tCacheStream::ExtractCache() { return std::move(fCache); }

void NewZeroBytes(std::int32_t aCount, tBytes& aArray) { tBytes(std::size_t(std::max(aCount, 0))).swap(aArray); }

std::string BytesToRawString(const tBytes& aBytes) { return std::string(aBytes.begin(), aBytes.end()); }

tBytes RawStringToBytes(std::string_view aText) { return tBytes(aText.begin(), aText.end()); }

}  // namespace Kvarn::SecureStorage
