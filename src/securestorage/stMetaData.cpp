/*
 * Keeps mapped objects findable by module name and identifier, and moves whole modules to and from
 * module files. An object is filed through RegisterAsMetaData, which picks the current manager,
 * gets or makes the module's list there and adds the object with a reference. Look-ups go the
 * other way and may load: a missing module can be created from its registered class, and a missing
 * identifier makes the manager read further images of the file it is loading. That works because
 * the load position lives in the manager, so a look-up made in the middle of a load advances the
 * same position.
 */
#include "stMetaData.h"

#include <algorithm>
#include <cstring>

namespace Kvarn::inline SecureStorage {
namespace {

const char kNeedsQualifiedName[] = "Meta data registration requires a qualified type name";

// The run-time manager, made on first use and owned here until FreeMetaDataList.
std::unique_ptr<tMetaDataManager> gMetaDataList;
// Not owned: the compile-time manager enters itself on construction and withdraws on destruction.
// While set, it takes precedence over the run-time one.
tMetaDataManager* gDesignTimeManager = nullptr;

// Orders module names with only a-z folded to upper case; other bytes compare by unsigned value,
// whatever the locale. The sorted module list depends on this order, so a change here must hold
// for insertion and search alike.
int CompareTextAscii(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  // A name that is a prefix of the other sorts first: "ab" against "ABC" matches for two
  // characters, then 2 < 3 gives -1.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

tMetaDataManager& MetaDataRunTimeManager() {
  if (!gMetaDataList) gMetaDataList = std::make_unique<tMetaDataManager>(false);
  return *gMetaDataList;
}

// The module file's header: magic and name as UTF-16LE, then the count.
constexpr std::size_t kModuleHeaderSize = 84;
// 16 bytes of magic, 32 units of 2 bytes and a 4-byte count make 16 + 64 + 4 = 84, which puts the
// count at offset 80.
constexpr std::size_t kModuleNameUnits = 32;
constexpr char kModuleMagic[] = "SCT3MMFF";

// Module names are 8-bit texts: each byte is one code unit of the file.
void PutModuleHeader(std::uint8_t (&aHeader)[kModuleHeaderSize], const std::string& aName, std::int32_t aCount) {
  // The zeros serve as the high byte of each code unit and as the padding that ends a short name.
  std::fill(std::begin(aHeader), std::end(aHeader), std::uint8_t(0));
  for (std::size_t i = 0; i < 8; ++i) aHeader[2 * i] = std::uint8_t(kModuleMagic[i]);
  // A longer name is cut to 32 units without an error. A name of exactly 32 has no terminator, and
  // ModuleNameOf then stops at its bound.
  const std::size_t units = std::min(aName.size(), kModuleNameUnits);
  for (std::size_t i = 0; i < units; ++i) aHeader[16 + 2 * i] = static_cast<std::uint8_t>(aName[i]);
  std::memcpy(aHeader + 80, &aCount, 4);
}

bool IsModuleMagic(const std::uint8_t* aHeader) {
  for (std::size_t i = 0; i < 8; ++i)
    if (aHeader[2 * i] != std::uint8_t(kModuleMagic[i]) || aHeader[2 * i + 1] != 0) return false;
  return true;
}

std::string ModuleNameOf(const std::uint8_t* aHeader) {
  std::string name;
  for (std::size_t i = 0; i < kModuleNameUnits; ++i) {
    // Low byte first: the bytes 0x41, 0x00 give 0x41, "A". A unit above 0xFF has no 8-bit form and
    // becomes a question mark.
    const std::uint16_t unit = std::uint16_t(aHeader[16 + 2 * i] | aHeader[17 + 2 * i] << 8);
    if (unit == 0) break;
    name += unit <= 0xFF ? char(unit) : '?';
  }
  return name;
}

}  // namespace

// ---- Registration of a mapped object ----

void tMappedObject::RegisterAsMetaData(const std::string& aModuleName, const std::string& aIdentifier) {
  // Checked before anything changes, so a refused call leaves the object filed as it was.
  if (aModuleName.empty()) throw eMappedObjectError(kNeedsQualifiedName);
  // The reference of the list left is given back once the object is filed
  // again (or failed to be), so that an object that only that list held
  // outlives the move; the give-back may free it, and is the last use.
  struct tGiveBack {
    tMappedObject* Object = nullptr;
    ~tGiveBack() {
      if (Object) Object->_Release();
    }
  } giveBack;
  // Asks for an existing manager so that leaving a list never creates one. Remove drops the entry
  // without releasing it, which is why the reference passes to giveBack.
  if (fExportAsMetaData)
    if (tMetaDataManager* manager = ExistingMetaDataManager())
      if (tMetaDataList* list = manager->GetModules(fModuleName); list && list->Remove(this)) giveBack.Object = this;
  // The cached image was written under the old registration; WithCache writes a new one at the
  // next look-up.
  fCacheMap.reset();
  fExportAsMetaData = true;
  fModuleName = aModuleName;
  if (!aIdentifier.empty()) fIdentifier = aIdentifier;
  // Objects read from an image keep the order they were read in.
  const bool keepSorted = !fLoaded;
  // The type name stands in for a missing identifier. If that is empty too, Add throws.
  if (!fLoaded && fIdentifier.empty()) fIdentifier = fTypeName;
  MetaDataManager().ModuleFor(aModuleName).Add(this, keepSorted);
}

// ---- tMetaDataList ----

tMetaDataList::~tMetaDataList() {
  // The entries are taken out first, so code run by the objects' destructors finds this list empty
  // and cannot disturb the loop.
  const auto items = std::move(fList);
  fList.clear();
  for (const auto& [identifier, object] : items) {
    try {
      if (!tMappedObject::IsLive(object)) continue;
      // Cleared before the object goes, because the destructor of an exported object tries to
      // leave its module list.
      object->SetExportAsMetaData(false);
      if (object->IsRefCounted())
        object->_Release();
      else
        delete object;
    } catch (...) {
      // One object that fails to go keeps no other from going.
    }
  }
}

// Identifiers match byte for byte, case included, unlike module names. The binary search is valid
// only while fSorted holds; otherwise the first match in list order counts.
std::int32_t tMetaDataList::IndexOfIdentifier(const std::string& aIdentifier) const {
  if (fSorted) {
    const auto found = std::lower_bound(fList.begin(), fList.end(), aIdentifier,
                                        [](const auto& item, const std::string& id) { return item.first < id; });
    return found != fList.end() && found->first == aIdentifier ? std::int32_t(found - fList.begin()) : -1;
  }
  for (std::size_t i = 0; i < fList.size(); ++i)
    if (fList[i].first == aIdentifier) return std::int32_t(i);
  return -1;
}

// The new index is the position after removal: in A, B, C, moving 0 to 2 gives B, C, A.
void tMetaDataList::MoveItem(std::int32_t aCurIndex, std::int32_t aNewIndex) {
  const std::int32_t count = ItemCount();
  if (aCurIndex < 0 || aCurIndex >= count || aNewIndex < 0 || aNewIndex >= count)
    throw eStringListError("List index out of bounds (" + std::to_string(aCurIndex < 0 || aCurIndex >= count ? aCurIndex : aNewIndex) + ")");
  // A hand-made order breaks the binary search, so look-ups turn linear from here.
  fSorted = false;
  auto item = std::move(fList[std::size_t(aCurIndex)]);
  fList.erase(fList.begin() + aCurIndex);
  fList.insert(fList.begin() + aNewIndex, std::move(item));
}

// Gives the object back with its image in place, writing it on first demand. The cache is attached
// only after the write has succeeded, so a failed write leaves the object without one.
tMappedObject* tMetaDataList::WithCache(tMappedObject* aObject) {
  if (!tMappedObject::IsLive(aObject)) throw eMappedObjectError("Invalid instance");
  if (!aObject->CacheMap()) {
    auto cache = std::make_unique<tSecureMemoryStream>();
    tMemoryMapWriter writer(*cache);
    writer.WriteModule(aObject);
    cache->SetPosition(0);
    aObject->SetCacheMap(std::move(cache));
  }
  return aObject;
}

tMappedObject* tMetaDataList::GetItems(const std::string& aIdentifier) {
  const std::int32_t index = IndexOfIdentifier(aIdentifier);
  return index < 0 ? nullptr : WithCache(fList[std::size_t(index)].second);
}

tMappedObject* tMetaDataList::GetItemsByIndex(std::int32_t aIndex) {
  if (aIndex < 0 || aIndex >= ItemCount()) throw eStringListError("List index out of bounds (" + std::to_string(aIndex) + ")");
  return WithCache(fList[std::size_t(aIndex)].second);
}

// Files the object under its identifier and takes one reference, which does nothing for a plain
// object: the list then owns it. An identifier already present has its object replaced at the same
// position.
void tMetaDataList::Add(tMappedObject* aObject, bool aKeepSorted) {
  if (!tMappedObject::IsLive(aObject)) throw eMappedObjectError("Invalid instance");
  const std::string& identifier = aObject->GetIdentifier();
  if (identifier.empty()) throw eMappedObjectError(kNeedsQualifiedName);
  // Must precede the search below, which picks its method by this flag.
  if (!aKeepSorted) fSorted = false;
  const std::int32_t index = IndexOfIdentifier(identifier);
  if (index < 0) {
    auto at = fList.end();
    if (fSorted)
      at = std::lower_bound(fList.begin(), fList.end(), identifier,
                            [](const auto& item, const std::string& id) { return item.first < id; });
    fList.insert(at, {identifier, aObject});
    aObject->_AddRef();
    return;
  }
  tMappedObject* old = fList[std::size_t(index)].second;
  // Filing the same object again must not take a second reference.
  if (old == aObject) return;
  fList[std::size_t(index)].second = aObject;
  aObject->_AddRef();
  // Cleared before the release, which may destroy the old object; its destructor would otherwise
  // look for its module list.
  old->SetExportAsMetaData(false);
  // The result tells the kinds apart: -1 is a plain object, deleted here; 0 is a counted one that
  // has freed itself and must not be touched; above 0 others still hold it, and it is notified.
  const std::int32_t left = old->_Release();
  if (left == -1)
    delete old;
  else if (left > 0)
    old->ReleaseNotify();
}

// Unlike GetItemsByIndex, neither checks that the object is live nor builds its image;
// SaveModuleToStream makes its own check.
tMappedObject* tMetaDataList::ObjectAt(std::int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= ItemCount()) throw eStringListError("List index out of bounds (" + std::to_string(aIndex) + ")");
  return fList[std::size_t(aIndex)].second;
}

bool tMetaDataList::Holds(const tMappedObject* aObject) const {
  return std::any_of(fList.begin(), fList.end(), [&](const auto& item) { return item.second == aObject; });
}

// Drops the entry without releasing the object: the list's reference becomes the caller's to give
// back.
bool tMetaDataList::Remove(const tMappedObject* aObject) {
  return std::erase_if(fList, [&](const auto& item) { return item.second == aObject; }) > 0;
}

// ---- tMetaDataManager ----

tMetaDataManager::tMetaDataManager(bool aCompileTime) : fCompileTime(aCompileTime) {
  if (aCompileTime) gDesignTimeManager = this;
}

tMetaDataManager::~tMetaDataManager() {
  // Withdrawn before unloading, so look-ups made while the objects are destroyed do not reach this
  // manager through the global.
  if (gDesignTimeManager == this) gDesignTimeManager = nullptr;
  UnloadAll();
}

// Gives the module's index, or when not found the place where it belongs. With "Alpha" and "Gamma"
// present, "beta" gives 1 and aFound false, and ModuleFor inserts there to keep the order.
std::int32_t tMetaDataManager::IndexOfModule(const std::string& aName, bool& aFound) const {
  const auto at = std::lower_bound(fModules.begin(), fModules.end(), aName, [](const auto& module, const std::string& name) {
    return CompareTextAscii(module.first, name) < 0;
  });
  aFound = at != fModules.end() && CompareTextAscii(at->first, aName) == 0;
  return std::int32_t(at - fModules.begin());
}

tMetaDataList* tMetaDataManager::GetModules(const std::string& aName) const {
  bool found;
  const std::int32_t index = IndexOfModule(aName, found);
  return found ? fModules[std::size_t(index)].second.get() : nullptr;
}

// The list keeps the spelling it was first made with; a name differing only in ASCII case reaches
// the same list. Lists are held by pointer, so the reference stays good when later modules shift
// the entries.
tMetaDataList& tMetaDataManager::ModuleFor(const std::string& aName) {
  bool found;
  const std::int32_t index = IndexOfModule(aName, found);
  if (!found) fModules.insert(fModules.begin() + index, {aName, std::make_unique<tMetaDataList>()});
  return *fModules[std::size_t(index)].second;
}

std::string tMetaDataManager::GetModuleNames(std::int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= ModuleCount()) throw eStringListError("List index out of bounds (" + std::to_string(aIndex) + ")");
  return fModules[std::size_t(aIndex)].first;
}

// Reads on through the file being loaded until the object turns up or the images run out, so an
// object may refer to one stored later. The list is looked up afresh on each pass because loading
// can replace it.
tMappedObject* tMetaDataManager::FindInModule(const std::string& aModuleName, const std::string& aIdentifier) {
  for (;;) {
    tMetaDataList* list = GetModules(aModuleName);
    if (tMappedObject* found = list ? list->GetItems(aIdentifier) : nullptr) return found;
    if (!LoadNextImage()) return nullptr;
  }
}

tMappedObject* tMetaDataManager::FindLoading(const std::string& aModuleName, const std::string& aIdentifier) {
  bool loaded = false;
  const tMetaDataModuleClass dataModule = RegisteredModule(aModuleName);
  // A module whose file is being read is not created again, which would start the same load inside
  // itself.
  if (dataModule && CompareTextAscii(aModuleName, fCurrentlyLoading) != 0) {
    // The module object is needed just for what its creation does; success is judged by whether
    // the module's list now exists.
    dataModule->Create().reset();
    loaded = GetModules(aModuleName) != nullptr;
  } else if (OnModuleNotLoaded) {
    OnModuleNotLoaded(*this, aModuleName, loaded);
  }
  if (loaded) return FindInModule(aModuleName, aIdentifier);
  // The wanted module may be the one being loaded with no object filed yet; one more image can
  // bring its list into being.
  if (LoadNextImage() && GetModules(aModuleName)) return FindInModule(aModuleName, aIdentifier);
  return nullptr;
}

tMappedObject* tMetaDataManager::FindMetaData(const std::string& aModuleName, const std::string& aIdentifier) {
  if (GetModules(aModuleName)) return FindInModule(aModuleName, aIdentifier);
  try {
    return FindLoading(aModuleName, aIdentifier);
  } catch (...) {
    // The run-time manager has no other to turn to, which also ends the recursion. For another
    // manager, the first error is thrown again when the run-time one finds nothing.
    if (this == gMetaDataList.get()) throw;
    // Another manager may hold what this one could not load.
    if (tMappedObject* found = MetaDataRunTimeManager().FindMetaData(aModuleName, aIdentifier)) return found;
    throw;
  }
}

tMappedObject* tMetaDataManager::MustFindMetaData(const std::string& aModuleName, const std::string& aIdentifier) {
  tMappedObject* object = FindMetaData(aModuleName, aIdentifier);
  if (!object) throw eMappedObjectError("MetaData " + aModuleName + "." + aIdentifier + " is not registered");
  return object;
}

// Splits at the first dot: "Mod.Type.Inner" is looked up as "Type.Inner" in "Mod". Without a dot
// the module name is empty.
tMappedObject* tMetaDataManager::MustFindMetaData(const std::string& aQualifiedTypeName) {
  const std::size_t dot = aQualifiedTypeName.find('.');
  if (dot == std::string::npos) return MustFindMetaData({}, aQualifiedTypeName);
  return MustFindMetaData(aQualifiedTypeName.substr(0, dot), aQualifiedTypeName.substr(dot + 1));
}

void tMetaDataManager::UnloadAll() {
  // Out of the list first: the objects' destructors look their module up.
  auto modules = std::move(fModules);
  fModules.clear();
  modules.clear();
}

// ---- Module files ----

tMetaDataModuleClass tMetaDataManager::RegisteredModule(const std::string& aName) const {
  for (const auto& [name, module] : fMetaDataModules)
    if (CompareTextAscii(name, aName) == 0) return module;
  return nullptr;
}

void tMetaDataManager::RegisterMetaDataModule(tMetaDataModuleClass aModule) {
  if (!aModule) return;
  const std::string name = aModule->ModuleRegName();
  // A second class under the same name takes over the entry and its place in the loading order.
  for (auto& entry : fMetaDataModules)
    if (CompareTextAscii(entry.first, name) == 0) {
      entry.second = aModule;
      return;
    }
  fMetaDataModules.emplace_back(name, aModule);
}

void tMetaDataManager::LoadAllModules() {
  // Works on a copy, since creating a module may register others and so change the list being
  // walked.
  const auto modules = fMetaDataModules;
  for (const auto& entry : modules) entry.second->Create().reset();
  fMetaDataModules.clear();
}

bool tMetaDataManager::LoadNextImage() {
  // The index is that of the last image begun, -1 before the first. With a count of 2, images 0
  // and 1 are read, then 1 + 1 >= 2 ends it.
  if (!fCurrentLoadStream || fCurrentLoadIndex + 1 >= fCurrentLoadCount) return false;
  // Advanced before the read, so a look-up made during it goes on to the following image and does
  // not count this one twice.
  ++fCurrentLoadIndex;
  tMemoryMapReader reader(*fCurrentLoadStream);
  reader.Read(nullptr);
  tMappedObject* top = reader.TopObject();
  const bool filed = detail::IsRegisteredMetaData(top);
  // A counted object goes with its last reference; a plain one filed as
  // metadata belongs to its module list.
  auto settle = [&] {
    if (top->IsRefCounted()) {
      // Taking and giving back a reference frees an object nobody holds (0, 1, 0) and leaves a
      // filed one as it was (1, 2, 1).
      top->_AddRef();
      top->_Release();
    } else if (!filed) {
      delete top;
    }
  };
  if (!top->ExportAsMetaData()) {
    settle();
    throw eMappedObjectError("Non-exported object in list");
  }
  reader.FreeStrayObjects();
  settle();
  return true;
}

void tMetaDataManager::LoadModuleFromStream(tStream& aStream) {
  std::uint8_t header[kModuleHeaderSize];
  std::int32_t got = 0;
  // A stream may deliver fewer bytes than asked for, so reading goes on until the header is full
  // or nothing more comes.
  while (got < std::int32_t(kModuleHeaderSize)) {
    const std::int32_t n = aStream.Read(header + got, std::int32_t(kModuleHeaderSize) - got);
    if (n <= 0) break;
    got += n;
  }
  if (got < std::int32_t(kModuleHeaderSize) || !IsModuleMagic(header)) throw eMemoryMapFilerError("Bad mmf format");
  const std::string name = ModuleNameOf(header);
  std::int32_t count;
  std::memcpy(&count, header + 80, 4);

  bool found;
  const std::int32_t index = IndexOfModule(name, found);
  if (found) {
    // The module's entry leaves fModules before its objects are destroyed, so their destructors
    // cannot find a list that is half gone.
    std::unique_ptr<tMetaDataList> old = std::move(fModules[std::size_t(index)].second);
    fModules.erase(fModules.begin() + index);
    old.reset();
  }

  // Loads nest: a look-up during this load may read another module file.
  struct tLoadState {
    tMetaDataManager& Manager;
    std::string Loading;
    tStream* Stream;
    std::int32_t Index, Count;
    // Runs on an exception too, so a failed inner load still lets the outer one continue at its
    // own position.
    ~tLoadState() {
      Manager.fCurrentlyLoading = Loading;
      Manager.fCurrentLoadStream = Stream;
      Manager.fCurrentLoadIndex = Index;
      Manager.fCurrentLoadCount = Count;
    }
  } saved{*this, fCurrentlyLoading, fCurrentLoadStream, fCurrentLoadIndex, fCurrentLoadCount};
  fCurrentlyLoading = name;
  fCurrentLoadStream = &aStream;
  fCurrentLoadIndex = -1;
  fCurrentLoadCount = std::max(count, 0);
  // Nested look-ups may have read some images already; the loop takes those that remain.
  while (LoadNextImage()) {
  }
}

void tMetaDataManager::SaveModuleToStream(const std::string& aName, tStream& aStream) {
  tMetaDataList* list = GetModules(aName);
  if (!list) throw eMemoryMapFilerError("Module " + aName + " is empty");
  // Collected before writing because the count in the header must equal the number of images that
  // follow. Objects without a module name are left out of both.
  std::vector<tMappedObject*> objects;
  for (std::int32_t i = 0; i < list->ItemCount(); ++i) {
    tMappedObject* object = list->ObjectAt(i);
    if (!tMappedObject::IsLive(object)) throw eMappedObjectError("Invalid instance");
    if (!object->GetModuleName().empty()) objects.push_back(object);
  }
  std::uint8_t header[kModuleHeaderSize];
  PutModuleHeader(header, aName, std::int32_t(objects.size()));
  if (aStream.Write(header, std::int32_t(kModuleHeaderSize)) != std::int32_t(kModuleHeaderSize))
    throw eStreamError("Stream write error");
  for (tMappedObject* object : objects) {
    // A writer for each object makes each image complete in itself, as LoadNextImage reads them
    // with a new reader each time.
    tMemoryMapWriter writer(aStream);
    writer.WriteModule(object);
  }
}

tMetaDataManager& MetaDataManager() { return gDesignTimeManager ? *gDesignTimeManager : MetaDataRunTimeManager(); }

// Creates nothing and may give nil, which suits callers that are only leaving or checking a list.
tMetaDataManager* ExistingMetaDataManager() { return gDesignTimeManager ? gDesignTimeManager : gMetaDataList.get(); }

// ---- tObjectMapping ----

const tMappedClassOf<tObjectMapping> tObjectMapping::Class("tObjectMapping", &tMappedObject::Class);

tObjectMapping::tObjectMapping(bool aUnassigned, tMappedClass aClass) : tBaseInterfacedObject(aUnassigned, aClass) {}

std::int32_t tObjectMapping::_Release() {
  // fetch_sub gives the count before the decrement, so 1 becomes 0 and frees the object. The
  // result is kept in a local because the member is gone after the delete.
  const std::int32_t count = fRefCount.fetch_sub(1) - 1;
  if (count == 0) delete this;
  return count;
}

namespace detail {
// The export flag alone does not prove filing: the module's list must hold this very object, not
// just one with its identifier.
bool IsRegisteredMetaData(const tMappedObject* aObject) {
  if (!aObject->ExportAsMetaData()) return false;
  tMetaDataManager* manager = ExistingMetaDataManager();
  tMetaDataList* list = manager ? manager->GetModules(aObject->GetModuleName()) : nullptr;
  return list && list->Holds(aObject);
}

void FreeMetaDataList() {
  // Empties the global first, so destructors running during the teardown do not find the dying
  // manager through it.
  std::unique_ptr<tMetaDataManager> manager = std::move(gMetaDataList);
  manager.reset();
}
}  // namespace detail

}  // namespace Kvarn::SecureStorage
