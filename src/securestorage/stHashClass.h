#pragma once

// A hash class that can make its instances: what the random generator
// needs of a registered hash class. The registry holds tHashDescriptor;
// a class it holds that is not a tHashClassDescriptor cannot be used.

#include "stRegistries.h"
#include "stSecUtils.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Kvarn::inline SecureStorage {

class tHashClassDescriptor : public tHashDescriptor {
public:
  virtual std::int32_t DigestSize() const = 0;
  /// A plain instance, set up and empty.
  virtual std::unique_ptr<tHash> Create() const = 0;

protected:
  ~tHashClassDescriptor() = default;
};

/// The descriptor of the hash class T, whose default constructor leaves the
/// hash set up.
template <class T>
class tHashClassOf final : public tHashClassDescriptor {
public:
  constexpr tHashClassOf(std::string_view aClassName, tHashAlgorithm aAlgorithm, std::int32_t aDigestSize)
      : fClassName(aClassName), fAlgorithm(aAlgorithm), fDigestSize(aDigestSize) {}
  std::string_view ClassName() const override { return fClassName; }
  tHashAlgorithm Algorithm() const override { return fAlgorithm; }
  std::int32_t DigestSize() const override { return fDigestSize; }
  std::unique_ptr<tHash> Create() const override { return std::make_unique<T>(); }

private:
  std::string_view fClassName;
  tHashAlgorithm fAlgorithm;
  std::int32_t fDigestSize;
};

}  // namespace Kvarn::SecureStorage
