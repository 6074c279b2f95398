/*
 * Maps algorithm and mode numbers to class descriptors and runs deferred work as those classes
 * come and go. Each tRegistry pairs a list in registration order with a table for direct lookup;
 * Register and Unregister update both and then start a pass over the pending initializations or
 * finalizations. RunPasses drives both kinds of work and copes with being called again from inside
 * an entry. The registries, work lists and provider are globals shared by all functions here, and
 * ShutDownRegistries releases the work and the provider before emptying the tables.
 */
#include "stRegistries.h"

#include "stExceptions.h"
#include "stTestHooks.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Kvarn::inline SecureStorage {
namespace {

// These four sizes match the number of enumerators in the corresponding enums. A new enumerator
// needs its size raised, or classes that report it are refused.
constexpr int kAlgorithms = 11;
constexpr int kModes = 14;
constexpr int kPaddingModes = 12;
constexpr int kHashAlgorithms = 12;

// The class functions are read as their low seven bits.
std::optional<std::size_t> CipherSlot(tCipherClass aClass) {
  // Masking makes a reported 0x82 count as 2, and keeps the value from being negative when it is
  // used as an index.
  const int algorithm = int(aClass->Algorithm()) & 0x7F;
  const int mode = int(aClass->Mode()) & 0x7F;
  if (algorithm >= kAlgorithms || mode >= kModes) return std::nullopt;
  // One row of 14 modes per algorithm: caDES (2) with cmCBC (3) gives 2 * 14 + 3 = 31.
  return std::size_t(algorithm * kModes + mode);
}

std::optional<std::size_t> PaddingSlot(tBlockPaddingClass aClass) {
  const int mode = int(aClass->Mode()) & 0x7F;
  if (mode >= kPaddingModes) return std::nullopt;
  return std::size_t(mode);
}

std::optional<std::size_t> HashSlot(tHashClass aClass) {
  const int algorithm = int(aClass->Algorithm()) & 0x7F;
  if (algorithm >= kHashAlgorithms) return std::nullopt;
  return std::size_t(algorithm);
}

std::string OutsideTable(const tClassDescriptor& aClass) {
  return "Unable to register class " + std::string(aClass.ClassName()) + ": its identifiers lie outside the registry";
}

// A registration list in registration order, without duplicates, and a
// table of slots; empty until the first registration.
template <class C, std::size_t N, std::optional<std::size_t> (*Slot)(C)>
struct tRegistry {
  std::vector<C> List;
  std::array<C, N> Table{};

  void Register(C aClass, const char* aKind) {
    // Must come first, since Slot calls methods through the pointer.
    if (!aClass) throw eClassRegistration(std::string("Unable to register a nil ") + aKind + " class");
    const auto slot = Slot(aClass);
    if (!slot) throw eClassRegistration(OutsideTable(*aClass));
    if (std::find(List.begin(), List.end(), aClass) == List.end()) List.push_back(aClass);
    // The latest registration wins the slot, even for a class already listed. A class displaced
    // this way stays in List.
    Table[*slot] = aClass;
    // Runs after both List and Table are updated, so an initialization waiting for this class can
    // already find it.
    RunInitializations();
  }
  void Unregister(C aClass) {
    if (!aClass) return;
    std::erase(List, aClass);
    // A slot since taken by another class is left alone. Emptying a slot does not bring back a
    // class that was displaced from it earlier.
    if (const auto slot = Slot(aClass); slot && Table[*slot] == aClass) Table[*slot] = nullptr;
    RunFinalizations();
  }
  // Only the upper bound is tested; callers pass indexes built from unsigned enums, which are
  // never negative.
  C Find(int aIndex) const { return aIndex < int(N) ? Table[std::size_t(aIndex)] : nullptr; }
  void Clear() {
    List = {};
    Table.fill(nullptr);
  }
};

// constinit guarantees that these globals are set up before any dynamic initialization, so static
// initializers in other units can already register classes.
constinit tRegistry<tCipherClass, kAlgorithms * kModes, &CipherSlot> gCiphers;
constinit tRegistry<tBlockPaddingClass, kPaddingModes, &PaddingSlot> gPaddings;
constinit tRegistry<tHashClass, kHashAlgorithms, &HashSlot> gHashes;

// Pending initializations (each an iInitialization) and finalizations.
constinit std::vector<tRef<iInterface>> gInitList;
constinit std::vector<tRef<iInterface>> gFiniList;
constinit tRef<iProvider> gProvider;
constinit std::optional<bool> gProviderModule;

bool SameTextAscii(std::string_view a, std::string_view b) {
  // Folds only a to z, independent of the locale; other bytes must match exactly.
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

// One kind of pending work: the initializations or the finalizations.
struct tPass {
  std::vector<tRef<iInterface>>& List;
  bool (*Can)(iInterface&);
  void (*Run)(iInterface&);
  bool Running = false;
  bool RunAgain = false;
};

bool CanInitialize(iInterface& a) {
  auto* i = dynamic_cast<iInitialization*>(&a);
  // An entry without the interface counts as not ready, so it stays in the list.
  return i && i->CanInitialize();
}
// Reached only after CanInitialize has returned true for the same object, so the cast succeeds.
void Initialize(iInterface& a) { dynamic_cast<iInitialization&>(a).Initialize(); }
bool CanFinalize(iInterface& a) {
  auto* f = dynamic_cast<iFinalization*>(&a);
  return f && f->CanFinalize();
}
void Finalize(iInterface& a) { dynamic_cast<iFinalization&>(a).Finalize(); }

constinit tPass gInitPass{gInitList, &CanInitialize, &Initialize};
constinit tPass gFiniPass{gFiniList, &CanFinalize, &Finalize};

// An entry's work may register or unregister classes and so start a nested
// pass; the nested call only asks for one more pass of the running loop, and
// entries are found again by identity, since the list may have changed
// under the running pass.
void RunPasses(tPass& aPass) {
  if (aPass.Running) {
    aPass.RunAgain = true;
    return;
  }
  aPass.Running = true;
  bool progress = true;
  while (progress && !aPass.List.empty()) {
    progress = false;
    aPass.RunAgain = false;
    for (std::size_t i = aPass.List.size(); i-- > 0;) {
      // Work done by an earlier entry may have shortened the list, leaving this index past its
      // end.
      if (i >= aPass.List.size()) continue;
      // This copy holds its own reference, so the object stays alive even if its work removes it
      // from the list.
      const tRef<iInterface> entry = aPass.List[i];
      bool done = false;
      try {
        if (aPass.Can(*entry)) {
          aPass.Run(*entry);
          done = true;
          progress = true;
        }
      } catch (...) {
        // A raising entry is dropped without a word, as one that has run.
        done = true;
      }
      if (done) std::erase(aPass.List, entry);
    }
    // A nested request forces another round even when no entry completed, for example when one
    // registered a class and then raised. Without progress or a request the loop ends, and entries
    // that are not ready wait for a later call.
    progress = progress || aPass.RunAgain;
  }
  aPass.Running = false;
}

// Takes the entries out of the list before releasing them, so that work
// started by a release finds the list already empty.
template <class E>
void ReleaseGuarded(E& aEntries, const char* aName, const std::function<void(const std::string&)>& aReport) {
  auto entries = std::exchange(aEntries, E{});
  std::optional<std::string> failure;
  // A failure does not stop the remaining entries from being released; only the first message is
  // kept for the report.
  const auto release = [&](auto& entry) {
    try {
      entry.Reset();
    } catch (const std::exception& e) {
      if (!failure) failure = e.what();
    } catch (...) {
      if (!failure) failure = "Unknown exception";
    }
  };
  // Lists are recognised by having begin(); a single reference such as gProvider takes the other
  // branch.
  if constexpr (requires { entries.begin(); }) {
    for (auto& entry : entries) release(entry);
  } else {
    release(entries);
  }
  if (failure && aReport) aReport(std::string("Exception destroying ") + aName + ": " + *failure);
}

}  // namespace

// Only an unset value is filled in, so one given earlier through SetProviderModule stands.
bool IsProviderModule() {
  // No module of this program carries a "STPROVIDER" resource.
  if (!gProviderModule) gProviderModule = false;
  return *gProviderModule;
}

tRef<iProvider> GetProvider() { return gProvider; }

void RegisterCipherClass(tCipherClass aClass) { gCiphers.Register(aClass, "cipher"); }

void UnregisterCipherClass(tCipherClass aClass) { gCiphers.Unregister(aClass); }

tCipherClass FindCipherClass(tCipherAlg aAlgorithm, tCipherMode aMode) {
  // Both parts are checked before they are combined: algorithm 0 with mode 14 would otherwise land
  // in slot 14, which belongs to algorithm 1 with mode 0.
  if (int(aAlgorithm) >= kAlgorithms || int(aMode) >= kModes) return nullptr;
  return gCiphers.Find(int(aAlgorithm) * kModes + int(aMode));
}

tCipherClass FindCipherClassByName(std::string_view aAlgorithmName, tCipherMode aMode) {
  // Searches the list rather than the table, so a class that lost its slot to a later one can
  // still be found, and the earlier registration wins.
  for (tCipherClass c : gCiphers.List) {
    if (c->Mode() == aMode && SameTextAscii(c->AlgorithmName(), aAlgorithmName)) return c;
  }
  return nullptr;
}

void RegisterBlockPaddingClass(tBlockPaddingClass aClass) { gPaddings.Register(aClass, "padding"); }

void UnregisterBlockPaddingClass(tBlockPaddingClass aClass) { gPaddings.Unregister(aClass); }

void RegisterBlockPaddingClasses(std::initializer_list<tBlockPaddingClass> aClasses) {
  // Pending initializations get a chance to run after each class, so one may run before the rest
  // of the classes are registered.
  for (tBlockPaddingClass c : aClasses) RegisterBlockPaddingClass(c);
}

tBlockPaddingClass FindBlockPaddingClass(tBlockPaddingMode aMode) { return gPaddings.Find(int(aMode)); }

tBlockPaddingClass MustFindBlockPaddingClass(tBlockPaddingMode aMode) {
  tBlockPaddingClass c = FindBlockPaddingClass(aMode);
  // A true answer from the provider is not enough: the class must then be found in the registry.
  if (!c && gProvider && gProvider->ProvideBlockPadding(aMode)) c = FindBlockPaddingClass(aMode);
  if (!c) throw eClassRegistration("Unable to find required padding class");
  return c;
}

tHashClass FindHashClass(tHashAlgorithm aAlgorithm) { return gHashes.Find(int(aAlgorithm)); }

tRef<iInitialization> RegisterInitialization(tRef<iInitialization> aObject) {
  if (!aObject) return aObject;
  gInitList.emplace_back(aObject.Get());
  // Runs before the finalization is appended, so finalizations triggered by this work do not yet
  // include this object. The finalization is appended afterwards whether or not the initialization
  // has run.
  RunInitializations();
  if (auto finalization = Supports<iFinalization>(aObject)) gFiniList.emplace_back(finalization.Get());
  return aObject;
}

void UnregisterInitialization(std::string_view aUnitName) {
  // Finalizations that are ready run now, before the unit's entries are dropped; those still not
  // ready are removed without running.
  RunFinalizations();
  const auto ofUnit = [aUnitName](const tRef<iInterface>& entry) {
    const auto initialization = Supports<iInitialization>(entry);
    return initialization && initialization->UnitName() == aUnitName;
  };
  for (auto* list : {&gInitList, &gFiniList}) {
    // Going backwards means an erase shifts only entries that have already been checked.
    for (std::size_t i = list->size(); i-- > 0;) {
      if (i < list->size() && ofUnit((*list)[i])) list->erase(list->begin() + std::ptrdiff_t(i));
    }
  }
}

void RunInitializations() { RunPasses(gInitPass); }
void RunFinalizations() { RunPasses(gFiniPass); }

void ClearClassRegistries() {
  // Clearing drops the classes without running finalizations, unlike unregistering them one by
  // one.
  gCiphers.Clear();
  gPaddings.Clear();
}

void ClearHashRegistry() { gHashes.Clear(); }

std::string_view HashAlgorithmOID(tHashAlgorithm aAlgorithm) {
  // The texts are literals, so the returned views stay valid for the whole run.
  switch (aAlgorithm) {
    case tHashAlgorithm::haSHA1: return "1.3.14.3.2.26";
    case tHashAlgorithm::haMD5: return "1.2.840.113549.2.5";
    case tHashAlgorithm::haRipeMD160: return "1.3.36.3.2.1";
    case tHashAlgorithm::haSHA256: return "2.16.840.1.101.3.4.2.1";
    case tHashAlgorithm::haSHA384: return "2.16.840.1.101.3.4.2.2";
    case tHashAlgorithm::haSHA512: return "2.16.840.1.101.3.4.2.3";
    case tHashAlgorithm::haMD2: return "1.2.840.113549.2.2";
    case tHashAlgorithm::haSHA224: return "2.16.840.1.101.3.4.2.4";
    default: return {};
  }
}

// Returns a copy, so a caller can register or unregister classes while looping over it.
std::vector<tCipherClass> RegisteredCipherClasses() { return gCiphers.List; }
std::vector<tBlockPaddingClass> RegisteredBlockPaddingClasses() { return gPaddings.List; }

namespace detail {

void ShutDownRegistries(const std::function<void(const std::string&)>& aReport) {
  // Pending work is released here, not run. The class tables are still filled at this point, so
  // destructors that look up a class can find it.
  ReleaseGuarded(gInitList, "gInitList", aReport);
  ReleaseGuarded(gFiniList, "gFiniList", aReport);
  ReleaseGuarded(gProvider, "gProvider", aReport);
  ClearClassRegistries();
  ClearHashRegistry();
}

}  // namespace detail

namespace TestHooks {

void SetProviderModule(bool aIsProviderModule) noexcept { gProviderModule = aIsProviderModule; }

// Replaces the provider that MustFindBlockPaddingClass consults; a null reference leaves it with
// none.
void SetProvider(tRef<iProvider> aProvider) { gProvider = std::move(aProvider); }

// Uses the same Register as the other kinds, so adding a hash class also runs the pending
// initializations.
void RegisterHashClass(tHashClass aClass) { gHashes.Register(aClass, "hash"); }

void UnregisterHashClass(tHashClass aClass) { gHashes.Unregister(aClass); }

}  // namespace TestHooks
}  // namespace Kvarn::SecureStorage
