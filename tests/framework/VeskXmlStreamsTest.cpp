/*
 * Checks the in-memory, view, string, device and buffering streams through their shared Read,
 * Write and Seek calls. One stream is written, moved and read back while the test compares
 * returned counts, positions and contents. The streams are then chained: a string stream saves to
 * a file or through a device adapter, and a memory stream loads the result. RecordingStream stands
 * at the far end where a test needs to see how writes are cut up or what a short write causes.
 */
#include "VeskXmlErrors.h"
#include "VeskXmlStreams.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Kvarn;

namespace {

using Origin = TsdStream::SeekOrigin;

QByteArray Content(TsdFastMemStream& stream) { return QByteArray(stream.Memory(), qsizetype(stream.Size())); }

// A stream that takes at most `limit` bytes in all and records each write.
class RecordingStream : public TsdStream {
public:
  explicit RecordingStream(std::int64_t limit = 1 << 30) : m_limit(limit) {}
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    // Once the limit is near, only the rest is taken: with a limit of 5 and 4 bytes held, a write
    // of 2 takes 1. Callers must compare the returned count with the one they asked for.
    const std::int64_t taken = std::min(count, m_limit - std::int64_t(all.size()));
    writes.push_back(QByteArray(static_cast<const char*>(buffer), qsizetype(taken)));
    all.append(writes.back());
    return taken;
  }
  // Ignores its arguments and returns the number of bytes taken so far, so this stream cannot be
  // repositioned.
  std::int64_t Seek(std::int64_t, Origin) override { return all.size(); }

  std::vector<QByteArray> writes;
  QByteArray all;

private:
  std::int64_t m_limit;
};

}  // namespace

// Each step adds the capacity held before the current one: 10+5=15, 15+10=25, 25+15=40, and so on.
// Seventy single bytes pass 65 and stop inside 105.
TEST(XmlStreams, CapacityGrowsInFibonacciSteps) {
  TsdFastMemStream stream(10);  // capacity 10, previous step 5
  std::vector<std::int64_t> capacities;
  const QByteArray block(1, 'x');
  for (int i = 0; i < 70; ++i) {
    stream.Write(block.data(), 1);
    if (capacities.empty() || capacities.back() != stream.Capacity()) capacities.push_back(stream.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<std::int64_t>{10, 15, 25, 40, 65, 105}));
  TsdFastMemStream tiny(0);
  tiny.Write("abcde", 5);
  EXPECT_EQ(tiny.Capacity(), 8);  // 4 and 4 at least
}

TEST(XmlStreams, ReadWriteSeekAndSize) {
  TsdFastMemStream stream;
  EXPECT_EQ(stream.Write("hello world", 11), 11);
  EXPECT_EQ(stream.Position(), 11);
  EXPECT_EQ(stream.Seek(-5, Origin::End), 6);
  char buffer[16] = {};
  EXPECT_EQ(stream.Read(buffer, 16), 5);
  EXPECT_EQ(QByteArray(buffer, 5), QByteArray("world"));
  EXPECT_EQ(stream.Read(buffer, 4), 0);

  // Negative counts and positions do nothing.
  stream.Seek(0, Origin::Beginning);
  EXPECT_EQ(stream.Read(buffer, -1), 0);
  EXPECT_EQ(stream.Write("x", -1), 0);
  // The negative position is accepted and returned as it is; it is the following Read and Write
  // that refuse to work there and return 0.
  EXPECT_EQ(stream.Seek(-3, Origin::Beginning), -3);
  EXPECT_EQ(stream.Read(buffer, 4), 0);
  EXPECT_EQ(stream.Write("x", 1), 0);
  EXPECT_EQ(Content(stream), QByteArray("hello world"));

  // Writing beyond the end leaves zeros in the gap.
  stream.Seek(13, Origin::Beginning);
  // The size was 11 and the write lands at 13, so bytes 11 and 12 are filled and the size becomes
  // 14.
  EXPECT_EQ(stream.Write("!", 1), 1);
  EXPECT_EQ(Content(stream), QByteArray("hello world\0\0!", 14));

  // A size below the position moves the position to the end.
  stream.SetSize(5);
  EXPECT_EQ(stream.Position(), 5);
  EXPECT_EQ(Content(stream), QByteArray("hello"));
  // Growing leaves a position inside the data alone. The three new bytes must be zero even though
  // this memory held " wo" from the earlier text.
  stream.Seek(2, Origin::Beginning);
  stream.SetSize(8);
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_EQ(Content(stream), QByteArray("hello\0\0\0", 8));
  EXPECT_THROW(stream.SetSize(-1), EsdXmlError);

  // Clear drops the contents and the position but keeps the memory for reuse.
  const std::int64_t capacity = stream.Capacity();
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(stream.Capacity(), capacity);
}

// A view reads the caller's bytes where they lie: what it reads follows
// them, and nothing written reaches them.
TEST(XmlStreams, AViewReadsTheCallersBytesInPlace) {
  QByteArray text("hello world");
  TsdViewStream stream(text);
  EXPECT_EQ(stream.Size(), 11);
  char buffer[16] = {};
  EXPECT_EQ(stream.Read(buffer, 5), 5);
  EXPECT_EQ(QByteArray(buffer, 5), QByteArray("hello"));
  EXPECT_EQ(stream.Position(), 5);
  // Had the stream kept a QByteArray copy, this assignment would detach the caller's array and the
  // stream would still read a small w.
  text[6] = 'W';
  EXPECT_EQ(stream.Seek(-5, Origin::End), 6);
  EXPECT_EQ(stream.Read(buffer, 16), 5);
  EXPECT_EQ(QByteArray(buffer, 5), QByteArray("World"));
  EXPECT_EQ(stream.Read(buffer, 4), 0);

  EXPECT_EQ(stream.Seek(-3, Origin::Beginning), -3);
  EXPECT_EQ(stream.Read(buffer, 4), 0);
  EXPECT_EQ(stream.Seek(0, Origin::Beginning), 0);
  EXPECT_EQ(stream.Read(buffer, -1), 0);
  EXPECT_EQ(stream.Write("x", 1), 0);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(text, QByteArray("hello World"));
  // 11 plus the largest 64-bit value does not fit, so the seek raises.
  EXPECT_THROW(stream.Seek(std::numeric_limits<std::int64_t>::max(), Origin::End), EsdXmlError);
}

TEST(XmlStreams, SizesBeyondTheRangeRaiseInsteadOfWrapping) {
  TsdFastMemStream stream;
  // Seeking this far past the end is allowed, since no memory is needed until a write. Three bytes
  // from here would end beyond the 64-bit range, and so would a step of 10.
  stream.Seek(std::numeric_limits<std::int64_t>::max() - 1, Origin::Beginning);
  EXPECT_THROW(stream.Write("abc", 3), EsdXmlError);
  EXPECT_THROW(stream.Seek(10, Origin::Current), EsdXmlError);
  EXPECT_EQ(stream.Size(), 0);
}

TEST(XmlStreams, FilesAndOtherStreams) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("data.bin"));
  // The explicit length carries the bytes past the embedded zero, where a plain C string would
  // end.
  TsdStringStream source(QByteArray("caf\xc3\xa9\0end", 8));
  EXPECT_EQ(source.Position(), 0);
  EXPECT_EQ(source.DataString(), QByteArray("caf\xc3\xa9\0end", 8));
  // The old content is longer than the new, so a save that did not cut the file would leave a tail
  // behind.
  Testing::Write(path, "old content that is longer");
  source.SaveToFile(path);
  EXPECT_EQ(Testing::ReadAll(path), source.DataString());

  TsdFastMemStream loaded;
  // Loading must replace these bytes, not append to them, and must leave the position at 0, ready
  // for reading.
  loaded.Write("previous", 8);
  loaded.LoadFromFile(path);
  EXPECT_EQ(Content(loaded), source.DataString());
  EXPECT_EQ(loaded.Position(), 0);
  EXPECT_THROW(loaded.LoadFromFile(dir.filePath(QStringLiteral("missing"))), EsdXmlError);
  EXPECT_THROW(source.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/file"))), EsdXmlError);

  QByteArray bytes;
  QBuffer device(&bytes);
  ASSERT_TRUE(device.open(QIODevice::ReadWrite));
  TsdDeviceStream adapter(device);
  source.SaveToStream(adapter);
  EXPECT_EQ(bytes, source.DataString());
  adapter.Seek(3, Origin::Beginning);  // loading starts at the beginning all the same
  TsdFastMemStream copy;
  copy.LoadFromStream(adapter);
  EXPECT_EQ(Content(copy), source.DataString());

  // Only 4 of the 8 bytes are taken, and the save must turn that short count into an exception.
  RecordingStream full(4);
  EXPECT_THROW(source.SaveToStream(full), EsdXmlError);
}

TEST(XmlStreams, BufferWriterPassesWholeChunks) {
  RecordingStream target;
  {
    TsdBufferWriter writer(target, 4);
    EXPECT_EQ(writer.Write("ab", 2), 2);
    EXPECT_TRUE(target.writes.empty());
    // With "ab" held back there are 11 bytes: two chunks of 4 go out and "ijk" waits. The end of
    // the block destroys the writer, which passes on that last, shorter chunk.
    EXPECT_EQ(writer.Write("cdefghijk", 9), 9);
    EXPECT_EQ(target.writes, (std::vector<QByteArray>{"abcd", "efgh"}));
    EXPECT_EQ(Testing::MessageOf([&] {
                char buffer[4];
                writer.Read(buffer, 4);
              }),
              QStringLiteral("not implemented"));
  }
  EXPECT_EQ(target.writes, (std::vector<QByteArray>{"abcd", "efgh", "ijk"}));

  // Six bytes go towards a target that takes five, so the flush raises. The writer is destroyed
  // after that, before its target, and its destructor must let no exception out.
  RecordingStream short_(5);
  TsdBufferWriter writer(short_, 4);
  writer.Write("abcd", 4);
  writer.Write("ef", 2);
  EXPECT_THROW(writer.Flush(), EsdXmlError);
  EXPECT_THROW(TsdBufferWriter(target, 0), EsdXmlError);
}
