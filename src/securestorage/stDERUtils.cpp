/*
 * Reads, writes and counts the identifier and length octets of one ASN.1 element. A single
 * decoder, Decode, pulls octets one at a time from an abstract source; DecodeHeader feeds it from
 * a buffer and LoadHeaderFromStream from a stream, and they differ in error type and in whether
 * the raw octets are kept. The setters drop those raw octets before storing a new value and then
 * call a notification hook. Reference counts are kept per header and summed for the process, and
 * both move together.
 */
#include "stDERUtils.h"

#include "stByteUtils.h"
#include "stStreams.h"

#include <algorithm>

namespace Kvarn::inline SecureStorage {
namespace {

// Sum of the counts of the headers: AddRef, _AddRef and _Release change it in step with fRefCount,
// and the destructor takes off what is left.
std::atomic<std::int32_t> gHeaderReferences{0};

const char kInvalidPointer[] = "Invalid pointer operation";

}  // namespace

// The octets of one header as the decoder takes them, from a buffer or a
// stream, with the ones taken so far.
class tBaseDERHeader::tOctetSource {
public:
  virtual ~tOctetSource() = default;
  // Records an octet only after it was really taken, so Read() holds exactly what was consumed,
  // for the error text or the raw header.
  bool Next(std::uint8_t& aOctet) {
    if (!Take(aOctet)) return false;
    fRead.push_back(aOctet);
    return true;
  }
  const tBytes& Read() const { return fRead; }
  /// Once the first length octet is in (the stream keeps the octets then).
  virtual void LengthStarted() {}
  /// "Too large field" with `aBits` bits of length.
  [[noreturn]] virtual void TooLarge(const std::string& aNamePath, std::int32_t aBits) = 0;

protected:
  virtual bool Take(std::uint8_t& aOctet) = 0;

private:
  tBytes fRead;
};

namespace {

// The bits are eight for each announced length octet: five octets give "~2^40 octets".
std::string TooLargeText(const std::string& aNamePath, std::int32_t aBits) {
  return "Too large field: " + aNamePath + "\r\n~2^" + std::to_string(aBits) + " octets";
}

}  // namespace

// ---- Counting ----

const tMappedClassOf<tBaseDERHeader> tBaseDERHeader::Class("tBaseDERHeader", &tMappedObject::Class);

tBaseDERHeader::tBaseDERHeader(bool aUnassigned, tMappedClass aClass) : tBaseInterfacedObject(aUnassigned, aClass) {}

tBaseDERHeader::~tBaseDERHeader() {
  // References still counted for the process go with the header.
  gHeaderReferences.fetch_sub(fRefCount.load());
}

tBaseDERHeader* tBaseDERHeader::CreateTag(std::uint8_t aCls, bool aConstructed, std::uint32_t aTag, bool aCheckType,
                                          const std::string& aName, tMappedClass aClass) {
  // Refused before anything is created, so there is nothing to free.
  if (aCls & 0x3F) throw eInvalidTag("Unknown Cls value");
  // The smart pointer owns the object until the cast has proved its type; an instance of a wrong
  // class is freed when the exception leaves.
  std::unique_ptr<tMappedObject> made = (aClass ? aClass : &Class)->Create(false);
  auto* header = dynamic_cast<tBaseDERHeader*>(made.get());
  if (!header) throw eMappedObjectError("Invalid instance");
  made.release();
  // Stored directly and not through the setters, which would mark the new header modified and call
  // the change hooks.
  header->fCls = aCls;
  header->fConstructed = aConstructed;
  header->fTag = aTag;
  header->fCheckType = aCheckType;
  header->fVarName = aName;
  return header;
}

std::int32_t tBaseDERHeader::AddRef(tBaseDERHeader* aHeader) {
  if (!IsLive(aHeader)) throw eException(kInvalidPointer);
  gHeaderReferences.fetch_add(1);
  return aHeader->fRefCount.fetch_add(1) + 1;
}

std::int32_t tBaseDERHeader::_AddRef() noexcept {
  if (!IsLive(this)) return -1;
  gHeaderReferences.fetch_add(1);
  return fRefCount.fetch_add(1) + 1;
}

// The count is held in a local because the object may be gone when it is returned. On deletion
// fRefCount is already 0, so the destructor takes nothing more off the process total.
std::int32_t tBaseDERHeader::_Release() {
  gHeaderReferences.fetch_sub(1);
  const std::int32_t count = fRefCount.fetch_sub(1) - 1;
  if (count == 0)
    delete this;
  else if (count == 1 && !Reading())
    ReleaseNotify();
  return count;
}

void tBaseDERHeader::BeforeDestruction() const {
  if (!IsLive(this) || fRefCount.load() != 0) throw eException(kInvalidPointer);
}

void tBaseDERHeader::Free() {
  BeforeDestruction();
  delete this;
}

std::int32_t tBaseDERHeader::GlobalRefCount() { return gHeaderReferences.load(); }

// ---- Fields ----

template <class T>
void tBaseDERHeader::Change(T& aField, const T& aValue) {
  // An equal value must return here, or the raw octets would be lost and the header marked
  // modified for nothing. InvalidateHeader runs while the old value is still in place,
  // HeaderChanged once the new one is.
  if (aField == aValue) return;
  InvalidateHeader(true);
  aField = aValue;
  HeaderChanged();
}

void tBaseDERHeader::SetCls(std::uint8_t aValue) {
  if (aValue == fCls) return;
  InvalidateHeader(true);
  if (aValue & 0x3F) throw eInvalidTag("Unknown Cls value");
  fCls = aValue;
  HeaderChanged();
}

void tBaseDERHeader::SetConstructed(bool aValue) { Change(fConstructed, aValue); }
void tBaseDERHeader::SetTag(std::uint32_t aValue) { Change(fTag, aValue); }
void tBaseDERHeader::SetLength(std::int64_t aValue) { Change(fLength, aValue); }
void tBaseDERHeader::SetCheckType(bool aValue) { Change(fCheckType, aValue); }

void tBaseDERHeader::SetTypeName(const std::string& aTypeName) {
  if (aTypeName == GetTypeName()) return;
  InvalidateHeader(true);
  tMappedObject::SetTypeName(aTypeName);
  // Goes through Change, so HeaderChanged is called only when the check flag really flips;
  // NameChanged follows in either case.
  SetCheckType(!aTypeName.empty());
  NameChanged();
}

void tBaseDERHeader::SetVarName(const std::string& aValue) {
  if (aValue == fVarName) return;
  InvalidateHeader(true);
  fVarName = aValue;
  NameChanged();
}

void tBaseDERHeader::SetHeader(const tBytes& aHeader) { fHeader = aHeader; }

void tBaseDERHeader::InvalidateHeader(bool aModified) {
  fModified = aModified;
  // Wiped first, since clear() alone leaves the octets in the vector's memory.
  WipeBytes(fHeader);
  fHeader.clear();
}

// ---- Decoding ----

bool tBaseDERHeader::Decode(tOctetSource& aSource) {
  // Works on locals and stores the fields only at the end, so a short or refused header leaves the
  // previous class, form, tag and length in place.
  std::uint8_t octet;
  if (!aSource.Next(octet)) return false;
  const bool check = fCheckType && fTag != kAnyTag;
  // For 0x30 this gives class 0, constructed, and tag 16 from the low five bits.
  const std::uint8_t cls = octet & 0xC0;
  const bool constructed = (octet & 0x20) != 0;
  if (check && (cls != fCls || constructed != fConstructed)) throw eInvalidTag("Wrong format: " + GetNamePath());

  std::uint32_t tag = octet & 0x1F;
  if (tag == 0x1F) {
    // Base 128, most significant first; a tag beyond 32 bits would wrap,
    // and a wrapped tag could pass as the any-tag value.
    std::uint64_t value = 0;
    // The octets 0x81 0x01 give 1, then 1 << 7 | 1 = 129. Because the limit is tested on each
    // turn, the value before a shift fits 32 bits and the 64-bit variable cannot overflow.
    do {
      if (!aSource.Next(octet)) return false;
      value = value << 7 | (octet & 0x7F);
      if (value > 0xFFFFFFFFu) throw eInvalidTag("Wrong format: " + GetNamePath());
    } while (octet & 0x80);
    tag = std::uint32_t(value);
  }
  if (check && tag != fTag)
    throw eInvalidTag("Wrong format: " + GetNamePath() + "\r\nTag: " + std::to_string(tag) + " - " +
                      std::to_string(fTag) + " expected");

  if (!aSource.Next(octet)) return false;
  aSource.LengthStarted();
  std::int64_t length;
  if (octet < 0x80) {
    length = octet;
  } else if (octet == 0x80) {
    // Indefinite length is held as -1; EncodeHeader turns any negative length back into 0x80.
    length = -1;
  } else {
    const std::int32_t count = octet & 0x7F;
    // Four octets at most, so the length stays below 2^32 and never turns negative. For example,
    // 0x82 0x01 0x00 gives 256.
    if (count > 4) aSource.TooLarge(GetNamePath(), 8 * count);
    length = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      if (!aSource.Next(octet)) return false;
      length = length << 8 | octet;
    }
  }
  fCls = cls;
  fConstructed = constructed;
  fTag = tag;
  fLength = length;
  return true;
}

bool tBaseDERHeader::DecodeHeader(std::span<const std::uint8_t> aBuffer, std::int64_t& aPosition,
                                  std::int64_t& aRemaining) {
  class tBufferSource final : public tOctetSource {
  public:
    tBufferSource(std::span<const std::uint8_t> aBuffer, std::int64_t& aPosition, std::int64_t& aRemaining)
        : fBuffer(aBuffer), fPosition(aPosition), fRemaining(aRemaining) {}
    [[noreturn]] void TooLarge(const std::string& aNamePath, std::int32_t aBits) override {
      throw eInvalidTag(TooLargeText(aNamePath, aBits) + " - " + BytesToHex(Read(), false));
    }

  protected:
    bool Take(std::uint8_t& aOctet) override {
      // Both limits count: the caller's remaining octets and the real end of the buffer. Position
      // and remaining are the caller's own variables, so they stay advanced even when the header
      // turns out incomplete.
      if (fRemaining <= 0 || fPosition < 0 || fPosition >= std::int64_t(fBuffer.size())) return false;
      aOctet = fBuffer[std::size_t(fPosition)];
      ++fPosition;
      --fRemaining;
      return true;
    }

  private:
    std::span<const std::uint8_t> fBuffer;
    std::int64_t& fPosition;
    std::int64_t& fRemaining;
  } source(aBuffer, aPosition, aRemaining);
  if (!Decode(source)) return false;
  // Unlike the stream path, this one keeps no raw octets; it only drops the old ones and clears
  // the modified flag.
  InvalidateHeader(false);
  return true;
}

bool tBaseDERHeader::LoadHeaderFromStream(tStream& aStream) {
  class tStreamSource final : public tOctetSource {
  public:
    tStreamSource(tBaseDERHeader& aHeader, tStream& aStream) : fHeader(aHeader), fStream(aStream) {}
    void LengthStarted() override { fStarted = true; }
    [[noreturn]] void TooLarge(const std::string& aNamePath, std::int32_t aBits) override {
      // The octets are kept before throwing, so the caller can still look at the header that was
      // too large. LengthStarted has been called by then.
      Keep();
      throw eAbort(TooLargeText(aNamePath, aBits));
    }
    bool Started() const { return fStarted; }
    void Keep() {
      if (fStarted) fHeader.SetHeader(Read());
    }

  protected:
    bool Take(std::uint8_t& aOctet) override { return fStream.Read(&aOctet, 1) == 1; }

  private:
    tBaseDERHeader& fHeader;
    tStream& fStream;
    bool fStarted = false;
  } source(*this, aStream);
  const bool whole = Decode(source);
  if (whole) fModified = false;
  // Runs for an incomplete header too: if the stream ends within the length octets, the partial
  // octets are kept while the fields stay as they were. If it ends earlier, the previous raw
  // header remains.
  source.Keep();
  return whole;
}

// ---- Encoding ----

bool tBaseDERHeader::EncodeHeader(std::span<std::uint8_t> aBuffer, std::int64_t& aPosition, std::int64_t& aRemaining) {
  // Enough for the longest case: six identifier octets for a 32-bit tag and nine length octets
  // make 15.
  std::uint8_t octets[16];
  std::size_t n = 0;
  const std::uint8_t first = std::uint8_t((fCls & 0xC0) | (fConstructed ? 0x20 : 0));
  if (fTag <= 30) {
    octets[n++] = std::uint8_t(first | fTag);
  } else {
    octets[n++] = std::uint8_t(first | 0x1F);
    // Each seven-bit group is written only if the tag reaches it, so no leading zero group
    // appears. Tag 201 passes just the last test and becomes 0x81 0x49 after the first octet. The
    // top group has only four bits and needs no mask.
    if (fTag >= 0x10000000u) octets[n++] = std::uint8_t(0x80 | (fTag >> 28));
    if (fTag >= 0x200000u) octets[n++] = std::uint8_t(0x80 | ((fTag >> 21) & 0x7F));
    if (fTag > 0x3FFFu) octets[n++] = std::uint8_t(0x80 | ((fTag >> 14) & 0x7F));
    if (fTag > 127u) octets[n++] = std::uint8_t(0x80 | ((fTag >> 7) & 0x7F));
    octets[n++] = std::uint8_t(fTag & 0x7F);
  }
  if (fLength < 0) {
    octets[n++] = 0x80;
  } else if (fLength < 128) {
    octets[n++] = std::uint8_t(fLength);
  } else {
    const std::uint64_t length = std::uint64_t(fLength);
    // Finds the fewest octets that hold the length: 300 needs two and is written 0x82 0x01 0x2C.
    // The bound of 8 also keeps the shift below 64 bits.
    std::int32_t count = 1;
    while (count < 8 && (length >> (8 * count)) != 0) ++count;
    octets[n++] = std::uint8_t(0x80 | count);
    for (std::int32_t i = count - 1; i >= 0; --i) octets[n++] = std::uint8_t(length >> (8 * i));
  }
  // The header was built in a local array, so one that does not fit leaves the buffer, position
  // and remaining count untouched.
  const std::int64_t room = std::min<std::int64_t>(aRemaining, std::int64_t(aBuffer.size()) - aPosition);
  if (aPosition < 0 || room < std::int64_t(n)) return false;
  std::copy(octets, octets + n, aBuffer.begin() + aPosition);
  aPosition += std::int64_t(n);
  aRemaining -= std::int64_t(n);
  return true;
}

void tBaseDERHeader::SaveHeaderToStream(tStream& aStream) {
  std::uint8_t buffer[16];
  std::int64_t position = 0, remaining = sizeof buffer;
  EncodeHeader(buffer, position, remaining);
  if (aStream.Write(buffer, std::int32_t(position)) != position) throw eStreamError("Stream write error");
}

// ---- Image ----

void tBaseDERHeader::WriteToFiler(tMemoryMapWriter& aWriter) {
  tMappedObject::WriteToFiler(aWriter);
  aWriter.BeginWriteBlock();
  aWriter.WriteCardinal(fTag);
  aWriter.WriteInt64(fLength, 0x08, 0);
  aWriter.WriteString(fVarName, 0x04);
  aWriter.WriteBytes(fHeader, 0x01);
  // The flag byte holds class, form, check and modified bits, and leaves free 0x08, 0x04 and 0x01,
  // which are passed with the length, name and raw octets. ReadFromFiler uses the same values in
  // the same order, so change both together.
  aWriter.EndWriteBlock(std::uint8_t((fCls & 0xC0) | (fConstructed ? 0x20 : 0) | (fCheckType ? 0x10 : 0) |
                                     (fModified ? 0x02 : 0)));
}

void tBaseDERHeader::ReadFromFiler(tMemoryMapReader& aReader) {
  tMappedObject::ReadFromFiler(aReader);
  const std::uint8_t flags = aReader.BeginReadBlock();
  fCls = flags & 0xC0;
  fConstructed = (flags & 0x20) != 0;
  aReader.ReadCardinal(0, fTag, kAnyTag);
  // Needs the class and tag read above: the check flag is dropped for class 0 with the any-tag
  // value.
  fCheckType = (flags & 0x10) != 0 && (fCls != 0 || fTag != kAnyTag);
  aReader.ReadInt64(0x08, fLength, 0);
  aReader.ReadString(0x04, fVarName, {});
  // A copy starts unmodified whatever its source was.
  fModified = (flags & 0x02) != 0 && !dynamic_cast<tMemoryMapReaderAssign*>(&aReader);
  fHeader.clear();
  aReader.ReadBytes(0x01, fHeader);
  aReader.EndReadBlock();
}

namespace detail {

void StartUpDERUtils() { RegisterMappedClass(&tBaseDERHeader::Class, true); }

void ShutDownDERUtils(const std::function<void(const std::string&)>&) { UnregisterMappedClass(&tBaseDERHeader::Class); }

}  // namespace detail

}  // namespace Kvarn::SecureStorage
