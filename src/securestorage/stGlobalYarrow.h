#pragma once

// The process-wide random generator and RandomBits.
//
// The unit's initialization object makes the generator once the unit
// stYarrow can (CanCreate); its finalization frees it when the classes go
// away. Without a hash class, as in this program, it never exists and
// RandomBits raises "Must call CreateGlobalYarrow.".

#include "stYarrow.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kvarn::inline SecureStorage {

/// Told of the process-wide generator's reseeds.
class iReseedListener {
public:
  virtual void Reseeding(void* aSender, bool aSlow) = 0;
  virtual void Reseeded(void* aSender, bool aSlow) = 0;

protected:
  ~iReseedListener() = default;
};

/// The process-wide generator: its pools tell it, and it tells its
/// components, of every reseed.
class tGlobalYarrow : public tYarrow {
public:
  explicit tGlobalYarrow(bool aBlocking);
  ~tGlobalYarrow() override;

  /// The listener is told until removed; it must outlive its membership.
  void AddComponent(iReseedListener& aComponent);
  void RemoveComponent(iReseedListener& aComponent);

private:
  std::mutex fCompsLock;
  std::vector<iReseedListener*> fComps;
};

/// Makes the process-wide generator and forces a first slow reseed, unless
/// it exists or CanCreate is False.
void CreateGlobalYarrow(bool aBlocking);
void FreeGlobalYarrow();
/// Nothing when the generator exists or the provider supplies one; else
/// eException with CannotCreateMessage, or "Must call CreateGlobalYarrow."
/// when there is none.
void EnsureGlobalYarrow();
/// The process-wide generator; nil when there is none.
tGlobalYarrow* GlobalYarrow() noexcept;
/// True once a reseed of the process-wide generator has completed.
bool GlobalYarrowReseeded() noexcept;

/// Fills `aBuf` with a random number below 2 to the power `aHighBit`, in
/// (aHighBit + 7) / 8 bytes read big-endian. eException for 0 bits or when
/// there is no generator.
void RandomBits(void* aBuf, std::uint32_t aHighBit);
using tRandomBitsHook = void (*)(void* aBuf, std::uint32_t aHighBit);
/// RandomBits while the process-wide generator exists, nil otherwise.
tRandomBitsHook RandomBitsHook() noexcept;

namespace detail {
/// The unit stGlobalYarrow: its initialization object, and at shut-down the
/// generator.
void StartUpGlobalYarrow();
void ShutDownGlobalYarrow(const std::function<void(const std::string&)>& aReport);
}  // namespace detail

}  // namespace Kvarn::SecureStorage
