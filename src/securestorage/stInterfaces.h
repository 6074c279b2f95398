#pragma once

// Interfaces of the library and the references that own their objects.
//
// Every interface derives virtually from iInterface, so an object that
// implements several of them has one reference count, and a reference of
// one interface asks for another with Supports (a cross-cast). The count
// is intrusive and atomic: an object starts at 0, each tRef holds one
// reference, and the object deletes itself when the last one goes.

#include <atomic>
#include <cstdint>
#include <utility>

namespace Kvarn::inline SecureStorage {

class iInterface {
public:
  /// Takes a reference; gives the new count.
  virtual std::int32_t _AddRef() noexcept = 0;
  /// Drops a reference, deleting the object at 0; gives the new count. May
  /// raise when the object's destructor does.
  virtual std::int32_t _Release() = 0;

protected:
  virtual ~iInterface() = default;
};

/// The reference-counted base of the library's objects.
class tInterfacedObject : public virtual iInterface {
public:
  tInterfacedObject() = default;
  tInterfacedObject(const tInterfacedObject&) = delete;
  tInterfacedObject& operator=(const tInterfacedObject&) = delete;

  std::int32_t _AddRef() noexcept override { return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::int32_t _Release() override {
    const std::int32_t count = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) delete this;
    return count;
  }
  std::int32_t RefCount() const noexcept { return fRefCount.load(std::memory_order_relaxed); }

protected:
  ~tInterfacedObject() override = default;

private:
  std::atomic<std::int32_t> fRefCount{0};
};

/// An owning reference to an interface (or object) `I`; empty is nil.
template <class I>
class tRef {
public:
  tRef() noexcept = default;
  tRef(std::nullptr_t) noexcept {}
  tRef(I* aObject) noexcept : fPtr(aObject) {
    if (fPtr) fPtr->_AddRef();
  }
  tRef(const tRef& aOther) noexcept : tRef(aOther.fPtr) {}
  tRef(tRef&& aOther) noexcept : fPtr(std::exchange(aOther.fPtr, nullptr)) {}
  template <class J>
  tRef(const tRef<J>& aOther) noexcept : tRef(static_cast<I*>(aOther.Get())) {}
  ~tRef() {
    if (fPtr) fPtr->_Release();
  }
  tRef& operator=(tRef aOther) noexcept {
    std::swap(fPtr, aOther.fPtr);
    return *this;
  }

  /// Drops the reference now; unlike the destructor, lets an exception of
  /// the object's destruction through (the reference is nil all the same).
  void Reset() {
    if (I* p = std::exchange(fPtr, nullptr)) p->_Release();
  }

  I* Get() const noexcept { return fPtr; }
  I* operator->() const noexcept { return fPtr; }
  I& operator*() const noexcept { return *fPtr; }
  explicit operator bool() const noexcept { return fPtr != nullptr; }
  friend bool operator==(const tRef& a, const tRef& b) noexcept { return a.fPtr == b.fPtr; }

private:
  I* fPtr = nullptr;
};

/// The interface `I` of `aObject`, or nil when it does not offer it.
template <class I, class J>
tRef<I> Supports(J* aObject) noexcept {
  return tRef<I>(dynamic_cast<I*>(aObject));
}
template <class I, class J>
tRef<I> Supports(const tRef<J>& aObject) noexcept {
  return Supports<I>(aObject.Get());
}

}  // namespace Kvarn::SecureStorage
