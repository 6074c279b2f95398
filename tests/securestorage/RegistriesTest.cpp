// The class registries and the provider passes, with classes of the tests'
// own.

#include <gtest/gtest.h>

#include "stExceptions.h"
#include "stRegistries.h"
#include "stTestHooks.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;

namespace {

// Tests the registries of cipher, padding and hash classes, and the passes that run waiting
// initialization and finalization objects. The small descriptor types return chosen numbers, which
// pick the slot a class is registered in, and lookups are compared by address. The work objects
// append to one shared log, so a test can check both what ran and in which order. Registering or
// unregistering a cipher class starts a pass by itself. The registries and hooks keep their state
// from one test to the next, so the fixture empties them after each of its tests.
struct tTestCipher final : tCipherDescriptor {
  tTestCipher(std::string aName, int aAlgorithm, int aMode, std::string aAlgorithmName)
      : Name(std::move(aName)), Alg(aAlgorithm), Md(aMode), AlgName(std::move(aAlgorithmName)) {}
  std::string_view ClassName() const override { return Name; }
  tCipherAlg Algorithm() const override { return tCipherAlg(Alg); }
  tCipherMode Mode() const override { return tCipherMode(Md); }
  std::string_view AlgorithmName() const override { return AlgName; }
  std::string Name;
  // Plain integers, cast only when a registry asks, so that a test can also give values that are
  // no ordinary slot, such as algorithm 11, mode 14 or 0x85.
  int Alg, Md;
  std::string AlgName;
};

struct tTestPadding final : tBlockPaddingDescriptor {
  explicit tTestPadding(int aMode) : Md(aMode) {}
  std::string_view ClassName() const override { return "tTestPadding"; }
  tBlockPaddingMode Mode() const override { return tBlockPaddingMode(Md); }
  // An integer for the same reason as in the cipher descriptor: 11 is a real mode here, 12 lies
  // just past the table.
  int Md;
};

struct tTestHash final : tHashDescriptor {
  explicit tTestHash(int aAlgorithm) : Alg(aAlgorithm) {}
  std::string_view ClassName() const override { return "tTestHash"; }
  tHashAlgorithm Algorithm() const override { return tHashAlgorithm(Alg); }
  int Alg;
};

// Algorithm 5 with mode 1 is the slot looked up as caBlowFish and cmECB; mode 3 in the next
// descriptor is cmCBC.
const tTestCipher kBlowFishECB("tBlowFish_ECB", 5, 1, "BlowFish");
const tTestCipher kBlowFishCBC("tBlowFish_CBC", 5, 3, "BlowFish");
// Takes the same slot as kBlowFishECB, 5 and 1, but under another algorithm name. This lets the
// tests tell a lookup by slot from a lookup by name.
const tTestCipher kOtherECB("tOther_ECB", 5, 1, "Other");

// Work that waits for a condition, records what it did, and may raise.
class tWork final : public tInterfacedObject, public iInitialization, public iFinalization {
public:
  // Without a fourth argument the object never agrees to finalize, so a test about initialization
  // gets no "fini" lines in its log.
  tWork(std::string aName, std::vector<std::string>& aLog, std::function<bool()> aCanInitialize,
        std::function<bool()> aCanFinalize = [] { return false; }, bool aRaises = false)
      : fName(std::move(aName)), fLog(aLog), fCan(std::move(aCanInitialize)), fCanFinalize(std::move(aCanFinalize)),
        fRaises(aRaises) {}
  bool CanInitialize() override {
    // Raises before fCan is asked, so an object built with aRaises cannot initialize even when its
    // condition returns true.
    if (fRaises) throw eException("cannot tell");
    return fCan();
  }
  std::string UnitName() override { return fName; }
  void Initialize() override { fLog.push_back("init " + fName); }
  bool CanFinalize() override { return fCanFinalize(); }
  void Finalize() override { fLog.push_back("fini " + fName); }

private:
  std::string fName;
  // Refers to the fixture's log, not to a copy, so that several objects write into one sequence.
  // The registries may still hold an object when the test body ends, so the log must be a fixture
  // member, which lives until after TearDown.
  std::vector<std::string>& fLog;
  std::function<bool()> fCan;
  std::function<bool()> fCanFinalize;
  bool fRaises;
};

class RegistriesTest : public ::testing::Test {
protected:
  // Runs after the test body, also when a fatal assertion left it early. The shutdown must accept
  // a null report function, and a second call as well, because one test already shuts the
  // registries down in its body.
  void TearDown() override {
    TestHooks::SetProvider(nullptr);
    detail::ShutDownRegistries(nullptr);
  }
  std::vector<std::string> log;
};

TEST_F(RegistriesTest, TheSecondClassOfASlotReplacesTheFirstAndOutlivesItsUnregistration) {
  RegisterCipherClass(&kBlowFishECB);
  RegisterCipherClass(&kOtherECB);
  // Registering a known class again gives it back the slot but adds no second entry: the list
  // stays kBlowFishECB, kOtherECB in the order of first registration.
  RegisterCipherClass(&kBlowFishECB);
  EXPECT_EQ(FindCipherClass(tCipherAlg::caBlowFish, tCipherMode::cmECB), &kBlowFishECB);
  EXPECT_EQ(RegisteredCipherClasses(), (std::vector<tCipherClass>{&kBlowFishECB, &kOtherECB}));

  RegisterCipherClass(&kOtherECB);
  // kOtherECB holds the slot by now, so removing kBlowFishECB must leave the slot alone and only
  // shorten the list.
  UnregisterCipherClass(&kBlowFishECB);
  EXPECT_EQ(FindCipherClass(tCipherAlg::caBlowFish, tCipherMode::cmECB), &kOtherECB);
  EXPECT_EQ(RegisteredCipherClasses(), std::vector<tCipherClass>{&kOtherECB});
  UnregisterCipherClass(&kOtherECB);
  EXPECT_EQ(FindCipherClass(tCipherAlg::caBlowFish, tCipherMode::cmECB), nullptr);
}

TEST_F(RegistriesTest, ANameIsFoundInAnyCaseWithItsMode) {
  RegisterCipherClass(&kOtherECB);
  RegisterCipherClass(&kBlowFishCBC);
  // Registered last, so it holds the ECB slot that kOtherECB had. The "other" case below still
  // finds kOtherECB, which shows that the name search does not go by the slot's holder.
  RegisterCipherClass(&kBlowFishECB);
  struct Case {
    const char* name;
    tCipherMode mode;
    tCipherClass found;
  };
  // The whole name must match, so "blowfis" finds nothing, and a known name with a mode nobody
  // registered, cmCTR, gives nil as well.
  for (const Case& c : {Case{"blowfish", tCipherMode::cmECB, &kBlowFishECB}, Case{"BLOWFISH", tCipherMode::cmCBC, &kBlowFishCBC},
                        Case{"blowfish", tCipherMode::cmCTR, nullptr}, Case{"blowfis", tCipherMode::cmECB, nullptr},
                        Case{"other", tCipherMode::cmECB, &kOtherECB}}) {
    EXPECT_EQ(FindCipherClassByName(c.name, c.mode), c.found) << c.name;
  }
}

TEST_F(RegistriesTest, AClassOutsideTheTableIsRefusedAndFindingOutsideItGivesNil) {
  const tTestCipher badAlgorithm("tBadAlg", 11, 0, "Bad");
  const tTestCipher badMode("tBadMode", 0, 14, "Bad");
  // With the top bit masked off, 0x85 becomes 5 and 0x82 becomes 2, the slot of caBlowFish and
  // cmCFB.
  const tTestCipher highBit("tHighBit", 0x80 | 5, 0x80 | 2, "HighBit");
  for (const tTestCipher* c : {&badAlgorithm, &badMode}) {
    EXPECT_THROW(RegisterCipherClass(c), eClassRegistration) << c->Name;
  }
  // A refused class must not stay behind in the list: the check has to come before the registry
  // changes.
  EXPECT_TRUE(RegisteredCipherClasses().empty());
  // The class functions count by their low seven bits.
  RegisterCipherClass(&highBit);
  EXPECT_EQ(FindCipherClass(tCipherAlg::caBlowFish, tCipherMode::cmCFB), &highBit);
  EXPECT_EQ(FindCipherClass(tCipherAlg(11), tCipherMode::cmNone), nullptr);
  EXPECT_EQ(FindCipherClass(tCipherAlg::caUnknown, tCipherMode(14)), nullptr);
  EXPECT_THROW(RegisterCipherClass(nullptr), eClassRegistration);

  const tTestPadding badPadding(12);
  EXPECT_THROW(RegisterBlockPaddingClass(&badPadding), eClassRegistration);
  EXPECT_EQ(FindBlockPaddingClass(tBlockPaddingMode(12)), nullptr);
}

TEST_F(RegistriesTest, PaddingModeElevenIsMissingUnlessTheProviderMakesIt) {
  const tTestPadding none(0), eax(10), ssh(11);
  RegisterBlockPaddingClasses({&none, &eax});
  // Finds a registered mode without any provider being set; the next lookup, for mode 11, has
  // nothing to fall back on and raises.
  EXPECT_EQ(MustFindBlockPaddingClass(tBlockPaddingMode::bpmEAX), &eax);
  try {
    MustFindBlockPaddingClass(tBlockPaddingMode::bpmSSH);
    ADD_FAILURE() << "no exception";
  } catch (const eClassRegistration& e) {
    EXPECT_STREQ(e.what(), "Unable to find required padding class");
  }

  class tProvider final : public tInterfacedObject, public iProvider {
  public:
    tProvider(const tTestPadding& aClass, bool aRegisters) : fClass(aClass), fRegisters(aRegisters) {}
    bool ProvideBlockPadding(tBlockPaddingMode aMode) override {
      ++Asked;
      // Registers from inside the call, so the registry must allow a change while
      // MustFindBlockPaddingClass is waiting for the provider's answer. The lookup then has to
      // search again to find the new class.
      if (fRegisters) RegisterBlockPaddingClass(&fClass);
      return aMode == fClass.Mode();
    }
    bool ProvidesGlobalRandom() override { return false; }
    int Asked = 0;

  private:
    const tTestPadding& fClass;
    bool fRegisters;
  };
  // Asked once; a provider that claims a class it did not register still
  // leaves the mode missing.
  auto liar = tRef<tProvider>(new tProvider(ssh, false));
  TestHooks::SetProvider(liar);
  EXPECT_THROW(MustFindBlockPaddingClass(tBlockPaddingMode::bpmSSH), eClassRegistration);
  EXPECT_EQ(liar->Asked, 1);
  auto provider = tRef<tProvider>(new tProvider(ssh, true));
  TestHooks::SetProvider(provider);
  EXPECT_EQ(MustFindBlockPaddingClass(tBlockPaddingMode::bpmSSH), &ssh);
  EXPECT_EQ(provider->Asked, 1);
  EXPECT_EQ(GetProvider().Get(), provider.Get());
}

TEST_F(RegistriesTest, HashLookupsGiveNilUntilTheTestHookFillsTheRegistry) {
  // Covers the table's whole range, 0 to 11; the value 12 below is the first one that registration
  // refuses.
  for (int a = 0; a < 12; ++a) EXPECT_EQ(FindHashClass(tHashAlgorithm(a)), nullptr) << a;
  const tTestHash sha256(3), outside(12);
  TestHooks::RegisterHashClass(&sha256);
  EXPECT_EQ(FindHashClass(tHashAlgorithm::haSHA256), &sha256);
  EXPECT_THROW(TestHooks::RegisterHashClass(&outside), eClassRegistration);
  ClearHashRegistry();
  EXPECT_EQ(FindHashClass(tHashAlgorithm::haSHA256), nullptr);
}

TEST_F(RegistriesTest, ObjectsWaitingOnEachOtherRunOverSeveralPasses) {
  // b needs the cipher class, a needs b's work; c raises and is dropped.
  bool aDone = false, bDone = false;
  // Evaluated anew on every call, so its answer changes as soon as the class is registered or
  // unregistered.
  const auto cipher = [] { return FindCipherClass(tCipherAlg::caBlowFish, tCipherMode::cmECB) != nullptr; };
  // Reads the log itself, so clearing the log between "fini a" and the question to b would make b
  // wait on.
  const auto aFinalized = [&] { return std::find(log.begin(), log.end(), "fini a") != log.end(); };
  // The assignment latches: once b has seen the cipher class, bDone stays true, and a's condition
  // reads it.
  auto b = tRef<tWork>(new tWork("b", log, [&] { return bDone = bDone || cipher(); }, aFinalized));
  auto c = tRef<tWork>(new tWork("c", log, [] { return true; }, [] { return true; }, true));
  // Its two conditions are opposed: it initializes after b has seen the cipher class and finalizes
  // only once that class is gone.
  auto a = tRef<tWork>(new tWork("a", log, [&] { return aDone = aDone || bDone; }, [&] { return !cipher(); }));
  EXPECT_EQ(RegisterInitialization(b).Get(), b.Get());
  RegisterInitialization(c);
  RegisterInitialization(a);
  EXPECT_TRUE(log.empty());
  // The walk goes from the last to the first: a waits in the first pass and
  // runs in the second.
  RegisterCipherClass(&kBlowFishECB);
  EXPECT_EQ(log, (std::vector<std::string>{"init b", "init a"}));
  EXPECT_EQ(a->RefCount(), 2);  // the test's and the finalizations'

  // c's finalization was kept (only its CanInitialize raises); b waits for
  // a, which waits for the class to go.
  log.clear();
  RunFinalizations();
  EXPECT_EQ(log, std::vector<std::string>{"fini c"});
  log.clear();
  UnregisterCipherClass(&kBlowFishECB);
  // One unregistration is enough for both: a sees the class gone and logs "fini a", which is what
  // b was waiting for.
  EXPECT_EQ(log, (std::vector<std::string>{"fini a", "fini b"}));
  EXPECT_EQ(a->RefCount(), 1);
}

TEST_F(RegistriesTest, UnregisteringAUnitDropsItsObjectsOnly) {
  bool ready = false;
  auto x = tRef<tWork>(new tWork("stX", log, [&] { return ready; }));
  auto y = tRef<tWork>(new tWork("stY", log, [&] { return ready; }));
  RegisterInitialization(x);
  RegisterInitialization(y);
  // One reference is the test's, the other two belong to the lists of waiting initializations and
  // finalizations.
  EXPECT_EQ(x->RefCount(), 3);
  UnregisterInitialization("stX");
  EXPECT_EQ(x->RefCount(), 1);  // out of both lists
  ready = true;
  // Changing ready alone starts nothing, so the pass has to be called here.
  RunInitializations();
  EXPECT_EQ(log, std::vector<std::string>{"init stY"});
}

TEST_F(RegistriesTest, ShutDownReportsAFailedReleaseAndEmptiesEverything) {
  struct tBadRelease final : tInterfacedObject, iInitialization {
    // Never ready, so the object stays in the list until the shutdown releases it.
    bool CanInitialize() override { return false; }
    std::string UnitName() override { return "stBad"; }
    void Initialize() override {}
    std::int32_t _Release() override {
      const std::int32_t count = tInterfacedObject::_Release();
      // Raises only when the last reference goes. The temporary references around the registration
      // drop while the list still holds the object, so the exception first appears during the
      // shutdown.
      if (count == 0) throw eException("release failed");
      return count;
    }
  };
  RegisterInitialization(tRef<iInitialization>(new tBadRelease));
  RegisterCipherClass(&kBlowFishECB);
  std::vector<std::string> lines;
  detail::ShutDownRegistries([&](const std::string& line) { lines.push_back(line); });
  // The failure becomes a report line and does not stop the shutdown, as the emptied cipher
  // registry below shows. The object is no iFinalization, and just one line is expected.
  EXPECT_EQ(lines, std::vector<std::string>{"Exception destroying gInitList: release failed"});
  EXPECT_EQ(FindCipherClass(tCipherAlg::caBlowFish, tCipherMode::cmECB), nullptr);
  EXPECT_TRUE(RegisteredCipherClasses().empty());
}

TEST(ProviderModuleTest, NoResourceMakesNoProviderModuleUnlessTheTestHookSaysSo) {
  EXPECT_FALSE(IsProviderModule());
  TestHooks::SetProviderModule(true);
  EXPECT_TRUE(IsProviderModule());
  // No fixture resets this hook, so the test must put the answer back to false for whatever runs
  // after it.
  TestHooks::SetProviderModule(false);
  EXPECT_FALSE(IsProviderModule());
}

TEST(HashAlgorithmOIDTest, EachAlgorithmHasItsIdentifier) {
  const std::pair<tHashAlgorithm, const char*> cases[] = {
      {tHashAlgorithm::haSHA1, "1.3.14.3.2.26"},          {tHashAlgorithm::haMD5, "1.2.840.113549.2.5"},
      {tHashAlgorithm::haRipeMD160, "1.3.36.3.2.1"},      {tHashAlgorithm::haSHA256, "2.16.840.1.101.3.4.2.1"},
      {tHashAlgorithm::haSHA384, "2.16.840.1.101.3.4.2.2"}, {tHashAlgorithm::haSHA512, "2.16.840.1.101.3.4.2.3"},
      {tHashAlgorithm::haMD2, "1.2.840.113549.2.2"},      {tHashAlgorithm::haSHA224, "2.16.840.1.101.3.4.2.4"},
      {tHashAlgorithm::haWhirlpool, ""},                  {tHashAlgorithm::haNull, ""},
      {tHashAlgorithm::haDefault, ""}};
  // The number is cast to int because a scoped enumeration has no stream output of its own; it
  // tells which row failed.
  for (const auto& [algorithm, oid] : cases) EXPECT_EQ(HashAlgorithmOID(algorithm), oid) << int(algorithm);
}

}  // namespace
