/*
 * Turns a graph of mapped objects into one binary image and rebuilds the graph from it. The writer
 * walks from the top object, numbers objects from 1 as it meets them and pools strings, buffers,
 * lists and classes in tables, while the fields go into an instance map as a kind followed by a
 * value or a table number. The reader loads the tables first, makes a blank object per number, and
 * then lets the objects read their own records. Its slots track who owns each object until a field
 * or reference takes it. Assign, cloning and metadata fills run through these same two passes.
 */
#include "stMemoryMapFiler.h"

#include "stMetaData.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

namespace Kvarn::inline SecureStorage {

static_assert(std::endian::native == std::endian::little, "the image is written as the memory holds it");

namespace {

constexpr std::array<char16_t, 4> kHelo{u'H', u'E', u'L', u'O'};
constexpr char16_t kMagic[8] = {u'S', u'C', u'T', u'3', u'M', u'M', u'I', u'L'};
// 16 bytes of magic (eight 2-byte characters) and seven 4-byte section sizes: 16 + 28 = 44.
constexpr std::int32_t kHeaderSize = 44;
// A block's length shares one 32-bit word with its flags: 24 bits for the length, 8 for the flags.
// A block thus holds at most 16,777,215 bytes.
constexpr std::int64_t kMaxBlock = 0xFFFFFF;
// Instance records nest as deep as the graph; an image can nest them
// without end, and each level costs stack.
constexpr std::int32_t kMaxNesting = 200;

// These values are stored in images as the kind word of a field, so their order is part of the
// format. A new kind belongs at the end, and the range check in ReadFieldKind must then follow it.
enum : std::int32_t {
  fkBoolean, fkByte, fkCardinal, fkInteger, fkInt64, fkString, fkBytes, fkObject, fkInterface, fkList, fkClassList,
  fkInstance, fkHardCopy, fkSoftCopy
};

const char kSizeMismatch[] = "Corrupt data: Size mismatch";
const char kWrongSize[] = "Corrupt data: Wrong InstanceSize from offset";
const char kObjectIndex0[] = "Corrupted object index, code 0";
const char kObjectIndex1[] = "Corrupted object index, code 1";
const char kObjectIndex2[] = "Corrupted object index, code 2";

[[noreturn]] void Fail(const std::string& aMessage) { throw eMemoryMapFilerError(aMessage); }

std::string Qualified(const std::string& aModule, const std::string& aName) {
  return aModule.empty() ? aName : aModule + "." + aName;
}

// Folds only the ASCII letters, so the result does not depend on the locale; other bytes must
// match exactly. ClassIndex compares its keys with it.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

// The live mapped objects. The counter is the figure the shut-down checks;
// the set answers liveness without reading the object.
std::atomic<std::int32_t> gInstanceCount{0};
// Guards LiveSet. The set is a local static, made on first use, so it exists for whichever mapped
// object is constructed first, a static one included.
std::mutex gLiveMutex;
std::set<const void*>& LiveSet() {
  static std::set<const void*> live;
  return live;
}

// Registration order, and the index by mapped class name; the index is
// made on the first look-up and kept current on every change after.
std::unique_ptr<std::vector<tMappedClass>> gMappedClassList;
// The transparent comparison std::less<> lets FindMappedClass search by string_view without
// building a string.
std::unique_ptr<std::map<std::string, tMappedClass, std::less<>>> gMappedClassIndex;

// Nesting of records and metadata fills across the readers of one read.
std::int32_t gNesting = 0;
struct tNesting {
  tNesting() {
    // Raising before the increment keeps the count balanced, because the destructor does not run
    // for a constructor that failed. The 200th nested level still passes and the 201st fails.
    if (gNesting >= kMaxNesting) Fail("Corrupt data: Instances nested too deeply");
    ++gNesting;
  }
  ~tNesting() { --gNesting; }
  tNesting(const tNesting&) = delete;
  tNesting& operator=(const tNesting&) = delete;
};

void ReadFully(tStream& aStream, void* aBuffer, std::int64_t aCount) {
  auto* p = static_cast<std::uint8_t*>(aBuffer);
  while (aCount > 0) {
    // Read takes a 32-bit count, so larger sections go in pieces of at most 1 GiB. A short read
    // just continues the loop; only a result of 0 or less means that the data is missing.
    const std::int32_t chunk = std::int32_t(std::min<std::int64_t>(aCount, 1 << 30));
    const std::int32_t got = aStream.Read(p, chunk);
    if (got <= 0) Fail(kSizeMismatch);
    p += got;
    aCount -= got;
  }
}

std::int32_t Int32At(const std::uint8_t* aData) {
  std::int32_t v;
  // Copied rather than read through a cast pointer, as values need not be aligned: after a text of
  // 5 bytes the next length starts at an odd offset.
  std::memcpy(&v, aData, 4);
  return v;
}

// A text-list section: count, then length and bytes per entry.
template <class T>
std::vector<T> ParseTextList(const tBytes& aSection) {
  const std::int64_t size = std::int64_t(aSection.size());
  if (size < 4) Fail(kSizeMismatch);
  const std::int32_t count = Int32At(aSection.data());
  // Each entry needs at least its 4 length bytes, which bounds the count before anything is
  // reserved for it. A section of 20 bytes can announce at most (20 - 4) / 4 = 4 entries. The
  // product is taken in 64 bits and cannot overflow.
  if (count < 0 || std::int64_t(count) * 4 > size - 4) Fail(kSizeMismatch);
  std::vector<T> entries;
  entries.reserve(std::size_t(count));
  std::int64_t pos = 4;
  for (std::int32_t i = 0; i < count; ++i) {
    if (size - pos < 4) Fail(kWrongSize);
    const std::int32_t length = Int32At(aSection.data() + pos);
    pos += 4;
    if (length < 0 || length > size - pos) Fail(kWrongSize);
    entries.emplace_back(aSection.begin() + pos, aSection.begin() + pos + length);
    pos += length;
  }
  // The entries must fill the section exactly; leftover bytes mean that some length was wrong.
  if (pos != size) Fail(kWrongSize);
  return entries;
}

// A list or class-list section: count, then per list its count and items,
// each checked by `aCheck`.
template <class F>
std::vector<std::vector<std::int32_t>> ParseLists(const tBytes& aSection, F aCheck) {
  std::vector<std::vector<std::int32_t>> lists;
  const std::int64_t size = std::int64_t(aSection.size());
  // An empty section means no lists here, whereas ParseTextList insists on at least the count.
  if (size == 0) return lists;
  if (size < 4) Fail(kSizeMismatch);
  const std::int32_t count = Int32At(aSection.data());
  if (count < 0 || std::int64_t(count) * 4 > size - 4) Fail(kSizeMismatch);
  lists.reserve(std::size_t(count));
  std::int64_t pos = 4;
  for (std::int32_t i = 0; i < count; ++i) {
    if (size - pos < 4) Fail(kWrongSize);
    const std::int32_t items = Int32At(aSection.data() + pos);
    pos += 4;
    if (items < 0 || std::int64_t(items) * 4 > size - pos) Fail(kSizeMismatch);
    std::vector<std::int32_t>& list = lists.emplace_back(std::size_t(items));
    for (std::int32_t& item : list) {
      item = Int32At(aSection.data() + pos);
      pos += 4;
      // The check raises on a bad number. Because it runs while the image is loaded, ReadList and
      // ReadClassList can later use the items as subscripts without testing them again.
      aCheck(item);
    }
  }
  if (pos != size) Fail(kWrongSize);
  return lists;
}

}  // namespace

// ---- The class registry ----

void tMappedClassDescriptor::RegisterMappedClass(bool aAllowReplace) const {
  // Qualified because the plain name would find this member function instead of the free one.
  Kvarn::SecureStorage::RegisterMappedClass(this, aAllowReplace);
}

void tMappedClassDescriptor::UnregisterMappedClass() const { Kvarn::SecureStorage::UnregisterMappedClass(this); }

// A class counts as inheriting from itself, and nil is inherited by none, since the walk ends
// before comparing it.
bool tMappedClassDescriptor::InheritsFrom(const tMappedClassDescriptor* aClass) const {
  for (tMappedClass c = this; c; c = c->Parent())
    if (c == aClass) return true;
  return false;
}

// Names are compared exactly, case included, and stay unique in the list. A replacement takes the
// place of the old descriptor, so the registration order does not change.
void RegisterMappedClass(tMappedClass aClass, bool aAllowReplace) {
  if (!aClass) throw eMappedObjectError("Class list not assigned");
  if (!gMappedClassList) gMappedClassList = std::make_unique<std::vector<tMappedClass>>();
  const std::string name = aClass->GetMappedClassName();
  auto same = std::find_if(gMappedClassList->begin(), gMappedClassList->end(),
                           [&](tMappedClass c) { return c->GetMappedClassName() == name; });
  if (same != gMappedClassList->end()) {
    if (!aAllowReplace) throw eMappedObjectError("A class with the same name is already registered");
    *same = aClass;
  } else {
    gMappedClassList->push_back(aClass);
  }
  // Without an index there is nothing to update: the first FindMappedClass builds it from the
  // list.
  if (gMappedClassIndex) (*gMappedClassIndex)[name] = aClass;
}

// Removes by descriptor, not by name. Unregistering a class that another one has already replaced
// therefore leaves the replacement in force.
void UnregisterMappedClass(tMappedClass aClass) {
  if (!gMappedClassList) return;
  std::erase(*gMappedClassList, aClass);
  if (gMappedClassIndex) std::erase_if(*gMappedClassIndex, [&](const auto& entry) { return entry.second == aClass; });
}

// Gives nil for an unknown name or when no registry exists, as after the shut-down. The writer
// compares the result with the object's own descriptor, so a class whose registration was replaced
// can no longer be written.
tMappedClass FindMappedClass(std::string_view aName) {
  if (!gMappedClassList) return nullptr;
  if (!gMappedClassIndex) {
    gMappedClassIndex = std::make_unique<std::map<std::string, tMappedClass, std::less<>>>();
    for (tMappedClass c : *gMappedClassList) gMappedClassIndex->emplace(c->GetMappedClassName(), c);
  }
  const auto found = gMappedClassIndex->find(aName);
  return found == gMappedClassIndex->end() ? nullptr : found->second;
}

// A copy, so the caller may register or unregister classes while going through it.
std::vector<tMappedClass> RegisteredMappedClasses() {
  return gMappedClassList ? *gMappedClassList : std::vector<tMappedClass>{};
}

// ---- tMappedObject ----

const tMappedClassOf<tMappedObject> tMappedObject::Class("tMappedObject", nullptr);

// An unassigned object is a blank one for a reader to fill: AfterConstruction leaves it alone and
// ReadFromFiler ends the state. Without a descriptor the object takes that of tMappedObject
// itself.
tMappedObject::tMappedObject(bool aUnassigned, tMappedClass aClass)
    : fMagic(kHelo), fUnassigned(aUnassigned), fClass(aClass ? aClass : &Class) {
  {
    const std::lock_guard lock(gLiveMutex);
    LiveSet().insert(this);
  }
  gInstanceCount.fetch_add(1);
}

tMappedObject::~tMappedObject() {
  // An exported object may stand in its module's metadata list, which must not keep a pointer to
  // it. Only an existing manager is asked, so that a destructor does not bring one to life.
  if (fExportAsMetaData)
    if (tMetaDataManager* manager = ExistingMetaDataManager())
      if (tMetaDataList* list = manager->GetModules(fModuleName)) list->Remove(this);
  fCacheMap.reset();
  fMagic = {};
  {
    const std::lock_guard lock(gLiveMutex);
    LiveSet().erase(this);
  }
  gInstanceCount.fetch_sub(1);
}

// The address is looked up first and the mark read only after a hit, so a pointer to a freed
// object is not followed. The address must be that of the tMappedObject part, because that is what
// the constructor entered. Nil is not live.
bool tMappedObject::IsLive(const void* aObject) {
  const std::lock_guard lock(gLiveMutex);
  return aObject && LiveSet().contains(aObject) && static_cast<const tMappedObject*>(aObject)->fMagic == kHelo;
}

std::int32_t tMappedObject::LiveCount() { return gInstanceCount.load(); }

std::unique_ptr<tMappedObject> tMappedObject::CreateClone() { return Clone(); }

void tMappedObject::ReadFromFiler(tMemoryMapReader& aReader) {
  // From here on the object counts as filled, even if a later read raises, and FreeStrayObjects
  // then chooses how to free it by its reference count and registration instead of deleting it as
  // a blank.
  fUnassigned = false;
  const std::uint8_t flags = aReader.BeginReadBlock();
  // Bit 0x80 has no field behind it; the bit itself is the value. A reader that does not export
  // metadata leaves the object's own setting untouched.
  if (!aReader.NoMetaDataExport()) fExportAsMetaData = (flags & 0x80) != 0;
  // Fields carry no names in the image, so their order and flag bits must match WriteToFiler. With
  // flags 0x50 the type name and the identifier are stored, and the module name gets its empty
  // default without a byte being read.
  aReader.ReadString(0x40, fTypeName, {});
  aReader.ReadString(0x20, fModuleName, {});
  aReader.ReadString(0x10, fIdentifier, {});
  aReader.ReadString(0x08, fIntfTypeName);
  aReader.EndReadBlock();
  // The image's module name, which copies numbered 0 name, is the top
  // object's: known from here on, not only once its whole record is read.
  if (aReader.TopObject() == this) aReader.fModuleName = fModuleName;
}

void tMappedObject::WriteToFiler(tMemoryMapWriter& aWriter) {
  aWriter.BeginWriteBlock();
  aWriter.WriteString(fTypeName, 0x40);
  aWriter.WriteString(fModuleName, 0x20);
  aWriter.WriteString(fIdentifier, 0x10);
  aWriter.WriteString(fIntfTypeName, 0x08);
  // The export bit is added only at the end because no write method marks it; the bits of the four
  // strings have been gathered in fFlags by then.
  aWriter.EndWriteBlock(fExportAsMetaData && aWriter.KeepsExportFlag() ? 0x80 : 0);
}

// Falls back from the type name to the interface type name and then to the mapped class name.
// Module "Abc" with type "tKey" gives "Abc.tKey"; an empty module gives plain "tKey".
std::string tMappedObject::GetQualifiedTypeName() const {
  if (!fTypeName.empty()) return Qualified(fModuleName, fTypeName);
  if (!fIntfTypeName.empty()) return Qualified(fModuleName, fIntfTypeName);
  return GetMappedClassName();
}

// The writer uses this name as the object's key in the class table, so a change to the module, the
// identifier or the interface type name while an image is being written alters the key.
std::string tMappedObject::GetQualifiedIntfTypeName() const {
  if (!fIntfTypeName.empty()) return Qualified(fModuleName, fIntfTypeName);
  if (!fIdentifier.empty()) return Qualified(fModuleName, fIdentifier);
  return GetMappedClassName();
}

// On kE_NOINTERFACE the output reference is left as it was. An object answers for iBaseInterface
// only if its actual class implements it, which the cross-cast finds out.
std::int32_t tMappedObject::QueryInterface(const tGUID& aIID, tRef<iInterface>& aObj) {
  if (aIID == kIID_IInterface) {
    aObj = tRef<iInterface>(static_cast<iInterface*>(this));
    return kS_OK;
  }
  if (aIID == kIID_iBaseInterface)
    if (auto* base = dynamic_cast<iBaseInterface*>(this)) {
      aObj = tRef<iInterface>(base);
      return kS_OK;
    }
  return kE_NOINTERFACE;
}

// Copies by writing the source into a memory image and reading that image into this object. What a
// class does not write is therefore not copied, and class mismatches are refused by the reader.
void tMappedObject::Assign(tMappedObject* aSource, const tAddMustResolveEvent& aAddMustResolve) {
  tSecureMemoryStream image;
  {
    tMemoryMapWriterAssign writer(image);
    writer.Write(aSource);
  }
  // Writing left the position at the end of the image; the reader starts wherever the stream
  // stands.
  image.SetPosition(0);
  tMemoryMapReaderAssign reader(image);
  reader.OnAddMustResolve = aAddMustResolve;
  reader.Read(this);
}

void tMappedObject::AfterConstruction() {
  if (fUnassigned) return;
  const std::string mapped = GetMappedClassName();
  // Equal names mean a plain class with nothing to fill in. Otherwise the mapped name refers to
  // registered metadata and is split at its first dot: "Abc.tKey" becomes module "Abc" and
  // identifier "tKey", while a name without a dot is looked up with an empty module.
  if (GetTypeClassName() == mapped) return;
  const std::size_t dot = mapped.find('.');
  if (dot == std::string::npos)
    FillFromMetaData({}, mapped);
  else
    FillFromMetaData(mapped.substr(0, dot), mapped.substr(dot + 1));
}

std::unique_ptr<tMappedObject> tMappedObject::Clone() {
  // Made unassigned, as Assign supplies the content straight after.
  std::unique_ptr<tMappedObject> clone = fClass->Create(true);
  clone->Assign(this);
  return clone;
}

// Takes the object out of its module's list and forgets its identity. The look-up needs
// fModuleName, so it has to come before the names are cleared.
void tMappedObject::ClearMetaDataRegistration() {
  bool held = false;
  if (fExportAsMetaData)
    if (tMetaDataManager* manager = ExistingMetaDataManager())
      if (tMetaDataList* list = manager->GetModules(fModuleName)) held = list->Remove(this);
  // Lowered before the reference is given back, so that a destructor run by _Release does not
  // search the list a second time.
  fExportAsMetaData = false;
  fModuleName.clear();
  fIdentifier.clear();
  // The list's reference goes back last: it may free the object.
  if (held) _Release();
}

void tMappedObject::FillFromMetaData(const std::string& aModuleName, const std::string& aIdentifier) {
  // Filling can meet further copies and so start further readers. Fills and records share one
  // counter, so metadata that refers back to itself ends in an error instead of using up the
  // stack.
  const tNesting nesting;
  tMappedObject* source = MetaDataManager().FindMetaData(aModuleName, aIdentifier);
  if (!source) throw eMappedObjectError(aIdentifier + " is not registered");
  tSecureMemoryStream* cache = source->CacheMap();
  if (!cache || cache->GetSize() == 0) throw eMappedObjectError("Internal error: MetaData does not have a cache");
  // A copy: reading may replace the source's cache (a source filled from
  // itself) while the view is still read.
  const tBytes bytes(cache->Memory(), cache->Memory() + cache->GetSize());
  tReadStream view(bytes.data(), std::int32_t(bytes.size()));
  tMemoryMapReaderAssign reader(view);
  reader.Read(this);
  // The object is now a copy of the registered one, not the registered one itself, so it must not
  // be exported or looked up under that module. The identifier stays.
  fExportAsMetaData = false;
  fModuleName.clear();
}

// ---- tMemoryMapWriter ----

void tMemoryMapWriter::Reset() {
  // The tables for objects and lists are keyed by address. They must not outlive one image, since
  // a later object at a reused address would pass for one already written. fBufferList points into
  // fBufferIndex, so these two are emptied together.
  fClassList.clear();
  fObjectList.clear();
  fStringList.clear();
  fInstanceMap.SetSize(0);
  fBufferList.clear();
  fBufferIndex.clear();
  fListList.clear();
  fListIndex.clear();
  fClassListList.clear();
  fClassListIndex.clear();
  fStringIndex.clear();
  fObjectIndex.clear();
  fObjectClasses.clear();
  fFlags = 0;
  fOrgPosition = 0;
}

void tMemoryMapWriter::CheckLive(const tMappedObject* aObject) const {
  if (!tMappedObject::IsLive(aObject)) Fail("Invalid object");
}

// In module mode, interface references to objects with a module name are written as copies by name
// even when the object is not exported. The mode is lowered on both ways out, so a later Write on
// the same writer is not affected.
void tMemoryMapWriter::WriteModule(tMappedObject* aTopObject) {
  fWriteModule = true;
  try {
    Write(aTopObject);
  } catch (...) {
    fWriteModule = false;
    throw;
  }
  fWriteModule = false;
}

// The walk over the graph comes first, because it fills the tables from which the other sections
// are built. Nothing reaches the stream until the sections are complete, so a graph that cannot be
// written leaves the stream untouched.
void tMemoryMapWriter::Write(tMappedObject* aTopObject) {
  Reset();
  CheckLive(aTopObject);
  fModuleName = aTopObject->GetModuleName();
  fTopObject = aTopObject;
  // The top object is numbered first and gets 1. AcceptsCopy refuses it, so its full record opens
  // the instance map, as Read expects.
  WriteObject(aTopObject, 0);

  tBytes classes, objects, buffers, strings, lists, classLists;
  auto put = [](tBytes& aOut, const void* aData, std::size_t aCount) {
    const auto* p = static_cast<const std::uint8_t*>(aData);
    aOut.insert(aOut.end(), p, p + aCount);
  };
  auto putInt = [&](tBytes& aOut, std::int64_t aValue) {
    // Counts and sizes are stored as signed 32-bit values; a larger one is refused instead of
    // wrapping.
    if (aValue > INT32_MAX) Fail("Too large instance");
    const std::int32_t v = std::int32_t(aValue);
    put(aOut, &v, 4);
  };
  auto putText = [&](tBytes& aOut, const void* aData, std::size_t aCount) {
    putInt(aOut, std::int64_t(aCount));
    put(aOut, aData, aCount);
  };
  auto putLists = [&](tBytes& aOut, const std::vector<std::vector<std::int32_t>>& aLists) {
    putInt(aOut, std::int64_t(aLists.size()));
    for (const auto& list : aLists) {
      putInt(aOut, std::int64_t(list.size()));
      put(aOut, list.data(), list.size() * 4);
    }
  };
  putLists(lists, fListList);
  putLists(classLists, fClassListList);
  for (std::size_t i = 0; i < fObjectList.size(); ++i) {
    // An object that was freed during the walk is caught here, before its names are read.
    if (!tMappedObject::IsLive(fObjectList[i])) Fail("Unassigned item in class list");
    // Only looks the class up: Number entered it when the object was met. The key is worked out
    // afresh, so an object renamed in the meantime may no longer find its entry, and the write
    // fails.
    const std::int32_t index = ClassIndex(fObjectList[i]->GetQualifiedIntfTypeName(), fObjectClasses[i], false);
    if (index < 0) Fail("Class " + fObjectList[i]->GetMappedClassName() + " not registered");
    putInt(objects, index);
  }
  // Two texts per class, its key and its type class name, so three classes are stored with the
  // count 6. The reader tries the first text and falls back on the second.
  putInt(classes, std::int64_t(fClassList.size()) * 2);
  for (const tClassEntry& entry : fClassList) {
    putText(classes, entry.Key.data(), entry.Key.size());
    const std::string second = entry.Class->GetTypeClassName();
    putText(classes, second.data(), second.size());
  }
  putInt(buffers, std::int64_t(fBufferList.size()));
  for (const tBytes* buffer : fBufferList) putText(buffers, buffer->data(), buffer->size());
  putInt(strings, std::int64_t(fStringList.size()));
  for (const std::string& text : fStringList) putText(strings, text.data(), text.size());

  tBytes header;
  put(header, kMagic, sizeof kMagic);
  // The order of the sizes is the order of the sections, with the instance map last. ReadSections
  // addresses them by position, 0 to 6, so both sides have to change together.
  for (const tBytes* section : {&classes, &objects, &buffers, &strings, &lists, &classLists})
    putInt(header, std::int64_t(section->size()));
  putInt(header, fInstanceMap.GetSize());
  auto emit = [&](const void* aData, std::int64_t aCount) {
    // The sizes went through putInt for the header, so the cast to 32 bits loses nothing. A
    // partial write counts as an error and is not continued; empty sections are skipped.
    if (aCount > 0 && fStream->Write(aData, std::int32_t(aCount)) != aCount) throw eStreamError("Stream write error");
  };
  emit(header.data(), std::int64_t(header.size()));
  for (const tBytes* section : {&classes, &objects, &buffers, &strings, &lists, &classLists})
    emit(section->data(), std::int64_t(section->size()));
  emit(fInstanceMap.Memory(), fInstanceMap.GetSize());
}

void tMemoryMapWriter::BeginWriteBlock() {
  fFlags = 0;
  fOrgPosition = fInstanceMap.GetPosition();
  // Holds the place of the word with length and flags, which EndWriteBlock fills in when both are
  // known.
  WriteInt32(0);
  // Grows the map in large steps: at position 1000 a capacity of 1500 becomes 2000, so many small
  // fields do not each force a reallocation.
  if (fInstanceMap.Capacity() < 2 * fOrgPosition) fInstanceMap.SetCapacity(2 * fOrgPosition);
}

void tMemoryMapWriter::EndWriteBlock(std::uint8_t aFlags) {
  const std::int64_t end = fInstanceMap.GetPosition();
  const std::int64_t length = end - fOrgPosition - 4;
  if (length > kMaxBlock) Fail("Too large instance");
  // The length takes the low 24 bits and the flags the top 8. Twenty bytes with flags 0x50 give
  // 0x50000014. The length leaves out the word itself, hence the 4 subtracted above.
  const std::uint32_t word = std::uint32_t(length) | std::uint32_t(aFlags | fFlags) << 24;
  fInstanceMap.SetPosition(fOrgPosition);
  fInstanceMap.Write(&word, 4);
  fInstanceMap.SetPosition(end);
}

void tMemoryMapWriter::WriteRaw(const void* aData, std::int32_t aCount) { fInstanceMap.Write(aData, aCount); }

void tMemoryMapWriter::WriteKind(std::int32_t aKind) { WriteInt32(aKind); }

void tMemoryMapWriter::WriteBoolean(bool aValue) {
  WriteKind(fkBoolean);
  WriteInt32(aValue ? 1 : 0);
}

void tMemoryMapWriter::WriteByte(std::uint8_t aValue) {
  WriteKind(fkByte);
  WriteInt32(aValue);
}

void tMemoryMapWriter::WriteInteger(std::int32_t aValue) {
  WriteKind(fkInteger);
  WriteInt32(aValue);
}

void tMemoryMapWriter::WriteCardinal(std::uint32_t aValue, std::uint8_t aFlag, std::uint32_t aDefault) {
  // With a flag, a value equal to the default is not stored and its bit stays 0, so the reader
  // puts its own default in. Both sides must therefore name the same default. With flag 0 the
  // field is always written.
  if (aFlag && aValue == aDefault) return;
  WriteKind(fkCardinal);
  WriteRaw(&aValue, 4);
  MarkFlag(aFlag);
}

void tMemoryMapWriter::WriteInt64(std::int64_t aValue, std::uint8_t aFlag, std::int64_t aDefault) {
  if (aFlag && aValue == aDefault) return;
  WriteKind(fkInt64);
  WriteRaw(&aValue, 8);
  MarkFlag(aFlag);
}

std::int32_t tMemoryMapWriter::StringNumber(const std::string& aText) {
  // Numbers start at 1, leaving 0 for the empty string. The first text gets 1, a different one 2,
  // and the first text again gives 1 without a new entry.
  const auto [found, added] = fStringIndex.emplace(aText, std::int32_t(fStringList.size()) + 1);
  if (added) fStringList.push_back(aText);
  return found->second;
}

void tMemoryMapWriter::WriteString(const std::string& aString, std::uint8_t aFlag) {
  if (aFlag && aString.empty()) return;
  WriteKind(fkString);
  WriteInt32(aString.empty() ? 0 : StringNumber(aString));
  MarkFlag(aFlag);
}

void tMemoryMapWriter::WriteBytes(const tBytes& aBuf, std::uint8_t aFlag) {
  if (aFlag && aBuf.empty()) return;
  std::int32_t number = 0;
  if (!aBuf.empty()) {
    const auto [found, added] = fBufferIndex.emplace(aBuf, std::int32_t(fBufferList.size()) + 1);
    // The list points at the key inside the index, so the bytes are held once. The index must keep
    // its entries until Write has put the buffers out.
    if (added) fBufferList.push_back(&found->first);
    number = found->second;
  }
  WriteKind(fkBytes);
  WriteInt32(number);
  MarkFlag(aFlag);
}

// Indices start at 0, unlike the numbers of strings, buffers, lists and objects, so -1 is the
// answer for a missing entry. One class can have several entries under different keys.
std::int32_t tMemoryMapWriter::ClassIndex(const std::string& aKey, tMappedClass aClass, bool aEnter) {
  for (std::size_t i = 0; i < fClassList.size(); ++i)
    if (fClassList[i].Class == aClass && SameText(fClassList[i].Key, aKey)) return std::int32_t(i);
  if (!aEnter) return -1;
  fClassList.push_back({aKey, aClass});
  return std::int32_t(fClassList.size()) - 1;
}

std::int32_t tMemoryMapWriter::NumberOf(const tMappedObject* aObject) const {
  const auto found = fObjectIndex.find(aObject);
  return found == fObjectIndex.end() ? 0 : found->second;
}

std::int32_t tMemoryMapWriter::Number(tMappedObject* aObject, bool aWriteData) {
  CheckLive(aObject);
  const tMappedClass cls = aObject->ClassType();
  // The reader finds classes by name, so the registry must lead from the name back to this very
  // descriptor; otherwise the image would be read as another class.
  if (FindMappedClass(cls->GetMappedClassName()) != cls)
    throw eMappedObjectError("Class " + cls->GetMappedClassName() + " is not registered");
  ClassIndex(aObject->GetQualifiedIntfTypeName(), cls, true);
  fObjectList.push_back(aObject);
  fObjectClasses.push_back(cls);
  const std::int32_t number = std::int32_t(fObjectList.size());
  // The number is entered before the record is written. A reference back to this object from
  // inside its own record then finds the number and writes just that, instead of recursing without
  // end.
  fObjectIndex[aObject] = number;
  // Copies by name need a number for the object but store no record of it.
  if (!aWriteData) return number;

  WriteKind(fkInstance);
  WriteInt32(number);
  const std::int64_t lengthAt = fInstanceMap.GetPosition();
  // Filled in below, once the record's end is known. The reader uses the length to confine the
  // object to its own bytes and to step past them.
  WriteInt32(0);
  // The record sits inside a field of the enclosing block, which stays open.
  const std::int64_t orgPosition = fOrgPosition;
  const std::uint8_t flags = fFlags;
  aObject->WriteToFiler(*this);
  fOrgPosition = orgPosition;
  fFlags = flags;
  const std::int64_t end = fInstanceMap.GetPosition();
  const std::int64_t length = end - lengthAt - 4;
  if (length > INT32_MAX) Fail("Too large instance");
  const std::int32_t length32 = std::int32_t(length);
  fInstanceMap.SetPosition(lengthAt);
  WriteInt32(length32);
  fInstanceMap.SetPosition(end);
  return number;
}

// Gives the image's module name to an object that has an interface type name but no module, and
// this changes the object itself. It has to run before AcceptsCopy, which demands a module name,
// and before Number, which builds the class key from it.
void tMemoryMapWriter::AdoptModule(tMappedObject* aObject) const {
  CheckLive(aObject);
  if (!fModuleName.empty() && !aObject->GetIntfTypeName().empty() && aObject->GetModuleName().empty())
    aObject->SetModuleName(fModuleName);
}

// The first meeting stores the whole record in place; later ones store the number only. Nil is
// left out when the field has a flag, since the clear bit says so, and is stored as number 0
// otherwise.
void tMemoryMapWriter::WriteReference(tMappedObject* aObject, std::uint8_t aFlag, std::int32_t aKind) {
  if (!aObject) {
    if (aFlag) return;
    WriteKind(aKind);
    WriteInt32(0);
    return;
  }
  if (const std::int32_t number = NumberOf(aObject)) {
    WriteKind(aKind);
    WriteInt32(number);
  } else {
    Number(aObject, true);
  }
  MarkFlag(aFlag);
}

void tMemoryMapWriter::WriteObject(tMappedObject* aObject, std::uint8_t aFlag) {
  if (aObject) {
    AdoptModule(aObject);
    // A refused copy, as for the top object or one without a module name, falls through to the
    // ordinary reference.
    if (aObject->ExportAsMetaData() && WriteHardCopy(aObject, aFlag)) return;
  }
  WriteReference(aObject, aFlag, fkObject);
}

void tMemoryMapWriter::WriteInterface(iBaseInterface* aObject, std::uint8_t aFlag, tCopyKind aCopyKind) {
  WriteInterface(aObject ? aObject->GetMappedObject() : nullptr, aFlag, aCopyKind);
}

void tMemoryMapWriter::WriteInterface(tMappedObject* aObject, std::uint8_t aFlag, tCopyKind aCopyKind) {
  if (aObject) {
    AdoptModule(aObject);
    // Embedded references skip the copies and always go through WriteReference. For the others, a
    // copy function that returns false has written nothing, so the field can still be written in
    // full.
    if (aCopyKind != tCopyKind::ckEmbedd && (aObject->ExportAsMetaData() || fWriteModule)) {
      const bool copied = aCopyKind == tCopyKind::ckHard         ? WriteHardCopy(aObject, aFlag)
                          : aCopyKind == tCopyKind::ckHardModule ? WriteHardModuleCopy(aObject, aFlag)
                                                                 : WriteSoftCopy(aObject, aFlag);
      if (copied) return;
    }
  }
  WriteReference(aObject, aFlag, fkInterface);
}

bool tMemoryMapWriter::AcceptsCopy(const tMappedObject* aObject) const {
  // The top object's record must be in the image, and a copy stores only names. A module name is
  // required because the reader looks the object up by module and identifier.
  if (!aObject || aObject == fTopObject) return false;
  CheckLive(aObject);
  if (aObject->GetModuleName().empty()) return false;
  return aObject->ExportAsMetaData() || fWriteModule;
}

bool tMemoryMapWriter::WriteCopy(tMappedObject* aObject, std::uint8_t aFlag, bool aHard, const std::string& aReference) {
  // Module 0 stands for the image's own module, which ModuleAt turns back into the reader's
  // fModuleName.
  const std::int32_t module = aObject->GetModuleName() == fModuleName ? 0 : StringNumber(aObject->GetModuleName());
  const std::int32_t reference = StringNumber(aReference);
  // A soft copy gets a number as well, although its field does not store it: WriteList names its
  // elements by number, and ReadList ties the looked-up object to that number.
  std::int32_t number = NumberOf(aObject);
  if (!number) number = Number(aObject, false);
  WriteKind(aHard ? fkHardCopy : fkSoftCopy);
  WriteInt32(module);
  WriteInt32(reference);
  if (aHard) WriteInt32(number);
  MarkFlag(aFlag);
  return true;
}

bool tMemoryMapWriter::WriteHardCopy(tMappedObject* aObject, std::uint8_t aFlag) {
  if (!AcceptsCopy(aObject)) return false;
  std::string reference = aObject->GetIdentifier();
  if (reference.empty()) {
    // In module mode an interface type name can stand in for the missing identifier, but only if
    // it differs from the type name. Without any name the reader could not find the object, so
    // writing stops.
    if (fWriteModule && !aObject->GetIntfTypeName().empty() && aObject->GetIntfTypeName() != aObject->GetTypeName())
      reference = aObject->GetIntfTypeName();
    else
      Fail("Internal error: Object is unidentified");
  }
  return WriteCopy(aObject, aFlag, true, reference);
}

bool tMemoryMapWriter::WriteHardModuleCopy(tMappedObject* aObject, std::uint8_t aFlag) {
  if (!AcceptsCopy(aObject)) return false;
  const std::string& type = aObject->GetTypeName();
  // An object whose type name is also its identifier or its interface type name is not replaced by
  // a copy; false sends the caller on to the ordinary reference.
  if (type == aObject->GetIdentifier() || type == aObject->GetIntfTypeName()) return false;
  if (aObject->GetIntfTypeName().empty() && aObject->GetIdentifier().empty()) return false;
  return WriteHardCopy(aObject, aFlag);
}

bool tMemoryMapWriter::WriteSoftCopy(tMappedObject* aObject, std::uint8_t aFlag) {
  if (!AcceptsCopy(aObject)) return false;
  std::string reference = aObject->GetIdentifier();
  if (reference.empty()) {
    // Less strict than the hard copy: here the interface type name serves even when it equals the
    // type name.
    if (fWriteModule && !aObject->GetIntfTypeName().empty())
      reference = aObject->GetIntfTypeName();
    else
      Fail("Internal error: Object is unidentified");
  }
  return WriteCopy(aObject, aFlag, false, reference);
}

void tMemoryMapWriter::WriteList(const tInterfaceList& aList, std::uint8_t aFlag, tCopyKind aCopyKind) {
  if (aList.empty()) {
    if (aFlag) return;
    WriteKind(fkList);
    WriteInt32(0);
    return;
  }
  // Lists are recognized by address, not by content. A list written twice shares one entry in the
  // table, but its element fields are written each time, because ReadList consumes one per
  // element.
  const auto [found, added] = fListIndex.emplace(&aList, std::int32_t(fListList.size()) + 1);
  const std::int32_t number = found->second;
  // Reserves the entry before the elements are written, since an element may hold lists of its
  // own. If this list is number 1, a list inside an element becomes 2, and the numbers of this one
  // still land in entry 0 below.
  if (added) fListList.emplace_back();
  WriteKind(fkList);
  WriteInt32(number);
  const tCopyKind kind = aCopyKind == tCopyKind::ckHard && fWriteModule ? tCopyKind::ckHardModule : aCopyKind;
  std::vector<std::int32_t> numbers;
  numbers.reserve(aList.size());
  for (const tRef<iBaseInterface>& element : aList) {
    // Flag 0 makes nil elements write a field too, so that fields and numbers stay in step.
    WriteInterface(element.Get(), 0, kind);
    numbers.push_back(element ? NumberOf(element->GetMappedObject()) : 0);
  }
  if (added) fListList[std::size_t(number) - 1] = std::move(numbers);
  MarkFlag(aFlag);
}

void tMemoryMapWriter::WriteClassList(const tMappedClassList& aList) {
  WriteKind(fkClassList);
  if (aList.empty()) {
    WriteInt32(0);
    return;
  }
  const auto [found, added] = fClassListIndex.emplace(&aList, std::int32_t(fClassListList.size()) + 1);
  // Unlike an object list, this one is complete with its number: the entries are class indices in
  // the table, and no element fields follow.
  WriteInt32(found->second);
  if (!added) return;
  std::vector<std::int32_t> indices;
  for (tMappedClass cls : aList) {
    if (!cls) Fail("Class list not assigned");
    if (FindMappedClass(cls->GetMappedClassName()) != cls)
      throw eMappedObjectError("Class " + cls->GetMappedClassName() + " is not registered");
    indices.push_back(ClassIndex(cls->GetMappedClassName(), cls, true));
  }
  fClassListList.push_back(std::move(indices));
}

// ---- tMemoryMapReader ----

tMemoryMapReader::~tMemoryMapReader() {
  try {
    FreeStrayObjects();
  } catch (...) {
    // A stray object's destructor raised; the reader goes all the same.
  }
}

void tMemoryMapReader::Read(tMappedObject* aTopObject) {
  fClassList.clear();
  // Frees what an earlier read left unclaimed, while its slots still say who owns what.
  FreeStrayObjects();
  fStringList.clear();
  fInstanceBytes.clear();
  fBufferList.clear();
  fListList.clear();
  fClassListList.clear();
  fTopObject = nullptr;
  fBlockOpen = fInstanceOpen = false;
  if (aTopObject && !tMappedObject::IsLive(aTopObject)) Fail("Invalid object");

  std::unique_ptr<tCacheStream> cache;
  // Only a newly made top object may keep its image, so only then is the data recorded on its way
  // through. The copy becomes the object's cache map, from which FillFromMetaData later fills
  // others.
  if (!aTopObject) cache = std::make_unique<tCacheStream>(*fStream);
  tStream& source = cache ? *cache : *fStream;
  try {
    std::uint8_t header[kHeaderSize];
    std::int32_t got = 0;
    while (got < kHeaderSize) {
      const std::int32_t n = source.Read(header + got, kHeaderSize - got);
      if (n <= 0) Fail("Not enough data in stream");
      got += n;
    }
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) Fail("Not valid memory map data");
    std::int64_t sizes[7];
    std::int64_t total = 0;
    for (int i = 0; i < 7; ++i) {
      // The sizes follow the 16 bytes of magic, at offsets 16, 20 and so on up to 40. Their sum is
      // kept in 64 bits, so seven large values cannot wrap past the check against the stream.
      sizes[i] = Int32At(header + 16 + 4 * i);
      if (sizes[i] < 0) Fail("Not valid memory map data");
      total += sizes[i];
    }
    // Nothing is allocated for more than the stream still holds.
    if (total > source.GetSize() - source.GetPosition()) Fail(kSizeMismatch);
    if (cache && cache->Capacity() < kHeaderSize + total) cache->SetCapacity(kHeaderSize + total);
    ReadSections(source, aTopObject, sizes);

    fInstance = {fInstanceBytes.data(), std::int64_t(fInstanceBytes.size()), 0};
    fInstanceOpen = true;
    // The top record is read as a field of a block holding the whole map.
    fCurrBlock = fInstance;
    fBlockOpen = true;
    fFlags = 0;
    if (ReadFieldKind() != fkInstance) Fail("Wrong field kind");
    // The map must open with the record of object 1, the top object.
    if (ReadInt32() != 1) Fail(kObjectIndex0);
    ReadInstanceRecord(1, nullptr);
    fTopObject->fLoaded = false;
    fBlockOpen = fInstanceOpen = false;
  } catch (...) {
    fBlockOpen = fInstanceOpen = false;
    // A failed read offers no top object. Objects made so far stay in their slots and go with the
    // next Read or with the reader.
    fTopObject = nullptr;
    throw;
  }
  // Only a complete read hands the top object over. Until this line one made by the reader remains
  // its own, and is freed with the strays if anything raises.
  fSlots[0].Owner = tOwner::Caller;
  if (cache && fTopObject->ExportAsMetaData()) fTopObject->SetCacheMap(cache->ExtractCache());
}

// The stream is read front to back, so the sections must be taken in this order. It also serves
// the checks: objects need the classes, and lists need the number of objects and classes.
void tMemoryMapReader::ReadSections(tStream& aSource, tMappedObject* aTopObject, const std::int64_t (&aSizes)[7]) {
  auto section = [&](int aIndex) {
    tBytes bytes(std::size_t(aSizes[aIndex]));
    ReadFully(aSource, bytes.data(), aSizes[aIndex]);
    return bytes;
  };
  const std::vector<std::string> names = ParseTextList<std::string>(section(0));
  if (names.size() % 2 != 0) Fail(kSizeMismatch);
  for (std::size_t i = 0; i < names.size(); i += 2) {
    // The key comes first, so a class registered under an object's own qualified name wins over
    // the general type class.
    tMappedClass cls = FindMappedClass(names[i]);
    if (!cls) cls = FindMappedClass(names[i + 1]);
    if (!cls) Fail("Class not registered: '" + names[i] + "'");
    fClassList.push_back({names[i], cls});
  }

  const tBytes objects = section(1);
  if (objects.size() % 4 != 0) Fail(kWrongSize);
  fSlots.reserve(objects.size() / 4);
  for (std::size_t i = 0; i < objects.size() / 4; ++i) {
    const std::int32_t index = Int32At(objects.data() + 4 * i);
    if (index < 0 || std::size_t(index) >= fClassList.size()) Fail("Corrupted class index");
    const tMappedClass cls = fClassList[std::size_t(index)].Class;
    tSlot slot;
    // The caller's object can stand in for object 1 if its class is the stored one or descends
    // from it.
    if (i == 0 && aTopObject && aTopObject->ClassType()->InheritsFrom(cls)) {
      slot.Object = aTopObject;
      slot.Owner = tOwner::Caller;
    } else {
      if (i == 0 && aTopObject && aTopObject->GetTypeClassName() != cls->GetTypeClassName())
        Fail("Cannot assign a " + cls->GetMappedClassName() + " to a " + aTopObject->GetMappedClassName());
      // Every object exists as a blank before any record is read, so a number can be resolved to
      // its slot at any point in the map.
      slot.Object = cls->Create(true).release();
    }
    fSlots.push_back(slot);
    fSlotIndex[slot.Object] = fSlots.size() - 1;
    if (i == 0) fTopObject = slot.Object;
  }

  fBufferList = ParseTextList<tBytes>(section(2));
  fStringList = ParseTextList<std::string>(section(3));
  const std::size_t objectCount = fSlots.size();
  fListList = ParseLists(section(4), [&](std::int32_t aNumber) {
    // Object numbers start at 1 and 0 means nil, so the upper bound is included: with three
    // objects, 0 to 3 are valid. Class indices below start at 0, so there only 0 to 2 would be.
    if (aNumber < 0 || std::size_t(aNumber) > objectCount) Fail(kObjectIndex0);
  });
  const std::size_t classCount = fClassList.size();
  fClassListList = ParseLists(section(5), [&](std::int32_t aIndex) {
    if (aIndex < 0 || std::size_t(aIndex) >= classCount) Fail("Corrupted class index");
  });
  fInstanceBytes = section(6);
}

std::uint8_t tMemoryMapReader::BeginReadBlock() {
  if (!fInstanceOpen) Fail("Must call BeginReadInstance");
  if (fInstance.Remaining() < 4) Fail(kSizeMismatch);
  const std::uint32_t word = std::uint32_t(Int32At(fInstance.Data + fInstance.Position));
  fInstance.Position += 4;
  // Takes apart the word that EndWriteBlock made: 0x50000014 gives 20 bytes and flags 0x50.
  const std::int64_t length = word & kMaxBlock;
  if (length > fInstance.Remaining()) Fail(kWrongSize);
  fCurrBlock = {fInstance.Data + fInstance.Position, length, 0};
  // The instance moves past the whole block at once, so fields the object does not read are
  // skipped and the next block still starts in the right place.
  fInstance.Position += length;
  fBlockOpen = true;
  fFlags = std::uint8_t(word >> 24);
  return fFlags;
}

void tMemoryMapReader::EndReadBlock() {
  fBlockOpen = false;
  fCurrBlock = {};
}

void tMemoryMapReader::Need(std::int64_t aCount) const {
  // Bounds each raw read by the current block, even where the instance goes on behind it, so a
  // damaged field cannot take bytes of the next one.
  if (fCurrBlock.Remaining() < aCount) Fail(kWrongSize);
}

std::int32_t tMemoryMapReader::ReadInt32() {
  Need(4);
  const std::int32_t v = Int32At(fCurrBlock.Data + fCurrBlock.Position);
  fCurrBlock.Position += 4;
  return v;
}

std::int64_t tMemoryMapReader::ReadInt64Raw() {
  Need(8);
  std::int64_t v;
  std::memcpy(&v, fCurrBlock.Data + fCurrBlock.Position, 8);
  fCurrBlock.Position += 8;
  return v;
}

std::int32_t tMemoryMapReader::ReadFieldKind() {
  if (!fBlockOpen) Fail("Must call BeginReadBlock");
  // The end of the block is not an error: -1 tells the callers that the field is absent, and they
  // keep the value they have.
  if (fCurrBlock.Remaining() < 4) return -1;
  const std::int32_t kind = ReadInt32();
  if (kind < fkBoolean || kind > fkSoftCopy) Fail("Wrong field kind");
  return kind;
}

void tMemoryMapReader::ReadBoolean(std::uint8_t aFlag, bool& aValue) {
  if (aFlag) {
    // A flagged boolean has no field at all; its bit is the value. Only one without a flag is
    // stored as a kind and a 4-byte number.
    aValue = (fFlags & aFlag) != 0;
    return;
  }
  if (OpenField(0, fkBoolean) == tField::Present) aValue = ReadInt32() != 0;
}

// Separates three cases. Default means the bit is clear and the caller applies its default; Absent
// means the block has ended and the value stays; Present means the kind has been consumed and the
// value comes next. Flag 0 skips the first case.
tMemoryMapReader::tField tMemoryMapReader::OpenField(std::uint8_t aFlag, std::int32_t aKind) {
  if (aFlag && !(fFlags & aFlag)) return tField::Default;
  const std::int32_t kind = ReadFieldKind();
  if (kind < 0) return tField::Absent;
  if (kind != aKind) Fail("Wrong field kind");
  return tField::Present;
}

void tMemoryMapReader::ReadByte(std::uint8_t aFlag, std::uint8_t& aValue, std::uint8_t aDefault) {
  const tField field = OpenField(aFlag, fkByte);
  if (field == tField::Default) aValue = aDefault;
  // Stored in 4 bytes, like the other small values, and narrowed here.
  if (field == tField::Present) aValue = std::uint8_t(ReadInt32());
}

void tMemoryMapReader::ReadCardinal(std::uint8_t aFlag, std::uint32_t& aValue, std::uint32_t aDefault) {
  const tField field = OpenField(aFlag, fkCardinal);
  if (field == tField::Default) aValue = aDefault;
  if (field == tField::Present) aValue = std::uint32_t(ReadInt32());
}

void tMemoryMapReader::ReadInt64(std::uint8_t aFlag, std::int64_t& aValue, std::int64_t aDefault) {
  const tField field = OpenField(aFlag, fkInt64);
  if (field == tField::Default) aValue = aDefault;
  if (field == tField::Present) aValue = ReadInt64Raw();
}

void tMemoryMapReader::ReadInteger(std::uint8_t aFlag, std::int32_t& aValue) {
  if (OpenField(aFlag, fkInteger) == tField::Present) aValue = ReadInt32();
}

const std::string& tMemoryMapReader::StringAt(std::int32_t aNumber) {
  // Static because a reference is returned, and number 0 has no entry to refer to.
  static const std::string empty;
  if (aNumber == 0) return empty;
  if (aNumber < 0 || std::size_t(aNumber) > fStringList.size()) Fail("Corrupted string index");
  return fStringList[std::size_t(aNumber) - 1];
}

std::string tMemoryMapReader::ModuleAt(std::int32_t aNumber) { return aNumber == 0 ? fModuleName : StringAt(aNumber); }

void tMemoryMapReader::ReadString(std::uint8_t aFlag, std::string& aValue, const std::string& aDefault) {
  const tField field = OpenField(aFlag, fkString);
  if (field == tField::Default) aValue = aDefault;
  if (field == tField::Present) aValue = StringAt(ReadInt32());
}

void tMemoryMapReader::ReadBytes(std::uint8_t aFlag, tBytes& aValue) {
  const tField field = OpenField(aFlag, fkBytes);
  if (field == tField::Default) aValue.clear();
  if (field != tField::Present) return;
  const std::int32_t number = ReadInt32();
  if (number < 0 || std::size_t(number) > fBufferList.size()) Fail("Corrupted buffer index");
  if (number == 0)
    aValue.clear();
  else
    aValue = fBufferList[std::size_t(number) - 1];
}

void tMemoryMapReader::ReadClassList(tMappedClassList& aList) {
  if (OpenField(0, fkClassList) != tField::Present) return;
  const std::int32_t number = ReadInt32();
  if (number < 0 || std::size_t(number) > fClassListList.size()) Fail("Corrupted list index");
  tMappedClassList list;
  if (number > 0)
    for (std::int32_t index : fClassListList[std::size_t(number) - 1]) list.push_back(fClassList[std::size_t(index)].Class);
  aList = std::move(list);
}

tMemoryMapReader::tSlot& tMemoryMapReader::SlotOf(std::int32_t aNumber, const char* aMessage) {
  if (aNumber <= 0 || std::size_t(aNumber) > fSlots.size()) Fail(aMessage);
  return fSlots[std::size_t(aNumber) - 1];
}

tMemoryMapReader::tSlot* tMemoryMapReader::FindSlot(const tMappedObject* aObject) {
  const auto found = fSlotIndex.find(aObject);
  return found == fSlotIndex.end() ? nullptr : &fSlots[found->second];
}

tMappedObject* tMemoryMapReader::ReadInstanceRecord(std::int32_t aNumber, tMappedObject* aInPlace) {
  tSlot& slot = SlotOf(aNumber, kObjectIndex0);
  // One record per object: a second one would read an object that a field
  // may already hold, or one still being read further up.
  if (slot.Started) Fail(kObjectIndex0);
  // Lets a field's existing object take the record instead of the blank one made for it. This
  // needs the same class, a slot nobody has claimed or read, and an object not already part of
  // this image. The blank goes, and the slot is marked as the caller's so that the reader never
  // frees the object.
  if (aInPlace && aInPlace != slot.Object && slot.Owner == tOwner::Reader && slot.Object->Unassigned() &&
      tMappedObject::IsLive(aInPlace) && aInPlace->ClassType() == slot.Object->ClassType() && !FindSlot(aInPlace)) {
    fSlotIndex.erase(slot.Object);
    delete slot.Object;
    slot.Object = aInPlace;
    slot.Owner = tOwner::Caller;
    fSlotIndex[aInPlace] = std::size_t(aNumber) - 1;
  }
  const std::int32_t length = ReadInt32();
  if (length < 0 || length > fCurrBlock.Remaining()) Fail(kWrongSize);
  const tNesting nesting;
  tMappedObject* object = slot.Object;
  slot.Started = true;
  // The record lies inside a field of the holder's block. The holder's views and flags are kept
  // here and put back after the nested read, so that it can go on with its next field.
  const tView instance = fInstance, block = fCurrBlock;
  const bool blockOpen = fBlockOpen;
  const std::uint8_t flags = fFlags;
  // Confines the object to its own record: the blocks it opens are checked against this length.
  fInstance = {fCurrBlock.Data + fCurrBlock.Position, length, 0};
  fBlockOpen = false;
  // Lets HandOutToField recognize an object whose record is still open.
  object->fReading = true;
  try {
    object->ReadFromFiler(*this);
  } catch (...) {
    object->fReading = false;
    throw;
  }
  object->fReading = false;
  object->fLoaded = true;
  fInstance = instance;
  fCurrBlock = block;
  // Moves past the full record, however much of it the object has read.
  fCurrBlock.Position += length;
  fBlockOpen = blockOpen;
  fFlags = flags;
  if (object == fTopObject) fModuleName = object->GetModuleName();
  // An exported object with an identifier is entered in the metadata as soon as its record is
  // read, so later copies in the same image can find it by name. Without a module of its own it
  // goes under the image's.
  if (!fNoMetaDataExport && object->ExportAsMetaData() && !object->GetIdentifier().empty())
    object->RegisterAsMetaData(object->GetModuleName().empty() ? fModuleName : object->GetModuleName(),
                               object->GetIdentifier());
  return object;
}

tMappedObject* tMemoryMapReader::ReadReference(std::int32_t aKind, std::int32_t aReferenceKind, bool aPlaceholder,
                                               tMappedObject* aInPlace) {
  // The field is one of four things: a full record, the number of an object already met, or a hard
  // or soft copy by name.
  if (aKind == fkInstance) return ReadInstanceRecord(ReadInt32(), aInPlace);
  if (aKind == aReferenceKind) {
    const std::int32_t number = ReadInt32();
    if (number == 0) return nullptr;
    tSlot& slot = SlotOf(number, kObjectIndex0);
    // An object not read yet has no data, and it is the reader's to free.
    if (!slot.Started && slot.Object->Unassigned()) Fail(kObjectIndex0);
    return slot.Object;
  }
  if (aKind != fkHardCopy && aKind != fkSoftCopy) Fail("Wrong field kind");
  const std::string module = ModuleAt(ReadInt32());
  const std::string identifier = StringAt(ReadInt32());
  tSlot* slot = nullptr;
  // Read even when a placeholder is returned, because the number belongs to the field and has to
  // be consumed and checked.
  if (aKind == fkHardCopy) slot = &SlotOf(ReadInt32(), kObjectIndex0);
  if (aPlaceholder) {
    // Stands in for the named object without looking it up. It starts without a reference; the
    // caller, ReadInterface, takes one at once.
    auto* mapping = new tObjectMapping(false);
    mapping->SetIdentifier(identifier);
    mapping->SetModuleName(module);
    return mapping;
  }
  // A soft copy yields the registered object itself, or nil if none has that name. A hard copy
  // instead fills the object in its own slot from the metadata, and does so only once.
  if (aKind == fkSoftCopy) return MetaDataManager().FindMetaData(module, identifier);
  if (slot->Started) Fail(kObjectIndex0);
  slot->Started = true;
  slot->Object->FillFromMetaData(module, identifier);
  return slot->Object;
}

void tMemoryMapReader::HandOutToField(tMappedObject* aObject) {
  tSlot* slot = FindSlot(aObject);
  // Each object has one owner: the object field that takes it must be the
  // first, and counted objects belong to their references. An object still
  // being read (the holder or one holding it) would own itself: a field
  // takes only objects read to their end before it, so no ownership cycle.
  if (!slot || aObject == fTopObject || slot->Owner != tOwner::Reader || aObject->Reading() ||
      aObject->IsRefCounted() || detail::IsRegisteredMetaData(aObject))
    Fail(kObjectIndex0);
  // The reader lets go here; a second object field naming the same object fails the owner test
  // above.
  slot->Owner = tOwner::Field;
}

void tMemoryMapReader::HandOutShared(tMappedObject* aObject) {
  // A plain object is held by its owner; a reference alone would leave it
  // to nobody. The top object is the caller's.
  tSlot* slot = FindSlot(aObject);
  // An object from outside this image has no slot, and its lifetime is not the reader's concern,
  // so it passes.
  if (slot && aObject != fTopObject && slot->Owner == tOwner::Reader && !aObject->IsRefCounted() &&
      !detail::IsRegisteredMetaData(aObject))
    Fail(kObjectIndex2);
}

// A missing or nil field sets the pointer to nil only with aClearDefault; otherwise the old value
// stays. The old object is not freed here, so whoever owned it keeps that duty.
void tMemoryMapReader::ReadObject(std::uint8_t aFlag, tMappedObject*& aObj, bool aClearDefault) {
  if (aFlag && !(fFlags & aFlag)) {
    if (aClearDefault) aObj = nullptr;
    return;
  }
  const std::int32_t kind = ReadFieldKind();
  if (kind < 0) return;
  if (kind != fkInstance && kind != fkObject && kind != fkHardCopy && kind != fkSoftCopy) Fail("Wrong field kind");
  tMappedObject* object = ReadReference(kind, fkObject, false, nullptr);
  if (object) HandOutToField(object);
  if (object || aClearDefault) aObj = object;
}

void tMemoryMapReader::ReadInterface(const tGUID& aGUID, tRef<iInterface>& aIntf, tMappedObject* aObj, bool aOpt) {
  if (!fBlockOpen) Fail("Must call BeginReadInstance");
  const std::int32_t kind = ReadFieldKind();
  if (kind < 0) return;
  if (kind != fkInstance && kind != fkInterface && kind != fkHardCopy && kind != fkSoftCopy) Fail("Wrong field kind");
  // A caller that asks for a specific interface gets a tObjectMapping naming the target; one that
  // asks for iBaseInterface gets the object itself.
  const bool placeholder = (kind == fkHardCopy || kind == fkSoftCopy) && !(aGUID == kIID_iBaseInterface);
  tMappedObject* object = ReadReference(kind, fkInterface, placeholder, aObj);
  tRef<iInterface> hold;
  // The new mapping has no reference yet. Holding one here frees it on return if QueryInterface
  // grants none.
  if (placeholder) hold = tRef<iInterface>(static_cast<iInterface*>(object));
  if (!object) {
    // With aOpt a nil in the image leaves the current reference in place.
    if (!aOpt) aIntf = nullptr;
    return;
  }
  HandOutShared(object);
  tRef<iInterface> result;
  // The result code is not needed: if the interface is not offered, the reference stays nil and
  // the caller receives nil.
  object->QueryInterface(aGUID, result);
  aIntf = result;
}

void tMemoryMapReader::ReadInterface(tRef<iBaseInterface>& aIntf, bool aOpt) {
  // Starts from the current reference, so that an absent field or an optional nil hands the same
  // one back.
  tRef<iInterface> intf = aIntf ? tRef<iInterface>(static_cast<iInterface*>(aIntf.Get())) : tRef<iInterface>();
  ReadInterface(kIID_iBaseInterface, intf, nullptr, aOpt);
  aIntf = Supports<iBaseInterface>(intf);
}

void tMemoryMapReader::ReadList(std::uint8_t aFlag, tInterfaceList& aList, bool aClearDefault) {
  const tField field = OpenField(aFlag, fkList);
  if (field == tField::Default && aClearDefault) aList.clear();
  if (field != tField::Present) return;
  const std::int32_t number = ReadInt32();
  if (number == 0) {
    aList.clear();
    return;
  }
  if (number < 0 || std::size_t(number) > fListList.size()) Fail("Corrupted list index");
  const std::vector<std::int32_t> numbers = fListList[std::size_t(number) - 1];
  tInterfaceList list;
  list.reserve(numbers.size());
  for (const std::int32_t element : numbers) {
    tRef<iInterface> intf;
    // Read for nil elements too, since each element has its own field and skipping one would shift
    // those after it.
    ReadInterface(kIID_iBaseInterface, intf, nullptr, false);
    tRef<iBaseInterface> item = Supports<iBaseInterface>(intf);
    if (element == 0) {
      list.emplace_back();
      continue;
    }
    if (!item) Fail(kObjectIndex1);
    tMappedObject* object = item->GetMappedObject();
    tSlot& slot = fSlots[std::size_t(element) - 1];
    if (object != slot.Object && !dynamic_cast<tObjectMapping*>(object)) {
      // Only a blank slot that nobody has read or claimed may be replaced; otherwise the field and
      // the number name two different objects.
      if (slot.Owner != tOwner::Reader || slot.Started || !slot.Object->Unassigned()) Fail(kObjectIndex2);
      // The element stands for a numbered object never read (a soft copy):
      // that one goes, and the number means the element from now on.
      fSlotIndex.erase(slot.Object);
      delete slot.Object;
      slot.Object = object;
      // The element is held by its references or its registration, so the reader must not free it.
      slot.Owner = tOwner::Caller;
      slot.Started = true;
      if (!FindSlot(object)) fSlotIndex[object] = std::size_t(element) - 1;
    }
    list.push_back(std::move(item));
  }
  // Assigned only when complete, so a read that fails half-way leaves the caller's list as it was.
  aList = std::move(list);
}

void tMemoryMapReader::FreeStrayObjects() {
  std::vector<tSlot> slots;
  // Emptied before anything is freed: if a destructor raises, no slot with a freed object is left
  // for the next call.
  slots.swap(fSlots);
  fSlotIndex.clear();
  // Last first: an object's record comes after those of the objects that
  // hold it, and freeing a holder may free what it holds.
  for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot) {
    tMappedObject* object = slot->Object;
    // Skips what has been handed out, and what went together with a holder freed earlier in this
    // loop.
    if (!object || slot->Owner != tOwner::Reader || !tMappedObject::IsLive(object)) continue;
    if (object->Unassigned()) {
      // Nothing else can hold a blank object, because ReadReference refuses to hand out one that
      // was never read.
      delete object;
    } else if (object->IsRefCounted()) {
      // Out of the list already: giving the reference back frees an object
      // that nothing else holds.
      object->_AddRef();
      object->_Release();
    } else if (!detail::IsRegisteredMetaData(object)) {
      delete object;
    }
  }
  fObjectList.clear();
}

void tMemoryMapReader::AddMustResolve(std::vector<std::string>& aMustResolve, tMappedObject* aObject) {
  if (OnAddMustResolve) OnAddMustResolve(aMustResolve, aObject);
}

// ---- Start-up and shut-down ----

namespace detail {

void StartUpMemoryMapFiler() {
  // Replacing is allowed, so a repeated start-up does not raise over names already registered.
  RegisterMappedClass(&tObjectMapping::Class, true);
  RegisterMappedClass(&tNamedInterfaceList::Class, true);
}

void ShutDownMemoryMapFiler(const std::function<void(const std::string&)>& aReport) {
  // Runs each release on its own, so that a standard exception in one is reported and the next
  // still runs.
  auto step = [&](const char* aName, auto aFree) {
    try {
      aFree();
    } catch (const std::exception& e) {
      if (aReport) aReport(std::string("Exception destroying ") + aName + ": " + e.what());
    }
  };
  step("gMappedClassIndex", [] { gMappedClassIndex.reset(); });
  step("gMappedClassList", [] { gMappedClassList.reset(); });
  // Comes before the count below, so objects held only by the metadata do not show up as left
  // over.
  step("gMetaDataList", [] { FreeMetaDataList(); });
  // Raising here, while the process ends, would abort it.
  if (const std::int32_t live = tMappedObject::LiveCount(); live > 0 && aReport)
    aReport("Instance count " + std::to_string(live));
}

}  // namespace detail

}  // namespace Kvarn::SecureStorage
