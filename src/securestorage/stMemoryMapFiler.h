#pragma once

// The object serialiser: mapped objects and their memory-map images.
//
// An image is a 44-byte header (the UTF-16LE magic "SCT3MMIL" and seven
// int32 section sizes), then the class names, the object table, the byte
// buffers, the strings, the lists, the class lists and the instance map, in
// that order, little-endian throughout. The instance map is the instance
// record of the top object: every object's data is stored once, where it is
// first written, and referred to by number afterwards.
//
// Ownership, which the image does not say: the caller owns the top object;
// an object field (ReadObject) owns its object, and the reader hands each
// plain object out through at most one object field, never the top object
// or one still being read (so ownership has no cycle); interface and list
// fields share (a counted object is kept by its references, a plain one by
// its owner, which it must already have). An object the reader registers as
// metadata belongs to its module list. Every other object the reader made
// is freed with the reader or by FreeStrayObjects, so a failed read leaves
// nothing behind. An image that breaks these rules fails to read.
//
// Liveness is asked of the process-wide set of live mapped objects, never
// of an object's own memory, which may have been freed.

#include "stExceptions.h"
#include "stInterfaces.h"
#include "stReadStrm.h"
#include "stRegistries.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Kvarn::inline SecureStorage {

class tMappedObject;
class tMemoryMapReader;
class tMemoryMapWriter;

class eMappedObjectError : public eException {
public:
  using eException::eException;
};
class eMemoryMapFilerError : public eException {
public:
  using eException::eException;
};

struct tGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0, D3 = 0;
  std::array<std::uint8_t, 8> D4{};
  friend bool operator==(const tGUID&, const tGUID&) = default;
};
inline constexpr tGUID kIID_IInterface{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr tGUID kIID_iBaseInterface{0xEAF44EE8, 0x9B42, 0x44AD, {0xB2, 0x6D, 0x56, 0x0D, 0xC8, 0xFE, 0x3E, 0x74}};
/// The COM results of QueryInterface.
inline constexpr std::int32_t kS_OK = 0;
inline constexpr std::int32_t kE_NOINTERFACE = std::int32_t(0x80004002u);

enum class tCopyKind : std::uint8_t { ckSoft = 0, ckHard = 1, ckEmbedd = 2, ckHardModule = 3 };

/// Receives the names that a copy could not resolve, and the object.
using tAddMustResolveEvent = std::function<void(std::vector<std::string>& aMustResolve, tMappedObject* aObject)>;

/// A mapped class: its names and its virtual constructor. Classes are known
/// by the names they give here, never by the compiler's type names.
class tMappedClassDescriptor : public tClassDescriptor {
public:
  /// The key of the class registry (slot 3).
  virtual std::string GetMappedClassName() const { return std::string(ClassName()); }
  /// The second name of the class in an image (slot 4).
  virtual std::string GetTypeClassName() const { return std::string(ClassName()); }
  /// The class it derives from; nil for tMappedObject.
  virtual const tMappedClassDescriptor* Parent() const = 0;
  /// A new object (slot 0); one not created unassigned then runs
  /// AfterConstruction.
  virtual std::unique_ptr<tMappedObject> Create(bool aUnassigned) const = 0;

  /// Slots 1 and 2: see the free functions below.
  void RegisterMappedClass(bool aAllowReplace) const;
  void UnregisterMappedClass() const;
  /// True for this class and every class derived from it.
  bool InheritsFrom(const tMappedClassDescriptor* aClass) const;

protected:
  ~tMappedClassDescriptor() = default;
};
using tMappedClass = const tMappedClassDescriptor*;

/// The descriptor of the mapped class `T`, whose constructor takes the
/// unassigned flag and the descriptor.
template <class T>
class tMappedClassOf final : public tMappedClassDescriptor {
public:
  constexpr tMappedClassOf(std::string_view aName, tMappedClass aParent, std::string_view aTypeClassName = {})
      : fName(aName), fTypeClassName(aTypeClassName.empty() ? aName : aTypeClassName), fParent(aParent) {}
  std::string_view ClassName() const override { return fName; }
  std::string GetTypeClassName() const override { return std::string(fTypeClassName); }
  tMappedClass Parent() const override { return fParent; }
  std::unique_ptr<tMappedObject> Create(bool aUnassigned) const override;

private:
  std::string_view fName, fTypeClassName;
  tMappedClass fParent;
};

/// Adds the class under its GetMappedClassName; a name already taken fails
/// with "A class with the same name is already registered" unless
/// `aAllowReplace`, when the new class takes the old one's place.
void RegisterMappedClass(tMappedClass aClass, bool aAllowReplace = false);
/// Removes every occurrence of the class.
void UnregisterMappedClass(tMappedClass aClass);
/// The class registered under exactly that name; nil when none.
tMappedClass FindMappedClass(std::string_view aName);
/// The registered classes in registration order.
std::vector<tMappedClass> RegisteredMappedClasses();

/// The interface by which mapped objects are held in interface fields and
/// lists. Its operations carry the signatures of tMappedObject's, so a
/// class deriving from both implements them once (tBaseInterfacedObject).
class iBaseInterface : public virtual iInterface {
public:
  virtual tMappedObject* GetMappedObject() = 0;
  virtual std::string GetIdentifier() const = 0;
  virtual std::string GetModuleName() const = 0;
  virtual std::string GetQualifiedTypeName() const = 0;
  virtual std::string GetIntfTypeName() const = 0;
  virtual void Assign(tMappedObject* aSource, const tAddMustResolveEvent& aAddMustResolve = {}) = 0;
  /// Export flag off, module name and identifier emptied.
  virtual void ClearMetaDataRegistration() = 0;
  virtual std::unique_ptr<tMappedObject> Clone() = 0;
  virtual std::unique_ptr<tMappedObject> CreateClone() = 0;
  virtual void RegisterAsMetaData(const std::string& aModuleName, const std::string& aIdentifier) = 0;

protected:
  ~iBaseInterface() override = default;
};

using tInterfaceList = std::vector<tRef<iBaseInterface>>;
using tMappedClassList = std::vector<tMappedClass>;

/// The base of every serialisable object. Not reference-counted: _AddRef
/// and _Release give -1 and the owner deletes it.
class tMappedObject : public virtual iInterface {
public:
  static const tMappedClassOf<tMappedObject> Class;

  /// Slot 0: sets the liveness tag, stores the flag, counts the object.
  explicit tMappedObject(bool aUnassigned = false, tMappedClass aClass = &Class);
  /// Leaves its module list when exported; the tag is zeroed and the object
  /// uncounted.
  ~tMappedObject() override;
  tMappedObject(const tMappedObject&) = delete;
  tMappedObject& operator=(const tMappedObject&) = delete;

  tMappedClass ClassType() const { return fClass; }
  /// Slots 3 and 4, of the object's class.
  std::string GetMappedClassName() const { return fClass->GetMappedClassName(); }
  std::string GetTypeClassName() const { return fClass->GetTypeClassName(); }

  virtual std::unique_ptr<tMappedObject> CreateClone();
  virtual bool IsSameObject(const tMappedObject* aOther) const { return aOther == this; }
  /// The base block: flag 0x80 exported; type name 0x40, module name 0x20,
  /// identifier 0x10, interface type name 0x08 (Strings).
  virtual void ReadFromFiler(tMemoryMapReader& aReader);
  virtual void WriteToFiler(tMemoryMapWriter& aWriter);
  virtual void SetTypeName(const std::string& aTypeName) { fTypeName = aTypeName; }
  /// The type name, else the interface type name, else the mapped class
  /// name; the first two prefixed "module." when there is a module name.
  virtual std::string GetQualifiedTypeName() const;
  /// The interface type name, else the identifier, else the mapped class
  /// name, prefixed the same way.
  virtual std::string GetQualifiedIntfTypeName() const;
  /// Called when the last outside reference of a replaced metadata object
  /// goes; nothing here.
  virtual void ReleaseNotify() {}
  /// kS_OK and the interface in `aObj` when supported, else kE_NOINTERFACE.
  virtual std::int32_t QueryInterface(const tGUID& aIID, tRef<iInterface>& aObj);
  std::int32_t _AddRef() noexcept override { return -1; }
  std::int32_t _Release() override { return -1; }
  /// Whether references keep the object (it frees itself with the last).
  virtual bool IsRefCounted() const { return false; }
  /// Copies `aSource` into this object through an image.
  virtual void Assign(tMappedObject* aSource, const tAddMustResolveEvent& aAddMustResolve = {});

  /// For a class whose type class name differs from its mapped class name
  /// ("module.identifier"): fills the object from that metadata.
  void AfterConstruction();
  /// A new object of the same class holding a copy of this one.
  std::unique_ptr<tMappedObject> Clone();
  bool ObjSupports(const tGUID& aIID, tRef<iInterface>& aObj) { return QueryInterface(aIID, aObj) == kS_OK; }
  /// Files the object as metadata (see stMetaData.h).
  void RegisterAsMetaData(const std::string& aModuleName, const std::string& aIdentifier = {});
  void ClearMetaDataRegistration();
  /// Fills the object from the metadata `aModuleName`.`aIdentifier`.
  void FillFromMetaData(const std::string& aModuleName, const std::string& aIdentifier);

  const std::string& GetIdentifier() const { return fIdentifier; }
  void SetIdentifier(const std::string& aIdentifier) { fIdentifier = aIdentifier; }
  const std::string& GetModuleName() const { return fModuleName; }
  void SetModuleName(const std::string& aModuleName) { fModuleName = aModuleName; }
  const std::string& GetIntfTypeName() const { return fIntfTypeName; }
  void SetIntfTypeName(const std::string& aName) { fIntfTypeName = aName; }
  const std::string& GetTypeName() const { return fTypeName; }
  bool Unassigned() const { return fUnassigned; }
  bool ExportAsMetaData() const { return fExportAsMetaData; }
  void SetExportAsMetaData(bool aExport) { fExportAsMetaData = aExport; }
  bool Loaded() const { return fLoaded; }
  bool Reading() const { return fReading; }
  /// The object's own image (metadata only); nil when none.
  tSecureMemoryStream* CacheMap() const { return fCacheMap.get(); }
  void SetCacheMap(std::unique_ptr<tSecureMemoryStream> aCacheMap) { fCacheMap = std::move(aCacheMap); }

  /// Whether `aObject` is a live mapped object (constructed, not yet
  /// destroyed); safe on any address.
  static bool IsLive(const void* aObject);
  /// The number of live mapped objects.
  static std::int32_t LiveCount();

private:
  friend class tMemoryMapReader;

  std::array<char16_t, 4> fMagic;
  bool fUnassigned;
  bool fExportAsMetaData = false;
  std::string fModuleName, fTypeName, fIdentifier;
  bool fLoaded = false, fReading = false;
  std::unique_ptr<tSecureMemoryStream> fCacheMap;
  std::string fIntfTypeName;
  tMappedClass fClass;
};

template <class T>
std::unique_ptr<tMappedObject> tMappedClassOf<T>::Create(bool aUnassigned) const {
  std::unique_ptr<tMappedObject> object(new T(aUnassigned, this));
  if (!aUnassigned) object->AfterConstruction();
  return object;
}

/// A mapped object that implements iBaseInterface by its own operations.
class tBaseInterfacedObject : public tMappedObject, public iBaseInterface {
public:
  using tMappedObject::tMappedObject;
  std::int32_t _AddRef() noexcept override { return tMappedObject::_AddRef(); }
  std::int32_t _Release() override { return tMappedObject::_Release(); }
  tMappedObject* GetMappedObject() override { return this; }
  std::string GetIdentifier() const override { return tMappedObject::GetIdentifier(); }
  std::string GetModuleName() const override { return tMappedObject::GetModuleName(); }
  std::string GetQualifiedTypeName() const override { return tMappedObject::GetQualifiedTypeName(); }
  std::string GetIntfTypeName() const override { return tMappedObject::GetIntfTypeName(); }
  void Assign(tMappedObject* aSource, const tAddMustResolveEvent& aAddMustResolve = {}) override {
    tMappedObject::Assign(aSource, aAddMustResolve);
  }
  void ClearMetaDataRegistration() override { tMappedObject::ClearMetaDataRegistration(); }
  std::unique_ptr<tMappedObject> Clone() override { return tMappedObject::Clone(); }
  std::unique_ptr<tMappedObject> CreateClone() override { return tMappedObject::CreateClone(); }
  void RegisterAsMetaData(const std::string& aModuleName, const std::string& aIdentifier) override {
    tMappedObject::RegisterAsMetaData(aModuleName, aIdentifier);
  }
};

/// What the reader and the writer share.
class tMemoryMapFiler {
public:
  explicit tMemoryMapFiler(tStream& aStream) : fStream(&aStream) {}
  virtual ~tMemoryMapFiler() = default;
  tMemoryMapFiler(const tMemoryMapFiler&) = delete;
  tMemoryMapFiler& operator=(const tMemoryMapFiler&) = delete;

  tMappedObject* TopObject() const { return fTopObject; }
  /// The flag byte of the current block.
  std::uint8_t Flags() const { return fFlags; }
  const std::string& ModuleName() const { return fModuleName; }

protected:
  struct tClassEntry {
    std::string Key;
    tMappedClass Class;
  };
  tStream* fStream;
  std::vector<tClassEntry> fClassList;
  std::vector<tMappedObject*> fObjectList;  // object n at n - 1
  std::vector<std::string> fStringList;     // string n at n - 1
  tSecureMemoryStream fInstanceMap;
  std::string fModuleName;
  tMappedObject* fTopObject = nullptr;
  std::uint8_t fFlags = 0;
};

class tMemoryMapWriter : public tMemoryMapFiler {
public:
  using tMemoryMapFiler::tMemoryMapFiler;

  /// Writes the image of the graph reached from `aTopObject` at the
  /// stream's position.
  void Write(tMappedObject* aTopObject);
  /// The same, as an image of a module file.
  void WriteModule(tMappedObject* aTopObject);
  bool WritingModule() const { return fWriteModule; }

  void BeginWriteBlock();
  /// "Too large instance" above 16,777,215 bytes of fields.
  void EndWriteBlock(std::uint8_t aFlags = 0);

  void WriteBoolean(bool aValue);
  void WriteByte(std::uint8_t aValue);
  void WriteInteger(std::int32_t aValue);
  /// Each left out when `aFlag` is set and the value is the default (or
  /// empty); a written optional field sets `aFlag` in the block's flags.
  void WriteCardinal(std::uint32_t aValue, std::uint8_t aFlag = 0, std::uint32_t aDefault = 0);
  void WriteInt64(std::int64_t aValue, std::uint8_t aFlag = 0, std::int64_t aDefault = 0);
  void WriteString(const std::string& aString, std::uint8_t aFlag = 0);
  void WriteBytes(const tBytes& aBuf, std::uint8_t aFlag = 0);
  void WriteObject(tMappedObject* aObject, std::uint8_t aFlag = 0);
  void WriteInterface(tMappedObject* aObject, std::uint8_t aFlag = 0, tCopyKind aCopyKind = tCopyKind::ckHard);
  void WriteInterface(iBaseInterface* aObject, std::uint8_t aFlag = 0, tCopyKind aCopyKind = tCopyKind::ckHard);
  void WriteList(const tInterfaceList& aList, std::uint8_t aFlag = 0, tCopyKind aCopyKind = tCopyKind::ckHard);
  void WriteClassList(const tMappedClassList& aList);
  /// Each gives false, writing nothing, when it refuses the object.
  bool WriteHardCopy(tMappedObject* aObject, std::uint8_t aFlag = 0);
  bool WriteHardModuleCopy(tMappedObject* aObject, std::uint8_t aFlag = 0);
  bool WriteSoftCopy(tMappedObject* aObject, std::uint8_t aFlag = 0);

protected:
  /// Whether the export flag of what is written is kept.
  virtual bool KeepsExportFlag() const { return true; }

private:
  friend class tMappedObject;
  void Reset();
  void WriteKind(std::int32_t aKind);
  void WriteRaw(const void* aData, std::int32_t aCount);
  void WriteInt32(std::int32_t aValue) { WriteRaw(&aValue, 4); }
  void MarkFlag(std::uint8_t aFlag) { fFlags |= aFlag; }
  void CheckLive(const tMappedObject* aObject) const;
  // An object with an interface type name but no module takes the image's.
  void AdoptModule(tMappedObject* aObject) const;
  // Kind 7 or 8: none, the number of an object written before, or its
  // record here.
  void WriteReference(tMappedObject* aObject, std::uint8_t aFlag, std::int32_t aKind);
  std::int32_t ClassIndex(const std::string& aKey, tMappedClass aClass, bool aEnter);
  std::int32_t NumberOf(const tMappedObject* aObject) const;
  // Numbers the object; with `aWriteData` writes its instance record here.
  std::int32_t Number(tMappedObject* aObject, bool aWriteData);
  std::int32_t StringNumber(const std::string& aText);
  bool AcceptsCopy(const tMappedObject* aObject) const;
  bool WriteCopy(tMappedObject* aObject, std::uint8_t aFlag, bool aHard, const std::string& aReference);

  std::int64_t fOrgPosition = 0;
  std::vector<const tBytes*> fBufferList;
  std::map<tBytes, std::int32_t> fBufferIndex;
  std::vector<std::vector<std::int32_t>> fListList;
  std::map<const void*, std::int32_t> fListIndex;
  std::vector<std::vector<std::int32_t>> fClassListList;
  std::map<const void*, std::int32_t> fClassListIndex;
  std::map<std::string, std::int32_t> fStringIndex;
  std::unordered_map<const tMappedObject*, std::int32_t> fObjectIndex;
  std::vector<tMappedClass> fObjectClasses;
  bool fWriteModule = false;
};

class tMemoryMapReader : public tMemoryMapFiler {
public:
  using tMemoryMapFiler::tMemoryMapFiler;
  /// Frees the stray objects first.
  ~tMemoryMapReader() override;

  /// Reads an image from the stream's position into `aTopObject`, or into
  /// a new object when nil (TopObject, then the caller's).
  void Read(tMappedObject* aTopObject = nullptr);

  bool NoMetaDataExport() const { return fNoMetaDataExport; }
  void SetNoMetaDataExport(bool aValue) { fNoMetaDataExport = aValue; }
  tAddMustResolveEvent OnAddMustResolve;

  /// Opens the next block of the current instance; gives its flag byte.
  std::uint8_t BeginReadBlock();
  void EndReadBlock();
  /// Whether the open block holds no further field.
  bool BlockAtEnd() const { return FieldsDone(); }

  /// A flag bit clear in the block's flags: the default, or for
  /// ReadBoolean the bit itself (no field is read then).
  void ReadBoolean(std::uint8_t aFlag, bool& aValue);
  void ReadByte(std::uint8_t aFlag, std::uint8_t& aValue, std::uint8_t aDefault);
  void ReadByte(std::uint8_t aFlag, std::uint8_t& aValue) { ReadByte(aFlag, aValue, aValue); }
  void ReadCardinal(std::uint8_t aFlag, std::uint32_t& aValue, std::uint32_t aDefault);
  void ReadCardinal(std::uint8_t aFlag, std::uint32_t& aValue) { ReadCardinal(aFlag, aValue, aValue); }
  void ReadInt64(std::uint8_t aFlag, std::int64_t& aValue, std::int64_t aDefault);
  void ReadInt64(std::uint8_t aFlag, std::int64_t& aValue) { ReadInt64(aFlag, aValue, aValue); }
  /// A clear bit leaves the variable as it is.
  void ReadInteger(std::uint8_t aFlag, std::int32_t& aValue);
  void ReadString(std::uint8_t aFlag, std::string& aValue, const std::string& aDefault);
  void ReadString(std::uint8_t aFlag, std::string& aValue) { ReadString(aFlag, aValue, std::string(aValue)); }
  void ReadBytes(std::uint8_t aFlag, tBytes& aValue);
  void ReadClassList(tMappedClassList& aList);
  /// The object goes to the caller's object field, which owns it from now on.
  void ReadObject(std::uint8_t aFlag, tMappedObject*& aObj, bool aClearDefault);
  /// `aObj`: the field's current object, which a record of the same class
  /// fills in place of a new one.
  void ReadInterface(const tGUID& aGUID, tRef<iInterface>& aIntf, tMappedObject* aObj, bool aOpt);
  void ReadInterface(tRef<iBaseInterface>& aIntf, bool aOpt = true);
  void ReadList(std::uint8_t aFlag, tInterfaceList& aList, bool aClearDefault);

  /// Frees the objects this reader made and nobody took, and forgets the
  /// object list.
  void FreeStrayObjects();
  void AddMustResolve(std::vector<std::string>& aMustResolve, tMappedObject* aObject);

private:
  struct tView {
    const std::uint8_t* Data = nullptr;
    std::int64_t Size = 0;
    std::int64_t Position = 0;
    std::int64_t Remaining() const { return Size - Position; }
  };
  enum class tOwner : std::uint8_t { Reader, Caller, Field };
  struct tSlot {
    tMappedObject* Object = nullptr;
    tOwner Owner = tOwner::Reader;
    bool Started = false;  // its record is being read or was read
  };

  enum class tField { Default, Absent, Present };
  // Default: a clear flag bit; Absent: the block is at its end; Present:
  // the field is of that kind and its payload is next.
  tField OpenField(std::uint8_t aFlag, std::int32_t aKind);
  void ReadSections(tStream& aSource, tMappedObject* aTopObject, const std::int64_t (&aSizes)[7]);
  // The record of object `aNumber` (its number read already); gives it.
  tMappedObject* ReadInstanceRecord(std::int32_t aNumber, tMappedObject* aInPlace);
  std::int32_t ReadFieldKind();
  std::int32_t ReadInt32();
  std::int64_t ReadInt64Raw();
  void Need(std::int64_t aCount) const;
  tSlot& SlotOf(std::int32_t aNumber, const char* aMessage);
  const std::string& StringAt(std::int32_t aNumber);
  std::string ModuleAt(std::int32_t aNumber);
  // Kinds 11, 7/8, 12, 13 of an object or interface field.
  // Kinds 11, 7 or 8, 12 and 13; with `aPlaceholder` kinds 12 and 13 give
  // a new tObjectMapping. `aInPlace`: see ReadInterface.
  tMappedObject* ReadReference(std::int32_t aKind, std::int32_t aReferenceKind, bool aPlaceholder,
                               tMappedObject* aInPlace);
  tSlot* FindSlot(const tMappedObject* aObject);
  void HandOutToField(tMappedObject* aObject);
  void HandOutShared(tMappedObject* aObject);
  bool FieldsDone() const { return !fBlockOpen || fCurrBlock.Remaining() < 4; }
  friend class tMappedObject;

  bool fNoMetaDataExport = false;
  tView fInstance, fCurrBlock;
  bool fBlockOpen = false;
  bool fInstanceOpen = false;
  std::vector<tSlot> fSlots;  // the objects, number n at n - 1
  std::unordered_map<const tMappedObject*, std::size_t> fSlotIndex;
  std::vector<tBytes> fBufferList;
  std::vector<std::vector<std::int32_t>> fListList;
  std::vector<std::vector<std::int32_t>> fClassListList;
  tBytes fInstanceBytes;
};

/// The writer and reader of copies: the copy's writer never sets the export
/// flag, its reader reads with NoMetaDataExport.
class tMemoryMapWriterAssign final : public tMemoryMapWriter {
public:
  using tMemoryMapWriter::tMemoryMapWriter;

protected:
  bool KeepsExportFlag() const override { return false; }
};
class tMemoryMapReaderAssign final : public tMemoryMapReader {
public:
  explicit tMemoryMapReaderAssign(tStream& aStream) : tMemoryMapReader(aStream) { SetNoMetaDataExport(true); }
};

namespace detail {
/// Start-up of the serialiser's unit: registers its mapped classes.
void StartUpMemoryMapFiler();
/// Shut-down: frees the class index, the class list and the metadata
/// manager, each on its own, reporting a failure as "Exception destroying
/// <name>: <message>", then reports "Instance count %d" while mapped
/// objects live.
void ShutDownMemoryMapFiler(const std::function<void(const std::string&)>& aReport);
}  // namespace detail

}  // namespace Kvarn::SecureStorage
