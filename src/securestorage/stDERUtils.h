#pragma once

// The header of one ASN.1 element in the Distinguished and Basic Encoding
// Rules: identifier octets (class, constructed bit, tag number) and length
// octets.
//
// A header is counted: it starts at 0, each holder takes and drops a
// reference, and the last release frees it. The octets it last read are kept
// until any of its fields changes; a change also marks it modified. The
// decoders read only what they are given: running out of octets gives
// false, never a read past the buffer or the stream.

#include "stExceptions.h"
#include "stMemoryMapFiler.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace Kvarn::inline SecureStorage {

class tStream;

/// A header that does not match what was expected, or cannot be held.
class eInvalidTag : public eAbort {
public:
  using eAbort::eAbort;
};

class tBaseDERHeader : public tBaseInterfacedObject {
public:
  /// The tag that expects no particular tag.
  static constexpr std::uint32_t kAnyTag = 0xFFFFFFFFu;

  /// Descendants give "tBaseDERHeader" as their type class name, so that
  /// their images read back through this class.
  static const tMappedClassOf<tBaseDERHeader> Class;
  explicit tBaseDERHeader(bool aUnassigned = false, tMappedClass aClass = &Class);
  ~tBaseDERHeader() override;

  /// A new header through the class's constructor, holding these values,
  /// not modified. The caller holds no reference yet.
  static tBaseDERHeader* CreateTag(std::uint8_t aCls, bool aConstructed, std::uint32_t aTag, bool aCheckType,
                                   const std::string& aName, tMappedClass aClass = &Class);

  /// The reference of a holder. "Invalid pointer operation" for a header
  /// that no longer lives: its address is asked of the set of live mapped
  /// objects, and a dead header's memory is never read.
  static std::int32_t AddRef(tBaseDERHeader* aHeader);
  /// The interface's form of AddRef: a header that no longer lives is not
  /// touched and gives -1.
  std::int32_t _AddRef() noexcept override;
  /// Frees the header at 0; at 1 tells it that one holder is left
  /// (ReleaseNotify), unless it is being read.
  std::int32_t _Release() override;
  bool IsRefCounted() const override { return true; }
  /// Frees a header that nothing holds; "Invalid pointer operation" for one
  /// still held or no longer alive.
  void Free();
  /// The check before freeing (see Free).
  void BeforeDestruction() const;
  std::int32_t RefCount() const { return fRefCount.load(); }
  /// The references held on every header of the process.
  static std::int32_t GlobalRefCount();

  virtual void SetHeader(const tBytes& aHeader);
  /// After class, form, tag, length or check flag changed; nothing here.
  virtual void HeaderChanged() {}
  /// After the type name or the variable name changed; nothing here.
  virtual void NameChanged() {}
  virtual std::string GetNamePath() const { return fVarName; }
  /// Decodes from `aBuffer` at `aPosition`, at most `aRemaining` octets (and
  /// never past the buffer); both move on by what was read. True when the
  /// whole header was there.
  virtual bool DecodeHeader(std::span<const std::uint8_t> aBuffer, std::int64_t& aPosition, std::int64_t& aRemaining);
  /// Decodes from the stream, keeping the octets read as the raw header
  /// once the first length octet is in.
  virtual bool LoadHeaderFromStream(tStream& aStream);
  virtual void SetLength(std::int64_t aValue);
  /// Encodes at `aPosition` within `aRemaining` (and the buffer); false,
  /// writing nothing, when the header does not fit.
  virtual bool EncodeHeader(std::span<std::uint8_t> aBuffer, std::int64_t& aPosition, std::int64_t& aRemaining);
  /// Writes the encoded header; eStreamError when the stream takes less.
  virtual void SaveHeaderToStream(tStream& aStream);
  /// Drops the raw octets; the modified flag becomes `aModified`.
  virtual void InvalidateHeader(bool aModified);
  virtual void SetModified(bool aValue) { fModified = aValue; }

  void ReadFromFiler(tMemoryMapReader& aReader) override;
  void WriteToFiler(tMemoryMapWriter& aWriter) override;
  /// Also sets CheckType to whether the name is not empty.
  void SetTypeName(const std::string& aTypeName) override;

  std::uint8_t Cls() const { return fCls; }
  /// "Unknown Cls value" when any of the six low bits is set.
  void SetCls(std::uint8_t aValue);
  bool Constructed() const { return fConstructed; }
  void SetConstructed(bool aValue);
  std::uint32_t Tag() const { return fTag; }
  void SetTag(std::uint32_t aValue);
  std::int64_t Length() const { return fLength; }
  bool CheckType() const { return fCheckType; }
  void SetCheckType(bool aValue);
  const std::string& VarName() const { return fVarName; }
  void SetVarName(const std::string& aValue);
  std::string NamePath() const { return GetNamePath(); }
  bool Modified() const { return fModified; }
  const tBytes& Header() const { return fHeader; }

private:
  class tOctetSource;
  bool Decode(tOctetSource& aSource);
  template <class T>
  void Change(T& aField, const T& aValue);

  std::atomic<std::int32_t> fRefCount{0};
  bool fCheckType = false;
  bool fConstructed = false;
  std::uint8_t fCls = 0;
  std::uint32_t fTag = 0;
  std::int64_t fLength = 0;
  std::string fVarName;
  bool fModified = false;
  tBytes fHeader;
};

namespace detail {
/// Start-up of the header's unit: registers the class; shut-down
/// unregisters it.
void StartUpDERUtils();
void ShutDownDERUtils(const std::function<void(const std::string&)>& aReport);
}  // namespace detail

}  // namespace Kvarn::SecureStorage
