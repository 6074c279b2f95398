// Module files of metadata, the look-ups that load them, the named
// interface list and the data module that carries a module file.

#include <gtest/gtest.h>
#include <unistd.h>

#include "MappedTestClasses.h"
#include "stMetaData.h"
#include "stReadStrm.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// Runs the action and hands back the text of the eMemoryMapFilerError it raises, so a test can
// compare the exact message.
std::string FilerFailure(const std::function<void()>& aAction) { return FailureOf<eMemoryMapFilerError>(aAction); }

// A counted leaf filed as metadata; the module list holds it.
tTestLeaf* FileLeaf(const std::string& aModule, const std::string& aIdentifier, std::int32_t aValue) {
  // The pointer is passed on with no owner in this function. Once UnloadAll has dropped the module
  // the pointer must not be used, so tests look the object up again by name after a reload.
  auto* leaf = new tTestLeaf;
  leaf->Value = aValue;
  leaf->RegisterAsMetaData(aModule, aIdentifier);
  return leaf;
}

// Saves the module through the manager and copies the bytes out before the local stream and its
// memory go away. A module without objects raises an error here instead of giving an empty file.
tBytes ModuleFile(const std::string& aModule) {
  tSecureMemoryStream stream;
  MetaDataManager().SaveModuleToStream(aModule, stream);
  return tBytes(stream.Memory(), stream.Memory() + stream.GetSize());
}

void LoadModule(const tBytes& aFile) {
  tSecureMemoryStream stream;
  // The data pointer of an empty vector may be null, so nothing is written in that case.
  if (!aFile.empty()) stream.Write(aFile.data(), std::int32_t(aFile.size()));
  // Writing leaves the position behind the last byte; without the rewind the load would start at
  // the end and find no header.
  stream.SetPosition(0);
  MetaDataManager().LoadModuleFromStream(stream);
}

// Goes through FindMetaData, so a call can itself trigger the loading of a module. It gives -1
// both when nothing is found and when the object is not a tTestLeaf, which is why the tests file
// positive values.
std::int32_t ValueOf(const std::string& aModule, const std::string& aIdentifier) {
  auto* leaf = dynamic_cast<tTestLeaf*>(MetaDataManager().FindMetaData(aModule, aIdentifier));
  return leaf ? leaf->Value : -1;
}

std::vector<std::string> NamesOf(const tNamedInterfaceList& aList) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < aList.Count(); ++i) names.push_back(aList.Get(i));
  return names;
}

class MetaDataModulesTest : public testing::Test {
protected:
  void SetUp() override {
    // The count is compared with this starting value and not with zero, so objects that were alive
    // before the test do not disturb the check.
    fLiveBefore = tMappedObject::LiveCount();
    for (tMappedClass c : {tMappedClass(&tTestNode::Class), tMappedClass(&tTestLeaf::Class), tMappedClass(&tObjectMapping::Class),
                           tMappedClass(&tNamedInterfaceList::Class)})
      RegisterMappedClass(c, true);
  }
  // Runs after the locals of the test body are destroyed, so what is still counted then is held by
  // the manager or leaked. The modules have to be unloaded before the count is compared, because
  // they keep their objects alive.
  void TearDown() override {
    MetaDataManager().UnloadAll();
    // The handler set by a test captures that test's locals by reference and must not be called
    // once they are gone.
    MetaDataManager().OnModuleNotLoaded = nullptr;
    UnregisterMappedClass(&tTestNode::Class);
    UnregisterMappedClass(&tTestLeaf::Class);
    EXPECT_EQ(tMappedObject::LiveCount(), fLiveBefore) << "mapped objects left alive";
  }

private:
  std::int32_t fLiveBefore = 0;
};

TEST_F(MetaDataModulesTest, AModuleFileLoadsBackItsObjects) {
  FileLeaf("Catalogue", "Beta", 2);
  FileLeaf("Catalogue", "Alpha", 1);
  const tBytes file = ModuleFile("Catalogue");
  // The header: magic and name in UTF-16LE, zero-padded, then the count.
  ASSERT_GE(file.size(), 84u);
  // The magic is 8 UTF-16 units, 16 bytes. The literal is split before the 3 because "\03" would
  // be read as one octal escape, and the explicit length keeps the embedded zeros.
  EXPECT_EQ(std::string(file.begin(), file.begin() + 16), std::string("S\0C\0T\0" "3\0M\0M\0F\0F\0", 16));
  // The name field starts at byte 16. "Catalogue" has 9 letters, 18 bytes, and the two bytes after
  // them show the zero padding.
  EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 36), std::string("C\0a\0t\0a\0l\0o\0g\0u\0e\0\0\0", 20));
  // The name field takes 64 bytes, so the count begins at 16 + 64 = 80. Its lowest byte comes
  // first and is enough for small counts.
  EXPECT_EQ(file[80], 2);

  MetaDataManager().UnloadAll();
  EXPECT_EQ(ValueOf("Catalogue", "Alpha"), -1);
  LoadModule(file);
  EXPECT_EQ(ValueOf("Catalogue", "Alpha"), 1);
  // The lower-case spelling finds the same module: module names are compared without regard to
  // case.
  EXPECT_EQ(ValueOf("catalogue", "Beta"), 2);
  EXPECT_EQ(MetaDataManager().GetModules("Catalogue")->ItemCount(), 2);
  // Loaded again, the module replaces the one of the same name.
  LoadModule(file);
  EXPECT_EQ(MetaDataManager().ModuleCount(), 1);
  EXPECT_EQ(ValueOf("Catalogue", "Beta"), 2);
}

TEST_F(MetaDataModulesTest, ALongModuleNameKeepsItsFirst32Characters) {
  const std::string name(40, 'm');
  FileLeaf(name, "X", 7);
  const tBytes file = ModuleFile(name);
  // 32 units and no terminating zero; the image keeps the whole name.
  std::string field;
  // Takes the low byte of each UTF-16 unit in the 64-byte name field, which is the whole character
  // for plain ASCII.
  for (std::size_t i = 16; i < 80; i += 2) field += char(file[i]);
  EXPECT_EQ(field, name.substr(0, 32));
  MetaDataManager().UnloadAll();
  LoadModule(file);
  // The look-up uses all 40 characters, so the name cut to 32 in the header does not decide where
  // the object is filed.
  EXPECT_EQ(ValueOf(name, "X"), 7);
}

TEST_F(MetaDataModulesTest, BadFilesAreRefusedAndKeepWhatWasRead) {
  // 84 zero bytes are long enough for a header but lack the magic; the 10 bytes on the next line
  // are too short for one. Both give the same message.
  EXPECT_EQ(FilerFailure([] { LoadModule(tBytes(84, 0)); }), "Bad mmf format");
  EXPECT_EQ(FilerFailure([] { LoadModule(tBytes(10, 0)); }), "Bad mmf format");
  EXPECT_EQ(FilerFailure([] { ModuleFile("Nothing"); }), "Module Nothing is empty");

  FileLeaf("Parts", "One", 1);
  tBytes file = ModuleFile("Parts");
  MetaDataManager().UnloadAll();
  // Three images announced, one present: the reader's error, and the
  // first image stays.
  file[80] = 3;
  EXPECT_NE(FailureOf<eException>([&] { LoadModule(file); }), "no failure");
  EXPECT_EQ(ValueOf("Parts", "One"), 1);
  // The name of the module being loaded is cleared even when the load ends in an exception, so a
  // later load does not appear nested in the failed one.
  EXPECT_EQ(MetaDataManager().CurrentlyLoading(), "");

  // An image whose object is not exported.
  tSecureMemoryStream stream;
  // Reuses the valid 84-byte header and announces one image, so the load gets past the header
  // checks and fails on the object itself.
  tBytes header(file.begin(), file.begin() + 84);
  header[80] = 1;
  stream.Write(header.data(), 84);
  // This node is never registered as metadata, so its image carries no module and identifier to
  // file it under.
  tTestNode plain;
  tMemoryMapWriter(stream).Write(&plain);
  stream.SetPosition(0);
  EXPECT_EQ(FailureOf<eMappedObjectError>([&] { MetaDataManager().LoadModuleFromStream(stream); }),
            "Non-exported object in list");
}

TEST_F(MetaDataModulesTest, ALookUpDuringALoadReadsTheImagesUpToIt) {
  // "A" refers to "B", whose image comes after it in the file.
  auto* a = new tTestNode;
  a->Soft = FileLeaf("Lazy", "B", 42);
  a->RegisterAsMetaData("Lazy", "A");
  const tBytes file = ModuleFile("Lazy");
  MetaDataManager().UnloadAll();

  LoadModule(file);
  auto* loaded = dynamic_cast<tTestNode*>(MetaDataManager().FindMetaData("Lazy", "A"));
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(loaded->Soft);
  EXPECT_EQ(static_cast<tTestLeaf*>(loaded->Soft.Get())->Value, 42);
  // Both sides are brought to iBaseInterface before comparing, since pointers to different bases
  // of one object can differ. Equality shows that the reference leads to the filed object and not
  // to a second copy.
  EXPECT_EQ(loaded->Soft.Get(), static_cast<iBaseInterface*>(static_cast<tTestLeaf*>(MetaDataManager().FindMetaData("Lazy", "B"))));
}

TEST_F(MetaDataModulesTest, AMissingModuleIsAskedForAndLoadsNest) {
  FileLeaf("Outer", "O", 1);
  FileLeaf("Inner", "I", 2);
  const tBytes outer = ModuleFile("Outer"), inner = ModuleFile("Inner");
  MetaDataManager().UnloadAll();

  std::vector<std::string> asked;
  std::string loadingSeen;
  MetaDataManager().OnModuleNotLoaded = [&](tMetaDataManager& aManager, const std::string& aName, bool& aLoaded) {
    asked.push_back(aName);
    if (aName != "Inner") return;
    // Records which module was being loaded at the moment of the request; the nested case below
    // expects the outer one here.
    loadingSeen = aManager.CurrentlyLoading();
    LoadModule(inner);
    // Tells the manager that the module is now available. For "Nowhere" the handler returns early
    // without setting it, and the look-up finds nothing.
    aLoaded = true;
  };
  EXPECT_EQ(ValueOf("Inner", "I"), 2);
  EXPECT_EQ(ValueOf("Nowhere", "X"), -1);
  EXPECT_EQ(asked, (std::vector<std::string>{"Inner", "Nowhere"}));

  // During the outer module's load a look-up of the inner one nests a load.
  MetaDataManager().UnloadAll();
  asked.clear();
  auto* o = new tTestNode;
  // The value 3 differs from the 2 in the saved inner file, so the final check can tell which of
  // the two objects the reference was resolved to.
  o->Soft = FileLeaf("Inner", "I", 3);
  o->RegisterAsMetaData("Outer", "P");
  const tBytes outerReferring = ModuleFile("Outer");
  MetaDataManager().UnloadAll();
  LoadModule(outerReferring);
  // One request is enough, and the list was cleared before filing, so it comes from loading the
  // outer file. The handler survived both UnloadAll calls.
  EXPECT_EQ(asked, (std::vector<std::string>{"Inner"}));
  EXPECT_EQ(loadingSeen, "Outer");
  EXPECT_EQ(MetaDataManager().CurrentlyLoading(), "");
  auto* p = dynamic_cast<tTestNode*>(MetaDataManager().FindMetaData("Outer", "P"));
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->Soft);
  EXPECT_EQ(static_cast<tTestLeaf*>(p->Soft.Get())->Value, 2);  // the inner file's object
}

// A data module carrying the module file made by the test.
tBytes gCarried;
// StoredForm reads gCarried at the time of the call, so the test can fill it after this type's
// static class object has been constructed.
class TdmTestMetaData final : public TdmCustomMetaData {
public:
  static std::string ModuleRegName() { return "Carried"; }
  static tForm StoredForm() {
    tForm form;
    form.Data = gCarried;
    return form;
  }
};
// The manager is given the address of this object, so it lives at namespace scope and outlasts the
// test that registers it.
const tMetaDataModuleClassOf<TdmTestMetaData> kCarriedModule;

TEST_F(MetaDataModulesTest, ARegisteredDataModuleLoadsItsModuleWhenLookedUp) {
  FileLeaf("Carried", "C", 9);
  gCarried = ModuleFile("Carried");
  MetaDataManager().UnloadAll();

  MetaDataManager().RegisterMetaDataModule(&kCarriedModule);
  EXPECT_EQ(ValueOf("carried", "C"), 9);
  MetaDataManager().UnloadAll();
  MetaDataManager().LoadAllModules();
  EXPECT_EQ(ValueOf("Carried", "C"), 9);
  // The registrations are forgotten.
  MetaDataManager().UnloadAll();
  EXPECT_EQ(ValueOf("Carried", "C"), -1);
}

TEST_F(MetaDataModulesTest, TheDataModuleStoresItsFile) {
  FileLeaf("Stored", "S", 5);
  const tBytes file = ModuleFile("Stored");
  MetaDataManager().UnloadAll();
  // The process id in the folder name keeps test runs going on at the same time apart.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kvarn-mmf-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "stored.mmf").string();
  {
    // The inner block closes the stream, so all bytes are on disk before the module reads the
    // file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  TdmCustomMetaData module;
  module.SetFileName(path);
  // Without the full-path setting FileName gives the last part of the path, while FullFileName
  // keeps all of it.
  EXPECT_EQ(module.FileName(), "stored.mmf");
  EXPECT_EQ(module.FullFileName(), path);
  module.SetFullPath(true);
  EXPECT_EQ(module.FileName(), path);
  module.LoadMMF();
  EXPECT_EQ(module.FileSize(), std::int64_t(file.size()));
  EXPECT_GT(module.FileAge(), 0);

  TdmCustomMetaData::tForm form = module.WriteForm();
  ASSERT_TRUE(form.Data);
  EXPECT_EQ(*form.Data, file);
  // A newer file on disk is stored in place of the loaded bytes.
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << "more";
  }
  // Two writes in quick succession may get the same time stamp. Moving the time an hour ahead
  // makes the file count as newer than the loaded one.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
  form = module.WriteForm();
  ASSERT_TRUE(form.Data);
  // The appended "more" adds 4 bytes, which shows that the bytes come from the file on disk.
  EXPECT_EQ(form.Data->size(), file.size() + 4);

  // Read back, the stored bytes go to the manager.
  TdmCustomMetaData reader;
  TdmCustomMetaData::tForm stored;
  stored.Data = file;
  reader.ReadForm(stored);
  EXPECT_EQ(reader.FileSize(), std::int64_t(file.size()));
  EXPECT_EQ(ValueOf("Stored", "S"), 5);

  std::filesystem::remove(path);
  // With the file gone the form carries no data, although the module had loaded its bytes earlier.
  EXPECT_FALSE(module.WriteForm().Data);
  std::filesystem::remove_all(folder);
}

TEST_F(MetaDataModulesTest, NamedListsSortFindAndRefuseDuplicates) {
  tNamedInterfaceList list;
  list.SetSorted(true);
  for (const char* name : {"b", "a", "c", "a"}) list.AddObject(name, nullptr);
  EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"a", "b", "c"}));  // dupIgnore keeps one
  EXPECT_EQ(list.IndexOf("c"), 2);
  EXPECT_EQ(list.IndexOf("d"), -1);

  list.SetDuplicates(tDuplicates::dupError);
  EXPECT_EQ(FailureOf<eMappedObjectError>([&] { list.AddObject("b", nullptr); }),
            "Named interface list does not allow duplicates");
  list.SetDuplicates(tDuplicates::dupAccept);
  list.AddObject("b", nullptr);
  std::int32_t index = -1;
  EXPECT_TRUE(list.Find("b", index));
  EXPECT_EQ(index, 1);  // the first of equal names
  EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"a", "b", "b", "c"}));

  // Equal names ordered by the event: the new object goes before or after.
  tRef<iBaseInterface> first(new tTestLeaf), second(new tTestLeaf);
  list.OnCompareEqual = [&](tNamedInterfaceList&, const std::string&, iBaseInterface* aObj1, iBaseInterface*, std::int32_t& aCmpRes) {
    // The pair (first, second) gives -1 and (second, first) gives 1, so first sorts ahead
    // whichever way round the list passes the two objects.
    aCmpRes = aObj1 == first.Get() ? -1 : 1;
  };
  tNamedInterfaceList ordered;
  ordered.SetSorted(true);
  ordered.SetDuplicates(tDuplicates::dupAccept);
  ordered.OnCompareEqual = list.OnCompareEqual;
  ordered.AddObject("x", second);
  ordered.AddObject("x", first);
  EXPECT_EQ(ordered.GetObjects(0), first);

  tNamedInterfaceList unsorted;
  // Both "y" entries are kept although duplicates are not set to be accepted: that setting takes
  // effect in a sorted list.
  for (const char* name : {"z", "y", "y"}) unsorted.AddObject(name, nullptr);
  EXPECT_EQ(unsorted.IndexOf("y"), 1);
  unsorted.Sort();
  EXPECT_EQ(NamesOf(unsorted), (std::vector<std::string>{"y", "y", "z"}));
  unsorted.Delete(0);
  EXPECT_EQ(FailureOf<eStringListError>([&] { unsorted.Delete(5); }), "List index out of bounds (5)");
}

TEST_F(MetaDataModulesTest, CommaTextQuotesAndParses) {
  struct tCase {
    std::string Text;
    std::vector<std::string> Names;
  };
  // An empty part between commas or after a final comma is an empty name, but a final comma
  // followed by a blank adds none. Blanks around names are dropped, a doubled quote inside quotes
  // stands for one, a missing closing quote ends at the end of the text, and a zero character ends
  // the parsing. The length 8 is needed to get that zero into the string.
  const tCase cases[] = {
      {"a,\"b c\",,", {"a", "b c", "", ""}},
      {"  one ,  two", {"one", "two"}},
      {"a, ", {"a"}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"\"unterminated", {"unterminated"}},
      {std::string("cut\0rest", 8), {"cut"}},
      {"", {}},
  };
  for (const tCase& c : cases) {
    tNamedInterfaceList list;
    list.SetCommaText(c.Text);
    EXPECT_EQ(NamesOf(list), c.Names) << c.Text;
  }
  tNamedInterfaceList list;
  for (const char* name : {"plain", "with blank", "with,comma", "with\"quote"}) list.AddObject(name, nullptr);
  EXPECT_EQ(list.GetCommaText(), "plain,\"with blank\",\"with,comma\",\"with\"\"quote\"");
  tNamedInterfaceList back;
  back.SetCommaText(list.GetCommaText());
  EXPECT_EQ(NamesOf(back), NamesOf(list));
  tNamedInterfaceList empty;
  empty.AddObject("", nullptr);
  // A single empty name is written as a pair of quotes, because empty text would be parsed back as
  // a list without names.
  EXPECT_EQ(empty.GetCommaText(), "\"\"");
}

TEST_F(MetaDataModulesTest, ANamedListImageKeepsNamesAndSoftCopies) {
  tTestLeaf* shared = FileLeaf("Lists", "Shared", 11);
  tNamedInterfaceList list;
  list.AddObject("first", tRef<iBaseInterface>(shared));
  list.AddObject("empty", nullptr);
  tSecureMemoryStream image;
  tMemoryMapWriter(image).Write(&list);
  image.SetPosition(0);
  tNamedInterfaceList read;
  // Reading replaces the content of the list, so this entry must be gone afterwards.
  read.AddObject("replaced", nullptr);
  tMemoryMapReader(image).Read(&read);
  EXPECT_EQ(NamesOf(read), (std::vector<std::string>{"first", "empty"}));
  EXPECT_EQ(read.GetObjects(0).Get(), static_cast<iBaseInterface*>(shared));  // the metadata object itself
  EXPECT_FALSE(read.GetObjects(1));
}

}  // namespace
