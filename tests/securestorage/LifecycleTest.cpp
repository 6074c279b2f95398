// The library's start-up and shut-down as the program's guard runs them.

#include <gtest/gtest.h>

#include "stExceptions.h"
#include "stLifecycle.h"
#include "stRegistries.h"
#include "stTestHooks.h"

#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;

namespace {

struct tPadding final : tBlockPaddingDescriptor {
  std::string_view ClassName() const override { return "tPadding"; }
  tBlockPaddingMode Mode() const override { return tBlockPaddingMode::bpmPKCS5; }
};
const tPadding kPadding;

// Pending for ever, like the random generators' objects; its release fails
// when `Fails` says so.
struct tPending final : tInterfacedObject, iInitialization {
  explicit tPending(bool aFails) : Fails(aFails) {}
  bool CanInitialize() override { return false; }
  std::string UnitName() override { return "stPending"; }
  void Initialize() override {}
  std::int32_t _Release() override {
    const bool fails = Fails;  // the object may be gone below
    const std::int32_t count = tInterfacedObject::_Release();
    if (count == 0 && fails) throw eException("cannot free");
    return count;
  }
  bool Fails;
};

struct tProvider final : tInterfacedObject, iProvider {
  bool ProvideBlockPadding(tBlockPaddingMode) override { return false; }
  bool ProvidesGlobalRandom() override { return false; }
  std::int32_t _Release() override {
    const std::int32_t count = tInterfacedObject::_Release();
    if (count == 0) throw eException("provider stuck");
    return count;
  }
};

TEST(LifecycleTest, TheShutDownReleasesTheListsAndTheProviderAndEmptiesTheRegistries) {
  std::vector<std::string> lines;
  {
    tSecureStorageGuard guard([&](const std::string& line) { lines.push_back(line); });
    RegisterInitialization(tRef<iInitialization>(new tPending(false)));
    RegisterInitialization(tRef<iInitialization>(new tPending(true)));
    RegisterBlockPaddingClass(&kPadding);
    TestHooks::SetProvider(tRef<iProvider>(new tProvider));
    {
      // Inside the program's guard, another one neither starts nor stops.
      tSecureStorageGuard nested;
    }
    EXPECT_EQ(FindBlockPaddingClass(tBlockPaddingMode::bpmPKCS5), &kPadding);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Exception destroying gInitList: cannot free",
                                             "Exception destroying gProvider: provider stuck"}));
  EXPECT_EQ(FindBlockPaddingClass(tBlockPaddingMode::bpmPKCS5), nullptr);
  EXPECT_TRUE(RegisteredBlockPaddingClasses().empty());
  EXPECT_FALSE(GetProvider());
}

TEST(LifecycleTest, AProviderModuleStartsAndStopsAsWell) {
  for (const bool provider : {true, false}) {
    TestHooks::SetProviderModule(provider);
    std::vector<std::string> lines;
    {
      tSecureStorageGuard guard([&](const std::string& line) { lines.push_back(line); });
      EXPECT_EQ(IsProviderModule(), provider);
      EXPECT_TRUE(RegisteredCipherClasses().empty());
    }
    EXPECT_TRUE(lines.empty()) << provider;
  }
}

}  // namespace
