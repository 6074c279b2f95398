#pragma once

// Named metadata: mapped objects filed under a module name and an
// identifier, each keeping its own image as a cache, to which other images
// refer by name (hard and soft copies).
//
// The process-wide manager is the design-time manager while one lives,
// else gMetaDataList, the run-time manager, made on first use and freed at
// the serialiser's shut-down.

#include "stMemoryMapFiler.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kvarn::SecureStorage {

/// The metadata objects of one module, by identifier (case-sensitive, no
/// duplicates). Objects read from an image keep the order they were read
/// in: adding them switches the sorting off.
class tMetaDataList {
public:
  tMetaDataList() = default;
  /// Releases its objects: a live plain object is freed, a counted one
  /// loses the list's reference; failures are ignored.
  ~tMetaDataList();
  tMetaDataList(const tMetaDataList&) = delete;
  tMetaDataList& operator=(const tMetaDataList&) = delete;

  std::int32_t ItemCount() const { return std::int32_t(fList.size()); }
  /// -1 when absent.
  std::int32_t IndexOfIdentifier(const std::string& aIdentifier) const;
  /// Switches the sorting off, then moves.
  void MoveItem(std::int32_t aCurIndex, std::int32_t aNewIndex);
  /// Both make sure the object has its cache map; nil when absent.
  /// "Invalid instance" for an object that no longer lives.
  tMappedObject* GetItems(const std::string& aIdentifier);
  tMappedObject* GetItemsByIndex(std::int32_t aIndex);
  bool Sorted() const { return fSorted; }

  /// Files the object under its identifier, with the list's sorting kept
  /// or switched off; replaces an object filed under the same identifier.
  void Add(tMappedObject* aObject, bool aKeepSorted);
  /// Whether the object is filed here; makes no cache.
  bool Holds(const tMappedObject* aObject) const;
  /// Forgets the object (it is being destroyed).
  void Remove(const tMappedObject* aObject);

private:
  tMappedObject* WithCache(tMappedObject* aObject);
  std::vector<std::pair<std::string, tMappedObject*>> fList;
  bool fSorted = true;
};

class tMetaDataManager {
public:
  /// With `aCompileTime`, the manager is the design-time manager until it
  /// is destroyed.
  explicit tMetaDataManager(bool aCompileTime = false);
  ~tMetaDataManager();
  tMetaDataManager(const tMetaDataManager&) = delete;
  tMetaDataManager& operator=(const tMetaDataManager&) = delete;

  /// The object of that module and identifier among the modules already
  /// registered; nil when none.
  tMappedObject* FindMetaData(const std::string& aModuleName, const std::string& aIdentifier);
  /// "MetaData %s.%s is not registered" when none.
  tMappedObject* MustFindMetaData(const std::string& aModuleName, const std::string& aIdentifier);
  /// Splits at the first "." (module before, identifier after; without a
  /// dot the whole text is the identifier).
  tMappedObject* MustFindMetaData(const std::string& aQualifiedTypeName);
  /// Releases every module's objects and forgets the modules.
  void UnloadAll();
  std::int32_t ModuleCount() const { return std::int32_t(fModules.size()); }
  /// eStringListError outside the list.
  std::string GetModuleNames(std::int32_t aIndex) const;
  /// Nil when the module is unknown (names compared without regard to case).
  tMetaDataList* GetModules(const std::string& aName) const;
  /// The module's list, made when new.
  tMetaDataList& ModuleFor(const std::string& aName);

private:
  std::int32_t IndexOfModule(const std::string& aName, bool& aFound) const;
  std::vector<std::pair<std::string, std::unique_ptr<tMetaDataList>>> fModules;
  bool fCompileTime;
};

/// The process-wide manager: the design-time one, else gMetaDataList.
tMetaDataManager& MetaDataManager();
/// The manager if one exists; never makes one.
tMetaDataManager* ExistingMetaDataManager();

/// A named placeholder for a reference not resolved: a counted mapped
/// object, freed by its last reference.
class tObjectMapping final : public tBaseInterfacedObject {
public:
  static const tMappedClassOf<tObjectMapping> Class;
  explicit tObjectMapping(bool aUnassigned = false, tMappedClass aClass = &Class);

  std::int32_t _AddRef() noexcept override { return fRefCount.fetch_add(1) + 1; }
  std::int32_t _Release() override;
  bool IsRefCounted() const override { return true; }
  std::int32_t RefCount() const { return fRefCount.load(); }

private:
  std::atomic<std::int32_t> fRefCount{0};
};

namespace detail {
/// Frees gMetaDataList.
void FreeMetaDataList();
}  // namespace detail

}  // namespace Kvarn::SecureStorage
