#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

class QIODevice;

namespace Kvarn::inline Framework {

// The byte streams that the XML model's parser, writer and binary coder work
// on. Sizes and positions are 64-bit; a position may lie before the start or
// beyond the end, where reads and writes of a memory stream do nothing or fill
// the gap with zeros.

class TsdStream {
public:
  enum class SeekOrigin { Beginning, Current, End };

  virtual ~TsdStream() = default;
  /// Returns the bytes read, at most `count`.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  /// Returns the bytes written; fewer than `count` means the stream failed.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  /// Returns the new position, -1 when the stream cannot move there.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual std::int64_t Size();

  std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
};

/// A Qt device seen as a stream; the device must be open.
class TsdDeviceStream : public TsdStream {
public:
  explicit TsdDeviceStream(QIODevice& device) : m_device(device) {}
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override;

private:
  QIODevice& m_device;
};

/// `TsdFastMemStream`: a stream in one owned block, grown in Fibonacci steps.
class TsdFastMemStream : public TsdStream {
public:
  explicit TsdFastMemStream(std::int64_t initialCapacity = 64);
  ~TsdFastMemStream() override;
  TsdFastMemStream(const TsdFastMemStream&) = delete;
  TsdFastMemStream& operator=(const TsdFastMemStream&) = delete;

  /// 0 with a negative position or count.
  std::int64_t Read(void* buffer, std::int64_t count) override;
  /// 0 with a negative position or count; a position beyond the end leaves
  /// zeros between the end and it.
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return m_size; }
  /// A size below the position moves the position to the new end; bytes
  /// gained are zeros. Raises EsdXmlError for a negative size.
  void SetSize(std::int64_t size);
  /// Size and position 0; the block stays.
  void Clear();

  std::int64_t DataSize() const { return m_size; }
  char* Memory() { return m_memory; }
  const char* Memory() const { return m_memory; }
  std::int64_t Capacity() const { return m_capacity; }

  /// Replaces the content by the whole file, position 0; raises EsdXmlError
  /// when it cannot be read.
  void LoadFromFile(const QString& fileName);
  /// Replaces the content by `stream` from its start to its end, position 0.
  void LoadFromStream(TsdStream& stream);
  /// Writes the content to a file made anew; the previous file stays whole
  /// when that fails, which raises EsdXmlError.
  void SaveToFile(const QString& fileName) const;
  /// Writes the content to `stream`; raises EsdXmlError when it takes less.
  void SaveToStream(TsdStream& stream) const;

private:
  void Reserve(std::int64_t needed);

  char* m_memory = nullptr;
  std::int64_t m_position = 0;
  std::int64_t m_fib1 = 0;
  std::int64_t m_capacity = 0;
  std::int64_t m_allocated = 0;
  std::int64_t m_size = 0;
};

/// A read-only stream over bytes that the caller keeps, unchanged, for the
/// stream's life: read where they are, never copied whole. Writes take
/// nothing.
class TsdViewStream : public TsdStream {
public:
  explicit TsdViewStream(QByteArrayView bytes) : m_bytes(bytes) {}

  /// 0 with a negative position or count.
  std::int64_t Read(void* buffer, std::int64_t count) override;
  /// Always 0: the bytes are not the stream's to change.
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return m_bytes.size(); }

private:
  QByteArrayView m_bytes;
  std::int64_t m_position = 0;
};

/// `TsdStringStream`: a memory stream over the bytes of a text.
class TsdStringStream : public TsdFastMemStream {
public:
  explicit TsdStringStream(QByteArrayView text = {});
  QByteArray DataString() const;
};

/// `TsdBufferWriter`: collects writes and passes them on to `source` in
/// chunks of `chunkSize` bytes; the rest goes on at `Flush` or when the writer
/// is destroyed.
class TsdBufferWriter : public TsdFastMemStream {
public:
  TsdBufferWriter(TsdStream& source, std::int64_t chunkSize);
  ~TsdBufferWriter() override;

  /// Raises "not implemented".
  std::int64_t Read(void* buffer, std::int64_t count) override;
  /// Raises EsdXmlError when `source` takes fewer bytes than given.
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  /// Passes the bytes waiting on to `source`; raises as Write does.
  void Flush();

private:
  void Pass(const char* bytes, std::int64_t count);

  TsdStream& m_source;
  std::int64_t m_chunkSize;
  QByteArray m_raw;
  std::int64_t m_rawPosition = 0;
};

}  // namespace Kvarn::Framework
