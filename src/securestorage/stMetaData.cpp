#include "stMetaData.h"

#include <algorithm>

namespace Kvarn::SecureStorage {
namespace {

const char kNeedsQualifiedName[] = "Meta data registration requires a qualified type name";

std::unique_ptr<tMetaDataManager> gMetaDataList;
tMetaDataManager* gDesignTimeManager = nullptr;

int CompareTextAscii(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

// ---- Registration of a mapped object ----

void tMappedObject::RegisterAsMetaData(const std::string& aModuleName, const std::string& aIdentifier) {
  if (aModuleName.empty()) throw eMappedObjectError(kNeedsQualifiedName);
  if (fExportAsMetaData)
    if (tMetaDataManager* manager = ExistingMetaDataManager())
      if (tMetaDataList* list = manager->GetModules(fModuleName)) list->Remove(this);
  fCacheMap.reset();
  fExportAsMetaData = true;
  fModuleName = aModuleName;
  if (!aIdentifier.empty()) fIdentifier = aIdentifier;
  // Objects read from an image keep the order they were read in.
  const bool keepSorted = !fLoaded;
  if (!fLoaded && fIdentifier.empty()) fIdentifier = fTypeName;
  MetaDataManager().ModuleFor(aModuleName).Add(this, keepSorted);
}

// ---- tMetaDataList ----

tMetaDataList::~tMetaDataList() {
  const auto items = std::move(fList);
  fList.clear();
  for (const auto& [identifier, object] : items) {
    try {
      if (!tMappedObject::IsLive(object)) continue;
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

void tMetaDataList::MoveItem(std::int32_t aCurIndex, std::int32_t aNewIndex) {
  const std::int32_t count = ItemCount();
  if (aCurIndex < 0 || aCurIndex >= count || aNewIndex < 0 || aNewIndex >= count)
    throw eStringListError("List index out of bounds (" + std::to_string(aCurIndex < 0 || aCurIndex >= count ? aCurIndex : aNewIndex) + ")");
  fSorted = false;
  auto item = std::move(fList[std::size_t(aCurIndex)]);
  fList.erase(fList.begin() + aCurIndex);
  fList.insert(fList.begin() + aNewIndex, std::move(item));
}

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

void tMetaDataList::Add(tMappedObject* aObject, bool aKeepSorted) {
  if (!tMappedObject::IsLive(aObject)) throw eMappedObjectError("Invalid instance");
  const std::string& identifier = aObject->GetIdentifier();
  if (identifier.empty()) throw eMappedObjectError(kNeedsQualifiedName);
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
  if (old == aObject) return;
  fList[std::size_t(index)].second = aObject;
  aObject->_AddRef();
  old->SetExportAsMetaData(false);
  const std::int32_t left = old->_Release();
  if (left == -1)
    delete old;
  else if (left > 0)
    old->ReleaseNotify();
}

bool tMetaDataList::Holds(const tMappedObject* aObject) const {
  return std::any_of(fList.begin(), fList.end(), [&](const auto& item) { return item.second == aObject; });
}

void tMetaDataList::Remove(const tMappedObject* aObject) {
  std::erase_if(fList, [&](const auto& item) { return item.second == aObject; });
}

// ---- tMetaDataManager ----

tMetaDataManager::tMetaDataManager(bool aCompileTime) : fCompileTime(aCompileTime) {
  if (aCompileTime) gDesignTimeManager = this;
}

tMetaDataManager::~tMetaDataManager() {
  if (gDesignTimeManager == this) gDesignTimeManager = nullptr;
  UnloadAll();
}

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

tMappedObject* tMetaDataManager::FindMetaData(const std::string& aModuleName, const std::string& aIdentifier) {
  tMetaDataList* list = GetModules(aModuleName);
  return list ? list->GetItems(aIdentifier) : nullptr;
}

tMappedObject* tMetaDataManager::MustFindMetaData(const std::string& aModuleName, const std::string& aIdentifier) {
  tMappedObject* object = FindMetaData(aModuleName, aIdentifier);
  if (!object) throw eMappedObjectError("MetaData " + aModuleName + "." + aIdentifier + " is not registered");
  return object;
}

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

tMetaDataManager& MetaDataManager() {
  if (gDesignTimeManager) return *gDesignTimeManager;
  if (!gMetaDataList) gMetaDataList = std::make_unique<tMetaDataManager>(false);
  return *gMetaDataList;
}

tMetaDataManager* ExistingMetaDataManager() { return gDesignTimeManager ? gDesignTimeManager : gMetaDataList.get(); }

// ---- tObjectMapping ----

const tMappedClassOf<tObjectMapping> tObjectMapping::Class("tObjectMapping", &tMappedObject::Class);

tObjectMapping::tObjectMapping(bool aUnassigned, tMappedClass aClass) : tBaseInterfacedObject(aUnassigned, aClass) {}

std::int32_t tObjectMapping::_Release() {
  const std::int32_t count = fRefCount.fetch_sub(1) - 1;
  if (count == 0) delete this;
  return count;
}

namespace detail {
void FreeMetaDataList() {
  std::unique_ptr<tMetaDataManager> manager = std::move(gMetaDataList);
  manager.reset();
}
}  // namespace detail

}  // namespace Kvarn::SecureStorage
