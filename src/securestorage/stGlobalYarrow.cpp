/*
 * Owns the one process-wide random generator and lets RandomBits draw from it. The registered
 * initialization object ties its life to tYarrow::CanCreate: it is made once that holds and freed
 * once it no longer does. Entropy events of the generator are passed on to the listeners added to
 * it, and a finished reseed also sets the flag that GlobalYarrowReseeded reads. The hook for
 * RandomBits is set only after the generator exists and is withdrawn before it goes.
 */
#include "stGlobalYarrow.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace Kvarn::inline SecureStorage {
namespace {

std::unique_ptr<tGlobalYarrow> gInstance;
std::atomic<bool> gReseeded{false};
std::atomic<tRandomBitsHook> gRandomBitsHook{nullptr};

// The module is the program itself, never a library of its own: the first
// reseed runs in the background.
constexpr bool kModuleIsLibrary = false;

class tGlobalYarrowInitialization final : public tInterfacedObject, public iInitialization, public iFinalization {
public:
  bool CanInitialize() override { return tYarrow::CanCreate(); }
  std::string UnitName() override { return "stGlobalYarrow"; }
  void Initialize() override { CreateGlobalYarrow(kModuleIsLibrary); }
  bool CanFinalize() override { return !tYarrow::CanCreate(); }
  void Finalize() override { FreeGlobalYarrow(); }
};

}  // namespace

tGlobalYarrow::tGlobalYarrow(bool aBlocking) : tYarrow(aBlocking) {
  // The components are told in place of the generator's own events.
  const auto tell = [this](void (iReseedListener::*aEvent)(void*, bool), void* aSender, bool aSlow) {
    // The list is copied under the lock and told outside it, so a listener may add or remove
    // components from within its callback without deadlocking on fCompsLock.
    std::vector<iReseedListener*> comps;
    {
      std::lock_guard lock(fCompsLock);
      comps = fComps;
    }
    for (iReseedListener* c : comps) (c->*aEvent)(aSender, aSlow);
  };
  // The sender is a tGlobalYarrow pointer turned into void*, so a listener must cast it back to
  // exactly that type.
  Entropy().OnReseeding = [this, tell](void*, bool aSlow) { tell(&iReseedListener::Reseeding, this, aSlow); };
  Entropy().OnReseeded = [this, tell](void*, bool aSlow) {
    // Set before the listeners are told, so that one asking GlobalYarrowReseeded in its callback
    // already gets true.
    gReseeded.store(true);
    tell(&iReseedListener::Reseeded, this, aSlow);
  };
}

// The reseeds stop before the components they would tell go.
tGlobalYarrow::~tGlobalYarrow() { Entropy().CancelReseeds(); }

void tGlobalYarrow::AddComponent(iReseedListener& aComponent) {
  std::lock_guard lock(fCompsLock);
  fComps.push_back(&aComponent);
}

void tGlobalYarrow::RemoveComponent(iReseedListener& aComponent) {
  std::lock_guard lock(fCompsLock);
  // Removes every entry for the component, so one removal undoes repeated additions; an unknown
  // component changes nothing.
  std::erase(fComps, &aComponent);
}

void CreateGlobalYarrow(bool aBlocking) {
  // A second call keeps the existing generator, including its blocking mode, whatever aBlocking
  // says now.
  if (gInstance || !tYarrow::CanCreate()) return;
  gInstance = std::make_unique<tGlobalYarrow>(aBlocking);
  gRandomBitsHook.store(&RandomBits);
  gInstance->Entropy().ForceSlowReseed(nullptr, 0, 1000);
}

void FreeGlobalYarrow() {
  gReseeded.store(false);
  gRandomBitsHook.store(nullptr);
  gInstance.reset();
}

void EnsureGlobalYarrow() {
  if (gInstance) return;
  // A provider that supplies random numbers counts as success although gInstance stays nil, which
  // is why RandomBits tests the instance again.
  if (const tRef<iProvider> provider = GetProvider(); provider && provider->ProvidesGlobalRandom()) return;
  const std::string message = tYarrow::CannotCreateMessage();
  throw eException(message.empty() ? "Must call CreateGlobalYarrow." : message);
}

tGlobalYarrow* GlobalYarrow() noexcept { return gInstance.get(); }

bool GlobalYarrowReseeded() noexcept { return gReseeded.load(); }

void RandomBits(void* aBuf, std::uint32_t aHighBit) {
  if (aHighBit == 0) throw eException("HighBit must be non-zero.");
  EnsureGlobalYarrow();
  // A provider that answers for the generator supplies none here.
  if (!gInstance) throw eException("Must call CreateGlobalYarrow.");
  // Widened to 64 bits so that adding 7 cannot wrap; 12 bits give 19 / 8 = 2 bytes.
  const std::int32_t count = std::int32_t((std::uint64_t(aHighBit) + 7) / 8);
  gInstance->Generator().Generate(aBuf, count);
  // Clears the surplus top bits of the first, most significant byte: for 12 bits the mask is 0x0F,
  // leaving a value below 4096. Whole bytes need no mask.
  if (const std::uint32_t bits = aHighBit % 8) *static_cast<std::uint8_t*>(aBuf) &= std::uint8_t((1u << bits) - 1);
}

tRandomBitsHook RandomBitsHook() noexcept { return gRandomBitsHook.load(); }

namespace detail {

void StartUpGlobalYarrow() {
  if (!IsProviderModule()) RegisterInitialization(tRef<iInitialization>(new tGlobalYarrowInitialization));
}

void ShutDownGlobalYarrow(const std::function<void(const std::string&)>&) {
  UnregisterInitialization("stGlobalYarrow");
  // Harmless after Finalize has already freed the generator, since each step here may be repeated.
  FreeGlobalYarrow();
}

}  // namespace detail

}  // namespace Kvarn::SecureStorage
