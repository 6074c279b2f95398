/*
 * Tests the binary form of XML documents and their canonical form. Documents are parsed from text,
 * saved to bytes and loaded again, then compared by a dump, by the details the dump leaves out and
 * by the text written back. Hand-made streams pin down the byte layout, and damaged ones check
 * that loading stops with a diagnostic and leaves a tree that can still be written. The canonical
 * tests replace entity references by their content and check the limits on nesting and growth.
 */
#include "VeskXmlBinary.h"
#include "VeskXmlBinaryXml.h"
#include "VeskXmlDoc.h"
#include "VeskXmlStreams.h"

#include "VeskXmlNodeTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <typeinfo>
#include <vector>

using namespace Kvarn;
using Kvarn::Testing::Diagnostic;
using Kvarn::Testing::Dump;
using Kvarn::Testing::TreeIsSound;

namespace {

// Four bytes of cookie, one byte of version at index 4, four letters of coder name from index 5,
// and a line feed. Tests below patch the version and the name by these positions.
const QByteArray kBinaryHeader("$BXM\x02none\n", 10);

// What the dump leaves out: every container's direct-node count and closing
// style, every quoted text's quote style.
std::string BinaryShape(const TVeskXMLDoc& document) {
  std::string out;
  // The three casts are tested independently, since a node may match more than one of them; each
  // match adds its own part to the text.
  for (TVeskXMLNode* node = document.FindFirst(); node; node = document.FindNext(node)) {
    if (const auto* container = dynamic_cast<TsdContainerNode*>(node))
      out += "d" + std::to_string(container->DirectNodeCount()) + "c" +
             std::to_string(int(container->NodeClosingStyle())) + " ";
    if (const auto* attribute = dynamic_cast<TsdAttribute*>(node))
      out += "q" + std::to_string(int(attribute->CoreValue()->QuoteStyle())) + " ";
    if (const auto* docType = dynamic_cast<TsdDocType*>(node))
      out += "q" + std::to_string(int(docType->SystemLiteral()->QuoteStyle())) +
             std::to_string(int(docType->PubIDLiteral()->QuoteStyle())) + " ";
  }
  return out;
}

QByteArray BinaryOf(TVeskXMLDoc& document) {
  TsdStringStream stream;
  document.SaveToBinaryStream(stream);
  return stream.DataString();
}

// A zero reference says that the text follows inline, then come its length and its bytes: "b"
// gives 00 01 62. The length is written as a single byte, so this helper is right for texts below
// 128 bytes.
QByteArray Symbol(QByteArrayView text) { return QByteArray(1, '\0') + char(text.size()) + text.toByteArray(); }

class BinaryXmlTest : public Kvarn::Testing::XmlDocFixture {
protected:
  void LoadBinary(const QByteArray& bytes) {
    // Cleared so that Said answers for this load alone and not for an earlier one.
    diagnostics.clear();
    TsdStringStream stream(bytes);
    doc.LoadFromBinaryStream(stream);
  }
  // Style and text must both match exactly; a warning with the text of a failure does not count.
  bool Said(TsdWarnStyle style, QByteArrayView message) const {
    for (const Diagnostic& d : diagnostics)
      if (d.style == style && d.message == message) return true;
    return false;
  }
};

TEST_F(BinaryXmlTest, AnEmptyDocumentIsTheHeaderATableCountAndTheEndMarker) {
  doc.ResetContent(false, false, false);
  // Ten header bytes, then 00 for an empty symbol table and 10 as the end marker.
  EXPECT_EQ(BinaryOf(doc), QByteArray::fromHex("2442584D026E6F6E650A0010"));
  EXPECT_TRUE(Said(TsdWarnStyle::Info, "total node count: 0"));
}

TEST_F(BinaryXmlTest, SymbolsUsedMoreThanOnceFormTheTableInOrderOfUse) {
  // b three times, x twice, a and y once: a table of b then x, a and y inline.
  doc.ReadFromString("<a><b>x</b><b>x</b><b>y</b></a>");
  const QByteArray text(1, char(TsdElementType::CharData));
  const QByteArray inlined("\x00", 1);
  // b: one child, no direct node, the value at 0 (written 1), table ID 1
  // (written 2), closing style Full; its text refers to x (ID 2, written 3)
  // or holds y inline.
  const auto b = [&](QByteArrayView value) {
    // Type 00 for an element, 01 child, 00 direct nodes, 01 for value index 0. The name reference
    // and the closing style follow, then the text child. Counts and indexes that may be absent are
    // written one higher, which leaves zero free for "none" or "inline".
    return QByteArray::fromHex("00010001") + "\x02" + "\x01" + text + value.toByteArray();
  };
  QByteArray expected = kBinaryHeader + "\x02" + Symbol("b") + Symbol("x");
  // a: three children, no direct node, no value, its name inline.
  expected += QByteArray::fromHex("00030000") + inlined + Symbol("a") + "\x01";
  // One end marker closes the whole stream. Elements need none of their own because the child
  // count tells the reader where each one stops.
  expected += b("\x03") + b("\x03") + b(inlined + Symbol("y")) + "\x10";
  EXPECT_EQ(BinaryOf(doc).toHex(' '), expected.toHex(' '));
}

TEST_F(BinaryXmlTest, TwoSymbolsOfEqualUseGoToTheTableInEitherOrderAndLoadBack) {
  doc.ReadFromString("<a><b>x</b><b>x</b></a>");
  const std::string tree = Dump(doc);
  const QByteArray bytes = BinaryOf(doc);
  // Both symbols are used twice and the order of a tie is not fixed, so the test accepts either
  // table. What must hold is that the tree loads back the same.
  const QByteArray tableBx = kBinaryHeader + "\x02" + Symbol("b") + Symbol("x");
  const QByteArray tableXb = kBinaryHeader + "\x02" + Symbol("x") + Symbol("b");
  EXPECT_TRUE(bytes.startsWith(tableBx) || bytes.startsWith(tableXb)) << bytes.toHex(' ').constData();
  EXPECT_TRUE(bytes.contains(QByteArray("\x00", 1) + Symbol("a"))) << "a is written inline";

  TVeskXMLDoc loaded;
  TsdStringStream stream(bytes);
  loaded.LoadFromBinaryStream(stream);
  EXPECT_EQ(Dump(loaded), tree);
  // Nodes(1) is the second b. Its value index has to point at its text child again, or the element
  // would seem to have no value.
  EXPECT_EQ(static_cast<TsdContainerNode*>(loaded.Root()->Nodes(1))->ValueIndex(), 0);
  EXPECT_TRUE(TreeIsSound(loaded));
}

TEST_F(BinaryXmlTest, TextThroughTheBinaryFormComesBackIdentical) {
  const QByteArray corpus[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a='1' b=\"2\">\n  <c>t &amp; u</c>\n  <d/>\n</r>\n",
      "<!DOCTYPE r PUBLIC \"-//P//EN\" 'r.dtd' [\n  <!ENTITY e \"v\">\n  <!ELEMENT r ANY>\n"
      "  <!ATTLIST r a CDATA \"x>y\">\n  <!NOTATION n SYSTEM \"n\">\n  <![INCLUDE[ <!ELEMENT s ANY> ]]>\n]>\n"
      "<r>&e;</r>",
      "<r  a = \"1\"  ><![CDATA[ <raw> ]]><!-- c --><?pi do it?>text<e></e></r>",
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>caf\xE9</r>",
      "<r><a>x</a>y<a>x</a><a>x<b/>z</a></r>",
  };
  for (const QByteArray& text : corpus) {
    SCOPED_TRACE(text.constData());
    doc.ReadFromString(text);
    // Taken before saving and compared again afterwards, because the save works on the live
    // document.
    const QByteArray written = doc.WriteToLocalString();
    const std::string tree = Dump(doc);
    const std::string shape = BinaryShape(doc);
    const QByteArray bytes = BinaryOf(doc);
    EXPECT_EQ(doc.WriteToLocalString(), written) << "saving changes nothing in the document";

    TVeskXMLDoc loaded;
    TsdStringStream stream(bytes);
    // The general load recognizes the binary form by its cookie, so this path also tests the
    // detection. LoadFromBinaryStream, used elsewhere, expects binary data from the start.
    loaded.LoadFromStream(stream);
    EXPECT_EQ(Dump(loaded), tree);
    EXPECT_EQ(BinaryShape(loaded), shape);
    EXPECT_EQ(loaded.WriteToLocalString(), written);
    // Encoding and code page are compared only when a declaration exists to state them.
    if (doc.Declaration()) {
      EXPECT_EQ(loaded.ExternalEncoding(), doc.ExternalEncoding());
      EXPECT_EQ(loaded.ExternalCodepage(), doc.ExternalCodepage());
    }
    EXPECT_TRUE(TreeIsSound(loaded));
  }
}

TEST_F(BinaryXmlTest, AConditionalSectionComesBackAsAComment) {
  doc.ReadFromString("<r>t</r>");
  std::unique_ptr<TVeskXMLNode> section = doc.NodeNewTextType("", " INCLUDE[ x ] ", TsdElementType::CondSection);
  ASSERT_NE(section, nullptr);
  // release hands the node over to the tree; keeping the unique_ptr as owner would delete it
  // twice.
  doc.Root()->NodeAdd(section.release());
  const QByteArray written = doc.WriteToLocalString();
  TVeskXMLDoc loaded;
  TsdStringStream stream(BinaryOf(doc));
  loaded.LoadFromBinaryStream(stream);
  const TVeskXMLNode* back = loaded.Root()->Nodes(1);
  ASSERT_NE(back, nullptr);
  // typeid demands exactly this class, where a cast would also accept a derived one. The text
  // written back is still the same, so the change of type shows in the tree alone.
  EXPECT_EQ(typeid(*back), typeid(TsdComment));
  EXPECT_EQ(back->Value(), " INCLUDE[ x ] ");
  EXPECT_EQ(loaded.WriteToLocalString(), written);
}

TEST_F(BinaryXmlTest, SavingLeavesTheSymbolsAndEveryNodesIDsAsTheyWere) {
  doc.ReadFromString("<r><once/><b>x</b><b>x</b><b>x</b></r>");
  // This node hangs in no tree, yet its name and value refer to the document's symbol table. If
  // saving left the table sorted by use, its IDs would point at other texts.
  std::unique_ptr<TVeskXMLNode> free = doc.NodeNewText("pending", "later");
  std::vector<QByteArray> table;
  // Symbol IDs start at 1, so the loop includes the count itself.
  for (int id = 1; id <= doc.SymbolTable().SymbolCount(); ++id) table.push_back(doc.SymbolTable().GetString(id));
  const std::int32_t rootID = static_cast<TsdElement*>(doc.Root())->NameID();
  BinaryOf(doc);
  std::vector<QByteArray> after;
  for (int id = 1; id <= doc.SymbolTable().SymbolCount(); ++id) after.push_back(doc.SymbolTable().GetString(id));
  EXPECT_EQ(after, table);
  EXPECT_EQ(static_cast<TsdElement*>(doc.Root())->NameID(), rootID);
  EXPECT_EQ(free->Name(), "pending");
  EXPECT_EQ(free->Value(), "later");
}

TEST_F(BinaryXmlTest, TheVersionDecidesWhetherAndHowTheStreamIsRead) {
  doc.ReadFromString("<old/>");
  QByteArray bytes = BinaryOf(doc);
  QByteArray future = bytes;
  // Byte 4 of the header is the version; 3 is one above the current one.
  future[4] = 3;

  LoadBinary(future);
  EXPECT_TRUE(Said(TsdWarnStyle::Fail, "incompatible binary version"));
  // The version is judged before the document is cleared. LoadFromStream below clears first, so
  // the same refusal costs the old content there.
  EXPECT_EQ(doc.Root()->Name(), "old") << "the binary load keeps the content";

  diagnostics.clear();
  TsdStringStream whole(future);
  doc.LoadFromStream(whole);
  EXPECT_TRUE(Said(TsdWarnStyle::Fail, "incompatible binary version"));
  EXPECT_EQ(doc.RootNodeCount(), 0) << "the document load empties it first";

  QByteArray past = bytes;
  past[4] = 1;
  LoadBinary(past);
  // An older version is merely a warning and the content is still read, while a newer one is
  // refused.
  EXPECT_TRUE(Said(TsdWarnStyle::Warn, "loading binary version=1, current version=2"));
  EXPECT_EQ(doc.Root()->Name(), "old");
}

TEST_F(BinaryXmlTest, OnlyMoreThanFourBytesOfTheCookieMakeTheDocumentReadBinary) {
  // With the bare cookie the data is taken for text, hence the complaint about a premature end.
  // The binary load further down does the opposite and rejects well-formed XML text.
  TsdStringStream four("$BXM");
  doc.LoadFromStream(four);
  EXPECT_FALSE(Said(TsdWarnStyle::Fail, "invalid binary xml stream"));
  EXPECT_TRUE(Said(TsdWarnStyle::Warn, "stream terminated prematurely at pos 4"));

  diagnostics.clear();
  LoadBinary("<r/>");
  EXPECT_TRUE(Said(TsdWarnStyle::Fail, "invalid binary xml stream"));
}

TEST_F(BinaryXmlTest, ACodedPayloadNeedsItsDecoder) {
  QByteArray coded = kBinaryHeader;
  // Overwrites the four letters "none" in place, so the header keeps its length and the stream
  // claims to be coded.
  coded.replace(5, 4, "xor1");
  LoadBinary(coded + "\x02\x00\x10");
  EXPECT_TRUE(Said(TsdWarnStyle::Fail, "OnDecode event unassigned"));
}

TEST_F(BinaryXmlTest, ACoderPairCarriesItsNameAndThePlainSize) {
  doc.ReadFromString("<r><a>x</a><a>x</a></r>");
  // Exclusive-or with a constant undoes itself, so one function serves as encoder and decoder. The
  // name it returns goes into the header.
  const auto flip = [](const QByteArray& name) {
    return [name](TsdStream& in, TsdStream& out, std::int64_t) {
      char c = 0;
      while (in.Read(&c, 1) == 1) {
        c = char(c ^ 0x5A);
        out.Write(&c, 1);
      }
      return name;
    };
  };
  TsdBinaryXml saver(&doc);
  saver.SetOnEncode(flip("flip"));
  TsdStringStream stream;
  saver.SaveToStream(stream);
  const QByteArray bytes = stream.DataString();
  EXPECT_EQ(bytes.mid(5, 4), "flip");

  TVeskXMLDoc loaded;
  std::vector<QByteArray> messages;
  loaded.SetOnDebugOut([&](TsdObject*, TsdWarnStyle, const QByteArray& m) { messages.push_back(m); });
  TsdBinaryXml loader(&loaded);
  loader.SetOnDecode(flip("flip"));
  TsdStringStream in(bytes);
  loader.LoadFromStream(in);
  EXPECT_EQ(Dump(loaded), Dump(doc));
  // The 11 bytes are the header's ten and one for the plain size, which fits a single byte as long
  // as it stays below 128. The coder changes no lengths, so both sizes are equal.
  const QByteArray info = "coder name: flip, compressed size: " + QByteArray::number(bytes.size() - 11) +
                          ", plain size: " + QByteArray::number(bytes.size() - 11);
  EXPECT_NE(std::find(messages.begin(), messages.end(), info), messages.end());

  diagnostics.clear();
  TsdBinaryXml badName(&doc);
  // Seven letters do not fit the four-letter field. The save reports the failure but still writes
  // a complete uncoded stream, equal to one saved without a coder.
  badName.SetOnEncode(flip("toolong"));
  TsdStringStream plain;
  badName.SaveToStream(plain);
  EXPECT_TRUE(Said(TsdWarnStyle::Fail, "coder name length <> 4"));
  EXPECT_EQ(plain.DataString(), BinaryOf(doc));
}

TEST_F(BinaryXmlTest, MethodsThatAreNotAvailableWarnAndSavePlain) {
  doc.ReadFromString("<r/>");
  // Saved before the method is changed, to have the plain bytes for comparison. The unavailable
  // method must give the same ones with a warning, so no data is lost.
  const QByteArray plain = BinaryOf(doc);
  doc.SetBinaryMethod(TsdXmlBinaryMethod::Zlib);
  diagnostics.clear();
  EXPECT_EQ(BinaryOf(doc), plain);
  EXPECT_TRUE(Said(TsdWarnStyle::Warn, "binary method not available (check compiler defines)"));
}

TEST_F(BinaryXmlTest, FilesAreWrittenAndReadWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("doc.bxm"));
  doc.ReadFromString("<r a='1'>t</r>");
  doc.SaveToBinaryFile(path);
  TVeskXMLDoc loaded;
  loaded.LoadFromBinaryFile(path);
  EXPECT_EQ(Dump(loaded), Dump(doc));
  TVeskXMLDoc byText;
  // The ordinary file load must notice the binary form by itself, whatever the file is called.
  byText.LoadFromFile(path);
  EXPECT_EQ(Dump(byText), Dump(doc));
}

// A damaged stream, given as what follows a valid header, and the exact failure message it must
// cause.
struct BadStream {
  const char* name;
  QByteArray payload;  // after the header
  const char* fail;
};

TEST_F(BinaryXmlTest, ABrokenStreamStopsWithAFailAndLeavesASoundPartialTree) {
  const QByteArray element = QByteArray::fromHex("00");
  // A leading 00 is an empty symbol table. In "value index outside the children" the counts 01 00
  // 03 mean one child, no direct node and index 2, written one higher, where 0 is the last valid
  // index. "Child count beyond the data" claims 127 children with a few bytes left, so the count
  // has to be checked against the remaining data before it is believed.
  const BadStream cases[] = {
      {"six-byte cardinal", QByteArray::fromHex("00") + QByteArray::fromHex("8080808080") + "\x01", "invalid cardinal reader"},
      {"symbol length 2^32-1", QByteArray::fromHex("01 00 FFFFFFFF0F") + "abc", "symbol length beyond the data"},
      {"symbol count beyond the data", QByteArray::fromHex("FFFFFFFF0F 0001") + "a", "symbol count beyond the data"},
      {"reference beyond the table", QByteArray::fromHex("01 000161") + element + QByteArray::fromHex("000000 07 00 10"),
       "symbol reference 7 beyond the table"},
      {"child count beyond the data", QByteArray::fromHex("00") + element + QByteArray::fromHex("7F0000 01 00 10"),
       "child count beyond the data"},
      {"direct count above the children", QByteArray::fromHex("00") + element + QByteArray::fromHex("010200 01 00 10 10"),
       "direct node count above the child count"},
      {"value index outside the children", QByteArray::fromHex("00") + element + QByteArray::fromHex("010003 01 00 10 10"),
       "value index outside the children"},
      {"text among the direct nodes", QByteArray::fromHex("00") + element + QByteArray::fromHex("010100 01 00 02 01 10"),
       "node out of place among the direct nodes"},
      {"type 17", QByteArray::fromHex("00 11"), "unknown element type 17"},
      {"end inside a record", QByteArray::fromHex("00") + element + QByteArray::fromHex("0100"),
       "unexpected end of binary stream"},
  };
  for (const BadStream& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBinary(kBinaryHeader + c.payload);
    EXPECT_TRUE(Said(TsdWarnStyle::Fail, c.fail));
    EXPECT_TRUE(TreeIsSound(doc));
    // The results are not compared: writing the partial tree in both forms just has to work, which
    // a dangling index or symbol would prevent.
    doc.WriteToLocalString();
    BinaryOf(doc);
  }
}

TEST_F(BinaryXmlTest, NestingBeyondTheLimitStops) {
  QByteArray payload("\x00", 1);
  // The bound is inclusive, so the loop nests one element more than the limit allows. Each record
  // announces one child, which is the next record.
  for (int i = 0; i <= TsdBinaryXml::kMaxDepth; ++i) payload += QByteArray::fromHex("00 010000 01 00");
  payload += QByteArray::fromHex("10");
  LoadBinary(kBinaryHeader + payload);
  EXPECT_TRUE(Said(TsdWarnStyle::Fail, "containers nested deeper than 1024 levels"));
  EXPECT_TRUE(TreeIsSound(doc));
}

// Prefixes and random changes of one valid stream must all give a tree that passes the soundness
// check and can be written again, whether or not a failure was reported.
TEST_F(BinaryXmlTest, EveryCutAndMutationOfAGoldenStreamGivesASoundTree) {
  doc.ReadFromString(
      "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM 'r.dtd' [<!ENTITY e \"v\">]>"
      "<r  a='1' b=\"2\"><c>x</c><c>x</c><!--n--><![CDATA[d]]><?p q?>t</r>");
  const QByteArray golden = BinaryOf(doc);
  const auto check = [&](const QByteArray& bytes) {
    TVeskXMLDoc target;
    // An empty handler takes the diagnostics, which are expected here in large numbers and are not
    // examined.
    target.SetOnDebugOut([](TsdObject*, TsdWarnStyle, const QByteArray&) {});
    TsdStringStream stream(bytes);
    target.LoadFromBinaryStream(stream);
    EXPECT_TRUE(TreeIsSound(target));
    target.WriteToLocalString();
    BinaryOf(target);
  };
  // Covers each proper prefix, from the empty stream to the one that lacks just its last byte, so
  // cuts within the header are included.
  for (qsizetype cut = 0; cut < golden.size(); ++cut) check(golden.left(cut));
  // The fixed seed gives the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 random(20261217);
  for (int round = 0; round < 2000; ++round) {
    QByteArray bytes = golden;
    // One to four bytes change, all behind the header. Damage to the cookie or the version would
    // end most loads before the records are reached.
    const int changes = 1 + int(random() % 4);
    for (int k = 0; k < changes; ++k)
      bytes[qsizetype(kBinaryHeader.size() + random() % (golden.size() - kBinaryHeader.size()))] = char(random());
    check(bytes);
  }
}

// ---- canonical form ----

class CanonicalizeTest : public Kvarn::Testing::XmlDocFixture {};

TEST_F(CanonicalizeTest, TheDeclarationGoesAndEntityReferencesBecomeTheirContent) {
  doc.ReadFromString("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"value\">]><r>&e;</r>");
  // The return value counts the references replaced, not the nodes created.
  EXPECT_EQ(doc.Canonicalize(), 1);
  EXPECT_EQ(doc.Declaration(), nullptr);
  EXPECT_EQ(doc.Root()->Value(), "value");
  EXPECT_EQ(diagnostics.back(), (Diagnostic{TsdWarnStyle::Info, "C14N created"}));
}

struct CanonicalCase {
  const char* name;
  QByteArray text;
  // Counts nested replacements too: with e as "x&f;" and f as "y", the reference to e and the one
  // inside it make 2. References such as &lt; are not counted and stay as written.
  int replaced;
  QByteArray written;  // the root written back
};

TEST_F(CanonicalizeTest, OnlyEntityReferencesInTextAreReplacedWhereTheyStand) {
  const CanonicalCase cases[] = {
      {"apostrophes", "<!DOCTYPE r [<!ENTITY e 'v'>]><r>&e;</r>", 1, "<r>v</r>"},
      {"markup references stay text", "<!DOCTYPE r [<!ENTITY e \"v\">]><r>1 &lt; 2 &e;</r>", 1, "<r>1 &lt; 2 v</r>"},
      {"markup inside an entity", "<!DOCTYPE r [<!ENTITY e \"<b>x</b>\">]><r><a/>&e;<c/></r>", 1,
       "<r><a/><b>x</b><c/></r>"},
      {"entities in entities", "<!DOCTYPE r [<!ENTITY f \"y\"><!ENTITY e \"x&f;\">]><r>&e;</r>", 2, "<r>xy</r>"},
      {"comments, CDATA and instructions untouched",
       "<!DOCTYPE r [<!ENTITY e \"v\">]><r><!--&e;--><![CDATA[&e;]]><?p &e;?></r>", 0,
       "<r><!--&e;--><![CDATA[&e;]]><?p &e;?></r>"},
      {"an undeclared entity stays", "<!DOCTYPE r [<!ENTITY e \"v\">]><r>&u;</r>", 0, "<r>&u;</r>"},
  };
  for (const CanonicalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The compact format adds no line breaks or indentation, so the written root can be compared
    // byte for byte.
    doc.SetXmlFormat(TVeskXMLFormatType::Compact);
    doc.ReadFromString(c.text);
    EXPECT_EQ(doc.Canonicalize(), c.replaced);
    EXPECT_EQ(doc.Root()->WriteToString(), c.written);
    EXPECT_TRUE(TreeIsSound(doc));
  }
}

TEST_F(CanonicalizeTest, EndlessOrExplosiveEntitiesStopWithAFail) {
  // Each entity holds the one before it twice, so e10 would grow to 1024 * 1000 characters. That
  // is below the growth limit of 4194304 bytes, so it is the nesting limit that has to stop this
  // chain.
  QByteArray chain = "<!DOCTYPE r [<!ENTITY e0 \"" + QByteArray(1000, 'x') + "\">";
  for (int i = 1; i <= 10; ++i)
    chain += "<!ENTITY e" + QByteArray::number(i) + " \"&e" + QByteArray::number(i - 1) + ";&e" +
             QByteArray::number(i - 1) + ";\">";
  chain += "]><r>&e10;</r>";
  // The wide case tests the other limit: b is just two levels deep, but 50 copies of 100000
  // characters make 5000000, so the first reference to b already exceeds the allowed growth.
  const struct {
    const char* name;
    QByteArray text;
    QByteArray fail;
  } cases[] = {
      {"self reference", "<!DOCTYPE r [<!ENTITY e \"a&e;\">]><r>&e;</r>", "entities nested deeper than 8 levels"},
      {"ten doublings", chain, "entities nested deeper than 8 levels"},
      {"wide growth",
       "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(100000, 'y') + "\"><!ENTITY b \"" + QByteArray("&a;").repeated(50) +
           "\">]><r>" + QByteArray("&b;").repeated(10) + "</r>",
       "entities grow the document by more than 4194304 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    diagnostics.clear();
    doc.ReadFromString(c.text);
    doc.Canonicalize();
    bool failed = false;
    // Searches all diagnostics, because the failure need not be the last message; the failed call
    // may still report others after it.
    for (const Diagnostic& d : diagnostics) failed |= d.style == TsdWarnStyle::Fail && d.message == c.fail;
    EXPECT_TRUE(failed);
    EXPECT_TRUE(TreeIsSound(doc));
  }
}

}  // namespace
