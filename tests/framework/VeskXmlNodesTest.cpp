/*
 * Exercises the node classes through a live document: placing, moving and removing children,
 * reading and writing values, searching, comparing, sorting and copying. A container keeps
 * attributes and leading whitespace first, counts them as direct nodes, and remembers the index of
 * the text that is its value; many tests change the child list and then call TreeIsSound to see
 * that both numbers still fit. Containers own their children, so free nodes are held in a
 * unique_ptr until a container takes them. Refused calls are checked twice, for the error and for
 * the unchanged state.
 */
#include "VeskXmlDoc.h"
#include "VeskXmlErrors.h"
#include "VeskXmlNodes.h"

#include "TestSupport.h"
#include "VeskXmlNodeTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Kvarn;
using Kvarn::Testing::Diagnostic;
using Kvarn::Testing::MessageOf;
using Kvarn::Testing::TreeIsSound;

namespace {

class XmlNodesTest : public Kvarn::Testing::XmlDocFixture {
protected:
  // The result belongs to nobody until the caller hands it to a container.
  TsdWhiteSpace* Blank() {
    auto* blank = new TsdWhiteSpace(&doc);
    blank->SetValue(" ");
    return blank;
  }
  TsdAttribute* Attr(QByteArrayView name, QByteArrayView value) { return doc.AttrText(name, value).release(); }
  // Lists attributes and content alike, in list order; a text child appears under its fixed name
  // "CharData".
  std::vector<QByteArray> ChildNames(const TVeskXMLNode* node) {
    std::vector<QByteArray> names;
    for (int i = 0; i < node->NodeCount(); ++i) names.push_back(node->Nodes(i)->Name());
    return names;
  }
};

TEST_F(XmlNodesTest, AttributesComeFirstAndTheValueIsTheTextAfterThem) {
  TsdElement* root = Root();
  root->AttributeAdd("a", "1");
  root->AttributeAdd("b", "2");
  // The text becomes a child of its own at index 2, after the two attributes. It is not an
  // element, so the element count stays 0 while the node count is 3.
  root->SetValue("text");
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(root->DirectNodeCount(), 2);
  EXPECT_EQ(root->AttributeCount(), 2);
  EXPECT_EQ(root->ElementCount(), 0);
  EXPECT_EQ(root->NodeCount(), 3);
  EXPECT_EQ(root->Value(), "text");
  // An empty value removes the text node instead of leaving an empty one: the node count falls
  // from 3 to 2 and the value index becomes -1.
  root->SetValue("");
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(root->NodeCount(), 2);
  EXPECT_EQ(root->ValueIndex(), -1);
}

// An attribute added after the value moves the value node; the value index
// follows it, so the value is still the text and writing it leaves the
// attribute alone.
TEST_F(XmlNodesTest, ValueThenAttributeKeepsTheValueOnTheText) {
  TsdElement* root = Root();
  root->SetValue("v");
  root->AttributeAdd("a", "1");
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(root->Value(), "v");
  // The text moved from index 0 to 1 when the attribute went in before it. With a stale index of 0
  // this write would land on the attribute.
  root->SetValue("w");
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(root->AttributeValueByName("a"), "1");
  EXPECT_EQ(root->Value(), "w");
  EXPECT_EQ(root->NodeCount(), 2);
}

TEST_F(XmlNodesTest, WhitespaceJoinsTheDirectNodesBeforeTheText) {
  TsdElement* root = Root();
  root->SetValue("t");
  // NodeAdd does not append whitespace: it joins the direct nodes at index 0 and pushes the text
  // to 1. Putting whitespace into the content takes NodeInsert with an index.
  EXPECT_EQ(root->NodeAdd(Blank()), 0);
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(root->DirectNodeCount(), 1);
  EXPECT_EQ(root->Nodes(1)->ElementType(), TsdElementType::CharData);
  EXPECT_EQ(root->Value(), "t");
}

TEST_F(XmlNodesTest, AnExtractedAttributeLeavesCountsAndValueRight) {
  TsdElement* root = Root();
  root->AttributeAdd("a", "1");
  TsdAttribute* b = root->AttributeAdd("b", "2");
  root->SetValue("v");
  // NodeExtract gives ownership back to the caller. The unique_ptr frees the node if an assertion
  // ends the test before it is added again.
  std::unique_ptr<TVeskXMLNode> extracted(root->NodeExtract(b));
  ASSERT_EQ(extracted.get(), b);
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(root->DirectNodeCount(), 1);
  EXPECT_EQ(root->Value(), "v");
  // The extracted node is free again and can be added elsewhere.
  TsdElement* child = static_cast<TsdElement*>(root->NodeNew("child"));
  // From here child owns the attribute and the unique_ptr is empty, so the node is freed once.
  child->AttributeAdd(static_cast<TsdAttribute*>(extracted.release()));
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(child->AttributeValueByName("b"), "2");
  // The attribute now lives under child, so root does not find it among its own nodes. That yields
  // null, not an exception, and child keeps it.
  EXPECT_EQ(root->NodeExtract(b), nullptr);
}

// One insert: the index asked for, the index where the node must land, and the direct count
// afterwards.
struct InsertCase {
  const char* what;
  TsdElementType type;
  int index;
  int expectedIndex;
  int expectedDirect;
};

class XmlNodeInsertTest : public XmlNodesTest, public ::testing::WithParamInterface<InsertCase> {};

// The element starts as: attribute a, whitespace, text "v", element e.
TEST_P(XmlNodeInsertTest, InsertedNodesLandWhereTheStartTagAllows) {
  const InsertCase& c = GetParam();
  TsdElement* root = Root();
  root->AttributeAdd("a", "1");
  root->NodeAdd(Blank());
  root->SetValue("v");
  root->NodeNew("e");
  ASSERT_TRUE(TreeIsSound(doc));
  // NodeClassForType returns a factory, called here with the owning document. It is null for types
  // without a node class, so the cases use only types that have one.
  std::unique_ptr<TVeskXMLNode> node = NodeClassForType(c.type)(&doc);
  if (c.type == TsdElementType::Attribute) node->SetName("n");
  TVeskXMLNode* raw = node.get();
  // The list starts with a at 0, whitespace at 1, text at 2 and e at 3, so the direct count is 2.
  // An attribute asked for at 4 is pulled back to 2 and raises the count to 3; an element asked
  // for at 0 is pushed on to 2 and leaves it at 2.
  root->NodeInsert(c.index, node.release());
  ASSERT_TRUE(TreeIsSound(doc)) << c.what;
  EXPECT_EQ(root->NodeIndexOf(raw), c.expectedIndex) << c.what;
  EXPECT_EQ(root->DirectNodeCount(), c.expectedDirect) << c.what;
  // The value must stay on the first text even when a second text node is inserted at the end, and
  // when an insert before it shifts its index.
  EXPECT_EQ(root->Value(), "v") << c.what;
}

// Whitespace goes where it is asked to go: at 1 it lies among the direct nodes and the count grows
// to 3, at 3 it is content and the count stays 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlNodeInsertTest,
    ::testing::Values(InsertCase{"attribute at the end", TsdElementType::Attribute, 4, 2, 3},
                      InsertCase{"attribute first", TsdElementType::Attribute, 0, 0, 3},
                      InsertCase{"element at 0", TsdElementType::Element, 0, 2, 2},
                      InsertCase{"element before the text", TsdElementType::Element, 2, 2, 2},
                      InsertCase{"whitespace among direct", TsdElementType::WhiteSpace, 1, 1, 3},
                      InsertCase{"whitespace in the content", TsdElementType::WhiteSpace, 3, 3, 2},
                      InsertCase{"text at the end", TsdElementType::CharData, 4, 4, 2}));

TEST_F(XmlNodesTest, NodeInsertNearAndNodeNewAtIndexKeepTheValue) {
  TsdElement* root = Root();
  root->SetValue("v");
  TVeskXMLNode* e = root->NodeNew("e");
  // The text is at 0 and e at 1, so "before" takes index 1 and "after" index 3. The later insert
  // at 0 moves the text to 1, and the value index must follow.
  root->NodeInsertNear(Free("before"), e, true);
  root->NodeInsertNear(Free("after"), e, false);
  root->NodeNewAtIndex(0, "first");
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(ChildNames(root), (std::vector<QByteArray>{"first", "CharData", "before", "e", "after"}));
  EXPECT_EQ(root->Value(), "v");
  std::unique_ptr<TsdElement> stranger(Free("stranger"));
  std::unique_ptr<TsdElement> other(Free("other"));
  // The reference node is not a child of root, so there is no place to insert. The refused node
  // keeps no parent and is still freed by its unique_ptr.
  EXPECT_THROW(root->NodeInsertNear(other.get(), stranger.get(), true), EsdXmlError);
  EXPECT_EQ(other->Parent(), nullptr);
}

TEST_F(XmlNodesTest, IndexesStayRightAfterEveryChangeOfTheList) {
  // Each node remembers where it was; inserts, removals and exchanges before
  // it move it without telling it.
  TsdElement* root = Root();
  for (const char* name : {"a", "b", "c", "d"}) root->NodeNew(name);
  // The list goes from a b c d to first a b c d. Exchanging 1 and 4 gives first d b c a, deleting
  // 2 takes b away, and inserting at 3 gives first d c mid a.
  root->NodeInsert(0, Free("first"));
  root->NodeExchange(1, 4);
  root->NodeDelete(2);
  root->NodeInsert(3, Free("mid"));
  std::vector<QByteArray> names;
  for (int i = 0; i < root->NodeCount(); ++i) {
    EXPECT_EQ(root->NodeIndexOf(root->Nodes(i)), i);
    names.push_back(root->Nodes(i)->Name());
  }
  EXPECT_EQ(names, (std::vector<QByteArray>{"first", "d", "c", "mid", "a"}));
  std::vector<QByteArray> walked;
  for (TVeskXMLNode* node = doc.FindFirst(); node; node = doc.FindNext(node)) walked.push_back(node->Name());
  // The leading empty name is the root, which was never named. FindNext has to find each node's
  // present place to go on from it, so a stale remembered index would skip or repeat nodes.
  EXPECT_EQ(walked, (std::vector<QByteArray>{"", "first", "d", "c", "mid", "a"}));
}

TEST_F(XmlNodesTest, IndexesOutsideTheListRaise) {
  TsdElement* root = Root();
  root->NodeNew("a");
  std::unique_ptr<TsdElement> free(Free("x"));
  // An index equal to the count is a valid insert at the end, so with one child 2 is the first bad
  // index here, while for NodeDelete it is already 1.
  EXPECT_THROW(root->NodeInsert(2, free.get()), EsdXmlError);
  EXPECT_THROW(root->NodeInsert(-1, free.get()), EsdXmlError);
  EXPECT_THROW(root->NodeDelete(1), EsdXmlError);
  EXPECT_THROW(root->NodeDelete(-1), EsdXmlError);
  EXPECT_THROW(root->NodeExchange(0, 1), EsdXmlError);
  EXPECT_EQ(root->NodeCount(), 1);
  // A refused insert must not take ownership; otherwise the unique_ptr would free the node a
  // second time.
  EXPECT_EQ(free->Parent(), nullptr);
  EXPECT_TRUE(TreeIsSound(doc));
}

// Each of these would give a node two owners, IDs of the wrong table or a cycle.
TEST_F(XmlNodesTest, NodesThatAreHeldOrForeignOrAncestorsAreRefused) {
  TsdElement* root = Root();
  TVeskXMLNode* a = root->NodeNew("a");
  TVeskXMLNode* b = a->NodeNew("b");
  TVeskXMLDoc other;
  // Declared after its document, so it is destroyed before it.
  std::unique_ptr<TVeskXMLNode> foreign = other.NodeNew("f");
  std::unique_ptr<TVeskXMLNode> freeTop = doc.NodeNew("top");
  // freeTop has no parent, so a test for an existing parent would let it through. Only a walk up
  // from the grandchild shows that adding it there would close a cycle.
  TVeskXMLNode* freeGrandchild = freeTop->NodeNew("child")->NodeNew("grandchild");

  const struct {
    const char* what;
    std::function<void()> action;
  } cases[] = {
      {"a node added twice", [&] { root->NodeAdd(a); }},
      {"a child added to another parent", [&] { root->NodeAdd(b); }},
      {"the parent inserted", [&] { b->NodeInsert(0, a); }},
      {"the node itself", [&] { a->NodeAdd(a); }},
      {"a root node", [&] { b->NodeAdd(root); }},
      {"a free node added below itself", [&] { freeGrandchild->NodeAdd(freeTop.get()); }},
      {"a node of another document", [&] { root->NodeAdd(foreign.get()); }},
      {"an attribute held already", [&] {
         // The first call makes x and gives it root as parent, so the second call meets an
         // attribute that is already held.
         TsdAttribute* held = root->AttributeAdd("x", "1");
         a->AttributeAdd(held);
       }},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(c.action(), EsdXmlError) << c.what;
    // Checked after each case, so that a refusal that has already changed something is caught at
    // the case that did it.
    ASSERT_TRUE(TreeIsSound(doc)) << c.what;
  }
  EXPECT_EQ(a->Parent(), root);
  EXPECT_EQ(b->Parent(), a);
  EXPECT_EQ(foreign->Parent(), nullptr);
  EXPECT_EQ(freeTop->Parent(), nullptr);
  EXPECT_EQ(freeGrandchild->NodeCount(), 0);
}

TEST_F(XmlNodesTest, ExchangesFollowTheValueAndStayOnTheirSideOfTheStartTag) {
  TsdElement* root = Root();
  root->AttributeAdd("a", "1");
  root->SetValue("v");
  root->NodeNew("e");
  // The order is a, text, e. Swapping 1 and 2 moves the text to index 2, and the value index goes
  // with it.
  root->NodeExchange(1, 2);
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(root->ValueIndex(), 2);
  EXPECT_EQ(root->Value(), "v");
  // This swap would put an element among the direct nodes and the attribute behind them, so it is
  // refused and the list stays as it was.
  EXPECT_THROW(root->NodeExchange(0, 1), EsdXmlError);
  EXPECT_TRUE(TreeIsSound(doc));
}

TEST_F(XmlNodesTest, DeletingKeepsCountsAndValueIndex) {
  TsdElement* root = Root();
  root->AttributeAdd("a", "1");
  root->NodeNew("e");
  root->SetValue("v");  // made right after the direct nodes
  EXPECT_EQ(root->ValueIndex(), 1);
  // The order is a, text, e. Without a the text drops from 1 to 0, and an index left at 1 would
  // point at e.
  root->NodeDelete(0);
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(root->DirectNodeCount(), 0);
  EXPECT_EQ(root->Value(), "v");
  // Removing the value node itself resets the index to -1. The element e moves up into the free
  // place but must not be taken for the value.
  root->NodeDelete(root->ValueIndex());
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(root->ValueIndex(), -1);
  EXPECT_EQ(root->Value(), "");
  root->NodesClear();
  EXPECT_EQ(root->NodeCount(), 0);
}

TEST_F(XmlNodesTest, NodeRemoveExTakesTheWhitespaceBeforeTheNode) {
  TsdElement* root = Root();
  root->NodeNew("keep");
  // NodeAdd would move the whitespace to the direct nodes at the front, so the blank is inserted
  // by index at the end, where it stays content.
  auto addContentBlank = [&] {
    auto* blank = Blank();
    root->NodeInsert(root->NodeCount(), blank);
  };
  addContentBlank();
  addContentBlank();
  TVeskXMLNode* gone = root->NodeNew("gone");
  ASSERT_EQ(root->NodeCount(), 4);
  // Both blanks before the node go with it, not just the nearest, so four children become one.
  root->NodeRemoveEx(gone);
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(ChildNames(root), (std::vector<QByteArray>{"keep"}));
}

// The type asked for and the type reported are separate fields because one class can serve several
// types.
struct KindCase {
  TsdElementType type;
  TsdElementType reported;
  const char* name;
  const char* typeName;
};

class XmlNodeKindTest : public XmlNodesTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(XmlNodeKindTest, EachClassReportsItsTypeAndName) {
  const KindCase& c = GetParam();
  std::unique_ptr<TVeskXMLNode> node = NodeClassForType(c.type)(&doc);
  EXPECT_EQ(node->ElementType(), c.reported);
  EXPECT_EQ(node->ElementTypeName(), c.typeName);
  EXPECT_EQ(node->Name(), c.name);
}

// CondSection is made as a comment node and reports itself as one. Some kinds answer with a fixed
// name without ever being named, while elements, entities and document types start with an empty
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlNodeKindTest,
    ::testing::Values(KindCase{TsdElementType::CharData, TsdElementType::CharData, "CharData", "CharData"},
                      KindCase{TsdElementType::WhiteSpace, TsdElementType::WhiteSpace, "WhiteSpace", "WhiteSpace"},
                      KindCase{TsdElementType::QuotedText, TsdElementType::QuotedText, "QuotedText", "QuotedText"},
                      KindCase{TsdElementType::Comment, TsdElementType::Comment, "Comment", "Comment"},
                      KindCase{TsdElementType::CData, TsdElementType::CData, "CData", "CData"},
                      KindCase{TsdElementType::CondSection, TsdElementType::Comment, "Comment", "Comment"},
                      KindCase{TsdElementType::Instruction, TsdElementType::Instruction, "PI", "Instruction"},
                      KindCase{TsdElementType::Declaration, TsdElementType::Declaration, "xml", "Declaration"},
                      KindCase{TsdElementType::Stylesheet, TsdElementType::Stylesheet, "xml-stylesheet",
                               "Stylesheet"},
                      KindCase{TsdElementType::Element, TsdElementType::Element, "", "Element"},
                      KindCase{TsdElementType::DtdEntity, TsdElementType::DtdEntity, "", "DtdEntity"},
                      KindCase{TsdElementType::DocType, TsdElementType::DocType, "", "DocType"}));

// A type can have a name in the table and still no class, so a caller must test the factory for
// null before calling it. The table name of CondSection also differs from the "Comment" that its
// node reports.
TEST(XmlElementTypeTest, NamesAndClassesOfTheTable) {
  EXPECT_EQ(ElementTypeName(TsdElementType::CondSection), "ConditionalSection");
  EXPECT_EQ(ElementTypeName(TsdElementType::EndTag), "EndTag");
  EXPECT_EQ(ElementTypeName(TsdElementType::Error), "Error");
  EXPECT_EQ(NodeClassForType(TsdElementType::EndTag), nullptr);
  EXPECT_EQ(NodeClassForType(TsdElementType::Error), nullptr);
}

TEST_F(XmlNodesTest, KindsRefuseWhatTheyCannotHold) {
  // These two live on the stack, so they must never be handed to a container, which would free
  // them.
  TsdCharData text(&doc);
  TsdDeclaration declaration(&doc);
  std::unique_ptr<TsdElement> element(Free("e"));
  // Messages are compared, not just the fact of a throw, so a call refused for a different reason
  // fails its case.
  const struct {
    std::function<void()> action;
    const char* message;
  } cases[] = {
      {[&] { declaration.SetName("x"); }, "cannot set name on this type of element"},
      {[&] { declaration.SetValue("x"); }, "cannot set value on this type of element"},
      {[&] { text.NodeAdd(element.get()); }, "cannot add node to this type of element"},
      {[&] { text.NodeInsert(0, element.get()); }, "cannot add node to this type of element"},
      {[&] { text.NodeDelete(0); }, "cannot manipulate nodes in this type of element"},
      {[&] { text.NodeExtract(element.get()); }, "cannot manipulate nodes in this type of element"},
      {[&] { text.NodeExchange(0, 1); }, "cannot manipulate nodes in this type of element"},
      {[&] { text.NodesClear(); }, "cannot manipulate nodes in this type of element"},
      {[&] { text.AttributeAdd("a", "1"); }, "cannot add attribute"},
      {[&] { text.NodeNew("n"); }, "cannot add node to this type of element"},
      {[&] { TsdElement orphan(nullptr); }, "XML owner is not assigned"},
      {[&] { TsdElement wrongOwner(&doc.SymbolTable()); }, "XML owner is not assigned"},
      {[&] { CreateParent<TsdElement>(&doc, nullptr); }, "XML parent is not assigned"},
      {[&] { CreateParentNear<TsdElement>(&doc, &text, nullptr, true); }, "XML parent is not assigned"},
      {[&] { text.NextSibling(element.get()); }, "index must be >= 0"},
      {[&] { element->Assign(&doc); }, "CopyFrom can only be used with TVeskXMLNode descendants"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf(c.action), QString::fromLatin1(c.message));
  // None of the refused calls may have changed anything; the element is still free and is freed by
  // its unique_ptr.
  EXPECT_EQ(text.NodeCount(), 0);
  EXPECT_EQ(element->Parent(), nullptr);
}

TEST_F(XmlNodesTest, CharacterDataRefusesANameWithAHint) {
  TsdCharData text(&doc);
  // An empty name is accepted in silence. A real one leaves the name as it is and reports a hint,
  // where the declaration in the test above throws.
  text.SetName("");
  EXPECT_TRUE(diagnostics.empty());
  text.SetName("x");
  EXPECT_EQ(text.Name(), "CharData");
  EXPECT_EQ(diagnostics, (std::vector<Diagnostic>{{TsdWarnStyle::Hint, "cannot set name on this type of element"}}));
}

TEST_F(XmlNodesTest, ValuesAreStoredEscapedWithLfAndReadInTheLineBreakStyle) {
  TsdCharData text(&doc);
  text.SetValue("a<b\r\nc & d");
  // The stored form is independent of the line break style: CR LF becomes LF and markup characters
  // become entities on writing. The style is applied on each read, so changing it needs no rewrite
  // of the text.
  EXPECT_EQ(text.StoredValue(), "a&lt;b\nc &amp; d");
  EXPECT_EQ(text.Value(), "a<b\r\nc & d");  // the default style is CR LF
  doc.SetEolStyle(TsdEolStyle::LF);
  EXPECT_EQ(text.Value(), "a<b\nc & d");

  TsdCData cdata(&doc);
  // The style is LF by now, yet the CDATA value comes back with its CR LF and its bare "<" as
  // written.
  cdata.SetValue("x<y\r\n");
  EXPECT_EQ(cdata.Value(), "x<y\r\n");

  TsdAttribute attribute(&doc);
  attribute.SetValue("1 < 2 \"q\"");
  // An attribute keeps its text in a core value object whose parent is the attribute. Double
  // quotes are stored as entities too, since they could end the quoted value.
  EXPECT_EQ(attribute.CoreValue()->StoredValue(), "1 &lt; 2 &quot;q&quot;");
  EXPECT_EQ(attribute.Value(), "1 < 2 \"q\"");
  EXPECT_EQ(attribute.CoreValue()->Parent(), &attribute);

  TsdCharData spaced(&doc);
  spaced.SetStoredValue(" x");
  EXPECT_TRUE(spaced.IsWhiteSpace());
  spaced.SetStoredValue("x");
  EXPECT_FALSE(spaced.IsWhiteSpace());
}

TEST_F(XmlNodesTest, EntityReferencesResolveAgainstEntityDeclarations) {
  TsdCharData text(&doc);
  text.SetStoredValue("&co; &amp; &unknown;");
  EXPECT_TRUE(text.HasNonStandardReferences());
  std::unique_ptr<TsdDtdEntity> entity(static_cast<TsdDtdEntity*>(doc.NodeNewType("co", TsdElementType::DtdEntity).release()));
  auto* quoted = new TsdQuotedText(&doc);
  quoted->SetStoredValue("Tremvalis");
  // The entity takes ownership of the quoted text, which then serves as its replacement text.
  entity->NodeAdd(quoted);
  TVeskXMLNode* nodes[] = {entity.get()};
  // "&co;" is replaced from the entity in the list and "&amp;" by its standard meaning. A name
  // found in neither place stays in the text as it is, with no error.
  EXPECT_EQ(text.GetValueUsingReferences(nodes), "Tremvalis & &unknown;");
}

TEST_F(XmlNodesTest, DeclarationVersionAndEncodingAreItsAttributes) {
  TsdDeclaration declaration(&doc);
  EXPECT_EQ(declaration.Version(), "");
  declaration.SetVersion("1.0");
  declaration.SetEncoding("utf-8");
  // The second write changes the existing attribute instead of adding another, so the count stays
  // at 2.
  declaration.SetVersion("1.1");
  EXPECT_EQ(declaration.AttributeCount(), 2);
  EXPECT_EQ(declaration.DirectNodeCount(), 2);
  EXPECT_EQ(declaration.Version(), "1.1");
  EXPECT_EQ(declaration.Encoding(), "utf-8");
}

TEST_F(XmlNodesTest, ContainerAttributeAddRefusesForeignAttributesWithAFailure) {
  TVeskXMLDoc other;
  std::unique_ptr<TsdAttribute> foreign = other.AttrText("a", "1");
  // A foreign or null attribute is reported as a failure and not thrown, unlike an attribute that
  // already has a parent. Ownership stays with the caller.
  Root()->AttributeAdd(foreign.get());
  // The cast selects the overload that takes an attribute pointer.
  Root()->AttributeAdd(static_cast<TsdAttribute*>(nullptr));
  EXPECT_EQ(Root()->NodeCount(), 0);
  EXPECT_EQ(foreign->Parent(), nullptr);
  EXPECT_EQ(diagnostics, (std::vector<Diagnostic>{{TsdWarnStyle::Fail, "XML owner is not assigned"},
                                                  {TsdWarnStyle::Fail, "XML owner is not assigned"}}));
}

TEST_F(XmlNodesTest, AttributeAccessByIndexAndName) {
  TsdElement* root = Root();
  root->AttributeAdd("id", "7");
  root->AttributeAdd("Name", "n");
  EXPECT_EQ(root->AttributeName(1), "Name");
  // Reading past the end gives an empty value, and the write to index 9 below is dropped; neither
  // raises.
  EXPECT_EQ(root->AttributeValue(5), "");
  EXPECT_EQ(root->AttributeValueAsInteger(0), 7);
  root->SetAttributeValueAsInteger(0, 8);
  root->SetAttributeName(1, "nom");
  root->SetAttributeValue(9, "ignored");
  // The lookups by name ignore case, but HasAttribute does not: it denies "ID" while the value of
  // "id" is found under that name.
  EXPECT_EQ(root->AttributeValueByName("ID"), "8");
  EXPECT_EQ(root->AttributeIndexByName("NOM"), 1);
  EXPECT_EQ(root->AttributeIndexByName("absent"), -1);
  EXPECT_FALSE(root->HasAttribute("ID"));
  EXPECT_TRUE(root->HasAttribute("id"));
  root->SetAttributeValueByNameWide("titre", u"été");
  EXPECT_EQ(root->AttributeValueByNameWide("TITRE"), u"été");
  root->AttributeDelete(0);
  // Writing "titre" under a new name added a third attribute, so two remain after the deletion.
  EXPECT_EQ(root->AttributeCount(), 2);
  root->AttributesClear();
  EXPECT_EQ(root->NodeCount(), 0);
  EXPECT_TRUE(TreeIsSound(doc));
}

TEST_F(XmlNodesTest, SearchByNameAndPath) {
  TsdElement* root = Root();
  root->SetName("root");
  TVeskXMLNode* item = root->NodeNew("item");
  TVeskXMLNode* inner = item->NodeNew("sub");
  TVeskXMLNode* second = root->NodeNew("Sub");
  EXPECT_EQ(root->NodeByName("ITEM"), item);
  // The lookups by name see only the direct children: "sub" gives 1, the index of "Sub", and the
  // node below item is not considered.
  EXPECT_EQ(root->ChildIndexByName("sub"), 1);
  EXPECT_EQ(root->ChildIndexByName("none"), -1);
  std::vector<TVeskXMLNode*> found;
  root->NodesByName("SUB", &found);
  EXPECT_EQ(found, (std::vector<TVeskXMLNode*>{second}));
  // A null list is accepted and nothing is collected.
  root->NodesByName("x", nullptr);

  // A bare name is searched through the whole subtree in document order, so the node below item
  // comes before root's own child "Sub".
  EXPECT_EQ(root->FindNode("sub"), inner);
  EXPECT_EQ(root->FindNode("/root/Sub"), second);
  EXPECT_EQ(root->FindNode("/ROOT/item/sub"), inner);
  // A path with a leading slash starts at the root's own name, so one that begins with a child's
  // name finds nothing.
  EXPECT_EQ(root->FindNode("/item/sub"), nullptr);
  root->FindNodes("sub", &found);
  // The list still held the result of NodesByName. It is replaced, not extended, or "Sub" would
  // appear twice.
  EXPECT_EQ(found, (std::vector<TVeskXMLNode*>{inner, second}));
  EXPECT_EQ(inner->FullPath(), "/root/item/sub");
  EXPECT_EQ(inner->TreeDepth(), 2);
  EXPECT_EQ(inner->IndexInParent(), 0);
  EXPECT_EQ(root->IndexInParent(), -1);
}

TEST_F(XmlNodesTest, NodeByAttributeValueInBothForms) {
  TsdElement* root = Root();
  TVeskXMLNode* top = root->NodeNew("m");
  top->AttributeAdd("k", "one");
  TVeskXMLNode* deep = top->NodeNew("m");
  deep->AttributeAdd("k", "ÉTÉ");
  // Element name and value both match without regard to case. The next call passes over the outer
  // m, whose value differs, and finds the one nested in it.
  EXPECT_EQ(root->NodeByAttributeValue("M", "k", QByteArrayView("ONE")), top);
  EXPECT_EQ(root->NodeByAttributeValue("m", "k", QStringView(u"été")), deep);
  // With false as the last argument the value "été" no longer matches "ÉTÉ".
  EXPECT_EQ(root->NodeByAttributeValue("m", "k", QByteArrayView("été"), false), nullptr);
  EXPECT_EQ(root->NodeByAttributeValue("m", "K", QByteArrayView("one")), nullptr);  // attribute names by bytes
}

TEST_F(XmlNodesTest, CountsAndSiblingsOfTheContent) {
  TsdElement* root = Root();
  root->AttributeAdd("a", "1");
  TVeskXMLNode* e1 = root->NodeNew("e1");
  root->NodeAdd(new TsdComment(&doc));
  auto* declaration = new TsdDeclaration(&doc);
  root->NodeAdd(declaration);
  TVeskXMLNode* e2 = root->NodeNew("e2");
  // The children are a, e1, the comment, the declaration and e2. Only e1 and e2 count as elements,
  // while the declaration counts as a container as well, which makes three.
  EXPECT_EQ(root->ElementCount(), 2);
  EXPECT_EQ(root->Elements(1), e2);
  EXPECT_EQ(root->Elements(2), nullptr);
  EXPECT_EQ(root->ContainerCount(), 3);
  EXPECT_EQ(root->Containers(1), declaration);
  EXPECT_EQ(root->FirstNodeByType(TsdElementType::Comment), root->Nodes(2));
  // The next sibling may be of a different kind, here the comment; after the last child the result
  // is null.
  EXPECT_EQ(root->NextSibling(e1), root->Nodes(2));
  EXPECT_EQ(root->NextSibling(e2), nullptr);
  // An existing child is found without regard to case, so no second one is made; the next call
  // finds none and creates e3.
  EXPECT_EQ(root->NodeFindOrCreate("E1"), e1);
  EXPECT_EQ(root->NodeFindOrCreate("e3")->Name(), "e3");
  root->ElementDelete(0);
  EXPECT_EQ(root->Elements(0), e2);
  // Takes out e2 and e3 and leaves the attribute, the comment and the declaration. The pointer e2
  // dangles from here until it is assigned again.
  root->ElementsClear();
  EXPECT_EQ(root->ElementCount(), 0);
  EXPECT_EQ(root->NodeCount(), 3);
  e2 = root->NodeNew("gone");
  // Removes the node from its parent and frees it, so e2 must not be used afterwards.
  e2->Delete();
  EXPECT_EQ(root->NodeCount(), 3);
  EXPECT_TRUE(TreeIsSound(doc));
}

TEST_F(XmlNodesTest, DeleteEmptyNodesGoesBottomUp) {
  TsdElement* root = Root();
  TVeskXMLNode* keep = root->NodeNew("keep");
  keep->SetValue("x");
  TVeskXMLNode* chain = root->NodeNew("chain");
  chain->NodeNew("inner")->NodeNew("leaf");
  TVeskXMLNode* withAttribute = root->NodeNew("attr");
  withAttribute->AttributeAdd("a", "1");
  // The leaf is empty and goes first, which empties inner and then chain, so one call removes all
  // three. A value or an attribute is enough to keep a node.
  root->DeleteEmptyNodes();
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(ChildNames(root), (std::vector<QByteArray>{"keep", "attr"}));
  EXPECT_TRUE(root->NodeByName("keep")->Value() == "x");
}

// Where an Ok flag is false, the plain reader must throw and the Def reader must return its
// default. Floats carry a separate expected Def result, because that reader accepts a decimal
// comma which the plain one refuses.
struct ReadCase {
  const char* text;
  bool boolOk;
  bool boolValue;
  bool intOk;
  std::int32_t intValue;
  bool floatOk;
  double floatValue;
  double floatDefValue;  // GetValueAsFloatDef with the default -1
};

class XmlTypedReadTest : public XmlNodesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(XmlTypedReadTest, ValueReadersWithAndWithoutDefault) {
  const ReadCase& c = GetParam();
  TsdElement* root = Root();
  root->SetValue(c.text);
  if (c.boolOk) {
    EXPECT_EQ(root->GetValueAsBool(), c.boolValue);
  } else {
    EXPECT_THROW(root->GetValueAsBool(), EsdConvertError);
  }
  // The default is true, so the text "0" shows that a false that was really read is not mistaken
  // for a failed read.
  EXPECT_EQ(root->GetValueAsBoolDef(true), c.boolOk ? c.boolValue : true);
  if (c.intOk) {
    EXPECT_EQ(root->GetValueAsInteger(), c.intValue);
  } else {
    EXPECT_THROW(root->GetValueAsInteger(), EsdConvertError);
  }
  EXPECT_EQ(root->GetValueAsIntegerDef(-7), c.intOk ? c.intValue : -7);
  if (c.floatOk) {
    EXPECT_DOUBLE_EQ(root->GetValueAsFloat(), c.floatValue);
  } else {
    EXPECT_THROW(root->GetValueAsFloat(), EsdConvertError);
  }
  EXPECT_DOUBLE_EQ(root->GetValueAsFloatDef(-1), c.floatDefValue);
}

// Numbers also read as booleans, nonzero meaning true, so 2.5 is true. "$FF" is hexadecimal for
// the integer reader only. 2147483648 is one more than a 32-bit integer holds, so the integer read
// fails while the float read works. "1,5" gives 1.5 only through the float reader with a default.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlTypedReadTest,
    ::testing::Values(ReadCase{"TRUE", true, true, false, 0, false, 0, -1},
                      ReadCase{"0", true, false, true, 0, true, 0, 0},
                      ReadCase{"2", true, true, true, 2, true, 2, 2},
                      ReadCase{"2.5", true, true, false, 0, true, 2.5, 2.5},
                      ReadCase{"yes", false, false, false, 0, false, 0, -1},
                      ReadCase{"$FF", false, false, true, 255, false, 0, -1},
                      ReadCase{"-5", true, true, true, -5, true, -5, -5},
                      ReadCase{"2147483648", true, true, false, 0, true, 2147483648.0, 2147483648.0},
                      ReadCase{"1,5", false, false, false, 0, false, 0, 1.5},
                      ReadCase{" 1.5 ", true, true, false, 0, true, 1.5, 1.5},
                      ReadCase{"1E3", true, true, false, 0, true, 1000, 1000},
                      ReadCase{".5", true, true, false, 0, true, 0.5, 0.5}));

TEST_F(XmlNodesTest, Int64AndDateTimeValues) {
  TsdElement* root = Root();
  root->SetValueAsInt64(std::int64_t{1} << 40);
  EXPECT_EQ(root->GetValueAsInt64(), std::int64_t{1} << 40);
  // 2 to the power 40 is 1099511627776, too large for 32 bits, so the integer reader returns its
  // default instead of a cut-off number.
  EXPECT_EQ(root->GetValueAsIntegerDef(3), 3);
  // The whole part counts days and the fraction is the part of the day, so .5 is noon.
  // SetValueAsDate writes the day alone.
  root->SetValueAsDateTime(45356.5);  // 2024-03-05 12:00
  EXPECT_EQ(root->Value(), "2024-03-05T12:00:00Z");
  EXPECT_DOUBLE_EQ(root->GetValueAsDateTime(), 45356.5);
  root->SetValueAsDate(45356.5);
  EXPECT_EQ(root->Value(), "2024-03-05");
  root->SetValueAsBool(false);
  EXPECT_EQ(root->Value(), "false");
  root->SetValueAsFloat(1.0 / 3.0);
  // Floats are written without a leading zero, and a third is cut to six digits. That text is no
  // date, so the reader below returns its default.
  EXPECT_EQ(root->Value(), ".333333");
  EXPECT_DOUBLE_EQ(root->GetValueAsDateTimeDef(-2), -2);
}

TEST_F(XmlNodesTest, ChildAndAttributeReadersFallBackToTheirDefaults) {
  TsdElement* root = Root();
  root->NodeNew("a");  // empty value
  root->AttributeAdd("a", "");
  root->WriteString("s", "text");
  root->WriteFloat("f", 2.5);
  root->WriteBool("b", true);
  root->AttributeAdd("n", "12");
  root->AttributeAdd("r", "1,5");
  // An existing child without text still counts as found and gives "". An attribute with an empty
  // value is treated like a missing one, so the same name gives the default there.
  EXPECT_EQ(root->ReadString("a", "x"), "");
  EXPECT_EQ(root->ReadString("missing", "x"), "x");
  EXPECT_EQ(root->ReadAttributeString("a", "x"), "x");
  EXPECT_EQ(root->ReadAttributeString("missing", "x"), "x");
  EXPECT_EQ(root->ReadUnicodeString("s", u"d"), u"text");
  EXPECT_EQ(root->ReadAnsiString("missing", "d"), "d");
  EXPECT_DOUBLE_EQ(root->ReadFloat("f", 0), 2.5);
  EXPECT_TRUE(root->ReadBool("b", false));
  // The child exists, but "text" is not a number, so the default is returned rather than an
  // exception.
  EXPECT_EQ(root->ReadInteger("s", 4), 4);
  EXPECT_EQ(root->ReadInt64("missing", 5), 5);
  EXPECT_EQ(root->ReadAttributeInteger("n", 0), 12);
  EXPECT_EQ(root->ReadAttributeInt64("n", 0), 12);
  EXPECT_DOUBLE_EQ(root->ReadAttributeFloat("r", -1), -1);  // no comma replacement here
  EXPECT_FALSE(root->ReadAttributeBool("missing", false));
  EXPECT_DOUBLE_EQ(root->ReadAttributeDateTime("n", 9), 9);
  EXPECT_TRUE(TreeIsSound(doc));
}

TEST_F(XmlNodesTest, WritersSkipDefaultsOnlyWhenTheDocumentSaysSo) {
  TsdElement* root = Root();
  // The last argument is the default. The value equals it and is written all the same, because the
  // document starts out writing defaults.
  root->WriteInteger("n", 5, 5);
  EXPECT_EQ(root->ReadString("n"), "5");
  doc.SetWriteOnDefault(false);
  root->WriteInteger("m", 5, 5);
  root->WriteAttributeInteger("m", 5, 5);
  EXPECT_EQ(root->NodeByName("m"), nullptr);
  EXPECT_FALSE(root->HasAttribute("m"));
  // 6 differs from the default and is written into the existing n, so there is still one element.
  root->WriteInteger("n", 6, 5);
  EXPECT_EQ(root->ReadString("n"), "6");
  EXPECT_EQ(root->ElementCount(), 1);
  // The third argument is the smallest number of digits: 0xAB with 4 gives "$00AB". With 2 the
  // value 0xFFFFFFFF is not shortened, and it reads back as the 32-bit integer -1.
  root->WriteHex("h", 0xAB, 4, 0);
  EXPECT_EQ(root->ReadString("h"), "$00AB");
  root->WriteHex("h", 0xFFFFFFFFu, 2, 0);
  EXPECT_EQ(root->ReadInteger("h", 0), -1);
  root->WriteAttributeString("s", "a&b");
  // The second write replaces the value of the same attribute instead of adding another.
  root->WriteAttributeString("s", "c");
  EXPECT_EQ(root->AttributeCount(), 1);
  EXPECT_EQ(root->AttributeValueByName("s"), "c");
  root->WriteAttributeBool("b", true);
  root->WriteAttributeFloat("f", 0.25);
  EXPECT_EQ(root->AttributeValueByName("f"), ".25");
  root->WriteUnicodeString("u", u"é");
  EXPECT_EQ(root->ReadString("u"), "\xC3\xA9");
  EXPECT_TRUE(TreeIsSound(doc));
}

TEST_F(XmlNodesTest, BinaryValuesInBase64AndHex) {
  TsdElement* root = Root();
  QByteArray bytes;
  // Starts with a zero byte and goes past 127, so handling the data as terminated or plain ASCII
  // text would lose some of it.
  for (int i = 0; i < 100; ++i) bytes += char(i * 7);
  root->SetBinaryString(bytes);
  EXPECT_FALSE(root->Value().contains('\n'));  // compact unless readable
  // The length is that of the decoded bytes; the base64 text of 100 bytes is 136 characters long.
  EXPECT_EQ(root->BufferLength(), 100);
  EXPECT_EQ(root->BinaryString(), bytes);

  doc.SetXmlFormat(TVeskXMLFormatType::Readable);
  TVeskXMLNode* child = root->NodeNew("c");
  child->SetBinaryString(bytes);
  const QByteArray value = child->Value();
  // In the readable format the encoded text is set off by a line break and a tab at both ends, and
  // decoding has to skip them.
  EXPECT_TRUE(value.startsWith("\r\n\t"));
  EXPECT_TRUE(value.endsWith("\r\n\t"));
  EXPECT_EQ(child->BinaryString(), bytes);

  child->SetBinaryString({});
  EXPECT_EQ(child->Value(), "");
  EXPECT_EQ(child->BinaryString(), "");

  // The hexadecimal reader skips the spaces and takes digits in either case.
  child->SetValue("0A ff 10");
  unsigned char hex[3] = {};
  child->BufferRead(hex, 3, TsdBinaryEncoding::BinHex);
  EXPECT_EQ(hex[0], 0x0A);
  EXPECT_EQ(hex[1], 0xFF);
  EXPECT_EQ(hex[2], 0x10);
  // Three characters are neither a full base64 group of four nor whole pairs of hexadecimal
  // digits, so the length cannot be worked out.
  child->SetValue("abc");
  EXPECT_THROW(child->BufferLength(), EsdFileFormatError);
}

TEST_F(XmlNodesTest, LineTextsFollowTheDocument) {
  TVeskXMLNode* deep = Root()->NodeNew("a")->NodeNew("b");
  EXPECT_EQ(deep->EolText(), "\r\n");
  // In the compact format break and indent are empty, while EolText still gives the characters of
  // the chosen style.
  EXPECT_EQ(deep->LineBreak(), "");
  EXPECT_EQ(deep->LineIndent(), "");
  doc.SetXmlFormat(TVeskXMLFormatType::Readable);
  doc.SetIndentString("  ");
  doc.SetEolStyle(TsdEolStyle::CR);
  EXPECT_EQ(deep->LineBreak(), "\r");
  // The node is two levels below the root, so the indent is the two-space string twice.
  EXPECT_EQ(deep->LineIndent(), "    ");
  doc.SetEolStyle(TsdEolStyle::LF);
  EXPECT_EQ(deep->EolText(), "\n");
}

// The two trees of the comparison: <r a="1" b="2"><x>1</x><y/></r> and a
// variant that `Change` makes.
class XmlCompareTest : public XmlNodesTest {
protected:
  // Each call adds one more tree under the same root, so the trees share a document and are freed
  // with it.
  TVeskXMLNode* Tree(QByteArrayView name, QByteArrayView bValue, QByteArrayView xValue, bool withY) {
    TVeskXMLNode* r = Root()->NodeNew(name);
    r->AttributeAdd("a", "1");
    r->AttributeAdd("b", bValue);
    r->NodeNew("x")->SetValue(xValue);
    if (withY) r->NodeNew("y");
    return r;
  }
};

TEST_F(XmlCompareTest, OptionMatrixWithMismatchLists) {
  using O = TVeskXMLCompareOption;
  TVeskXMLNode* left = Tree("A", "2", "1", true);
  TVeskXMLNode* sameButCase = Tree("a", "2", "1", true);
  TVeskXMLNode* otherB = Tree("A", "3", "1", true);
  TVeskXMLNode* otherX = Tree("A", "2", "9", true);
  TVeskXMLNode* noY = Tree("A", "2", "1", false);
  TVeskXMLNode* b = left->AttributeByName("b");
  TVeskXMLNode* y = left->NodeByName("y");
  TVeskXMLNode* x = left->NodeByName("x");

  // The mismatch list names nodes of the left tree: the attribute or child that failed, or the
  // parent itself when a count differs. The comparison goes on after a failure, so a missing y
  // with both child options gives left and then y. With Recursive the child x is still listed
  // once.
  const struct {
    const char* what;
    TVeskXMLNode* other;
    TVeskXMLCompareOptions options;
    bool equal;
    std::vector<const TVeskXMLNode*> mismatches;
  } cases[] = {
      {"names without case", sameButCase, {O::NodeName}, true, {}},
      {"type", sameButCase, {O::NodeType}, true, {}},
      {"other attribute value", otherB, {O::AttribValues}, false, {b}},
      {"attribute names only", otherB, {O::AttribNames}, true, {}},
      {"missing child", noY, {O::ChildNames}, false, {y}},
      {"child count", noY, {O::ChildCount}, false, {left}},
      {"attribute count", noY, {O::AttribCount}, true, {}},
      {"child values", otherX, {O::ChildValues}, false, {x}},
      {"child values and recursive", otherX, {O::ChildValues, O::Recursive}, false, {x}},
      {"names recursive", otherX, {O::NodeName, O::ChildNames, O::Recursive}, true, {}},
      {"own and child failures", noY, {O::ChildCount, O::ChildNames}, false, {left, y}},
      {"equal in every respect", sameButCase,
       {O::NodeName, O::NodeType, O::NodeValue, O::AttribCount, O::AttribNames, O::AttribValues, O::ChildCount,
        O::ChildNames, O::ChildValues, O::Recursive},
       true, {}},
  };
  for (const auto& c : cases) {
    std::vector<const TVeskXMLNode*> mismatches;
    EXPECT_EQ(left->IsEqualTo(c.other, c.options, &mismatches), c.equal) << c.what;
    EXPECT_EQ(mismatches, c.mismatches) << c.what;
    // Without a list the answer must be the same as with one.
    EXPECT_EQ(left->IsEqualTo(c.other, c.options), c.equal) << c.what;
  }
  EXPECT_FALSE(left->IsEqualTo(nullptr, {O::NodeName}));
}

TEST_F(XmlCompareTest, AccentsCountInNamesWhileCaseDoesNot) {
  using O = TVeskXMLCompareOption;
  // The checks up to the restore use EXPECT, which goes on after a failure. An ASSERT would return
  // early and leave the changed locale to later tests.
  const QLocale saved;
  QLocale::setDefault(QLocale(QStringLiteral("fr_CA")));
  TVeskXMLNode* upper = Root()->NodeNew("\xC3\x89T\xC3\x89");
  TVeskXMLNode* lower = Root()->NodeNew("\xC3\xA9t\xC3\xA9");
  TVeskXMLNode* plain = Root()->NodeNew("ete");
  EXPECT_TRUE(upper->IsEqualTo(lower, {O::NodeName}));
  EXPECT_FALSE(upper->IsEqualTo(plain, {O::NodeName}));
  QLocale::setDefault(saved);
}

TEST_F(XmlNodesTest, SortingOrdersTheContentAndLeavesTheStartTag) {
  TsdElement* root = Root();
  root->AttributeAdd("z", "1");
  root->AttributeAdd("a", "2");
  root->SetValue("text");
  for (const char* name : {"delta", "Alpha", "charlie", "bravo"}) root->NodeNew(name);
  root->SortChildNodes();
  ASSERT_TRUE(TreeIsSound(doc));
  // Only the nodes after the direct ones are sorted, so z stays before a. The text takes part
  // under the name "CharData", which falls between bravo and charlie without regard to case, and
  // the value index follows it.
  EXPECT_EQ(ChildNames(root),
            (std::vector<QByteArray>{"z", "a", "Alpha", "bravo", "CharData", "charlie", "delta"}));
  EXPECT_EQ(root->Value(), "text");
  EXPECT_EQ(root->AttributeValueByName("a"), "2");

  // A custom comparison returns a negative, zero or positive number; negating the name comparison
  // reverses the order of the content.
  root->SortChildNodes([](TVeskXMLNode* a, TVeskXMLNode* b) {
    return std::int32_t(-a->Name().compare(b->Name(), Qt::CaseInsensitive));
  });
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(ChildNames(root),
            (std::vector<QByteArray>{"z", "a", "delta", "charlie", "CharData", "bravo", "Alpha"}));
  EXPECT_EQ(root->Value(), "text");

  TVeskXMLNode* single = root->NodeNew("single");
  single->NodeNew("only");
  single->SortChildNodes();
  EXPECT_EQ(single->Nodes(0)->Name(), "only");
}

TEST_F(XmlNodesTest, CopyFromMakesADeepCopyInTheSameDocument) {
  TsdElement* root = Root();
  TVeskXMLNode* source = root->NodeNew("source");
  source->AttributeAdd("a", "1");
  source->SetValue("v");
  source->NodeNew("child")->NodeNew("grandchild")->SetValue("g");
  static_cast<TsdElement*>(source)->SetNodeClosingStyle(TsdNodeClosingStyle::Full);
  TVeskXMLNode* target = root->NodeNew("target");
  target->NodeNew("old");
  // The copy replaces the target's name, closing style and children, so "old" is gone afterwards.
  target->CopyFrom(source);
  ASSERT_TRUE(TreeIsSound(doc));
  using O = TVeskXMLCompareOption;
  EXPECT_TRUE(target->IsEqualTo(source, {O::NodeName, O::NodeValue, O::AttribValues, O::ChildNames, O::ChildValues,
                                         O::Recursive}));
  EXPECT_EQ(target->Name(), "source");
  EXPECT_EQ(target->Value(), "v");
  EXPECT_EQ(target->DirectNodeCount(), 1);
  EXPECT_EQ(static_cast<TsdElement*>(target)->NodeClosingStyle(), TsdNodeClosingStyle::Full);
  EXPECT_NE(target->FindNode("grandchild"), source->FindNode("grandchild"));
  // Changing the copy must leave the source alone, which would fail if the two shared nodes.
  target->FindNode("grandchild")->SetValue("changed");
  EXPECT_EQ(source->FindNode("grandchild")->Value(), "g");

  // From a descendant: the source would be freed by the clearing.
  TVeskXMLNode* child = target->NodeByName("child");
  // The old child is freed in the course of this call, so the pointer must not be used again.
  target->CopyFrom(child);
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(target->Name(), "child");
  EXPECT_EQ(target->Nodes(0)->Name(), "grandchild");
  // Copying a node onto itself must leave it as it is and not clear it first.
  target->CopyFrom(target);
  EXPECT_EQ(target->Name(), "child");
  // From an ancestor: the copy is of the ancestor as it was.
  TVeskXMLNode* grandchild = target->Nodes(0);
  // Before the call target is "child" holding "grandchild" with its text. Afterwards the inner
  // node is itself named "child" and holds a new "grandchild", whose single node is the text, so
  // the copy did not take in its own output.
  grandchild->CopyFrom(target);
  ASSERT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(grandchild->Name(), "child");
  ASSERT_EQ(grandchild->NodeCount(), 1);
  EXPECT_EQ(grandchild->Nodes(0)->Name(), "grandchild");
  EXPECT_EQ(grandchild->Nodes(0)->NodeCount(), 1);  // its text

  TVeskXMLDoc other;
  // Copying between two documents is refused.
  EXPECT_THROW(other.Root()->CopyFrom(source), EsdXmlError);

  TsdDocType docType(&doc);
  docType.SetName("d");
  docType.ExternalID()->SetValue("PUBLIC");
  docType.PubIDLiteral()->SetValue("-//x");
  // The quote style belongs to the literal and not to its text, so the copy has to carry it over
  // separately.
  docType.SystemLiteral()->SetQuoteStyle(TsdQuoteCharStyle::Apos);
  TsdDocType copy(&doc);
  copy.Assign(&docType);
  EXPECT_EQ(copy.Name(), "d");
  EXPECT_EQ(copy.ExternalID()->Value(), "PUBLIC");
  EXPECT_EQ(copy.PubIDLiteral()->Value(), "-//x");
  EXPECT_EQ(copy.SystemLiteral()->QuoteStyle(), TsdQuoteCharStyle::Apos);
}

// 200,000 nested elements: every walk keeps its own stack.
TEST_F(XmlNodesTest, DeepTreesAreWalkedCopiedComparedAndFreedWithoutRecursion) {
  constexpr int kDepth = 200000;
  TVeskXMLNode* node = Root();
  node->SetName("n");
  // Each new node is added under the last one, giving a single chain with the leaf at depth
  // 200,000.
  for (int i = 0; i < kDepth; ++i) node = node->NodeNew("n");
  node->SetName("leaf");
  TVeskXMLNode* leaf = node;

  EXPECT_EQ(leaf->TreeDepth(), kDepth);
  EXPECT_EQ(Root()->FindNode("leaf"), leaf);
  int visited = 0;
  for (TVeskXMLNode* n = doc.FindFirst(); n; n = doc.FindNext(n)) ++visited;
  // The extra one is the root.
  EXPECT_EQ(visited, kDepth + 1);

  TVeskXMLNode* copy = Root()->NodeNew("copy");
  // Copies the chain below the root and not the root itself, which contains the target. The copy
  // takes over the name "n".
  copy->CopyFrom(Root()->Nodes(0));
  using O = TVeskXMLCompareOption;
  EXPECT_TRUE(copy->IsEqualTo(Root()->Nodes(0), {O::NodeName, O::ChildNames, O::Recursive}));
  // Only the original gets the text, so the recursive comparison has to go down the whole chain to
  // find its one difference.
  leaf->SetValue("x");
  std::vector<const TVeskXMLNode*> mismatches;
  EXPECT_FALSE(Root()->Nodes(0)->IsEqualTo(copy, {O::ChildValues, O::Recursive}, &mismatches));
  EXPECT_EQ(mismatches.size(), 1u);

  // The copy was made before the text was written and has no attributes, so the chain below it
  // empties from the leaf up and disappears in one call.
  copy->DeleteEmptyNodes();
  EXPECT_EQ(copy->NodeCount(), 0);
  // Frees the original chain, so leaf and the other node pointers are dead from here. The document
  // is left with one root node.
  doc.Clear();
  EXPECT_EQ(doc.RootNodeCount(), 1);
}

}  // namespace
