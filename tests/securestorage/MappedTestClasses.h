/*
 * Gives the tests classes that save themselves through a tMemoryMapWriter and load themselves
 * through a tMemoryMapReader. Both directions handle the base's block first and then one block of
 * the class's own, whose fields carry a kind but no name, so reading and writing must keep the
 * same order and the same flag bits. The static Class descriptors link the names in an image to
 * the C++ classes, and have to be registered before a filer can use them. FailureOf turns an
 * expected exception into text that a test can compare.
 */
#pragma once

// Mapped classes for the serialiser's tests: a plain node that uses every
// field kind, a counted leaf, and a bag whose fields come in an order that
// lets small images reach each check of the reader.

#include "stMemoryMapFiler.h"
#include "stMetaData.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Kvarn::Testing {

/// The message of the `E` that `aAction` raises; "no failure" without one.
template <class E>
std::string FailureOf(const std::function<void()>& aAction) {
  // An exception of another type is not caught here and fails the calling test.
  try {
    aAction();
  } catch (const E& e) {
    return e.what();
  }
  return "no failure";
}

/// Counted, like the library's own interface classes.
class tTestLeaf final : public tBaseInterfacedObject {
public:
  static const tMappedClassOf<tTestLeaf> Class;
  explicit tTestLeaf(bool aUnassigned = false, tMappedClass aClass = &Class) : tBaseInterfacedObject(aUnassigned, aClass) {}

  std::int32_t _AddRef() noexcept override { return fRefCount.fetch_add(1) + 1; }
  std::int32_t _Release() override {
    // fetch_sub returns the old value, so count is what remains after this call. Whoever gets zero
    // deletes the object, and the result is returned from the local because the member is gone by
    // then.
    const std::int32_t count = fRefCount.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
  }
  bool IsRefCounted() const override { return true; }

  void ReadFromFiler(tMemoryMapReader& aReader) override {
    tMappedObject::ReadFromFiler(aReader);
    aReader.BeginReadBlock();
    aReader.ReadInteger(0, Value);
    aReader.EndReadBlock();
  }
  void WriteToFiler(tMemoryMapWriter& aWriter) override {
    tMappedObject::WriteToFiler(aWriter);
    aWriter.BeginWriteBlock();
    aWriter.WriteInteger(Value);
    aWriter.EndWriteBlock();
  }

  std::int32_t Value = 0;

private:
  // Starts at zero: a new leaf belongs to nobody until a first reference takes it, and one that is
  // handed to references must be on the heap, since the last release deletes it.
  std::atomic<std::int32_t> fRefCount{0};
};

/// Plain: owned by its parent's Child field or by the test.
class tTestNode final : public tMappedObject {
public:
  static const tMappedClassOf<tTestNode> Class;
  explicit tTestNode(bool aUnassigned = false, tMappedClass aClass = &Class) : tMappedObject(aUnassigned, aClass) {}

  void ReadFromFiler(tMemoryMapReader& aReader) override {
    tMappedObject::ReadFromFiler(aReader);
    aReader.BeginReadBlock();
    aReader.ReadBoolean(0, Flag);
    // On has no field of its own; bit 0x01 of the block word is its value, set by EndWriteBlock in
    // WriteToFiler.
    aReader.ReadBoolean(0x01, On);
    aReader.ReadByte(0, Byte);
    // With a mask, the field is in the block only if that bit is set; the last argument, 7, is the
    // value that stands for a field left out.
    aReader.ReadCardinal(0x02, Cardinal, 7);
    aReader.ReadInteger(0, Integer);
    aReader.ReadInt64(0x04, Big, 0);
    aReader.ReadString(0, Name);
    aReader.ReadString(0, Alias);
    aReader.ReadString(0x08, Note, {});
    aReader.ReadBytes(0, Data);
    aReader.ReadBytes(0, Data2);
    aReader.ReadBytes(0x10, Extra);
    tMappedObject* child = Child.get();
    aReader.ReadObject(0, child, true);
    if (child != Child.get()) {
      // Holds the new child until the cast has succeeded, so that the exception for a foreign
      // class frees it. After that Child takes over and frees its former object. A nil child
      // passes the test and empties Child.
      std::unique_ptr<tMappedObject> taken(child);
      auto* node = dynamic_cast<tTestNode*>(child);
      if (child && !node) throw eMemoryMapFilerError("A child of another class");
      taken.release();
      Child.reset(node);
    }
    aReader.ReadInterface(Peer);
    aReader.ReadList(0x20, Items, true);
    aReader.ReadClassList(Classes);
    // This form of ReadInterface is given no mask, so the bit is looked up by hand; clearing Hard
    // keeps an old reference from surviving when the image has none.
    if (aReader.Flags() & 0x40)
      aReader.ReadInterface(Hard);
    else
      Hard = nullptr;
    aReader.ReadInterface(Soft, false);
    aReader.EndReadBlock();
  }
  void WriteToFiler(tMemoryMapWriter& aWriter) override {
    tMappedObject::WriteToFiler(aWriter);
    aWriter.BeginWriteBlock();
    aWriter.WriteBoolean(Flag);
    aWriter.WriteByte(Byte);
    aWriter.WriteCardinal(Cardinal, 0x02, 7);
    aWriter.WriteInteger(Integer);
    aWriter.WriteInt64(Big, 0x04, 0);
    aWriter.WriteString(Name);
    aWriter.WriteString(Alias);
    aWriter.WriteString(Note, 0x08);
    aWriter.WriteBytes(Data);
    aWriter.WriteBytes(Data2);
    aWriter.WriteBytes(Extra, 0x10);
    aWriter.WriteObject(Child.get());
    aWriter.WriteInterface(Peer.Get());
    aWriter.WriteList(Items, 0x20);
    aWriter.WriteClassList(Classes);
    aWriter.WriteInterface(Hard.Get(), 0x40);
    aWriter.WriteInterface(Soft.Get(), 0, tCopyKind::ckSoft);
    aWriter.EndWriteBlock(On ? 0x01 : 0);
  }

  bool Flag = false, On = false;
  std::uint8_t Byte = 0;
  std::uint32_t Cardinal = 7;
  std::int32_t Integer = 0;
  std::int64_t Big = 0;
  std::string Name, Alias, Note;
  tBytes Data, Data2, Extra;
  // The references go before the child they may point into.
  std::unique_ptr<tTestNode> Child;
  tRef<iBaseInterface> Peer, Hard, Soft;
  tInterfaceList Items;
  tMappedClassList Classes;
};

/// Plain, with an interface, a list and an object field, in that order.
class tTestBag final : public tBaseInterfacedObject {
public:
  static const tMappedClassOf<tTestBag> Class;
  explicit tTestBag(bool aUnassigned = false, tMappedClass aClass = &Class) : tBaseInterfacedObject(aUnassigned, aClass) {}

  void ReadFromFiler(tMemoryMapReader& aReader) override {
    tMappedObject::ReadFromFiler(aReader);
    aReader.BeginReadBlock();
    aReader.ReadInterface(Peer);
    aReader.ReadList(0, Items, true);
    tMappedObject* child = Child.get();
    aReader.ReadObject(0, child, true);
    if (child != Child.get()) Child.reset(child);
    aReader.EndReadBlock();
  }
  void WriteToFiler(tMemoryMapWriter& aWriter) override {
    tMappedObject::WriteToFiler(aWriter);
    aWriter.BeginWriteBlock();
    aWriter.WriteInterface(Peer.Get());
    aWriter.WriteList(Items);
    aWriter.WriteObject(Child.get());
    aWriter.EndWriteBlock();
  }

  std::unique_ptr<tMappedObject> Child;
  tRef<iBaseInterface> Peer;
  tInterfaceList Items;
};

// Inline, so that the test sources including this header share one descriptor per class and
// comparisons by address hold across them.
inline const tMappedClassOf<tTestLeaf> tTestLeaf::Class("tTestLeaf", &tMappedObject::Class);
inline const tMappedClassOf<tTestNode> tTestNode::Class("tTestNode", &tMappedObject::Class);
inline const tMappedClassOf<tTestBag> tTestBag::Class("tTestBag", &tMappedObject::Class);

}  // namespace Kvarn::Testing
