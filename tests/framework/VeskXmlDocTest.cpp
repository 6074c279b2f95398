/*
 * Exercises the XML document object, from its defaults, constructors and factories to its walk,
 * events, whitespace handling and encoding options. The fixture's `doc` starts with one unnamed
 * root element, and refused settings show up in `diagnostics`. Factories return nodes and
 * attributes that belong to the caller until release() hands them to a builder, an element or the
 * root list. Tests that reshape the tree finish with TreeIsSound or with counts of the root nodes.
 */
#include "VeskXmlDoc.h"
#include "VeskXmlErrors.h"

#include "TestSupport.h"
#include "VeskXmlNodeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kvarn;
using Kvarn::Testing::Diagnostic;
using Kvarn::Testing::TreeIsSound;

namespace {

class XmlDocTest : public Kvarn::Testing::XmlDocFixture {};

TEST_F(XmlDocTest, EveryOptionStartsAtItsDefault) {
  EXPECT_FALSE(doc.AbortParsing());
  EXPECT_EQ(doc.DirectCloseTag(), "/>");
  EXPECT_FALSE(doc.DropCommentsOnParse());
  EXPECT_EQ(doc.EolStyle(), TsdEolStyle::CRLF);
  EXPECT_TRUE(doc.FloatAllowScientific());
  EXPECT_EQ(doc.FloatSignificantDigits(), 6);
  EXPECT_EQ(doc.ExternalCodepage(), 0);
  EXPECT_EQ(doc.ExternalEncoding(), TsdStringEncoding::UTF8);
  EXPECT_FALSE(doc.FixStructuralErrors());
  EXPECT_EQ(doc.IndentString(), "\t");
  EXPECT_EQ(doc.NodeClosingStyle(), TsdNodeClosingStyle::Close);
  EXPECT_EQ(doc.SplitSecondDigits(), 0);
  EXPECT_EQ(doc.XmlFormat(), TVeskXMLFormatType::Preserve);
  EXPECT_FALSE(doc.UseLocalBias());
  EXPECT_TRUE(doc.WriteOnDefault());
  EXPECT_EQ(doc.BinaryMethod(), TsdXmlBinaryMethod::DefaultMethod);
  EXPECT_EQ(doc.AesKeyHex(), "5A0FE0895EDD9C968641A0D70F302AC9");
  EXPECT_TRUE(kXmlAesKeyHexSetting.secret);
}

TEST_F(XmlDocTest, TheKeyTextComesFromItsSetting) {
  // Answers for one setting only; nullopt leaves the others at their defaults.
  TVeskSettings::SetSource([](const QString& name) -> std::optional<QString> {
    if (name == QLatin1String(kXmlAesKeyHexSetting.name)) return QStringLiteral("00112233445566778899AABBCCDDEEFF");
    return std::nullopt;
  });
  TVeskXMLDoc configured;
  // The source is set through a static call and would stay in place for later tests. Removing it
  // before the check also shows that the document read the text while it was constructed and kept
  // it.
  TVeskSettings::SetSource({});
  EXPECT_EQ(configured.AesKeyHex(), "00112233445566778899AABBCCDDEEFF");
}

TEST_F(XmlDocTest, ConstructorsMakeTheContentTheyAreAskedFor) {
  ASSERT_EQ(doc.RootNodeCount(), 1);
  EXPECT_EQ(doc.Root()->ElementType(), TsdElementType::Element);
  EXPECT_EQ(doc.Root()->Name(), "");
  EXPECT_EQ(doc.Declaration(), nullptr);
  // A document counts as empty although it has a root element, as long as that root has no name
  // and no content.
  EXPECT_TRUE(doc.IsEmpty());

  const std::unique_ptr<TVeskXMLDoc> named = TVeskXMLDoc::CreateName("r");
  ASSERT_EQ(named->RootNodeCount(), 2);
  TsdDeclaration* declaration = named->Declaration();
  ASSERT_EQ(named->RootNodes().Items(0), declaration);
  // The two direct nodes are the version and encoding attributes.
  EXPECT_EQ(declaration->DirectNodeCount(), 2);
  EXPECT_EQ(declaration->Version(), "1.0");
  EXPECT_EQ(declaration->Encoding(), "utf-8");
  EXPECT_EQ(named->Root()->Name(), "r");
  EXPECT_EQ(named->VersionString(), "1.0");
  EXPECT_FALSE(named->IsEmpty());

  // The doctype takes its name from the last argument and sits at index 1, ahead of the root
  // element at index 2. Asking for a container past the end gives null, not an exception.
  TVeskXMLDoc full(nullptr, true, true, true, "page");
  ASSERT_EQ(full.RootNodeCount(), 3);
  ASSERT_NE(full.DocType(), nullptr);
  EXPECT_EQ(full.DocType()->Name(), "page");
  EXPECT_EQ(full.DocType()->ExternalID()->Value(), "SYSTEM");
  EXPECT_EQ(full.RootNodes().Items(1), full.DocType());
  EXPECT_EQ(full.RootContainerCount(), 3);
  EXPECT_EQ(full.RootContainers(2), full.Root());
  EXPECT_EQ(full.RootContainers(3), nullptr);

  // With the three flags off, the name is not used and not even a root element is made.
  TVeskXMLDoc bare(nullptr, false, false, false, "x");
  EXPECT_EQ(bare.RootNodeCount(), 0);
  EXPECT_TRUE(bare.IsEmpty());
}

TEST_F(XmlDocTest, ClearKeepsOptionsAndNewAddsADeclaration) {
  doc.Root()->SetName("old");
  doc.Root()->NodeNew("child");
  doc.SetIndentString("  ");
  doc.Clear();
  EXPECT_EQ(doc.RootNodeCount(), 1);
  EXPECT_EQ(doc.Root()->NodeCount(), 0);
  // The names "old" and "child" must leave the symbol table together with the nodes that used
  // them.
  EXPECT_EQ(doc.SymbolTable().SymbolCount(), 0);
  EXPECT_EQ(doc.IndentString(), "  ");
  doc.New();
  EXPECT_EQ(doc.RootNodeCount(), 2);
  EXPECT_NE(doc.Declaration(), nullptr);
  // Clear keeps a declaration the document has but does not add one: the first call above left
  // only the root, this one leaves the declaration too.
  doc.Clear();
  EXPECT_NE(doc.Declaration(), nullptr);
}

TEST_F(XmlDocTest, StyleSheetCommentAndVersionViews) {
  // This getter creates the node when there is none, so merely reading it changes the root list. A
  // second call returns the same node.
  TsdStyleSheet* styleSheet = doc.StyleSheet();
  ASSERT_EQ(doc.RootNodeCount(), 2);
  EXPECT_EQ(doc.RootNodes().Items(1), styleSheet);
  EXPECT_EQ(doc.StyleSheet(), styleSheet);

  // Reading the comment creates nothing, and neither does setting an empty text. The first real
  // text inserts a node at index 1, where the style sheet was, and later texts replace its
  // content.
  EXPECT_EQ(doc.CommentString(), "");
  doc.SetCommentString("");
  EXPECT_EQ(doc.RootNodeCount(), 2);
  doc.SetCommentString("note & more");
  EXPECT_EQ(doc.RootNodes().Items(1)->ElementType(), TsdElementType::Comment);
  doc.SetCommentString("second");
  EXPECT_EQ(doc.RootNodeCount(), 3);
  EXPECT_EQ(doc.CommentString(), "second");

  // An empty version does not create a declaration. "1.0" does, and puts it at index 0, ahead of
  // the other nodes.
  doc.SetVersionString("");
  EXPECT_EQ(doc.Declaration(), nullptr);
  doc.SetVersionString("1.0");
  EXPECT_EQ(doc.RootNodes().Items(0), doc.Declaration());
  EXPECT_EQ(doc.VersionString(), "1.0");
  EXPECT_EQ(doc.DeclarationOrNew(), doc.Declaration());
  // Declaration, root, comment and style sheet: DeclarationOrNew found the existing declaration
  // and added no second one.
  EXPECT_EQ(doc.RootNodeCount(), 4);
  EXPECT_TRUE(TreeIsSound(doc));
}

TEST_F(XmlDocTest, AttributeFactoriesWriteTheirTextForms) {
  doc.SetFloatSignificantDigits(2);
  doc.SetSplitSecondDigits(3);
  doc.SetUseLocalBias(true);
  // The hex argument is a minimum width: 0xAB with 4 gives "$00AB", while 0x1FFFFFFFF with 2 keeps
  // its nine digits. AttrFloat without a digit count writes six digits, although the document is
  // set to 2. The date counts days from 1899-12-30, so 45356.5 is noon on 2024-03-05.
  const struct {
    std::unique_ptr<TsdAttribute> attribute;
    const char* value;
  } cases[] = {
      {doc.AttrText("t", "a<b"), "a<b"},
      {doc.AttrInt("i", -12), "-12"},
      {doc.AttrInt64("l", std::int64_t{1} << 33), "8589934592"},
      {doc.AttrHex("h", std::uint32_t{0xAB}, 4), "$00AB"},
      {doc.AttrHex("h", std::uint64_t{0x1FFFFFFFF}, 2), "$1FFFFFFFF"},
      {doc.AttrFloat("f", 1.0 / 3.0), ".333333"},
      {doc.AttrFloat("f", 1.0 / 3.0, 3, false), ".333"},
      {doc.AttrDateTime("d", 45356.5), "2024-03-05T12:00:00.000Z"},
      {doc.AttrBool("b", true), "true"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.attribute->Value(), c.value);
    EXPECT_EQ(c.attribute->Parent(), nullptr);
  }
  // Value() returns the plain text, while the stored form is already escaped for XML.
  EXPECT_EQ(cases[0].attribute->CoreValue()->StoredValue(), "a&lt;b");
}

TEST_F(XmlDocTest, NodeFactoriesBuildThroughOneBuilder) {
  TVeskXMLNode* given = nullptr;
  // release() gives up ownership here, because the builder takes raw pointers and hands them to
  // the node it makes.
  TsdAttribute* attributes[] = {doc.AttrText("a", "1").release(), doc.AttrInt("b", 2).release()};
  TVeskXMLNode* subNodes[] = {doc.NodeNew("s1").release(), doc.NodeNewText("s2", "v").release()};
  std::unique_ptr<TVeskXMLNode> node = doc.NodeNewIntAttrEx("n", 42, given, attributes, subNodes);
  ASSERT_NE(node, nullptr);
  // The builder also stores the new node in `given`. That is a second pointer to the same object,
  // which `node` owns.
  EXPECT_EQ(given, node.get());
  EXPECT_EQ(node->Name(), "n");
  EXPECT_EQ(node->Value(), "42");
  EXPECT_EQ(node->AttributeCount(), 2);
  // Attributes count as direct nodes and elements do not, so each of the two counts is 2.
  EXPECT_EQ(node->DirectNodeCount(), 2);
  EXPECT_EQ(node->ElementCount(), 2);
  EXPECT_EQ(node->Elements(1)->Value(), "v");
  doc.Root()->NodeAdd(node.release());
  EXPECT_TRUE(TreeIsSound(doc));

  // A kind that cannot stand as a node of its own gives null, where a name that is not allowed
  // raises an exception further down.
  EXPECT_EQ(doc.NodeNewType("x", TsdElementType::EndTag), nullptr);
  EXPECT_EQ(doc.NodeNewTextType("", "c", TsdElementType::Comment)->Value(), "c");
  EXPECT_EQ(doc.NodeNewType("", TsdElementType::Declaration)->ElementType(), TsdElementType::Declaration);
  std::unique_ptr<TVeskXMLNode> text = doc.NodeNewTextType("", "t", TsdElementType::CharData);
  EXPECT_EQ(text->Value(), "t");
  std::unique_ptr<TVeskXMLNode> typed = doc.NodeNewIntTypeAttr("dtd", 5, TsdElementType::DtdElement, {});
  EXPECT_EQ(typed->ElementType(), TsdElementType::DtdElement);
  // A name on a kind that refuses one raises, and the node made is freed.
  EXPECT_THROW(doc.NodeNewType("x", TsdElementType::Declaration), EsdXmlError);
  // A sub-node held already is refused; the ones added before stay with the
  // node that is freed.
  TVeskXMLNode* held = doc.Root()->Nodes(0);
  TVeskXMLNode* heldArray[] = {held};
  EXPECT_THROW(doc.NodeNew("y", heldArray), EsdXmlError);
  // Had the failed call taken `held` along, the root would be left pointing at a freed node.
  EXPECT_EQ(held->Parent(), doc.Root());
}

TEST_F(XmlDocTest, Base64WithControlCharactersAndItsFailure) {
  // The control characters are put on both sides of the encoded text, and decoding has to skip
  // them.
  const QByteArray encoded = TVeskXMLDoc::EncodeBase64("hello", "\n");
  EXPECT_EQ(encoded, "\naGVsbG8=\n");
  std::vector<Diagnostic> seen;
  const TsdDebugEvent onDebug = [&seen](TsdObject* sender, TsdWarnStyle style, const QByteArray& message) {
    EXPECT_EQ(sender, nullptr);
    seen.push_back({style, message});
  };
  EXPECT_EQ(TVeskXMLDoc::DecodeBase64(encoded, onDebug), "hello");
  EXPECT_TRUE(seen.empty());
  // Base64 text comes in groups of four characters, so three cannot be decoded. The result is
  // empty and the reason goes only to the handler; without a handler, a failure looks the same as
  // empty input.
  EXPECT_EQ(TVeskXMLDoc::DecodeBase64("abc", onDebug), "");
  EXPECT_EQ(seen, (std::vector<Diagnostic>{{TsdWarnStyle::Fail, "error while calculating streamlength"}}));
  EXPECT_EQ(TVeskXMLDoc::DecodeBase64("abc", {}), "");
}

TEST_F(XmlDocTest, TheWalkVisitsEveryNodeInDocumentOrder) {
  doc.SetCommentString("c");
  TVeskXMLNode* root = doc.Root();
  root->SetName("r");
  root->AttributeAdd("a", "1");
  root->NodeNew("x")->NodeNew("y");
  root->NodeNew("z");
  std::vector<QByteArray> names;
  doc.ForEach(&doc, [&names](TsdObject* sender, TVeskXMLNode* node) {
    EXPECT_NE(sender, nullptr);
    names.push_back(node->Name());
  });
  // Depth first: an element comes before its attributes, those before its child elements, and "y"
  // inside "x" before the sibling "z". The comment follows last because it stands after the root
  // element in the root list.
  EXPECT_EQ(names, (std::vector<QByteArray>{"r", "a", "x", "y", "z", "Comment"}));
  int calls = 0;
  // Without a sender no node is visited, and an empty callback is accepted.
  doc.ForEach(nullptr, [&calls](TsdObject*, TVeskXMLNode*) { ++calls; });
  doc.ForEach(&doc, {});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(doc.FindNext(nullptr), nullptr);
}

TEST_F(XmlDocTest, NodesRaiseTheDocumentsEvents) {
  std::vector<TVeskXMLNode*> made, loaded;
  std::vector<std::int64_t> progress;
  doc.SetOnNodeNew([&](TsdObject* sender, TVeskXMLNode* node) {
    EXPECT_EQ(sender, &doc);
    made.push_back(node);
  });
  doc.SetOnNodeLoaded([&](TsdObject*, TVeskXMLNode* node) { loaded.push_back(node); });
  doc.SetOnProgress([&](TsdObject*, std::int64_t position) { progress.push_back(position); });
  TVeskXMLNode* root = doc.Root();
  // Raising the events by hand avoids the need for a parse. Each must reach its handler exactly
  // once, and the node event names the document as its sender, not the node.
  root->DoNodeNew(root);
  root->DoNodeLoaded(root);
  root->DoProgress(17);
  EXPECT_EQ(made, (std::vector<TVeskXMLNode*>{root}));
  EXPECT_EQ(loaded, (std::vector<TVeskXMLNode*>{root}));
  EXPECT_EQ(progress, (std::vector<std::int64_t>{17}));
}

TEST_F(XmlDocTest, RootNodesCanBeDeletedAndNotAddedElsewhere) {
  // Add returns the index of the new entry, which Items turns back into a pointer, since release()
  // has given up the one the factory returned.
  TVeskXMLNode* comment = doc.RootNodes().Items(doc.RootNodes().Add(doc.NodeNewType("", TsdElementType::Comment).release()));
  // The root list already holds the comment, and a node may have only one holder.
  EXPECT_THROW(doc.Root()->NodeAdd(comment), EsdXmlError);
  comment->Delete();
  EXPECT_EQ(doc.RootNodeCount(), 1);
  EXPECT_TRUE(TreeIsSound(doc));
}

}  // namespace

namespace {

TEST_F(XmlDocTest, EncodingOptionsAreDeclaredOrRefused) {
  // Choosing an encoding also sets its code page, 1200 here, and creates a declaration that names
  // it.
  doc.SetExternalEncoding(TsdStringEncoding::UTF16LE);
  EXPECT_EQ(doc.ExternalCodepage(), 1200);
  ASSERT_NE(doc.Declaration(), nullptr);
  EXPECT_EQ(doc.Charset(), EncodingName(TsdStringEncoding::UTF16LE));

  // Both calls are refused with a Fail message and leave UTF16LE in force: Ansi alone does not say
  // which page is meant, and 12345 is not a known page.
  doc.SetExternalEncoding(TsdStringEncoding::Ansi);
  doc.SetExternalCodepage(12345);
  EXPECT_EQ(doc.ExternalEncoding(), TsdStringEncoding::UTF16LE);
  EXPECT_EQ(diagnostics,
            (std::vector<Diagnostic>{{TsdWarnStyle::Fail, "external encoding \"" +
                                                              EncodingName(TsdStringEncoding::Ansi) +
                                                              "\" is not allowed (use ExternalCodepage)"},
                                     {TsdWarnStyle::Fail, "external codepage \"12345\" not found"}}));

  doc.SetExternalCodepage(1252);
  EXPECT_EQ(doc.ExternalEncoding(), TsdStringEncoding::Ansi);
  EXPECT_EQ(doc.Charset(), CodepageName(1252));
  // Page, encoding and charset follow each other whichever of them is set. The existing
  // declaration is updated, so the root list stays at two nodes.
  doc.SetCharset("utf-8");
  EXPECT_EQ(doc.ExternalCodepage(), 65001);
  EXPECT_EQ(doc.ExternalEncoding(), TsdStringEncoding::UTF8);
  EXPECT_EQ(doc.RootNodeCount(), 2);
}

TEST_F(XmlDocTest, LeavingPreserveRemovesTheWhitespace) {
  TVeskXMLNode* root = doc.Root();
  auto* blank = new TsdWhiteSpace(&doc);
  blank->SetValue("\n  ");
  root->NodeAdd(blank);
  // Three kinds of whitespace are set up: a node of its own, padding around text, and a value made
  // only of blanks.
  root->SetValue("  padded \n");
  TVeskXMLNode* empty = root->NodeNew("e");
  empty->SetValue("   ");
  root->NodeAdd(doc.NodeNewTextType("", "kept", TsdElementType::Comment).release());
  doc.RootNodes().Add(doc.NodeNewTextType("", "tail", TsdElementType::Comment).release());
  EXPECT_TRUE(doc.PreserveWhiteSpace());
  // The change of format edits the tree at once, not merely the way it is written later. The blank
  // node goes, "  padded \n" becomes "padded", and the all-blank value of `empty` is removed
  // altogether.
  doc.SetXmlFormat(TVeskXMLFormatType::Readable);
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(root->DirectNodeCount(), 0);
  EXPECT_EQ(root->Value(), "padded");
  EXPECT_EQ(empty->NodeCount(), 0);
  EXPECT_EQ(root->FirstNodeByType(TsdElementType::Comment)->Value(), "kept");
  // The comment inside the root element stays, but the one beside it in the root list is gone,
  // which takes the count from 2 to 1.
  EXPECT_EQ(doc.RootNodeCount(), 1);
  // Turning preservation off when it is off already must not replace the format chosen before.
  doc.SetPreserveWhiteSpace(false);
  EXPECT_EQ(doc.XmlFormat(), TVeskXMLFormatType::Readable);
  doc.SetPreserveWhiteSpace(true);
  EXPECT_TRUE(doc.PreserveWhiteSpace());
}

}  // namespace
