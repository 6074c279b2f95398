// The serialiser: the image byte for byte, copies, and what a reader does
// with images it did not write.

#include <gtest/gtest.h>

#include "MappedTestClasses.h"
#include "stLifecycle.h"
#include "stMemoryMapFiler.h"
#include "stMetaData.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// ---- Images built from the format's tables ----

struct tImageBytes {
  std::vector<std::uint8_t> Bytes;

  // Copies the value as it lies in memory, so the images have the machine's byte order; other
  // tests here, which patch or pick single bytes, count on the low byte coming first.
  tImageBytes& I32(std::int32_t aValue) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&aValue);
    Bytes.insert(Bytes.end(), p, p + 4);
    return *this;
  }
  tImageBytes& I64(std::int64_t aValue) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&aValue);
    Bytes.insert(Bytes.end(), p, p + 8);
    return *this;
  }
  tImageBytes& Raw(const std::vector<std::uint8_t>& aBytes) {
    Bytes.insert(Bytes.end(), aBytes.begin(), aBytes.end());
    return *this;
  }
  tImageBytes& Text(std::string_view aText) {
    // The length counts bytes and no terminator follows: "M1" becomes 02 00 00 00 4D 31.
    I32(std::int32_t(aText.size()));
    Bytes.insert(Bytes.end(), aText.begin(), aText.end());
    return *this;
  }
  /// Field kind and payload.
  tImageBytes& Field(std::int32_t aKind, std::int32_t aValue) { return I32(aKind).I32(aValue); }
  /// Block word and fields.
  tImageBytes& Block(std::uint8_t aFlags, const tImageBytes& aFields) {
    // One word holds both: the size in the low 24 bits, the flags in the top 8. Flags 0x10 over a
    // single 8-byte field give 0x10000008. The size is not masked, so it has to stay below
    // 0x01000000 or it would run into the flags.
    I32(std::int32_t(std::uint32_t(aFields.Bytes.size()) | std::uint32_t(aFlags) << 24));
    return Raw(aFields.Bytes);
  }
  /// Kind 11: number, length, blocks.
  tImageBytes& Record(std::int32_t aNumber, const tImageBytes& aBlocks) {
    // The length counts the blocks alone, not the three words before them. A leaf's blocks take 16
    // bytes: 4 for the empty base block, 4 for its own block word and 8 for the field.
    I32(11).I32(aNumber).I32(std::int32_t(aBlocks.Bytes.size()));
    return Raw(aBlocks.Bytes);
  }
};

tImageBytes TextList(std::initializer_list<std::string_view> aEntries) {
  tImageBytes list;
  list.I32(std::int32_t(aEntries.size()));
  for (std::string_view entry : aEntries) list.Text(entry);
  return list;
}

tImageBytes Ints(std::initializer_list<std::int32_t> aValues) {
  tImageBytes ints;
  for (std::int32_t v : aValues) ints.I32(v);
  return ints;
}

// Sections in the order of the image. Four tables default to a count word of zero; Classes,
// Objects and Instance start with no bytes at all, so a test has to fill them for an image that
// reads.
struct tSections {
  tImageBytes Classes, Objects, Buffers = TextList({}), Strings = TextList({}), Lists = Ints({0}), ClassLists = Ints({0}),
                                Instance;
};

tSections Tables(const tImageBytes& aClasses, const tImageBytes& aObjects) {
  tSections s;
  s.Classes = aClasses;
  s.Objects = aObjects;
  return s;
}

std::vector<std::uint8_t> Image(const tSections& aSections) {
  tImageBytes image;
  // Eight characters, a zero byte after each, make 16 bytes. Seven size words follow, so the
  // header is 44 bytes long and the sizes stand at 16, 20, 24, 28, 32, 36 and 40. The patched
  // images below rely on 36 for the class lists and 40 for the instance map.
  for (char16_t c : std::u16string_view(u"SCT3MMIL")) image.Bytes.insert(image.Bytes.end(), {std::uint8_t(c), 0});
  const tImageBytes* sections[] = {&aSections.Classes, &aSections.Objects,    &aSections.Buffers, &aSections.Strings,
                                   &aSections.Lists,   &aSections.ClassLists, &aSections.Instance};
  for (const tImageBytes* s : sections) image.I32(std::int32_t(s->Bytes.size()));
  for (const tImageBytes* s : sections) image.Raw(s->Bytes);
  return image.Bytes;
}

// An object's record begins with the block of the base class; with no identifier or module name it
// is a single zero word.
const tImageBytes kEmptyBase = tImageBytes().Block(0, {});

tImageBytes LeafBlocks(std::int32_t aValue) {
  return tImageBytes(kEmptyBase).Block(0, tImageBytes().Field(3, aValue));
}

class tMemoryStream final : public tCustomMemoryStream {
public:
  // Copies the bytes before pointing the base at them, because callers pass temporaries such as
  // GoldenImage(). The vector is not touched afterwards, so the pointer stays valid for the
  // stream's life.
  explicit tMemoryStream(const std::vector<std::uint8_t>& aBytes) : fBytes(aBytes) {
    SetPointer(fBytes.data(), std::int64_t(fBytes.size()));
  }
  std::int32_t Write(const void*, std::int32_t) override { return 0; }

private:
  std::vector<std::uint8_t> fBytes;
};

std::vector<std::uint8_t> Written(tMappedObject& aTop) {
  tSecureMemoryStream stream;
  tMemoryMapWriter writer(stream);
  writer.Write(&aTop);
  return {stream.Memory(), stream.Memory() + stream.GetSize()};
}

// Tells who has to free a top object that was read: one that is exported and held by its module's
// list belongs to the metadata manager, and deleting it as well would free it twice. The list may
// be nil, hence the test before Holds.
bool OwnedByItsModule(const tMappedObject* aObject) {
  const tMetaDataList* list = MetaDataManager().GetModules(aObject->GetModuleName());
  return aObject->ExportAsMetaData() && list && list->Holds(aObject);
}

// Reads into a new top object; nil and the failure's text when it fails.
std::unique_ptr<tMappedObject> ReadImage(const std::vector<std::uint8_t>& aImage, std::string* aError = nullptr) {
  tMemoryStream stream(aImage);
  tMemoryMapReader reader(stream);
  try {
    reader.Read();
  } catch (const eException& e) {
    if (aError) *aError = e.what();
    return nullptr;
  }
  if (OwnedByItsModule(reader.TopObject())) return nullptr;
  return std::unique_ptr<tMappedObject>(reader.TopObject());
}

class MemoryMapFilerTest : public testing::Test {
protected:
  void SetUp() override {
    fLiveBefore = tMappedObject::LiveCount();
    // No guard is created in these tests, so the fixture registers tObjectMapping too, which the
    // library's start-up otherwise does. Passing true replaces an entry of the same name, so a
    // class left registered by an earlier test raises nothing.
    for (tMappedClass c : {tMappedClass(&tTestNode::Class), tMappedClass(&tTestLeaf::Class), tMappedClass(&tTestBag::Class),
                           tMappedClass(&tObjectMapping::Class)})
      RegisterMappedClass(c, true);
  }
  void TearDown() override {
    // The manager lets go first, then the graph, then the fixture's own reference to the metadata
    // leaf. Only after that can the live count be compared with the one from SetUp; a difference
    // is what the test has leaked.
    MetaDataManager().UnloadAll();
    Graph.reset();
    Meta = nullptr;
    for (tMappedClass c : {tMappedClass(&tTestNode::Class), tMappedClass(&tTestLeaf::Class), tMappedClass(&tTestBag::Class)})
      UnregisterMappedClass(c);
    EXPECT_EQ(tMappedObject::LiveCount(), fLiveBefore) << "mapped objects left alive";
  }

  // The small graph: a top node with every field kind, a child node with
  // its optional fields set, a leaf referred to twice and a metadata leaf
  // copied hard and soft.
  void MakeGraph() {
    // A new leaf has a count of zero, so a reference is taken at once; a passing reference during
    // registration could otherwise bring the count back to zero and delete it.
    auto* meta = new tTestLeaf;
    Meta = tRef<iBaseInterface>(meta);
    meta->Value = 9;
    meta->RegisterAsMetaData("Mod", "M1");
    auto* leaf = new tTestLeaf;
    leaf->Value = 5;
    Graph = std::make_unique<tTestNode>();
    tTestNode& top = *Graph;
    top.SetIdentifier("Top");
    top.Flag = top.On = true;
    top.Byte = 0xAB;
    top.Integer = -2;
    // Equal texts share one entry of the string table, and equal byte arrays one buffer. The
    // child's Alias and Data2 repeat them, which tests the sharing across objects.
    top.Name = top.Alias = "alpha";
    top.Data = top.Data2 = tBytes{1, 2, 3};
    top.Peer = tRef<iBaseInterface>(leaf);
    // The leaf gets one record, at Peer, and the list refers back to it by number; the nil entry
    // is written as object 0.
    top.Items = {top.Peer, nullptr};
    top.Classes = {&tTestLeaf::Class};
    top.Hard = top.Soft = Meta;
    top.Child = std::make_unique<tTestNode>();
    tTestNode& child = *top.Child;
    child.Big = 5;
    child.Name = "beta";
    child.Alias = "alpha";
    child.Note = "n";
    child.Data2 = tBytes{1, 2, 3};
    child.Extra = tBytes{9};
  }

  std::unique_ptr<tTestNode> Graph;
  tRef<iBaseInterface> Meta;

private:
  std::int32_t fLiveBefore = 0;
};

std::vector<std::uint8_t> GoldenImage() {
  tSections s;
  // Four pairs of names, numbered from 0. The second name is the class; the first is the object's
  // own name where it has one, as with Top and Mod.M1, and the class name again where not.
  s.Classes = TextList({"Top", "tTestNode", "tTestNode", "tTestNode", "tTestLeaf", "tTestLeaf", "Mod.M1", "tTestLeaf"});
  // Object n has its entry at n - 1, holding the number of its pair: object 3, the shared leaf,
  // has pair 2. Object 4 is the hard copy of the metadata.
  s.Objects = Ints({0, 1, 2, 3});
  s.Buffers = tImageBytes().I32(2).I32(3).Raw({1, 2, 3}).I32(1).Raw({9});
  // Strings are numbered from 1 in the order of first use, so alpha is 2 wherever a field holds
  // it. Buffers count the same way, with 0 for an empty array.
  s.Strings = TextList({"Top", "alpha", "beta", "n", "Mod", "M1"});
  s.Lists = Ints({1, 2, 3, 0});
  // One list with one entry, pair 2 of the class table. Unlike objects, strings and lists, the
  // pairs are counted from 0.
  s.ClassLists = Ints({1, 1, 2});
  // 0x1C is 0x04 + 0x08 + 0x10: Big, Note and Extra have fields. Cardinal is at its default of 7,
  // Items is empty and Hard is nil, so they leave neither a bit nor a field, while Flag, Byte and
  // Integer, which have no mask, are written even as zeros.
  const tImageBytes child =
      tImageBytes(kEmptyBase)
          .Block(0x1C, tImageBytes()
                           .Field(0, 0)
                           .Field(1, 0)
                           .Field(3, 0)
                           .I32(4).I64(5)
                           .Field(5, 3)
                           .Field(5, 2)
                           .Field(5, 4)
                           .Field(6, 0)
                           .Field(6, 1)
                           .Field(6, 2)
                           .Field(7, 0)
                           .Field(8, 0)
                           .Field(10, 0)
                           .Field(8, 0));
  // 0x61 is 0x01 + 0x20 + 0x40: On is set, Items and Hard are present. The records of the child
  // and the leaf stand inside the top's own block, at the fields where they are first met. Kind 12
  // names module string 5, identifier string 6 and object 4; kind 13 gives just the two names.
  const tImageBytes top =
      tImageBytes()
          .Block(0x10, tImageBytes().Field(5, 1))
          .Block(0x61, tImageBytes()
                           .Field(0, 1)
                           .Field(1, 0xAB)
                           .Field(3, -2)
                           .Field(5, 2)
                           .Field(5, 2)
                           .Field(6, 1)
                           .Field(6, 1)
                           .Record(2, child)
                           .Record(3, LeafBlocks(5))
                           .Field(9, 1).Field(8, 3).Field(8, 0)
                           .Field(10, 1)
                           .I32(12).I32(5).I32(6).I32(4)
                           .I32(13).I32(5).I32(6));
  s.Instance = tImageBytes().Record(1, top);
  return Image(s);
}

TEST_F(MemoryMapFilerTest, TheWriterWritesTheGoldenImage) {
  MakeGraph();
  // The reader's tests start from the same hand-built bytes, so an error made alike in writer and
  // reader cannot cancel out.
  EXPECT_EQ(Written(*Graph), GoldenImage());
}

TEST_F(MemoryMapFilerTest, TheReaderRebuildsTheGraphWithOneObjectForTheTwiceReferredLeaf) {
  MakeGraph();
  std::string error;
  const std::unique_ptr<tMappedObject> read = ReadImage(GoldenImage(), &error);
  ASSERT_TRUE(read) << error;
  auto* top = dynamic_cast<tTestNode*>(read.get());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetIdentifier(), "Top");
  EXPECT_TRUE(top->Flag);
  EXPECT_TRUE(top->On);
  EXPECT_EQ(top->Byte, 0xAB);
  EXPECT_EQ(top->Cardinal, 7u);
  EXPECT_EQ(top->Integer, -2);
  EXPECT_EQ(top->Big, 0);
  EXPECT_EQ(top->Name, "alpha");
  EXPECT_EQ(top->Alias, "alpha");
  EXPECT_EQ(top->Data, (tBytes{1, 2, 3}));
  EXPECT_TRUE(top->Extra.empty());
  ASSERT_TRUE(top->Peer);
  EXPECT_EQ(dynamic_cast<tTestLeaf*>(top->Peer->GetMappedObject())->Value, 5);
  ASSERT_EQ(top->Items.size(), 2u);
  EXPECT_EQ(top->Items[0].Get(), top->Peer.Get());
  EXPECT_FALSE(top->Items[1]);
  EXPECT_EQ(top->Classes, (tMappedClassList{&tTestLeaf::Class}));
  // The hard copy is a new object filled from the metadata; the soft copy
  // is the metadata object itself.
  ASSERT_TRUE(top->Hard);
  EXPECT_NE(top->Hard.Get(), Meta.Get());
  EXPECT_EQ(dynamic_cast<tTestLeaf*>(top->Hard->GetMappedObject())->Value, 9);
  EXPECT_FALSE(top->Hard->GetMappedObject()->ExportAsMetaData());
  EXPECT_EQ(top->Soft.Get(), Meta.Get());
  ASSERT_TRUE(top->Child);
  const tTestNode& child = *top->Child;
  EXPECT_FALSE(child.Flag);
  EXPECT_FALSE(child.On);
  EXPECT_EQ(child.Big, 5);
  EXPECT_EQ(child.Name, "beta");
  EXPECT_EQ(child.Note, "n");
  EXPECT_TRUE(child.Data.empty());
  EXPECT_EQ(child.Extra, (tBytes{9}));
  EXPECT_FALSE(child.Child);
  EXPECT_FALSE(child.Peer);
  EXPECT_FALSE(child.Hard);
  EXPECT_TRUE(child.Items.empty());
}

TEST_F(MemoryMapFilerTest, AssignAndCloneCopyTheGraphDeeply) {
  MakeGraph();
  std::unique_ptr<tMappedObject> clone = Graph->Clone();
  auto* copy = dynamic_cast<tTestNode*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name, "alpha");
  ASSERT_TRUE(copy->Child);
  EXPECT_NE(copy->Child.get(), Graph->Child.get());
  EXPECT_EQ(copy->Child->Extra, (tBytes{9}));
  EXPECT_NE(copy->Peer.Get(), Graph->Peer.Get());
  EXPECT_EQ(copy->Items[0].Get(), copy->Peer.Get());
  EXPECT_EQ(copy->Soft.Get(), Meta.Get());

  tTestNode target;
  // The target gets a name and a child first, to show that Assign replaces and does not merge: the
  // source has no child, so the old one must be gone.
  target.Name = "old";
  target.Child = std::make_unique<tTestNode>();
  target.Assign(Graph->Child.get());
  EXPECT_EQ(target.Name, "beta");
  EXPECT_FALSE(target.Child);
  EXPECT_EQ(target.Extra, (tBytes{9}));

  // A copy of a metadata object is not metadata.
  std::unique_ptr<tMappedObject> metaClone = Meta->Clone();
  EXPECT_FALSE(metaClone->ExportAsMetaData());
  EXPECT_EQ(dynamic_cast<tTestLeaf*>(metaClone.get())->Value, 9);
  EXPECT_EQ(MetaDataManager().FindMetaData("Mod", "M1"), Meta->GetMappedObject());
}

// A node whose own block holds `Pad` raw bytes.
class tPadWriter final : public tMemoryMapWriter {
public:
  using tMemoryMapWriter::tMemoryMapWriter;
  // Makes room in the instance map without writing fields, then moves to the end so that what
  // follows lands behind the padding.
  void Pad(std::int64_t aCount) {
    fInstanceMap.SetSize(fInstanceMap.GetSize() + aCount);
    fInstanceMap.Seek(0, tSeekOrigin::soEnd);
  }
};
class tPadded final : public tMappedObject {
public:
  static const tMappedClassOf<tPadded> Class;
  explicit tPadded(bool aUnassigned = false, tMappedClass aClass = &Class) : tMappedObject(aUnassigned, aClass) {}
  void WriteToFiler(tMemoryMapWriter& aWriter) override {
    tMappedObject::WriteToFiler(aWriter);
    aWriter.BeginWriteBlock();
    // The cast holds just for a tPadWriter, so a call that gets as far as this block must come
    // from one.
    static_cast<tPadWriter&>(aWriter).Pad(Pad);
    aWriter.EndWriteBlock();
  }
  std::int64_t Pad = 0;
};
const tMappedClassOf<tPadded> tPadded::Class("tPadded", &tMappedObject::Class);

TEST_F(MemoryMapFilerTest, ABlockHoldsAtMost16777215Bytes) {
  RegisterMappedClass(&tPadded::Class, true);
  // 16777215 is 0xFFFFFF, the largest size that fits the 24 bits of the block word; one byte more
  // would change the flags, so the writer has to refuse it.
  for (const std::int64_t pad : {std::int64_t(16777215), std::int64_t(16777216)}) {
    tPadded padded;
    padded.Pad = pad;
    tSecureMemoryStream stream;
    tPadWriter writer(stream);
    if (pad > 16777215) {
      try {
        writer.Write(&padded);
        ADD_FAILURE() << "no failure";
      } catch (const eMemoryMapFilerError& e) {
        EXPECT_STREQ(e.what(), "Too large instance");
      }
      continue;
    }
    writer.Write(&padded);
    // Header, one class pair, one object, empty tables, then the record:
    // kind, number, length, the empty base block, the padded block's word.
    const std::int64_t wordAt = stream.GetSize() - pad - 4;
    // The padded block ends the image, so its word lies pad + 4 bytes before the end. memcpy reads
    // it without asking for an aligned address.
    std::uint32_t word;
    std::memcpy(&word, stream.Memory() + wordAt, 4);
    EXPECT_EQ(word, 0x00FFFFFFu);
  }
  UnregisterMappedClass(&tPadded::Class);
}

struct tNodeV2 final : tMappedObject {
  static const tMappedClassOf<tNodeV2> Class;
  explicit tNodeV2(bool aUnassigned = false, tMappedClass aClass = &Class) : tMappedObject(aUnassigned, aClass) {}
};
// Takes tTestNode's name, because the test needs two classes that compete for one entry.
const tMappedClassOf<tNodeV2> tNodeV2::Class("tTestNode", &tMappedObject::Class);

TEST_F(MemoryMapFilerTest, AClassNameIsRegisteredOnceUnlessReplaced) {
  try {
    RegisterMappedClass(&tNodeV2::Class);
    ADD_FAILURE() << "registered twice";
  } catch (const eMappedObjectError& e) {
    EXPECT_STREQ(e.what(), "A class with the same name is already registered");
  }
  EXPECT_EQ(FindMappedClass("tTestNode"), &tTestNode::Class);
  RegisterMappedClass(&tNodeV2::Class, true);
  EXPECT_EQ(FindMappedClass("tTestNode"), &tNodeV2::Class);
  // The lookup tells upper from lower case.
  EXPECT_EQ(FindMappedClass("TTESTNODE"), nullptr);
  const auto classes = RegisteredMappedClasses();
  EXPECT_EQ(std::count(classes.begin(), classes.end(), &tTestNode::Class), 0);
  UnregisterMappedClass(&tNodeV2::Class);
  // Taking the replacement out does not bring back the class that it replaced.
  EXPECT_EQ(FindMappedClass("tTestNode"), nullptr);
}

TEST_F(MemoryMapFilerTest, TheWriterRefusesWhatItCannotWrite) {
  tSecureMemoryStream stream;
  tMemoryMapWriter writer(stream);
  auto* gone = new tTestNode;
  delete gone;
  EXPECT_EQ(FailureOf<eMemoryMapFilerError>([&] { writer.Write(gone); }), "Invalid object");
  tPadded unregistered;
  EXPECT_EQ(FailureOf<eMappedObjectError>([&] { writer.Write(&unregistered); }), "Class tPadded is not registered");

  tTestNode top;
  top.Classes = {nullptr};
  EXPECT_EQ(FailureOf<eMemoryMapFilerError>([&] { writer.Write(&top); }), "Class list not assigned");

  // Exported without identifier: nothing to refer to it by.
  tTestNode top2;
  auto* anonymous = new tTestLeaf;
  top2.Hard = tRef<iBaseInterface>(anonymous);
  anonymous->SetModuleName("Mod");
  anonymous->SetExportAsMetaData(true);
  EXPECT_EQ(FailureOf<eMemoryMapFilerError>([&] { writer.Write(&top2); }), "Internal error: Object is unidentified");
  anonymous->SetExportAsMetaData(false);

  // Refused copies write nothing: none, the top object, no module name.
  EXPECT_FALSE(writer.WriteHardCopy(nullptr));
  EXPECT_FALSE(writer.WriteSoftCopy(anonymous));
  EXPECT_FALSE(writer.WriteHardModuleCopy(anonymous));
}

TEST_F(MemoryMapFilerTest, AModuleImageRefersToNamedInterfacesByName) {
  tTestBag top;
  top.SetModuleName("Mod");
  auto* leaf = new tTestLeaf;
  leaf->SetIntfTypeName("iLeaf");
  top.Peer = tRef<iBaseInterface>(leaf);
  tSecureMemoryStream stream;
  tMemoryMapWriter writer(stream);
  writer.WriteModule(&top);
  EXPECT_FALSE(writer.WritingModule());
  // The leaf takes the image's module and becomes a hard copy named by its
  // interface type name (module string 0: the image's own).
  EXPECT_EQ(leaf->GetModuleName(), "Mod");
  tSections s;
  s.Classes = TextList({"tTestBag", "tTestBag", "Mod.iLeaf", "tTestLeaf"});
  s.Objects = Ints({0, 1});
  s.Strings = TextList({"Mod", "iLeaf"});
  // Bit 0x20 of the base block brings the module name, string 1. The hard copy of object 2 is
  // named by string 2, iLeaf; list 0 and object 0 stand for the empty Items and Child.
  s.Instance = tImageBytes().Record(
      1, tImageBytes()
             .Block(0x20, tImageBytes().Field(5, 1))
             .Block(0, tImageBytes().I32(12).I32(0).I32(2).I32(2).Field(9, 0).Field(7, 0)));
  EXPECT_EQ(std::vector<std::uint8_t>(stream.Memory(), stream.Memory() + stream.GetSize()), Image(s));
}

// Reads its leaf into the leaf it already holds.
class tInPlace final : public tMappedObject {
public:
  static const tMappedClassOf<tInPlace> Class;
  explicit tInPlace(bool aUnassigned = false, tMappedClass aClass = &Class) : tMappedObject(aUnassigned, aClass) {}
  void ReadFromFiler(tMemoryMapReader& aReader) override {
    tMappedObject::ReadFromFiler(aReader);
    aReader.BeginReadBlock();
    tRef<iInterface> read;
    // Offers the held leaf as the object to fill, or nil without one. The result comes back
    // through a plain iInterface reference, which Supports then turns into the type of the field.
    aReader.ReadInterface(kIID_iBaseInterface, read, Leaf ? Leaf->GetMappedObject() : nullptr, false);
    Leaf = Supports<iBaseInterface>(read);
    aReader.EndReadBlock();
  }
  void WriteToFiler(tMemoryMapWriter& aWriter) override {
    tMappedObject::WriteToFiler(aWriter);
    aWriter.BeginWriteBlock();
    aWriter.WriteInterface(Leaf.Get());
    aWriter.EndWriteBlock();
  }
  tRef<iBaseInterface> Leaf;
};
const tMappedClassOf<tInPlace> tInPlace::Class("tInPlace", &tMappedObject::Class);

TEST_F(MemoryMapFilerTest, ARecordOfTheSameClassFillsTheObjectAFieldHolds) {
  RegisterMappedClass(&tInPlace::Class, true);
  tInPlace source, target;
  auto* sourceLeaf = new tTestLeaf;
  sourceLeaf->Value = 3;
  source.Leaf = tRef<iBaseInterface>(sourceLeaf);
  auto* held = new tTestLeaf;
  target.Leaf = tRef<iBaseInterface>(held);
  const std::int32_t live = tMappedObject::LiveCount();
  target.Assign(&source);
  EXPECT_EQ(target.Leaf.Get(), static_cast<iBaseInterface*>(held));
  EXPECT_EQ(held->Value, 3);
  EXPECT_EQ(tMappedObject::LiveCount(), live) << "the reader's own leaf is freed";
  // A held object of another class is left alone: the record gets its own.
  tTestBag bag;
  tInPlace wrongClass;
  // The bag is not deleted by its last reference, so one on the stack can be referred to; declared
  // before wrongClass, it also outlives it.
  wrongClass.Leaf = tRef<iBaseInterface>(&bag);
  wrongClass.Assign(&source);
  ASSERT_NE(wrongClass.Leaf->GetMappedObject(), &bag);
  EXPECT_EQ(dynamic_cast<tTestLeaf*>(wrongClass.Leaf->GetMappedObject())->Value, 3);
  EXPECT_TRUE(tMappedObject::IsLive(&bag));
  UnregisterMappedClass(&tInPlace::Class);
}

TEST_F(MemoryMapFilerTest, AnUnrelatedTopObjectIsRefused) {
  MakeGraph();
  tTestLeaf leaf;
  tMemoryStream stream(GoldenImage());
  tMemoryMapReader reader(stream);
  EXPECT_EQ(FailureOf<eMemoryMapFilerError>([&] { reader.Read(&leaf); }), "Cannot assign a tTestNode to a tTestLeaf");
}

TEST_F(MemoryMapFilerTest, ReadingIntoAGivenTopObjectFillsIt) {
  MakeGraph();
  tTestNode top;
  tMemoryStream stream(GoldenImage());
  tMemoryMapReader reader(stream);
  reader.Read(&top);
  EXPECT_EQ(reader.TopObject(), &top);
  EXPECT_EQ(top.Name, "alpha");
  EXPECT_FALSE(top.Loaded());
  ASSERT_TRUE(top.Child);
  EXPECT_EQ(top.Child->Name, "beta");
}

TEST_F(MemoryMapFilerTest, TheReaderChecksItsCallsAndIgnoresNothingItCannotRead) {
  // An empty stream has nothing to read, so these messages also show that the order of the calls
  // is checked before data is asked for.
  tMemoryStream stream({});
  tMemoryMapReader reader(stream);
  std::int32_t value = 0;
  tRef<iInterface> intf;
  EXPECT_EQ(FailureOf<eMemoryMapFilerError>([&] { reader.ReadInteger(0, value); }), "Must call BeginReadBlock");
  EXPECT_EQ(FailureOf<eMemoryMapFilerError>([&] { reader.BeginReadBlock(); }), "Must call BeginReadInstance");
  EXPECT_EQ(FailureOf<eMemoryMapFilerError>([&] { reader.ReadInterface(kIID_iBaseInterface, intf, nullptr, true); }),
            "Must call BeginReadInstance");
}

// A complete image with one object: one class pair, one entry in the object table and one record
// of 28 bytes. Many cases below change a single section of it.
tSections LeafImage(std::int32_t aValue = 4) {
  tSections s;
  s.Classes = TextList({"tTestLeaf", "tTestLeaf"});
  s.Objects = Ints({0});
  s.Instance = tImageBytes().Record(1, LeafBlocks(aValue));
  return s;
}

// A bag (object 1) with leaves or bags as objects 2 and up.
tSections BagImage(std::initializer_list<std::int32_t> aObjects, const tImageBytes& aFields,
                   const tImageBytes& aLists = Ints({0})) {
  tSections s;
  s.Classes = TextList({"tTestBag", "tTestBag", "tTestLeaf", "tTestLeaf"});
  // Pair 0 is the bag, pair 1 the leaf: {0, 1} makes object 1 a bag and object 2 a leaf.
  s.Objects = Ints(aObjects);
  s.Lists = aLists;
  // aFields is the bag's own block and must follow the order interface, list, object. A case aimed
  // at the object field therefore opens with Field(8, 0) and Field(9, 0), which read as nil and an
  // empty list.
  s.Instance = tImageBytes().Record(1, tImageBytes(kEmptyBase).Block(0, aFields));
  return s;
}

std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> aImage, std::size_t aOffset, std::int32_t aValue) {
  std::memcpy(aImage.data() + aOffset, &aValue, 4);
  return aImage;
}

std::vector<std::uint8_t> Nested(int aDepth) {
  // Bags each holding the next in their object field.
  tImageBytes inner = tImageBytes(kEmptyBase).Block(0, tImageBytes().Field(8, 0).Field(9, 0).Field(7, 0));
  // Built from the inside out, since a record needs the length of its content. inner starts as the
  // blocks of bag aDepth + 1; a turn wraps it in the next bag outwards, and the last record,
  // number 2, goes into the top bag.
  for (int level = aDepth; level >= 2; --level)
    inner = tImageBytes(kEmptyBase).Block(0, tImageBytes().Field(8, 0).Field(9, 0).Record(level + 1, inner));
  tSections s;
  s.Classes = TextList({"tTestBag", "tTestBag"});
  for (int i = 0; i <= aDepth; ++i) s.Objects.I32(0);
  s.Instance = tImageBytes().Record(1, tImageBytes(kEmptyBase).Block(0, tImageBytes().Field(8, 0).Field(9, 0).Record(2, inner)));
  return Image(s);
}

TEST_F(MemoryMapFilerTest, EachMalformedImageFailsWithItsMessage) {
  const tImageBytes leafRecord = tImageBytes().Record(2, LeafBlocks(1));
  const tImageBytes plainRecord =
      tImageBytes().Record(2, tImageBytes(kEmptyBase).Block(0, tImageBytes().Field(8, 0).Field(9, 0).Field(7, 0)));
  const std::vector<std::uint8_t> leaf = Image(LeafImage());
  std::vector<std::uint8_t> wrongMagic = leaf;
  // Byte 14 is the low byte of the eighth magic character: L becomes K.
  wrongMagic[14] = 'K';
  std::vector<std::uint8_t> wrongKind = leaf;
  // The image ends with the leaf's field, kind and value of 4 bytes each, so this turns kind 3
  // into 0.
  wrongKind[wrongKind.size() - 8] = 0;

  // 43 bytes is one short of the header. In the list cases, Ints({1, 1, 2}) means one list with
  // one element, object 2: a field that then reads as nil gives code 1, and one that brings object
  // 3 gives code 2. The messages are compared in full, so a case has to fail at the check it is
  // meant for and not at one with another text.
  const struct {
    const char* Case;
    std::vector<std::uint8_t> Image;
    const char* Message;
  } cases[] = {
      {"43 bytes", std::vector<std::uint8_t>(leaf.begin(), leaf.begin() + 43), "Not enough data in stream"},
      {"one magic character", wrongMagic, "Not valid memory map data"},
      {"negative class-list size", Patched(leaf, 36, -4), "Not valid memory map data"},
      {"negative instance-map size", Patched(leaf, 40, -1), "Not valid memory map data"},
      {"sizes beyond the stream", Patched(leaf, 40, 0x7FFFFFFF), "Corrupt data: Size mismatch"},
      {"unknown class", Image(Tables(TextList({"tNope", "tNope"}), Ints({0}))), "Class not registered: 'tNope'"},
      {"odd class-name count", Image(Tables(TextList({"tTestLeaf"}), Ints({0}))), "Corrupt data: Size mismatch"},
      {"class count beyond the section", Image(Tables(Ints({9}), Ints({0}))), "Corrupt data: Size mismatch"},
      {"class name beyond the section", Image(Tables(Ints({1, 99}), Ints({0}))), "Corrupt data: Wrong InstanceSize from offset"},
      {"object table not in words", Image(Tables(TextList({"tTestLeaf", "tTestLeaf"}), tImageBytes().Raw({0, 0}))),
       "Corrupt data: Wrong InstanceSize from offset"},
      {"class index beyond the table", Image(Tables(TextList({"tTestLeaf", "tTestLeaf"}), Ints({1}))), "Corrupted class index"},
      {"negative class index", Image(Tables(TextList({"tTestLeaf", "tTestLeaf"}), Ints({-1}))), "Corrupted class index"},
      {"string bytes left over", [] { auto s = LeafImage(); s.Strings = Ints({0, 7}); return Image(s); }(),
       "Corrupt data: Wrong InstanceSize from offset"},
      {"list section of 2 bytes", [] { auto s = LeafImage(); s.Lists = tImageBytes().Raw({1, 0}); return Image(s); }(),
       "Corrupt data: Size mismatch"},
      {"list element beyond the objects", [] { auto s = LeafImage(); s.Lists = Ints({1, 1, 5}); return Image(s); }(),
       "Corrupted object index, code 0"},
      {"list longer than its section", [] { auto s = LeafImage(); s.Lists = Ints({1, 1000}); return Image(s); }(),
       "Corrupt data: Size mismatch"},
      {"class list of an unknown class",
       [] { auto s = LeafImage(); s.ClassLists = Ints({1, 1, 3}); return Image(s); }(), "Corrupted class index"},
      {"no top record", [] { auto s = LeafImage(); s.Instance = {}; return Image(s); }(), "Wrong field kind"},
      {"top record for object 2", [] { auto s = LeafImage(); s.Instance = tImageBytes().Record(2, LeafBlocks(1)); return Image(s); }(),
       "Corrupted object index, code 0"},
      {"record longer than the map",
       [] { auto s = LeafImage(); s.Instance = tImageBytes().I32(11).I32(1).I32(500); return Image(s); }(),
       "Corrupt data: Wrong InstanceSize from offset"},
      {"block longer than the record",
       [] { auto s = LeafImage(); s.Instance = tImageBytes().Record(1, tImageBytes().I32(40)); return Image(s); }(),
       "Corrupt data: Wrong InstanceSize from offset"},
      {"record without its blocks",
       [] { auto s = LeafImage(); s.Instance = tImageBytes().Record(1, {}); return Image(s); }(), "Corrupt data: Size mismatch"},
      {"field of another kind", wrongKind, "Wrong field kind"},
      {"unknown field kind", Image(BagImage({0}, tImageBytes().Field(14, 0))), "Wrong field kind"},
      {"payload beyond the block", Image(BagImage({0}, tImageBytes().I32(8))), "Corrupt data: Wrong InstanceSize from offset"},
      {"object number beyond the table", Image(BagImage({0}, tImageBytes().Field(8, 9))), "Corrupted object index, code 0"},
      {"negative object number", Image(BagImage({0}, tImageBytes().Field(8, -3))), "Corrupted object index, code 0"},
      {"reference to an object not read", Image(BagImage({0, 1}, tImageBytes().Field(8, 2))), "Corrupted object index, code 0"},
      {"second record of an object",
       Image(BagImage({0, 1}, tImageBytes(leafRecord).Field(9, 0).Raw(tImageBytes().Record(2, LeafBlocks(1)).Bytes))),
       "Corrupted object index, code 0"},
      {"record of the top object inside it",
       Image(BagImage({0}, tImageBytes().Field(8, 0).Field(9, 0).Record(1, LeafBlocks(1)))), "Corrupted object index, code 0"},
      {"the top object in its own object field", Image(BagImage({0}, tImageBytes().Field(8, 0).Field(9, 0).Field(7, 1))),
       "Corrupted object index, code 0"},
      {"a counted object in an object field", Image(BagImage({0, 1}, tImageBytes().Field(8, 0).Field(9, 0).Raw(leafRecord.Bytes))),
       "Corrupted object index, code 0"},
      {"a plain object nobody owns in an interface field", Image(BagImage({0, 0}, plainRecord)), "Corrupted object index, code 2"},
      {"list number beyond the lists", Image(BagImage({0}, tImageBytes().Field(8, 0).Field(9, 4))), "Corrupted list index"},
      {"negative list number", Image(BagImage({0}, tImageBytes().Field(8, 0).Field(9, -1))), "Corrupted list index"},
      {"list element that reads as none",
       Image(BagImage({0, 1}, tImageBytes().Field(8, 0).Field(9, 1).Field(8, 0), Ints({1, 1, 2}))), "Corrupted object index, code 1"},
      {"list element of another object",
       Image(BagImage({0, 1, 1}, tImageBytes(leafRecord).Field(9, 1).Raw(tImageBytes().Record(3, LeafBlocks(2)).Bytes),
                      Ints({1, 1, 2}))),
       "Corrupted object index, code 2"},
      {"string number beyond the strings", Image([] { auto s = LeafImage(); s.Instance = tImageBytes().Record(1, tImageBytes().Block(0x10, tImageBytes().Field(5, 3))); return s; }()),
       "Corrupted string index"},
      {"records nested without end", Nested(400), "Corrupt data: Instances nested too deeply"},
  };
  for (const auto& c : cases) {
    // New for each case, so a text left from the case before cannot pass for this one.
    std::string error;
    EXPECT_FALSE(ReadImage(c.Image, &error)) << c.Case;
    EXPECT_EQ(error, c.Message) << c.Case;
  }
  EXPECT_TRUE(ReadImage(Nested(100))) << "a deep but bounded graph reads";
}

TEST_F(MemoryMapFilerTest, AHardCopyOfMissingMetadataFailsAndLeavesNothing) {
  MakeGraph();
  const std::vector<std::uint8_t> golden = GoldenImage();
  // Meta still keeps the leaf alive, but the hard copy is looked up by module and identifier, and
  // the manager no longer knows those names.
  MetaDataManager().UnloadAll();
  std::string error;
  EXPECT_FALSE(ReadImage(golden, &error));
  EXPECT_EQ(error, "M1 is not registered");
}

TEST_F(MemoryMapFilerTest, TheGoldenImageCutAtEveryByteFails) {
  MakeGraph();
  const std::vector<std::uint8_t> golden = GoldenImage();
  const std::int32_t live = tMappedObject::LiveCount();
  // The header still states the full sizes, so these cuts can be noticed without reading a record.
  // Those below 44 bytes lack a part of the header itself.
  for (std::size_t size = 0; size < golden.size(); ++size) {
    std::string error;
    EXPECT_FALSE(ReadImage(std::vector<std::uint8_t>(golden.begin(), golden.begin() + std::ptrdiff_t(size)), &error)) << size;
    EXPECT_FALSE(error.empty()) << size;
  }
  // The same cuts inside the instance map, with the header telling the
  // truth about the shorter map.
  const std::size_t mapAt = golden.size() - std::size_t(golden[40] | golden[41] << 8);
  // mapAt comes from the low two bytes of the size word at 40, which is enough for a map below
  // 65536 bytes. With the size patched to match, the cut has to be found by the checks on records,
  // blocks and fields.
  for (std::size_t size = mapAt; size < golden.size(); ++size) {
    std::vector<std::uint8_t> cut(golden.begin(), golden.begin() + std::ptrdiff_t(size));
    const std::int32_t mapSize = std::int32_t(size - mapAt);
    std::memcpy(cut.data() + 40, &mapSize, 4);
    std::string error;
    EXPECT_FALSE(ReadImage(cut, &error)) << size;
  }
  EXPECT_EQ(tMappedObject::LiveCount(), live) << "a failed read leaves its objects";
}

TEST_F(MemoryMapFilerTest, MutatedImagesFailCleanlyOrRead) {
  MakeGraph();
  const std::vector<std::uint8_t> golden = GoldenImage();
  const std::int32_t live = tMappedObject::LiveCount();
  // The fixed seed gives the same numbers in each run, so a failing round can be repeated.
  std::mt19937 random(20261216);
  int failures = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::uint8_t> image = golden;
    const int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes; ++i) {
      const std::size_t at = random() % image.size();
      // Three sorts of damage: a random byte, one flipped bit, or a value at the edge of a range,
      // such as 0x7F and 0x80 on either side of the sign bit.
      switch (random() % 3) {
        case 0: image[at] = std::uint8_t(random()); break;
        case 1: image[at] ^= std::uint8_t(1u << (random() % 8)); break;
        default: image[at] = std::uint8_t(std::array<int, 5>{0, 1, 0xFF, 0x7F, 0x80}[random() % 5]); break;
      }
    }
    // Just the two exception types caught below count as a proper failure; another one would leave
    // the loop and fail the test.
    try {
      tMemoryStream stream(image);
      tMemoryMapReader reader(stream);
      reader.Read();
      // A mutation may turn the top object into metadata held by its module, which then frees it;
      // otherwise the test has to.
      if (!OwnedByItsModule(reader.TopObject())) delete reader.TopObject();
    } catch (const eMemoryMapFilerError&) {
      ++failures;
    } catch (const eMappedObjectError&) {
      ++failures;
    }
    // Whatever a mutated image registered goes; the metadata leaf stays.
    tMetaDataList* module = MetaDataManager().GetModules("Mod");
    // The next round needs the state of the first: one module, Mod, holding one item, the
    // fixture's leaf. Anything else is unloaded and the leaf registered again; Meta keeps it alive
    // meanwhile.
    if (MetaDataManager().ModuleCount() != 1 || !module || module->ItemCount() != 1 || !module->Holds(Meta->GetMappedObject())) {
      MetaDataManager().UnloadAll();
      Meta->RegisterAsMetaData("Mod", "M1");
    }
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(tMappedObject::LiveCount(), live);
}

TEST_F(MemoryMapFilerTest, StrayObjectsOfAFailedReadAreFreed) {
  MakeGraph();
  std::vector<std::uint8_t> image = GoldenImage();
  image[image.size() - 4] = 99;  // the soft copy's identifier: the last field fails
  const std::int32_t live = tMappedObject::LiveCount();
  tMemoryStream stream(image);
  tMemoryMapReader reader(stream);
  EXPECT_THROW(reader.Read(), eMemoryMapFilerError);
  // The objects made before the last field failed are still there, because the reader exists and
  // has not been told to free them. ReadImage makes no such call, and the live counts in the tests
  // above show that they go with its reader.
  EXPECT_GT(tMappedObject::LiveCount(), live);
  reader.FreeStrayObjects();
  EXPECT_EQ(tMappedObject::LiveCount(), live);
}

TEST(MemoryMapFilerShutDownTest, TheShutDownReportsLiveObjectsOnly) {
  std::vector<std::string> lines;
  {
    tSecureStorageGuard guard([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(FindMappedClass("tObjectMapping"), &tObjectMapping::Class);
    // Declared after the guard, so it is destroyed before the shut-down counts the live objects.
    // The call below it makes sure that there is a metadata manager for the shut-down to take
    // away.
    tTestNode gone;
    MetaDataManager();
  }
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(FindMappedClass("tObjectMapping"), nullptr);
  EXPECT_EQ(ExistingMetaDataManager(), nullptr);
  // Outlives the second guard, so one object is alive at the shut-down and the report has to say
  // 1.
  auto left = std::make_unique<tTestNode>();
  {
    tSecureStorageGuard guard([&](const std::string& line) { lines.push_back(line); });
  }
  EXPECT_EQ(lines, std::vector<std::string>{"Instance count 1"});
}

}  // namespace
