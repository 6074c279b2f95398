#pragma once

// Named metadata: mapped objects filed under a module name and an
// identifier, each keeping its own image as a cache, to which other images
// refer by name (hard and soft copies).
//
// The process-wide manager is the design-time manager while one lives,
// else gMetaDataList, the run-time manager, made on first use and freed at
// the serialiser's shut-down.

#include "stMemoryMapFiler.h"
#include "stSecStr.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kvarn::inline SecureStorage {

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
  /// The object at `aIndex` as filed, without making its cache.
  tMappedObject* ObjectAt(std::int32_t aIndex) const;

  /// Files the object under its identifier, with the list's sorting kept
  /// or switched off; replaces an object filed under the same identifier.
  void Add(tMappedObject* aObject, bool aKeepSorted);
  /// Whether the object is filed here; makes no cache.
  bool Holds(const tMappedObject* aObject) const;
  /// Forgets the object without giving back the list's reference: the
  /// caller gives it back (with `_Release`) unless the object is being
  /// destroyed. Whether the list held it.
  bool Remove(const tMappedObject* aObject);

private:
  tMappedObject* WithCache(tMappedObject* aObject);
  std::vector<std::pair<std::string, tMappedObject*>> fList;
  bool fSorted = true;
};

class tMetaDataManager;
class TdmCustomMetaData;

/// A metadata data-module class: the name it registers under and its
/// constructor (which loads the module it carries).
class tMetaDataModuleClassDescriptor {
public:
  virtual std::string ModuleRegName() const = 0;
  virtual std::unique_ptr<TdmCustomMetaData> Create() const = 0;

protected:
  ~tMetaDataModuleClassDescriptor() = default;
};
using tMetaDataModuleClass = const tMetaDataModuleClassDescriptor*;

/// Asked for a module that no list holds: may load it and set `aLoaded`.
using tModuleNotLoadedEvent = std::function<void(tMetaDataManager& aManager, const std::string& aModuleName, bool& aLoaded)>;

/// The modules of metadata, and their files.
///
/// A module file ("SCT3MMFF") is an 84-byte header, the UTF-16LE magic, the
/// module name as at most 32 UTF-16LE code units padded with zeros and the
/// int32 image count, then one memory-map image per object. While a file is
/// read its images are read in order, or earlier, one at a time, when a
/// look-up misses.
class tMetaDataManager {
public:
  /// With `aCompileTime`, the manager is the design-time manager until it
  /// is destroyed.
  explicit tMetaDataManager(bool aCompileTime = false);
  ~tMetaDataManager();
  tMetaDataManager(const tMetaDataManager&) = delete;
  tMetaDataManager& operator=(const tMetaDataManager&) = delete;

  /// The object of that module and identifier, reading what is still to be
  /// read of the module file being loaded, loading the module through its
  /// registered data module or OnModuleNotLoaded; nil when none.
  tMappedObject* FindMetaData(const std::string& aModuleName, const std::string& aIdentifier);
  /// "MetaData %s.%s is not registered" when none.
  tMappedObject* MustFindMetaData(const std::string& aModuleName, const std::string& aIdentifier);
  /// Splits at the first "." (module before, identifier after; without a
  /// dot the whole text is the identifier).
  tMappedObject* MustFindMetaData(const std::string& aQualifiedTypeName);
  /// Reads a module file: "Bad mmf format" (eMemoryMapFilerError) for a
  /// header that is not one; a module of the same name is replaced. A failed
  /// load keeps the images read before the failure.
  void LoadModuleFromStream(tStream& aStream);
  /// Writes the module file of `aName`; "Module %s is empty" when no list
  /// holds it.
  void SaveModuleToStream(const std::string& aName, tStream& aStream);
  /// Files a data-module class under its registration name.
  void RegisterMetaDataModule(tMetaDataModuleClass aModule);
  /// Makes and frees each registered data module (each loads its module),
  /// then forgets the registrations.
  void LoadAllModules();
  /// Releases every module's objects and forgets the modules.
  void UnloadAll();
  std::int32_t ModuleCount() const { return std::int32_t(fModules.size()); }
  /// eStringListError outside the list.
  std::string GetModuleNames(std::int32_t aIndex) const;
  /// Nil when the module is unknown (names compared without regard to case).
  tMetaDataList* GetModules(const std::string& aName) const;
  /// The module's list, made when new.
  tMetaDataList& ModuleFor(const std::string& aName);
  const std::string& CurrentlyLoading() const { return fCurrentlyLoading; }

  tModuleNotLoadedEvent OnModuleNotLoaded;

private:
  std::int32_t IndexOfModule(const std::string& aName, bool& aFound) const;
  tMappedObject* FindInModule(const std::string& aModuleName, const std::string& aIdentifier);
  tMappedObject* FindLoading(const std::string& aModuleName, const std::string& aIdentifier);
  tMetaDataModuleClass RegisteredModule(const std::string& aName) const;
  /// Reads the next image of the file being loaded; false when there is
  /// none left (or no file).
  bool LoadNextImage();

  std::vector<std::pair<std::string, std::unique_ptr<tMetaDataList>>> fModules;
  std::vector<std::pair<std::string, tMetaDataModuleClass>> fMetaDataModules;
  tStream* fCurrentLoadStream = nullptr;
  std::int32_t fCurrentLoadIndex = -1;
  std::int32_t fCurrentLoadCount = 0;
  std::string fCurrentlyLoading;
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

/// A serialisable list of named interfaces, sorted or in insertion order.
/// Names are compared by code unit.
class tNamedInterfaceList final : public tMappedObject {
public:
  struct tItem {
    std::string Name;
    tRef<iBaseInterface> Intf;
  };
  /// Decides between two equal names: `aObj1` is the new object, `aObj2`
  /// the listed one; `aCmpRes` (0 on entry) orders them.
  using tCompareEqualEvent = std::function<void(tNamedInterfaceList& aList, const std::string& aName,
                                                iBaseInterface* aObj1, iBaseInterface* aObj2, std::int32_t& aCmpRes)>;

  static const tMappedClassOf<tNamedInterfaceList> Class;
  explicit tNamedInterfaceList(bool aUnassigned = false, tMappedClass aClass = &Class);

  /// The index of the item; a sorted list that finds the name keeps its item
  /// (dupIgnore) or refuses (dupError: "Named interface list does not
  /// allow duplicates").
  std::int32_t AddObject(const std::string& aStr, tRef<iBaseInterface> aObject);
  /// Binary search by name; with dupAccept the first of equal names. The
  /// position is where the name is or would go.
  bool Find(const std::string& aStr, std::int32_t& aIndex) const;
  /// The same, letting OnCompareEqual decide between equal names.
  bool Find(const std::string& aStr, iBaseInterface* aObject, std::int32_t& aIndex);
  /// -1 when absent.
  std::int32_t IndexOf(const std::string& aStr) const;
  void Delete(std::int32_t aIndex);
  void Clear() { fItems.clear(); }
  /// Sorts by name, equal names by OnCompareEqual, unless marked sorted.
  void Sort();

  std::int32_t Count() const { return std::int32_t(fItems.size()); }
  const std::string& Get(std::int32_t aIndex) const { return Item(aIndex).Name; }
  tRef<iBaseInterface> GetObjects(std::int32_t aIndex) const { return Item(aIndex).Intf; }
  void SetObjects(std::int32_t aIndex, tRef<iBaseInterface> aValue) { Item(aIndex).Intf = std::move(aValue); }
  bool Sorted() const { return fSorted; }
  /// Stores the flag; sorts nothing.
  void SetSorted(bool aValue) { fSorted = aValue; }
  tDuplicates Duplicates() const { return fDuplicates; }
  void SetDuplicates(tDuplicates aValue) { fDuplicates = aValue; }
  const tGUID& BaseInterface() const { return fBaseInterface; }
  void SetBaseInterface(const tGUID& aValue) { fBaseInterface = aValue; }
  std::string GetCommaText() const;
  /// Replaces the items by the names of the text, with no objects.
  void SetCommaText(const std::string& aText);

  /// The base block, then flag 0x80 when there are items: their count and
  /// each name and object (a soft copy).
  void ReadFromFiler(tMemoryMapReader& aReader) override;
  void WriteToFiler(tMemoryMapWriter& aWriter) override;

  tCompareEqualEvent OnCompareEqual;

private:
  tItem& Item(std::int32_t aIndex);
  const tItem& Item(std::int32_t aIndex) const;
  void Insert(std::int32_t aIndex, const std::string& aStr, tRef<iBaseInterface> aObject);
  bool Search(const std::string& aStr, iBaseInterface* aObject, bool aAskEvent, std::int32_t& aIndex);

  std::vector<tItem> fItems;
  bool fSorted = false;
  tDuplicates fDuplicates = tDuplicates::dupIgnore;
  tGUID fBaseInterface = kIID_iBaseInterface;
};

/// A data module that carries a module file and hands it to the manager
/// when loaded. What a data module stores is its form: the file's age, name
/// and size and the file's bytes ("Data"). No data module runs at design
/// time here, so the stored bytes are never written back to the file.
class TdmCustomMetaData {
public:
  struct tForm {
    std::int64_t IntFileAge = 0;
    std::string IntFileName;
    std::int64_t IntFileSize = 0;
    /// Stored when the file exists.
    std::optional<tBytes> Data;
  };
  /// The name a component resolves to a full file name; empty when it
  /// cannot.
  using tFileNameResolver = std::function<std::string(const std::string& aComponentName)>;

  TdmCustomMetaData() = default;
  virtual ~TdmCustomMetaData() = default;
  TdmCustomMetaData(const TdmCustomMetaData&) = delete;
  TdmCustomMetaData& operator=(const TdmCustomMetaData&) = delete;

  /// Makes a data module of class `T` whose stored module always goes to
  /// the manager, and reads its form.
  template <class T>
  static std::unique_ptr<T> CreateRegister(const tForm& aForm) {
    auto module = std::make_unique<T>();
    module->fCreateRegister = true;
    module->ReadForm(aForm);
    return module;
  }
  /// The registration name of the class; the base has none.
  static std::string ModuleRegName() { return {}; }

  /// Reads the stored properties, then hands "Data" to the process-wide
  /// manager (LoadModuleFromStream).
  void ReadForm(const tForm& aForm);
  /// The form as the module stores it: "Data" is the loaded module file
  /// while the file on disk is not newer, else the file's own bytes.
  tForm WriteForm() const;
  /// Reads the module file into memory and records its age and size;
  /// eStreamError when it cannot be read.
  void LoadMMF();

  const std::string& Name() const { return fName; }
  void SetName(const std::string& aValue) { fName = aValue; }
  const std::string& FileName() const { return fFileName; }
  void SetFileName(const std::string& aValue);
  bool FullPath() const { return fFullPath; }
  /// True keeps the full file name in FileName, false only its last part.
  void SetFullPath(bool aValue);
  std::int64_t FileSize() const { return fFileSize; }
  /// The file's modification time, seconds since 1970, when it was read.
  std::int64_t FileAge() const { return fFileAge; }
  bool CreateRegisterFlag() const { return fCreateRegister; }
  /// The bytes of the module file as loaded; empty before LoadMMF.
  const tSecureMemoryStream& MMF() const { return fMMF; }
  /// The recorded full name, else the resolver's answer for the module's
  /// name, else FileName against the current folder.
  std::string FullFileName() const;
  static void SetFileNameResolver(tFileNameResolver aResolver);

private:
  std::string fName;
  std::string fFileName, fFullFileName;
  std::int64_t fFileSize = 0, fFileAge = 0;
  bool fFullPath = false;
  bool fCreateRegister = false;
  bool fMMFLoaded = false;
  tSecureMemoryStream fMMF;
};

/// The descriptor of the data-module class `T` (its static ModuleRegName
/// and its stored form, static StoredForm).
template <class T>
class tMetaDataModuleClassOf final : public tMetaDataModuleClassDescriptor {
public:
  std::string ModuleRegName() const override { return T::ModuleRegName(); }
  std::unique_ptr<TdmCustomMetaData> Create() const override {
    auto module = std::make_unique<T>();
    module->ReadForm(T::StoredForm());
    return module;
  }
};

namespace detail {
/// Whether the object is filed in its module's list (mapped objects file
/// themselves with the process-wide manager).
bool IsRegisteredMetaData(const tMappedObject* aObject);
/// Frees gMetaDataList.
void FreeMetaDataList();
}  // namespace detail

}  // namespace Kvarn::SecureStorage
