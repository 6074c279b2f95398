// Named metadata: registration, look-up, release and the placeholder of
// names not resolved.

#include <gtest/gtest.h>

#include "MappedTestClasses.h"
#include "stMetaData.h"

#include <functional>
#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// Returns the text of the eMappedObjectError that the action throws, so the tests below compare
// the wording of a refusal as well as the fact of it.
std::string MappedFailure(const std::function<void()>& aAction) { return FailureOf<eMappedObjectError>(aAction); }

// Counts the notices of a counted leaf that was replaced while held.
class tNotifiedLeaf final : public tBaseInterfacedObject {
public:
  std::int32_t _AddRef() noexcept override { return ++fCount; }
  // Only counts. Reaching zero frees nothing, so the leaf can live on the test's stack.
  std::int32_t _Release() override { return --fCount; }
  // This answer decides what happens to a replaced object: the plain node in the same test is
  // freed, while this leaf is notified and stays alive.
  bool IsRefCounted() const override { return true; }
  void ReleaseNotify() override { ++Notices; }
  int Notices = 0;

private:
  std::int32_t fCount = 1;  // the test's own reference
};

// Each test must give back every mapped object it makes. The count from SetUp is compared again
// after the modules are unloaded, so a leak shows in the test that caused it.
class MetaDataTest : public testing::Test {
protected:
  void SetUp() override {
    fLiveBefore = tMappedObject::LiveCount();
    for (tMappedClass c : {tMappedClass(&tTestNode::Class), tMappedClass(&tTestLeaf::Class), tMappedClass(&tObjectMapping::Class)})
      RegisterMappedClass(c, true);
  }
  void TearDown() override {
    // Comes before the count is compared, because objects that a module owns stay alive until it
    // is unloaded.
    MetaDataManager().UnloadAll();
    UnregisterMappedClass(&tTestNode::Class);
    UnregisterMappedClass(&tTestLeaf::Class);
    EXPECT_EQ(tMappedObject::LiveCount(), fLiveBefore) << "mapped objects left alive";
  }

private:
  std::int32_t fLiveBefore = 0;
};

// A module without an identifier is enough only if the object has a name of its own. After
// SetTypeName, "tNamed" serves as the identifier that the second call had lacked.
TEST_F(MetaDataTest, RegistrationNeedsAModuleAndAName) {
  auto* node = new tTestNode;
  EXPECT_EQ(MappedFailure([&] { node->RegisterAsMetaData("", "X"); }), "Meta data registration requires a qualified type name");
  EXPECT_EQ(MappedFailure([&] { node->RegisterAsMetaData("Mod"); }), "Meta data registration requires a qualified type name");
  node->SetTypeName("tNamed");
  node->RegisterAsMetaData("Mod");
  EXPECT_EQ(node->GetIdentifier(), "tNamed");
  EXPECT_TRUE(node->ExportAsMetaData());
  // Filed under "Mod" and found under "mod": the case of a module name does not matter.
  EXPECT_EQ(MetaDataManager().MustFindMetaData("mod", "tNamed"), node);
  // Destroyed, it leaves its module.
  delete node;
  EXPECT_EQ(MetaDataManager().FindMetaData("Mod", "tNamed"), nullptr);
}

// Both nodes are plain pointers that the test never deletes. Their modules own them once they are
// registered, and UnloadAll frees them.
TEST_F(MetaDataTest, LookUpsByModuleAndIdentifier) {
  auto* a = new tTestNode;
  a->RegisterAsMetaData("Beta", "A");
  auto* b = new tTestNode;
  b->RegisterAsMetaData("alpha", "B");
  tMetaDataManager& manager = MetaDataManager();
  EXPECT_EQ(manager.ModuleCount(), 2);
  // The order ignores both case and time of registration. "alpha" was registered second, and a
  // comparison by bytes would have put the capital B first.
  EXPECT_EQ(manager.GetModuleNames(0), "alpha");
  EXPECT_EQ(manager.GetModuleNames(1), "Beta");
  EXPECT_EQ(manager.GetModules("BETA"), manager.GetModules("beta"));
  EXPECT_EQ(manager.GetModules("Gamma"), nullptr);
  // A single argument is split at its dot into module and identifier. Without a dot the module
  // stays empty, which is why the message further down reads ".Lone".
  EXPECT_EQ(manager.MustFindMetaData("Beta.A"), a);
  EXPECT_EQ(manager.FindMetaData("Beta", "a"), nullptr) << "identifiers keep their case";
  EXPECT_EQ(MappedFailure([&] { manager.MustFindMetaData("Beta", "Z"); }), "MetaData Beta.Z is not registered");
  EXPECT_EQ(MappedFailure([&] { manager.MustFindMetaData("Lone"); }), "MetaData .Lone is not registered");
  // The cache is made on the first look-up.
  EXPECT_NE(a->CacheMap(), nullptr);
  // Nothing has looked b up, so it has no cache yet. This has to be asked before UnloadAll, which
  // frees both nodes.
  EXPECT_EQ(b->CacheMap(), nullptr);
  manager.UnloadAll();
  EXPECT_EQ(manager.ModuleCount(), 0);
}

TEST_F(MetaDataTest, ASecondObjectUnderAnIdentifierReplacesTheFirst) {
  const std::int32_t live = tMappedObject::LiveCount();
  auto* first = new tTestNode;
  first->RegisterAsMetaData("Mod", "Same");
  // Lives on the stack, so its registration is cleared before the test ends.
  tTestNode second;
  second.RegisterAsMetaData("Mod", "Same");
  // Two nodes were made and one was freed: live + 2 - 1.
  EXPECT_EQ(tMappedObject::LiveCount(), live + 1) << "the plain first one is freed";
  EXPECT_EQ(MetaDataManager().FindMetaData("Mod", "Same"), &second);

  tNotifiedLeaf held;
  held.RegisterAsMetaData("Mod", "Held");
  tTestNode third;
  third.RegisterAsMetaData("Mod", "Held");
  // The replaced leaf loses its registration and gets one notice, but it is not destroyed, since
  // the test still holds it.
  EXPECT_FALSE(held.ExportAsMetaData());
  EXPECT_EQ(held.Notices, 1);
  third.ClearMetaDataRegistration();
  second.ClearMetaDataRegistration();
  // A module whose last object has left remains, with an empty list.
  EXPECT_EQ(MetaDataManager().GetModules("Mod")->ItemCount(), 0);
}

// A list holds a reference on a counted object while it is filed there;
// leaving the list gives it back, so that the last holder frees the object.
TEST_F(MetaDataTest, ACountedObjectThatLeavesItsListGetsTheListsReferenceBack) {
  // One way for an object to leave the list. Each starts with two references and must end with the
  // one that the test holds.
  struct Case {
    const char* name;
    std::function<void(tObjectMapping&)> leave;
  };
  const Case cases[] = {
      {"registration cleared", [](tObjectMapping& o) { o.ClearMetaDataRegistration(); }},
      {"registered in another module", [](tObjectMapping& o) {
         // The old list has to give its reference back during the move. If it did not, the count
         // would end at 2 after the second list is left.
         o.RegisterAsMetaData("Autre", "M");
         o.ClearMetaDataRegistration();
       }},
      {"registered again under its own name", [](tObjectMapping& o) {
         // Here the object to be replaced is the object itself. Released as a replaced one it
         // would end with too few references, counted twice with too many.
         o.RegisterAsMetaData("Mod", "M");
         o.ClearMetaDataRegistration();
       }},
  };
  const std::int32_t live = tMappedObject::LiveCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tRef<tObjectMapping> object(new tObjectMapping);
    object->RegisterAsMetaData("Mod", "M");
    // One reference is held by `object`, the other by the list.
    EXPECT_EQ(object->RefCount(), 2);
    c.leave(*object);
    EXPECT_EQ(object->RefCount(), 1);
    object = nullptr;
    EXPECT_EQ(tMappedObject::LiveCount(), live);
  }
  // Held by its list alone, it outlives a move to another module.
  tRef<tObjectMapping> object(new tObjectMapping);
  object->RegisterAsMetaData("Mod", "M");
  // Taken before the tRef lets go, since afterwards the list holds the only reference.
  tObjectMapping* filed = object.Get();
  object = nullptr;
  // The object must survive the moment between the two lists. If the first list's reference were
  // given back before another is taken, the count would reach zero in mid-move.
  filed->RegisterAsMetaData("Autre", "M");
  EXPECT_EQ(MetaDataManager().FindMetaData("Autre", "M"), filed);
  EXPECT_EQ(filed->RefCount(), 1);
  MetaDataManager().UnloadAll();
  EXPECT_EQ(tMappedObject::LiveCount(), live);
}

// The object is already deleted when Add receives its pointer, so Add has to answer with an error
// instead of filing it.
TEST_F(MetaDataTest, AListRefusesAnObjectThatNoLongerLives) {
  auto* gone = new tTestNode;
  gone->SetIdentifier("X");
  delete gone;
  tMetaDataList list;
  EXPECT_EQ(MappedFailure([&] { list.Add(gone, true); }), "Invalid instance");
}

// The images are written by nodes that are gone before reading starts. What the module holds
// afterwards therefore comes from the reader alone.
TEST_F(MetaDataTest, ObjectsReadFromImagesKeepTheirOrderAndTheirImage) {
  std::vector<std::vector<std::uint8_t>> images;
  for (const char* id : {"b", "a"}) {
    tTestNode node;
    node.SetModuleName("Read");
    node.SetIdentifier(id);
    // Set for the time of writing, so that the image carries the flag and the object read from it
    // is exported in turn. It is cleared again before the node goes out of scope.
    node.SetExportAsMetaData(true);
    tSecureMemoryStream stream;
    tMemoryMapWriter writer(stream);
    writer.WriteModule(&node);
    node.SetExportAsMetaData(false);
    images.emplace_back(stream.Memory(), stream.Memory() + stream.GetSize());
  }
  for (const auto& image : images) {
    tReadStream stream(image.data(), std::int32_t(image.size()));
    tMemoryMapReader reader(stream);
    reader.Read();
    ASSERT_TRUE(reader.TopObject()->ExportAsMetaData());
    const tSecureMemoryStream* cache = reader.TopObject()->CacheMap();
    ASSERT_NE(cache, nullptr);
    // The cache holds the image as it was read, byte for byte.
    EXPECT_EQ(std::vector<std::uint8_t>(cache->Memory(), cache->Memory() + image.size()), image);
  }
  tMetaDataList* list = MetaDataManager().GetModules("Read");
  ASSERT_NE(list, nullptr);
  // "b" was read first and stays at index 0. A sorted list would have put "a" there.
  EXPECT_FALSE(list->Sorted());
  EXPECT_EQ(list->IndexOfIdentifier("b"), 0);
  EXPECT_EQ(list->IndexOfIdentifier("a"), 1);
  // The module owns what it read.
}

// Reads its one interface field for an interface other than iBaseInterface.
class tForeignHolder final : public tMappedObject {
public:
  static const tMappedClassOf<tForeignHolder> Class;
  explicit tForeignHolder(bool aUnassigned = false, tMappedClass aClass = &Class) : tMappedObject(aUnassigned, aClass) {}
  void ReadFromFiler(tMemoryMapReader& aReader) override {
    tMappedObject::ReadFromFiler(aReader);
    // The class's own field sits in a block after the base class's part. Reader and writer must
    // keep the same order, or the stream no longer lines up.
    aReader.BeginReadBlock();
    aReader.ReadInterface(kIID_IInterface, Held, nullptr, false);
    aReader.EndReadBlock();
  }
  void WriteToFiler(tMemoryMapWriter& aWriter) override {
    tMappedObject::WriteToFiler(aWriter);
    aWriter.BeginWriteBlock();
    // As a soft copy, a registered object is written by its name, which the reader then has to
    // resolve.
    aWriter.WriteInterface(Source, 0, tCopyKind::ckSoft);
    aWriter.EndWriteBlock();
  }
  // Not owned: the object has to outlive the writing.
  tMappedObject* Source = nullptr;
  tRef<iInterface> Held;
};
const tMappedClassOf<tForeignHolder> tForeignHolder::Class("tForeignHolder", &tMappedObject::Class);

TEST_F(MetaDataTest, ANameReadForAnotherInterfaceBecomesACountedPlaceholder) {
  RegisterMappedClass(&tForeignHolder::Class, true);
  tTestNode named;
  named.RegisterAsMetaData("Mod", "Named");
  tForeignHolder holder;
  holder.Source = &named;
  tSecureMemoryStream stream;
  tMemoryMapWriter(stream).Write(&holder);
  // Writing leaves the position behind the data, so it goes back to the start for reading.
  stream.SetPosition(0);
  tForeignHolder copy;
  tMemoryMapReader(stream).Read(&copy);
  auto* mapping = dynamic_cast<tObjectMapping*>(copy.Held.Get());
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping->GetIdentifier(), "Named");
  EXPECT_EQ(mapping->GetModuleName(), "Mod");
  // The holder's reference is the only one; the reader keeps none.
  EXPECT_EQ(mapping->RefCount(), 1);
  copy.Held = nullptr;  // the last reference frees it
  named.ClearMetaDataRegistration();
  UnregisterMappedClass(&tForeignHolder::Class);
}

// Writes its list with soft copies.
class tSoftList final : public tMappedObject {
public:
  static const tMappedClassOf<tSoftList> Class;
  explicit tSoftList(bool aUnassigned = false, tMappedClass aClass = &Class) : tMappedObject(aUnassigned, aClass) {}
  void ReadFromFiler(tMemoryMapReader& aReader) override {
    tMappedObject::ReadFromFiler(aReader);
    aReader.BeginReadBlock();
    aReader.ReadList(0, Items, true);
    aReader.EndReadBlock();
  }
  void WriteToFiler(tMemoryMapWriter& aWriter) override {
    tMappedObject::WriteToFiler(aWriter);
    aWriter.BeginWriteBlock();
    aWriter.WriteList(Items, 0, tCopyKind::ckSoft);
    aWriter.EndWriteBlock();
  }
  tInterfaceList Items;
};
const tMappedClassOf<tSoftList> tSoftList::Class("tSoftList", &tMappedObject::Class);

TEST_F(MetaDataTest, AListOfSoftCopiesReadsTheMetadataObjectsThemselves) {
  RegisterMappedClass(&tSoftList::Class, true);
  tRef<iBaseInterface> shared(new tTestLeaf);
  shared->RegisterAsMetaData("Mod", "Shared");
  tSoftList source, copy;
  // The repeated leaf must come back as the same object, and the null entry must keep its place,
  // so the copy has three items.
  source.Items = {shared, shared, nullptr};
  // Taken after both lists exist, so that any further object left by Assign would show.
  const std::int32_t live = tMappedObject::LiveCount();
  copy.Assign(&source);
  ASSERT_EQ(copy.Items.size(), 3u);
  EXPECT_EQ(copy.Items[0].Get(), shared.Get());
  EXPECT_EQ(copy.Items[1].Get(), shared.Get());
  EXPECT_FALSE(copy.Items[2]);
  EXPECT_EQ(tMappedObject::LiveCount(), live) << "the numbered stand-in is freed";
  UnregisterMappedClass(&tSoftList::Class);
}

// A class named after a metadata object: made by its class, it is filled
// from that object.
const tMappedClassOf<tTestLeaf> kLeafFromMetaData("Mod.Preset", &tTestLeaf::Class, "tTestLeaf");

// Create(false) looks the metadata object up and copies its content, while Create(true) leaves the
// new leaf unfilled, with a Value of 0.
TEST_F(MetaDataTest, AClassNamedAfterMetadataIsFilledFromItWhenMade) {
  tRef<iBaseInterface> preset(new tTestLeaf);
  dynamic_cast<tTestLeaf*>(preset.Get())->Value = 42;
  preset->RegisterAsMetaData("Mod", "Preset");
  const std::unique_ptr<tMappedObject> made = kLeafFromMetaData.Create(false);
  EXPECT_EQ(dynamic_cast<tTestLeaf*>(made.get())->Value, 42);
  // Only the content is copied. The new leaf is neither exported nor filed in a module.
  EXPECT_FALSE(made->ExportAsMetaData());
  EXPECT_TRUE(made->GetModuleName().empty());
  const std::unique_ptr<tMappedObject> unassigned = kLeafFromMetaData.Create(true);
  EXPECT_EQ(dynamic_cast<tTestLeaf*>(unassigned.get())->Value, 0);
  // The name is resolved at each creation, so once the module is gone the class fails instead of
  // returning an empty leaf.
  MetaDataManager().UnloadAll();
  EXPECT_EQ(MappedFailure([&] { kLeafFromMetaData.Create(false); }), "Preset is not registered");
}

TEST_F(MetaDataTest, ADesignTimeManagerTakesOverWhileItLives) {
  tMetaDataManager& runTime = MetaDataManager();
  {
    // From its construction to the end of the block this manager is the one that MetaDataManager()
    // returns. Its destruction brings the earlier one back.
    tMetaDataManager designTime(true);
    EXPECT_EQ(&MetaDataManager(), &designTime);
    // Filed in the design-time manager and freed with it, otherwise TearDown would count it as
    // alive.
    auto* object = new tTestNode;
    object->RegisterAsMetaData("Design", "X");
    EXPECT_EQ(runTime.GetModules("Design"), nullptr);
  }
  EXPECT_EQ(&MetaDataManager(), &runTime);
}

}  // namespace
