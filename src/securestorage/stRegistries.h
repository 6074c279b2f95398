#pragma once

// The class registries of the cipher library and its provider mechanism.
//
// A class is known by its descriptor: one static object per class, holding
// its class functions (and, in the classes that have them, its
// constructors); two classes are the same when their descriptors are the
// same object. The registries hold descriptors, never own them.
//
// Registries and provider lists have no lock: they change only during the
// library's start-up and shut-down (stLifecycle.h), on the main thread.

#include "stInterfaces.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Kvarn::inline SecureStorage {

enum class tCipherAlg : std::uint8_t {
  caUnknown, caRijndael, caDES, caTwoFish, caARC4, caBlowFish, caARC2, caHelix, caSEED, caCamellia, caSHACAL2
};
enum class tCipherMode : std::uint8_t {
  cmNone, cmECB, cmCFB, cmCBC, cmOFB, cmPCFB, cmPipedPCFB, cmABC, cmCTR, cmAESWrap, cmCCM, cmEAX, cmSSH, cmSSHCTR
};
enum class tBlockPaddingMode : std::uint8_t {
  bpmNone, bpmZeroes, bpm10s, bpmOMAC, bpmXCBCMAC, bpmQuorvel, bpmPKCS5, bpmSSL3, bpmCTS, bpmCCM, bpmEAX, bpmSSH
};
enum class tHashAlgorithm : std::uint8_t {
  haSHA1, haMD5, haRipeMD160, haSHA256, haSHA384, haSHA512, haMD2, haSHA224, haWhirlpool, haHAS160, haNull, haDefault
};

/// The descriptor of any class of the library.
class tClassDescriptor {
public:
  virtual std::string_view ClassName() const = 0;

protected:
  ~tClassDescriptor() = default;
};

/// A cipher class (a tCipher descendant).
class tCipherDescriptor : public tClassDescriptor {
public:
  virtual tCipherAlg Algorithm() const = 0;
  virtual tCipherMode Mode() const = 0;
  virtual std::string_view AlgorithmName() const = 0;

protected:
  ~tCipherDescriptor() = default;
};
using tCipherClass = const tCipherDescriptor*;

/// A final-block padding class (a tBlockPadding descendant).
class tBlockPaddingDescriptor : public tClassDescriptor {
public:
  virtual tBlockPaddingMode Mode() const = 0;

protected:
  ~tBlockPaddingDescriptor() = default;
};
using tBlockPaddingClass = const tBlockPaddingDescriptor*;

/// A hash class (a tHash descendant).
class tHashDescriptor : public tClassDescriptor {
public:
  virtual tHashAlgorithm Algorithm() const = 0;

protected:
  ~tHashDescriptor() = default;
};
using tHashClass = const tHashDescriptor*;

/// Work that a unit hands over to run once the classes it needs are here.
class iInitialization : public virtual iInterface {
public:
  /// The classes it needs are registered.
  virtual bool CanInitialize() = 0;
  /// The unit that registered it.
  virtual std::string UnitName() = 0;
  virtual void Initialize() = 0;
};

/// Work to run when the classes an initialization needed go away.
class iFinalization : public virtual iInterface {
public:
  virtual bool CanFinalize() = 0;
  virtual void Finalize() = 0;
};

/// A module that supplies classes the registries lack.
class iProvider : public virtual iInterface {
public:
  /// True when it has made a padding class for `aMode` available.
  virtual bool ProvideBlockPadding(tBlockPaddingMode aMode) = 0;
  /// True when it supplies the process-wide random generator.
  virtual bool ProvidesGlobalRandom() = 0;
};

/// Whether the module that holds the library is a provider module (one
/// with a "STPROVIDER" resource); looked up once. This program has no such
/// resource.
bool IsProviderModule();
/// The current provider; nil in this program.
tRef<iProvider> GetProvider();

/// Adds the class to the registration list unless present and puts it in
/// its slot (algorithm × 14 + mode), replacing what was there; then runs the
/// pending initializations. eClassRegistration for a nil class or one whose
/// algorithm (11 and up) or mode (14 and up) lies outside the table.
void RegisterCipherClass(tCipherClass aClass);
/// Removes the class from the list, empties its slot when it holds this very
/// class, then runs the finalizations.
void UnregisterCipherClass(tCipherClass aClass);
/// The class in that slot; nil when empty or outside the table.
tCipherClass FindCipherClass(tCipherAlg aAlgorithm, tCipherMode aMode);
/// The first registered class of that mode whose algorithm name equals
/// `aAlgorithmName` without regard to case; nil when none.
tCipherClass FindCipherClassByName(std::string_view aAlgorithmName, tCipherMode aMode);

/// As RegisterCipherClass, on the padding registry (12 slots by mode).
void RegisterBlockPaddingClass(tBlockPaddingClass aClass);
/// As UnregisterCipherClass, on the padding registry.
void UnregisterBlockPaddingClass(tBlockPaddingClass aClass);
/// RegisterBlockPaddingClass for each, in order.
void RegisterBlockPaddingClasses(std::initializer_list<tBlockPaddingClass> aClasses);
/// The class in that slot; nil when empty or outside the table.
tBlockPaddingClass FindBlockPaddingClass(tBlockPaddingMode aMode);
/// The class in that slot; when empty, asks the provider (if any) once.
/// eClassRegistration "Unable to find required padding class" when there is
/// still none.
tBlockPaddingClass MustFindBlockPaddingClass(tBlockPaddingMode aMode);

/// The hash class of that algorithm; nothing in the program registers one.
tHashClass FindHashClass(tHashAlgorithm aAlgorithm);

/// Appends the object to the pending initializations, runs them, and then,
/// when the object is also an iFinalization, appends it to the
/// finalizations. Gives the object back.
tRef<iInitialization> RegisterInitialization(tRef<iInitialization> aObject);
/// Runs the finalizations, then deletes every initialization and
/// finalization whose unit name is `aUnitName`.
void UnregisterInitialization(std::string_view aUnitName);
/// Passes over the pending initializations, from the last to the first:
/// each that can initialize runs and leaves the list, and so does each that
/// raises (the exception is swallowed); passes repeat while one made
/// progress.
void RunInitializations();
/// The same over the finalizations.
void RunFinalizations();

/// Empties the cipher and padding registries.
void ClearClassRegistries();
/// Empties the hash registry.
void ClearHashRegistry();

/// The object identifier of a hash algorithm; empty for those without one.
std::string_view HashAlgorithmOID(tHashAlgorithm aAlgorithm);

/// The registration lists, in registration order.
std::vector<tCipherClass> RegisteredCipherClasses();
std::vector<tBlockPaddingClass> RegisteredBlockPaddingClasses();

namespace detail {
/// Shut-down of the registry unit: releases the initializations, the
/// finalizations and the provider, each on its own, sending the failure of
/// each as "Exception destroying <name>: <message>" to `aReport`; then
/// empties every registry.
void ShutDownRegistries(const std::function<void(const std::string&)>& aReport);
}  // namespace detail

}  // namespace Kvarn::SecureStorage
