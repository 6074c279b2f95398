// The secure memory stream, the read-only and the caching streams.

#include <gtest/gtest.h>

#include "FreedMemoryWatch.h"
#include "stExceptions.h"
#include "stReadStrm.h"
#include "stTestHooks.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// The length is given explicitly, so zero bytes in the stream do not cut the text short.
std::string Content(tSecureMemoryStream& aStream) {
  return std::string(reinterpret_cast<const char*>(aStream.Memory()), std::size_t(aStream.GetSize()));
}

// A failed ASSERT leaves only this helper, not the calling test, which goes on with the failure
// recorded.
void WriteText(tStream& aStream, std::string_view aText) {
  ASSERT_EQ(aStream.Write(aText.data(), std::int32_t(aText.size())), std::int32_t(aText.size()));
}

TEST(SecureMemoryStreamTest, TheCapacityGoesBySteps) {
  tSecureMemoryStream stream;
  struct Case {
    std::int64_t asked, capacity;
  };
  // Capacities are rounded up to multiples of 8192, so 8193 needs two steps. Zero or less gives
  // the block up. All cases use the same stream, so each starts from the capacity of the one
  // before.
  for (const Case& c : {Case{1, 8192}, Case{8192, 8192}, Case{8193, 16384}, Case{16384, 16384}, Case{0, 0}, Case{-5, 0}}) {
    stream.SetCapacity(c.asked);
    EXPECT_EQ(stream.Capacity(), c.capacity) << c.asked;
  }
  stream.SetCapacity(100);
  const std::uint8_t* block = stream.Memory();
  stream.SetCapacity(8000);
  EXPECT_EQ(stream.Memory(), block);  // the same capacity keeps the block
}

TEST(SecureMemoryStreamTest, EveryBlockGivenUpIsWipedOverItsCapacity) {
  const std::string secret = "stream-secret-0123456789";
  tFreedMemoryWatch watch(secret);
  {
    tSecureMemoryStream stream;
    for (int i = 0; i < 1000; ++i) WriteText(stream, secret);  // 24,000 bytes: three blocks
    stream.SetSize(10);  // the size shrinks, the block keeps the rest
    // Only 10 bytes count as content here, but the block still holds the old text far beyond them,
    // so the wipe has to go by the capacity.
    stream.SetCapacity(0);
    WriteText(stream, secret);
  }
  watch.Stop();
  // Growth gives up the blocks of 8192 and 16384 bytes, SetCapacity(0) the one of 24576, and the
  // destructor the 8192 bytes made for the last write.
  EXPECT_EQ(watch.WipedBlocks(), 4);
  EXPECT_EQ(watch.WipedBytes(), std::size_t(8192 + 16384 + 24576 + 8192));
  EXPECT_EQ(watch.UnwipedBlocks(), 0);
  EXPECT_EQ(watch.BlocksHoldingTheSecret(), 0);
}

TEST(SecureMemoryStreamTest, SetSizeGrowsWithZeroesAndPullsThePositionBack) {
  tSecureMemoryStream stream;
  WriteText(stream, "abcdef");
  stream.SetSize(3);
  EXPECT_EQ(stream.GetPosition(), 3);
  stream.SetSize(5);
  // The bytes after "abc" must be zeroes and not the old "de", which shrinking had left outside
  // the size.
  EXPECT_EQ(Content(stream), std::string("abc\0\0", 5));
  // The position may lie beyond the end. The write then fills the gap from 5 to 7 with zeroes and
  // puts its byte at 8, for a size of 9.
  stream.SetPosition(8);
  WriteText(stream, "z");
  EXPECT_EQ(Content(stream), std::string("abc\0\0\0\0\0z", 9));
  stream.SetSize(-1);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetPosition(), 0);
  // A negative size counts as zero, and emptying the stream by its size keeps the block.
  EXPECT_EQ(stream.Capacity(), 8192);
}

TEST(SecureMemoryStreamTest, ReadingAndSeekingAMemoryStream) {
  tSecureMemoryStream stream;
  WriteText(stream, "0123456789");
  char buffer[8] = {};
  EXPECT_EQ(stream.Seek(-4, tSeekOrigin::soEnd), 6);
  EXPECT_EQ(stream.Read(buffer, 8), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(stream.Read(buffer, 8), 0);
  // Seek does not clamp: 10 - 20 gives -10. Read and Write at a negative position transfer nothing
  // and return 0 instead of throwing.
  EXPECT_EQ(stream.Seek(-20, tSeekOrigin::soCurrent), -10);
  EXPECT_EQ(stream.Read(buffer, 8), 0);
  EXPECT_EQ(stream.Write("x", 1), 0);
}

TEST(SecureMemoryStreamTest, NoMemoryLeavesTheStreamAsItWas) {
  tSecureMemoryStream stream;
  WriteText(stream, "abc");
  TestHooks::SetAllocationsFail(true);
  try {
    // 9000 bytes do not fit the block of 8192, so a new one has to be allocated, and that fails.
    stream.SetSize(9000);
    ADD_FAILURE() << "no exception";
  } catch (const eStreamError& e) {
    EXPECT_STREQ(e.what(), "Out of memory while expanding memory stream");
  }
  // This vector is made while the hook is on, so the hook reaches the library's own allocations
  // and not the ordinary ones.
  const std::vector<char> more(9000, 'x');
  EXPECT_THROW(stream.Write(more.data(), 9000), eStreamError);
  TestHooks::SetAllocationsFail(false);
  // The new block has to be obtained before the old one, the size or the position is touched;
  // otherwise a failed growth would show here.
  EXPECT_EQ(Content(stream), "abc");
  EXPECT_EQ(stream.GetPosition(), 3);
  EXPECT_EQ(stream.Capacity(), 8192);
}

TEST(SecureMemoryStreamTest, FilesRoundTripAndAMissingFileChangesNothing) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("kvarn-securestorage-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "bloc.bin").string();
  std::string content;
  // Steps of 7 run through all 256 byte values, so zeroes and line ends are in the content and a
  // translation of them would be noticed.
  for (int i = 0; i < 10000; ++i) content += char(i * 7);
  {
    tSecureMemoryStream out;
    WriteText(out, content);
    out.SaveToFile(file);
  }
  tSecureMemoryStream in;
  WriteText(in, "old");
  in.LoadFromFile(file);
  EXPECT_EQ(Content(in), content);
  EXPECT_EQ(in.Capacity(), 16384);
  EXPECT_EQ(in.GetPosition(), 3);  // a load keeps the position

  try {
    in.LoadFromFile((dir / "absent.bin").string());
    ADD_FAILURE() << "no exception";
  } catch (const eStreamError& e) {
    // Searching backwards from 0 finds the text only at the very start, so this tests the prefix;
    // the rest of the message varies with the path.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"", 0), 0u) << e.what();
  }
  // The file has to be opened before the old content is given up, or the failed load would leave
  // the stream empty.
  EXPECT_EQ(Content(in), content);
  // Saving does not create missing folders.
  EXPECT_THROW(in.SaveToFile((dir / "no-folder" / "x.bin").string()), eStreamError);
  std::filesystem::remove_all(dir);
}

// Streams handed over to their count, made with new; the release hook tells
// when the stream's block, and so the stream, goes.
tSecureMemoryStream* gGoing = nullptr;
int gFreedBlocks = 0;
// Called from within the stream's own destruction. The global pointer is cleared before it is
// used, so the extra reference is taken once only.
void OnFreed(const void*, std::size_t) {
  ++gFreedBlocks;
  if (gGoing) {
    // A reference taken and dropped while the stream is being deleted.
    tSecureMemoryStream* going = std::exchange(gGoing, nullptr);
    // This takes the count from 0 to 1 and back. Without a guard, the return to 0 would start a
    // second deletion.
    going->AddRef();
    going->Release();
  }
}

TEST(SecureMemoryStreamTest, TheCountDeletesTheStreamOnceAndOnlyWhenNoReferenceIsLeft) {
  TestHooks::SetReleaseHook(&OnFreed);
  gFreedBlocks = 0;
  // The stream deletes itself, so there is no delete in this test, and the pointer is dead once
  // the last reference has gone.
  auto* stream = new tSecureMemoryStream;
  WriteText(*stream, "a");
  EXPECT_EQ(stream->AddRef(), 1);
  EXPECT_EQ(stream->AddRef(), 2);
  // With two references held, Invalidate only marks the stream; the Release that reaches 0 then
  // deletes it.
  stream->Invalidate();
  EXPECT_TRUE(stream->Invalid());
  EXPECT_EQ(stream->Release(), 1);
  EXPECT_EQ(gFreedBlocks, 0);
  gGoing = stream;
  EXPECT_EQ(stream->Release(), 0);  // deleted, and not again from within
  EXPECT_EQ(gFreedBlocks, 1);

  auto* uncounted = new tSecureMemoryStream;
  WriteText(*uncounted, "b");
  // With the count at 0 there is no later Release to wait for, so the deletion happens at once.
  uncounted->Invalidate();  // no reference held
  EXPECT_EQ(gFreedBlocks, 2);
  TestHooks::SetReleaseHook(nullptr);
}

TEST(ReadStreamTest, AViewReadsAndSeeksAndRefusesWrites) {
  auto bytes = std::make_shared<const tBytes>(RawStringToBytes("0123456789"));
  // The arguments after the bytes are size and offset: 4 bytes from index 3 give "3456". The view
  // shares ownership of the array, hence the count of 2.
  tReadStream view(bytes, 4, 3);
  EXPECT_EQ(bytes.use_count(), 2);
  char buffer[8] = {};
  EXPECT_EQ(view.Read(buffer, 8), 4);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(view.GetSize(), 4);
  EXPECT_EQ(view.Seek(1, tSeekOrigin::soBeginning), 1);
  try {
    view.Write("x", 1);
    ADD_FAILURE() << "no exception";
  } catch (const eReadOnly& e) {
    EXPECT_STREQ(e.what(), "Stream is read only");
  }
  // 3 + 8 = 11 goes past the 10 bytes, so the view is refused when it is made.
  EXPECT_THROW(tReadStream(bytes, 8, 3), eException);
  tReadStream raw("abc", 3);
  EXPECT_THROW(raw.Write("x", 1), eReadOnly);
  EXPECT_EQ(raw.Read(buffer, 2), 2);
}

TEST(CacheStreamTest, KeepsWhatWasReadAndAnswersOnlyThePosition) {
  tReadStream source("0123456789", 10);
  tCacheStream cache(source);
  char buffer[6];
  EXPECT_EQ(cache.Read(buffer, 6), 6);
  EXPECT_EQ(cache.Read(buffer, 6), 4);
  EXPECT_EQ(cache.GetSize(), 10);
  // A move by 0 from the current position asks where the stream is; the other seeks give -1 and
  // move nothing.
  EXPECT_EQ(cache.Seek(0, tSeekOrigin::soCurrent), 10);
  EXPECT_EQ(cache.Seek(0, tSeekOrigin::soBeginning), -1);
  EXPECT_EQ(cache.Seek(2, tSeekOrigin::soCurrent), -1);
  EXPECT_EQ(cache.Write("x", 1), -1);
  EXPECT_EQ(cache.Capacity(), 8192);

  // The kept bytes pass to the caller. From then on the cache hands reads through without keeping
  // them, and a second extraction gives null.
  std::unique_ptr<tSecureMemoryStream> kept = cache.ExtractCache();
  ASSERT_TRUE(kept);
  EXPECT_EQ(Content(*kept), "0123456789");
  EXPECT_EQ(cache.Capacity(), 0);
  source.SetPosition(0);
  EXPECT_EQ(cache.Read(buffer, 6), 6);
  EXPECT_EQ(kept->GetSize(), 10);  // later reads are not kept
  EXPECT_FALSE(cache.ExtractCache());

  cache.SetCapacity(9000);
  EXPECT_EQ(cache.Capacity(), 16384);
  cache.SetCapacity(0);
  EXPECT_EQ(cache.Capacity(), 0);
}

TEST(ByteArrayTest, ZeroBytesAndEightBitTexts) {
  tBytes bytes = RawStringToBytes(std::string("a\0\xFF", 3));
  EXPECT_EQ(bytes, (tBytes{'a', 0, 0xFF}));
  EXPECT_EQ(BytesToRawString(bytes), std::string("a\0\xFF", 3));
  NewZeroBytes(4, bytes);
  EXPECT_EQ(bytes, tBytes(4, 0));
  // A negative count empties the array instead of throwing.
  NewZeroBytes(-1, bytes);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
