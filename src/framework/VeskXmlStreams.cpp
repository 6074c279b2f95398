/*
 * Moves bytes between the XML code and a Qt device, a growing memory block, a borrowed view or a
 * chunked writer. The two memory readers share ReadAt and MoveTo, which work on a position the
 * stream object holds. A device failure comes back as a short count or -1, while range errors and
 * failed whole-content transfers raise EsdXmlError. Loading a file runs through a device stream
 * into the memory stream, so file errors have to be asked for afterwards.
 */
#include "VeskXmlStreams.h"

#include "VeskXmlErrors.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace Kvarn::inline Framework {

namespace {
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The memory streams' reads and moves over `size` bytes at `data`.
std::int64_t ReadAt(const char* data, std::int64_t size, std::int64_t& position, void* buffer, std::int64_t count) {
  // A position at or beyond the end counts as end of data; this also covers an empty stream, whose
  // block may still be null.
  if (position < 0 || count < 0 || position >= size) return 0;
  const std::int64_t available = std::min(count, size - position);
  if (available > 0) std::memcpy(buffer, data + position, std::size_t(available));
  position += available;
  return available;
}

std::int64_t MoveTo(std::int64_t& position, std::int64_t size, std::int64_t offset, TsdStream::SeekOrigin origin) {
  const std::int64_t base = origin == TsdStream::SeekOrigin::Beginning ? 0
                            : origin == TsdStream::SeekOrigin::Current ? position
                                                                       : size;
  // The sum is tested before it is formed, because signed overflow is undefined. A negative result
  // is accepted: the reads and writes check for it.
  if ((offset > 0 && base > kMax - offset) || (offset < 0 && base < std::numeric_limits<std::int64_t>::min() - offset))
    throw EsdXmlError(QStringLiteral("stream position out of range"));
  position = base + offset;
  return position;
}

}  // namespace

std::int64_t TsdStream::Size() {
  // The position has to be taken before the move to the end, so that it can be restored before
  // returning.
  const std::int64_t position = Position();
  const std::int64_t end = Seek(0, SeekOrigin::End);
  Seek(position, SeekOrigin::Beginning);
  return end;
}

std::int64_t TsdDeviceStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const qint64 read = m_device.read(static_cast<char*>(buffer), count);
  // A device error looks like the end of the data here; LoadFromFile tells the two apart by asking
  // the file.
  return read < 0 ? 0 : read;
}

std::int64_t TsdDeviceStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const qint64 written = m_device.write(static_cast<const char*>(buffer), count);
  return written < 0 ? 0 : written;
}

std::int64_t TsdDeviceStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const qint64 base = origin == SeekOrigin::Beginning ? 0
                      : origin == SeekOrigin::Current ? m_device.pos()
                                                      : m_device.size();
  // Position() arrives here, and is answered without calling the device's seek.
  if (offset == 0 && origin == SeekOrigin::Current) return base;
  if ((offset > 0 && base > kMax - offset) || base + offset < 0) return -1;
  return m_device.seek(base + offset) ? base + offset : -1;
}

std::int64_t TsdDeviceStream::Size() { return m_device.size(); }

// ---- TsdFastMemStream --------------------------------------------------------

TsdFastMemStream::TsdFastMemStream(std::int64_t initialCapacity)
    : m_fib1(std::max<std::int64_t>(initialCapacity / 2, 4)),
      m_capacity(std::max<std::int64_t>(initialCapacity, 4)) {}

TsdFastMemStream::~TsdFastMemStream() { std::free(m_memory); }

void TsdFastMemStream::Reserve(std::int64_t needed) {
  if (needed <= m_allocated) return;
  // Each step adds the previous capacity: starting from 64 with m_fib1 at 32, a need of 100 goes
  // 64, 96, 160. m_capacity is the size planned and m_allocated the size obtained, so the first
  // call allocates even when no step is needed.
  while (m_capacity < needed) {
    // Near the top of the range the next step would overflow: take what is
    // needed instead.
    if (m_capacity > kMax - m_fib1) {
      m_capacity = needed;
      break;
    }
    const std::int64_t next = m_capacity + m_fib1;
    m_fib1 = m_capacity;
    m_capacity = next;
  }
  if (std::uint64_t(m_capacity) > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
  // The result goes to a local first: when realloc fails the old block is still valid and must
  // stay owned by m_memory.
  void* grown = std::realloc(m_memory, std::size_t(m_capacity));
  if (!grown) throw std::bad_alloc();
  m_memory = static_cast<char*>(grown);
  m_allocated = m_capacity;
}

std::int64_t TsdFastMemStream::Read(void* buffer, std::int64_t count) {
  return ReadAt(m_memory, m_size, m_position, buffer, count);
}

std::int64_t TsdFastMemStream::Write(const void* buffer, std::int64_t count) {
  if (m_position < 0 || count < 0) return 0;
  if (count == 0) return 0;
  if (m_position > kMax - count) throw EsdXmlError(QStringLiteral("stream size out of range"));
  const std::int64_t end = m_position + count;
  Reserve(end);
  // With size 3 and position 10, writing 2 bytes clears bytes 3 to 9 and leaves size 12.
  if (m_position > m_size) std::memset(m_memory + m_size, 0, std::size_t(m_position - m_size));
  std::memcpy(m_memory + m_position, buffer, std::size_t(count));
  m_position = end;
  if (end > m_size) m_size = end;
  return count;
}

std::int64_t TsdFastMemStream::Seek(std::int64_t offset, SeekOrigin origin) {
  return MoveTo(m_position, m_size, offset, origin);
}

void TsdFastMemStream::SetSize(std::int64_t size) {
  if (size < 0) throw EsdXmlError(QStringLiteral("stream size out of range"));
  Reserve(size);
  // Shrinking and Clear leave old bytes in the block, so regained space has to be cleared.
  if (size > m_size) std::memset(m_memory + m_size, 0, std::size_t(size - m_size));
  m_size = size;
  if (m_position > m_size) m_position = m_size;
}

void TsdFastMemStream::Clear() {
  m_size = 0;
  m_position = 0;
}

void TsdFastMemStream::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EsdXmlError(QStringLiteral("cannot open file \"%1\": %2").arg(fileName, file.errorString()));
  TsdDeviceStream stream(file);
  LoadFromStream(stream);
  // Read reports a failure as 0, which ends the loading loop like a normal end; only the file's
  // error state shows that content is missing.
  if (file.error() != QFileDevice::NoError)
    throw EsdXmlError(QStringLiteral("cannot read file \"%1\": %2").arg(fileName, file.errorString()));
}

void TsdFastMemStream::LoadFromStream(TsdStream& stream) {
  Clear();
  stream.Seek(0, SeekOrigin::Beginning);
  const std::int64_t expected = stream.Size();
  // The size only saves repeated growth; the loop below reads until nothing comes, whatever size
  // was reported.
  if (expected > 0) Reserve(expected);
  char buffer[65536];
  for (;;) {
    const std::int64_t read = stream.Read(buffer, sizeof buffer);
    if (read <= 0) break;
    Write(buffer, read);
  }
  m_position = 0;
}

void TsdFastMemStream::SaveToFile(const QString& fileName) const {
  QSaveFile file(fileName);
  // QSaveFile replaces the target only in commit, which is reached only after a full write.
  if (!file.open(QIODevice::WriteOnly) || file.write(m_memory, m_size) != m_size || !file.commit())
    throw EsdXmlError(QStringLiteral("cannot write file \"%1\": %2").arg(fileName, file.errorString()));
}

void TsdFastMemStream::SaveToStream(TsdStream& stream) const {
  if (m_size > 0 && stream.Write(m_memory, m_size) != m_size)
    throw EsdXmlError(QStringLiteral("cannot write to the stream"));
}

// ---- TsdStringStream and TsdBufferWriter -------------------------------------

std::int64_t TsdViewStream::Read(void* buffer, std::int64_t count) {
  return ReadAt(m_bytes.data(), m_bytes.size(), m_position, buffer, count);
}

std::int64_t TsdViewStream::Write(const void*, std::int64_t) { return 0; }

std::int64_t TsdViewStream::Seek(std::int64_t offset, SeekOrigin origin) {
  return MoveTo(m_position, m_bytes.size(), offset, origin);
}

TsdStringStream::TsdStringStream(QByteArrayView text) : TsdFastMemStream(std::max<std::int64_t>(4096, text.size())) {
  Write(text.data(), text.size());
  // Writing left the position at the end; reading must start at the first byte.
  Seek(0, SeekOrigin::Beginning);
}

QByteArray TsdStringStream::DataString() const { return QByteArray(Memory(), qsizetype(DataSize())); }

TsdBufferWriter::TsdBufferWriter(TsdStream& source, std::int64_t chunkSize)
    : m_source(source), m_chunkSize(chunkSize) {
  if (chunkSize <= 0 || chunkSize > std::numeric_limits<qsizetype>::max())
    throw EsdXmlError(QStringLiteral("chunk size out of range"));
  m_raw.resize(qsizetype(chunkSize));
}

TsdBufferWriter::~TsdBufferWriter() {
  // A caller that must know whether the last bytes arrived calls Flush.
  try {
    // An exception leaving a destructor would end the program, so a failed last write is dropped
    // here.
    Flush();
  } catch (const EsdXmlError&) {
  }
}

std::int64_t TsdBufferWriter::Read(void*, std::int64_t) { throw EsdXmlError(QStringLiteral("not implemented")); }

void TsdBufferWriter::Pass(const char* bytes, std::int64_t count) {
  if (m_source.Write(bytes, count) != count) throw EsdXmlError(QStringLiteral("cannot write to the stream"));
}

std::int64_t TsdBufferWriter::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const char* bytes = static_cast<const char*>(buffer);
  std::int64_t left = count;
  // Fewer than m_chunkSize bytes wait between calls, so a chunk goes out as soon as it is full.
  // With chunks of 8 and 5 bytes waiting, a write of 14 passes 8 (3 of them new), passes 8 more
  // and keeps 3.
  while (m_rawPosition + left >= m_chunkSize) {
    const std::int64_t fill = m_chunkSize - m_rawPosition;
    std::memcpy(m_raw.data() + m_rawPosition, bytes, std::size_t(fill));
    // Reset before Pass: if that raises, the destructor's Flush must not send the same bytes
    // again.
    m_rawPosition = 0;
    Pass(m_raw.constData(), m_chunkSize);
    bytes += fill;
    left -= fill;
  }
  if (left > 0) std::memcpy(m_raw.data() + m_rawPosition, bytes, std::size_t(left));
  m_rawPosition += left;
  return count;
}

void TsdBufferWriter::Flush() {
  if (m_rawPosition == 0) return;
  const std::int64_t waiting = m_rawPosition;
  m_rawPosition = 0;
  Pass(m_raw.constData(), waiting);
}

}  // namespace Kvarn::Framework
