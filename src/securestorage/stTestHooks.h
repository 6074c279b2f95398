#pragma once

// Hooks through which the tests watch or steer what the program never does
// by itself. Nothing in the program calls them.

#include "stInterfaces.h"
#include "stRegistries.h"

#include <cstddef>
#include <cstdint>

namespace Kvarn::inline SecureStorage::TestHooks {

/// Called with every block that tWipingAllocator gives up, after wiping
/// and before freeing; nil for none.
using tReleaseHook = void (*)(const void* aBlock, std::size_t aBytes);
void SetReleaseHook(tReleaseHook aHook) noexcept;

/// Called by WipeMemory after each of its four passes, with the pattern
/// of that pass; nil for none.
using tWipePassHook = void (*)(const void* aAddress, std::ptrdiff_t aCount, std::uint8_t aPattern);
void SetWipePassHook(tWipePassHook aHook) noexcept;

/// True: the wiping allocator's next allocations fail (std::bad_alloc).
void SetAllocationsFail(bool aFail) noexcept;

/// The answer of IsProviderModule from now on.
void SetProviderModule(bool aIsProviderModule) noexcept;

/// The provider that MustFindBlockPaddingClass asks; nil for none.
void SetProvider(tRef<iProvider> aProvider);

/// Registers a hash class, as the padding registry registers its classes.
void RegisterHashClass(tHashClass aClass);
/// Takes it out again, as UnregisterCipherClass does.
void UnregisterHashClass(tHashClass aClass);

}  // namespace Kvarn::SecureStorage::TestHooks
