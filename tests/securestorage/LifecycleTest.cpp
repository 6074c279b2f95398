// The library's start-up and shut-down as the program's guard runs them.

#include <gtest/gtest.h>

#include "stBlowFish.h"
#include "stExceptions.h"
#include "stLifecycle.h"
#include "stRegistries.h"
#include "stTestHooks.h"

#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;

namespace {

// Claims the PKCS5 mode, so a lookup by that mode must give back this very object; the test
// compares addresses, not names.
struct tPadding final : tBlockPaddingDescriptor {
  std::string_view ClassName() const override { return "tPadding"; }
  tBlockPaddingMode Mode() const override { return tBlockPaddingMode::bpmPKCS5; }
};
// Lives at namespace scope because the registry is handed its address, which must stay valid until
// the guard has shut down.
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
    // Thrown after the base has done its release, so the simulated failure comes on top of a
    // finished one; earlier releases return their count as usual.
    if (count == 0 && fails) throw eException("cannot free");
    return count;
  }
  bool Fails;
};

struct tProvider final : tInterfacedObject, iProvider {
  bool ProvideBlockPadding(tBlockPaddingMode) override { return false; }
  bool ProvidesGlobalRandom() override { return false; }
  // The test hands its reference over as a temporary and keeps none, so the count reaches zero in
  // the shut-down and the exception arises inside the guard.
  std::int32_t _Release() override {
    const std::int32_t count = tInterfacedObject::_Release();
    if (count == 0) throw eException("provider stuck");
    return count;
  }
};

TEST(LifecycleTest, TheShutDownReleasesTheListsAndTheProviderAndEmptiesTheRegistries) {
  // Declared outside the guard's block because the guard still writes to it while being destroyed.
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
    // Had the nested guard stopped the library at its end, the lookup would already give nil here.
    EXPECT_EQ(FindBlockPaddingClass(tBlockPaddingMode::bpmPKCS5), &kPadding);
  }
  // Two lines in this order: the list is released before the provider, and the failure in the
  // first does not keep the second from being tried.
  EXPECT_EQ(lines, (std::vector<std::string>{"Exception destroying gInitList: cannot free",
                                             "Exception destroying gProvider: provider stuck"}));
  EXPECT_EQ(FindBlockPaddingClass(tBlockPaddingMode::bpmPKCS5), nullptr);
  EXPECT_TRUE(RegisteredBlockPaddingClasses().empty());
  EXPECT_FALSE(GetProvider());
}

TEST(LifecycleTest, AProviderModuleStartsAndStopsAsWell) {
  // Two full start-ups and shut-downs in one process, so the second also shows that the first left
  // nothing behind. Ending on false leaves the module setting that the next test asks for.
  for (const bool provider : {true, false}) {
    // Set before the guard exists, since the start-up goes by it when deciding whether to register
    // the classes.
    TestHooks::SetProviderModule(provider);
    std::vector<std::string> lines;
    {
      tSecureStorageGuard guard([&](const std::string& line) { lines.push_back(line); });
      EXPECT_EQ(IsProviderModule(), provider);
      // A provider module registers none of its classes.
      EXPECT_EQ(RegisteredCipherClasses().empty(), provider);
    }
    EXPECT_TRUE(lines.empty()) << provider;
    EXPECT_TRUE(RegisteredCipherClasses().empty());
  }
}

TEST(LifecycleTest, TheStartUpFillsTheCipherTableAndTheShutDownEmptiesIt) {
  TestHooks::SetProviderModule(false);
  {
    tSecureStorageGuard guard;
    // The expected vector fixes the order of registration as well as the set, so a class added to
    // the start-up has to be added here at the same place.
    const std::vector<tCipherClass> order = {&tBlockCipherNoneSSH::Class, &tBlowFish_ECB::Class,
                                             &tBlowFish_ABC::Class,       &tBlowFish_CBC::Class,
                                             &tBlowFish_CFB::Class,       &tBlowFish_CTR::Class,
                                             &tBlowFish_OFB::Class,       &tBlowFish_SSH::Class,
                                             &tBlowFish_SSHCTR::Class};
    EXPECT_EQ(RegisteredCipherClasses(), order);
    const std::vector<tBlockPaddingClass> paddings = {
        &tBlockPaddingNone::Class,  &tBlockPaddingQuorvel::Class, &tBlockPaddingPKCS5::Class,
        &tBlockPaddingSSL3::Class,  &tBlockPaddingZeroes::Class,  &tBlockPadding10s::Class,
        &tBlockPaddingCTS::Class,   &tBlockPaddingXCBCMAC::Class, &tBlockPaddingOMAC::Class,
        &tBlockPaddingCCM::Class,   &tBlockPaddingEAX::Class};
    EXPECT_EQ(RegisteredBlockPaddingClasses(), paddings);
    // Each in the slot of its mode; the SSH slot stays empty.
    for (tBlockPaddingClass cls : paddings) EXPECT_EQ(FindBlockPaddingClass(cls->Mode()), cls);
    EXPECT_EQ(FindBlockPaddingClass(tBlockPaddingMode::bpmSSH), nullptr);
    // Every slot of the table: only the nine classes' own hold anything.
    int filled = 0;
    // 11 algorithms by 14 modes make 154 slots; a class filed in a wrong slot fails on its own
    // Algorithm or Mode below.
    for (int alg = 0; alg < 11; ++alg) {
      for (int mode = 0; mode < 14; ++mode) {
        const tCipherClass cls = FindCipherClass(tCipherAlg(alg), tCipherMode(mode));
        if (!cls) continue;
        ++filled;
        EXPECT_EQ(int(cls->Algorithm()), alg) << cls->ClassName();
        EXPECT_EQ(int(cls->Mode()), mode) << cls->ClassName();
        EXPECT_TRUE(tCipher::ClassIsRegistered(static_cast<const tCipherClassDescriptor*>(cls)));
      }
    }
    // Needed because empty slots are skipped: a table with nothing in it would otherwise pass the
    // loop.
    EXPECT_EQ(filled, 9);
    EXPECT_EQ(FindCipherClass(tCipherAlg::caBlowFish, tCipherMode::cmCTR), &tBlowFish_CTR::Class);
    EXPECT_EQ(FindCipherClassByName("none", tCipherMode::cmSSH), &tBlockCipherNoneSSH::Class);
  }
  EXPECT_TRUE(RegisteredCipherClasses().empty());
  EXPECT_TRUE(RegisteredBlockPaddingClasses().empty());
  EXPECT_FALSE(tCipher::ClassIsRegistered(&tBlowFish_CBC::Class));
}

}  // namespace
