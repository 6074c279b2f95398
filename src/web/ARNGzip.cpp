/*
 * Inflates gzip data held in memory with zlib, growing the output by at most 64 KiB a step, and
 * gives nothing back once the data proves damaged or too large. InflateStream owns the zlib state,
 * so each early return of the loop frees it.
 */
#include "ARNGzip.h"

#include <zlib.h>

#include <algorithm>

namespace Kvarn::inline Web {
namespace {

// windowBits for inflateInit2: the largest window, gzip wrapper only.
constexpr int kGzipOnly = 16 + MAX_WBITS;
constexpr qsizetype kChunk = 64 * 1024;

struct InflateStream {
  z_stream z{};
  bool open = false;
  InflateStream() { open = inflateInit2(&z, kGzipOnly) == Z_OK; }
  ~InflateStream() {
    if (open) inflateEnd(&z);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
};

}  // namespace

std::optional<QByteArray> DecompresserGZip(QByteArrayView compressed, qsizetype limit) {
  InflateStream stream;
  if (!stream.open) return std::nullopt;
  z_stream& z = stream.z;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  // The cast above cuts a size that does not fit uInt; with 32 bits, 4 GiB + 5 would become 5.
  // Such input is refused, not read in part.
  if (static_cast<qsizetype>(z.avail_in) != compressed.size()) return std::nullopt;

  QByteArray out;
  for (;;) {
    // One byte beyond the limit is room enough to tell that it was passed.
    const qsizetype room = std::min(kChunk, limit + 1 - out.size());
    const qsizetype before = out.size();
    out.resize(before + room);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    z.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&z, Z_NO_FLUSH);
    out.resize(before + room - static_cast<qsizetype>(z.avail_out));
    // With a limit of 100 the first room is 101 bytes: content of 100 passes, a 101st byte fails
    // here.
    if (out.size() > limit) return std::nullopt;
    if (rc == Z_STREAM_END) {
      if (z.avail_in == 0) return out;
      // Another member follows.
      if (inflateReset(&z) != Z_OK) return std::nullopt;
      // The reset leaves next_in and avail_in alone, so the next pass reads on from the byte after
      // this member.
      continue;
    }
    if (rc == Z_BUF_ERROR && z.avail_in == 0) return std::nullopt;  // truncated
    if (rc != Z_OK) return std::nullopt;
  }
}

}  // namespace Kvarn::Web
