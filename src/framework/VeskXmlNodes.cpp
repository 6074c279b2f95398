/*
 * Implements the tree of XML nodes: how children are held and freed, how values are converted, and
 * how subtrees are searched, compared, sorted and copied. A node is bound to one document at
 * construction and reaches symbol table, options and events through it. A node list owns its nodes
 * and sets their list and parent links; a container wraps such a list and keeps two positions in
 * step with it, the number of direct nodes at its front and the index of the child that holds its
 * value. Work on whole subtrees uses explicit stacks instead of recursion, so nesting depth costs
 * heap and not call stack.
 */
#include "VeskXmlNodes.h"

#include "VeskXmlBinary.h"
#include "VeskXmlConvert.h"
#include "VeskXmlDoc.h"
#include "VeskXmlErrors.h"
#include "VeskXmlNames.h"
#include "VeskXmlSort.h"
#include "VeskXmlStreams.h"
#include "VeskXmlWriter.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace Kvarn::inline Framework {

namespace {

// The attribute lets methods with a result, such as the base class's NodeAdd, end in this call
// without a return.
[[noreturn]] void Raise(const char* message) { throw EsdXmlError(QString::fromLatin1(message)); }

// Direct nodes stand inside the start tag. A container keeps them as one unbroken run at the front
// of its child list, and many index calculations below depend on that.
bool IsDirectKind(const TVeskXMLNode* node) {
  const TsdElementType type = node->ElementType();
  return type == TsdElementType::Attribute || type == TsdElementType::WhiteSpace;
}

// These two kinds can be the child that supplies a container's value; SetValueIndex turns down all
// others.
bool IsValueKind(const TVeskXMLNode* node) {
  const TsdElementType type = node->ElementType();
  return type == TsdElementType::CharData || type == TsdElementType::CData;
}

bool IsContainer(const TVeskXMLNode* node) { return dynamic_cast<const TsdContainerNode*>(node) != nullptr; }

// Each instantiation has the form of a TsdNodeClass, so its address can stand for a node class in
// NodeClassForType.
template <typename Node>
std::unique_ptr<TVeskXMLNode> Make(TDebugComponent* owner) {
  return std::make_unique<Node>(owner);
}

// A name that begins with "/" is a full path.
bool MatchesSearchName(const TVeskXMLNode* node, QByteArrayView name, QByteArrayView fullPath) {
  if (name.startsWith('/')) return XmlNamesEqual(fullPath, name);
  return XmlNamesEqual(node->Name(), name);
}

// Visits the descendants of `start` in document order (a node before its
// descendants) until `visit` returns true; gives the node it stopped at.
// `fullPaths` keeps each visited node's full path up to date for `visit`.
template <typename Visit>
TVeskXMLNode* WalkDescendants(const TVeskXMLNode* start, bool fullPaths, bool recurse, Visit visit) {
  // One level of the walk: `next` is the child to visit next, and `pathLength` is the length of
  // `path` up to and including `node`, the point where a child's name is appended.
  struct Frame {
    const TVeskXMLNode* node;
    int next;
    qsizetype pathLength;
  };
  // The path begins at the top of the tree and not at `start`, so a name such as "/a/b" is
  // compared with absolute paths from wherever the search begins.
  QByteArray path = fullPaths ? start->FullPath() : QByteArray();
  std::vector<Frame> stack{{start, 0, path.size()}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.node->NodeCount()) {
      stack.pop_back();
      continue;
    }
    TVeskXMLNode* child = frame.node->Nodes(frame.next++);
    if (fullPaths) {
      // Cuts off the previous sibling and its descendants. With a `pathLength` of 2 for "/a", a
      // leftover "/a/b/c" shrinks to "/a" and then grows to "/a/d" for the child d.
      path.truncate(frame.pathLength);
      path += '/';
      path += child->Name();
    }
    if (visit(child, QByteArrayView(path))) return child;
    // The push may move the stack's storage, so `frame` must not be used after it; its `next` was
    // advanced above for that reason.
    if (recurse && child->NodeCount() > 0) stack.push_back({child, 0, path.size()});
  }
  return nullptr;
}

}  // namespace

QByteArray ElementTypeName(TsdElementType type) {
  // The enumerator's value is the index, so the order here must match the enumeration's. A value
  // past the end also gives "Error".
  static const char* const names[] = {"Element",     "Attribute",  "CharData",   "Comment",    "CData",
                                      "ConditionalSection", "Declaration", "Stylesheet", "DocType",
                                      "DtdElement",  "DtdAttList", "DtdEntity",  "DtdNotation", "Instruction",
                                      "WhiteSpace",  "QuotedText", "EndTag",     "Error"};
  const auto index = static_cast<std::size_t>(type);
  return index < std::size(names) ? QByteArray(names[index]) : QByteArray("Error");
}

TsdNodeClass NodeClassForType(TsdElementType type) {
  switch (type) {
    case TsdElementType::Element: return &Make<TsdElement>;
    case TsdElementType::Attribute: return &Make<TsdAttribute>;
    case TsdElementType::CharData: return &Make<TsdCharData>;
    case TsdElementType::Comment: return &Make<TsdComment>;
    case TsdElementType::CData: return &Make<TsdCData>;
    case TsdElementType::CondSection: return &Make<TsdConditionalSection>;
    case TsdElementType::Declaration: return &Make<TsdDeclaration>;
    case TsdElementType::Stylesheet: return &Make<TsdStyleSheet>;
    case TsdElementType::DocType: return &Make<TsdDocType>;
    case TsdElementType::DtdElement: return &Make<TsdDtdElement>;
    case TsdElementType::DtdAttList: return &Make<TsdDtdAttList>;
    case TsdElementType::DtdEntity: return &Make<TsdDtdEntity>;
    case TsdElementType::DtdNotation: return &Make<TsdDtdNotation>;
    case TsdElementType::Instruction: return &Make<TsdInstruction>;
    case TsdElementType::WhiteSpace: return &Make<TsdWhiteSpace>;
    case TsdElementType::QuotedText: return &Make<TsdQuotedText>;
    // These two have no node class. Callers get null and have to test for it before they make a
    // node, as NodeNew does.
    case TsdElementType::EndTag:
    case TsdElementType::Error: break;
  }
  return nullptr;
}

void RaiseParentNotAssigned() { Raise("XML parent is not assigned"); }

// ---- TsdNodeList ----------------------------------------------------------

TsdNodeList::TsdNodeList(TVeskXMLDoc* document, TsdContainerNode* holder)
    : m_document(document), m_holder(holder) {}

// Frees the nodes still in the list; those taken out with Extract belong to whoever took them.
TsdNodeList::~TsdNodeList() { Clear(); }

// An index out of range gives null and does not raise. FindFirst on an empty list and ElementValue
// with an index of -1 rely on this.
TVeskXMLNode* TsdNodeList::Items(int index) const {
  return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

int TsdNodeList::IndexOf(const TVeskXMLNode* node) const {
  if (!node || node->m_list != this) return -1;
  // The hint is right unless nodes were inserted or removed before the node
  // since it was set; a walk over n siblings stays linear.
  const int hint = node->m_indexHint;
  // The hint is checked against the slot before it is used. That is why Insert, Extract and
  // Exchange need not correct the hints of the nodes they shift; a stale one merely costs the
  // search below.
  if (hint >= 0 && hint < Count() && m_items[static_cast<std::size_t>(hint)] == node) return hint;
  const auto it = std::find(m_items.begin(), m_items.end(), node);
  if (it == m_items.end()) return -1;
  node->m_indexHint = static_cast<int>(it - m_items.begin());
  return node->m_indexHint;
}

// Insert runs these tests before it changes anything, so a refused node stays with its caller and
// the tree stays as it was.
void TsdNodeList::CheckAddable(const TVeskXMLNode* node) const {
  if (!node) Raise("cannot add a node that is not assigned");
  // Both links are tested because either can be set alone: a node in a list without a holder has
  // no parent, and the inner value of an attribute has a parent but is in no list.
  if (node->m_list || node->m_parent) Raise("cannot add a node that already has a parent");
  if (node->m_document != m_document) Raise("cannot add a node of another document");
  if (node == m_holder) Raise("cannot add a node to itself or to one of its descendants");
  // A free node is an ancestor of the holder only as the top of the holder's
  // chain, and only when it has children; the walk is skipped otherwise so
  // that growing a deep tree one node at a time stays linear.
  if (node->NodeCount() == 0) return;
  const TVeskXMLNode* top = m_holder;
  while (top && top->m_parent) top = top->m_parent;
  if (top == node) Raise("cannot add a node to itself or to one of its descendants");
}

void TsdNodeList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) Raise("list index out of bounds");
}

int TsdNodeList::Add(TVeskXMLNode* node) {
  Insert(Count(), node);
  return Count() - 1;
}

// An index equal to Count() appends. From here on the list owns the node and will free it.
void TsdNodeList::Insert(int index, TVeskXMLNode* node) {
  if (index < 0 || index > Count()) Raise("list index out of bounds");
  CheckAddable(node);
  // Most lists hold a few nodes (an element's attributes, a text): they
  // start with room for four rather than grow from one.
  if (m_items.capacity() == 0) m_items.reserve(4);
  // The links are set after the insertion has succeeded. If it throws, the node is still free and
  // its caller still owns it.
  m_items.insert(m_items.begin() + index, node);
  node->m_indexHint = index;
  node->m_list = this;
  node->m_parent = m_holder;
}

// Gives the node back with both links cleared. The caller owns it from then on and may add it
// elsewhere in the same document.
TVeskXMLNode* TsdNodeList::Extract(int index) {
  CheckIndex(index);
  TVeskXMLNode* node = m_items[static_cast<std::size_t>(index)];
  m_items.erase(m_items.begin() + index);
  node->m_list = nullptr;
  node->m_parent = nullptr;
  return node;
}

void TsdNodeList::Delete(int index) { FreeNodes({Extract(index)}); }

void TsdNodeList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(m_items[static_cast<std::size_t>(index1)], m_items[static_cast<std::size_t>(index2)]);
}

void TsdNodeList::Clear() {
  std::vector<TVeskXMLNode*> nodes;
  // The items are moved out first, so the list is already empty while its nodes are being
  // destroyed.
  nodes.swap(m_items);
  for (TVeskXMLNode* node : nodes) {
    node->m_list = nullptr;
    node->m_parent = nullptr;
  }
  FreeNodes(std::move(nodes));
}

void TsdNodeList::FreeNodes(std::vector<TVeskXMLNode*> nodes) {
  // Each node is emptied of its children before it is freed, so no
  // destructor ever frees a subtree.
  while (!nodes.empty()) {
    TVeskXMLNode* node = nodes.back();
    nodes.pop_back();
    if (auto* container = dynamic_cast<TsdContainerNode*>(node)) {
      auto& children = container->m_nodes.m_items;
      // Pushing in reverse makes the children come off the stack in document order. Their links
      // are cleared because their parent is deleted before they are.
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        (*it)->m_list = nullptr;
        (*it)->m_parent = nullptr;
        nodes.push_back(*it);
      }
      // This must happen before the delete below, or the container's destructor would free the
      // same children a second time.
      children.clear();
    }
    delete node;
  }
}

TVeskXMLNode* TsdNodeList::ByType(TsdElementType type) const {
  for (TVeskXMLNode* node : m_items)
    if (node->ElementType() == type) return node;
  return nullptr;
}

TVeskXMLNode* TsdNodeList::FindFirst() const { return Items(0); }

// Gives document order without a stack: the first child, else the next sibling, else the next
// sibling of the nearest ancestor that has one. In <a><b/><c/></a> the steps from a are b, c and
// null.
TVeskXMLNode* TsdNodeList::FindNext(TVeskXMLNode* node) const {
  if (!node) return nullptr;
  if (node->NodeCount() > 0) return node->Nodes(0);
  for (TVeskXMLNode* up = node; up; up = up->Parent()) {
    if (!up->m_list) return nullptr;
    const TsdNodeList& siblings = *up->m_list;
    const int index = siblings.IndexOf(up);
    if (index + 1 < siblings.Count()) return siblings.Items(index + 1);
    // The climb ends at this list, so a call on an inner list does not run on into nodes outside
    // its subtree.
    if (&siblings == this) return nullptr;
  }
  return nullptr;
}

// ---- TVeskXMLNode ---------------------------------------------------------

namespace {

// Every node of a document is made with it as owner: the exact class is
// checked before the cast that has to search the hierarchy.
TVeskXMLDoc* DocumentOf(TDebugComponent* owner) {
  if (!owner) return nullptr;
  // A plain TVeskXMLDoc is settled here; a document of a derived class fails this test and goes on
  // to the dynamic_cast. The null test has to come first, as typeid throws on a dereferenced null
  // pointer.
  if (typeid(*owner) == typeid(TVeskXMLDoc)) return static_cast<TVeskXMLDoc*>(owner);
  return dynamic_cast<TVeskXMLDoc*>(owner);
}

}  // namespace

// An owner that is null or no TVeskXMLDoc raises, so no node exists without a document. The
// methods below therefore use `m_document` without testing it.
TVeskXMLNode::TVeskXMLNode(TDebugComponent* owner) : TDebugPersistent(owner), m_document(DocumentOf(owner)) {
  if (!m_document) Raise("XML owner is not assigned");
}

TVeskXMLNode::~TVeskXMLNode() = default;

TsdSymbolTable& TVeskXMLNode::Symbols() const { return m_document->SymbolTable(); }

bool TVeskXMLNode::WritesOnDefault() const { return m_document->WriteOnDefault(); }

// These are the defaults for kinds that have no name or value to set; the other kinds override
// them.
void TVeskXMLNode::SetName(QByteArrayView) { Raise("cannot set name on this type of element"); }
void TVeskXMLNode::SetValue(QByteArrayView) { Raise("cannot set value on this type of element"); }

QString TVeskXMLNode::NameUnicode() const { return Utf8ToWide(Name()); }
void TVeskXMLNode::SetNameUnicode(QStringView name) { SetName(WideToUtf8(name)); }
QString TVeskXMLNode::ValueUnicode() const { return Utf8ToWide(Value()); }
void TVeskXMLNode::SetValueUnicode(QStringView value) { SetValue(WideToUtf8(value)); }

QByteArray TVeskXMLNode::Content() const {
  TsdStringStream stream;
  WriteContentTo(stream);
  return stream.DataString();
}

// Writes nothing by default, so Content() is empty for a kind that does not override this.
void TVeskXMLNode::WriteContentTo(TsdStream&) const {}

QByteArray TVeskXMLNode::WriteToString() const {
  TsdStringStream stream;
  {
    // The writer has a block of its own so that it is destroyed before the stream's text is taken,
    // not after.
    TsdXmlWriter writer(m_document, stream, 256);
    writer.WriteNode(*this);
  }
  return stream.DataString();
}

// The base class behaves as a leaf: lookups find nothing, while attempts to change children raise.
// TsdContainerNode overrides these with real child handling.
TVeskXMLNode* TVeskXMLNode::Nodes(int) const { return nullptr; }
int TVeskXMLNode::NodeIndexOf(const TVeskXMLNode*) const { return -1; }
int TVeskXMLNode::NodeAdd(TVeskXMLNode*) { Raise("cannot add node to this type of element"); }
void TVeskXMLNode::NodeInsert(int, TVeskXMLNode*) { Raise("cannot add node to this type of element"); }
void TVeskXMLNode::NodeDelete(int) { Raise("cannot manipulate nodes in this type of element"); }
TVeskXMLNode* TVeskXMLNode::NodeExtract(TVeskXMLNode*) { Raise("cannot manipulate nodes in this type of element"); }
void TVeskXMLNode::NodeExchange(int, int) { Raise("cannot manipulate nodes in this type of element"); }
void TVeskXMLNode::NodesClear() { Raise("cannot manipulate nodes in this type of element"); }
void TVeskXMLNode::AttributeAdd(TsdAttribute*) { Raise("cannot add attribute"); }

// With `other` at index 2 the node is asked for at 2 when before and at 3 when after. In a
// container NodeInsert may still shift it, since direct nodes stay in front of the content.
void TVeskXMLNode::NodeInsertNear(TVeskXMLNode* node, TVeskXMLNode* other, bool isBefore) {
  const int index = NodeIndexOf(other);
  if (index < 0) Raise("the node to insert near is no child of this node");
  NodeInsert(isBefore ? index : index + 1, node);
}

// Frees the node with its subtree; a node that is no child of this one is ignored.
void TVeskXMLNode::NodeRemove(TVeskXMLNode* node) {
  const int index = NodeIndexOf(node);
  if (index >= 0) NodeDelete(index);
}

// Also frees the run of whitespace nodes right before the removed node. With two whitespace nodes
// and the node at index 2, the deletions hit 2, 1 and 0, and the loop then stops because `index`
// is 0.
void TVeskXMLNode::NodeRemoveEx(TVeskXMLNode* node) {
  int index = NodeIndexOf(node);
  if (index < 0) return;
  NodeDelete(index);
  while (index > 0 && Nodes(index - 1)->ElementType() == TsdElementType::WhiteSpace) NodeDelete(--index);
}

// The nodes are taken over one by one. If one of them raises, those before it already belong to
// this node and the rest still belong to the caller.
void TVeskXMLNode::NodesAdd(std::span<TVeskXMLNode* const> nodes) {
  for (TVeskXMLNode* node : nodes) NodeAdd(node);
}

// The child is of this node's own kind, so an element gets an element. The unique_ptr holds it
// until the add has succeeded: SetName and NodeAdd may raise, and the new node is then freed.
TVeskXMLNode* TVeskXMLNode::NodeNew(QByteArrayView name) {
  const TsdNodeClass make = NodeClassForType(ElementType());
  if (!make) return nullptr;
  std::unique_ptr<TVeskXMLNode> node = make(m_document);
  node->SetName(name);
  NodeAdd(node.get());
  return node.release();
}

TVeskXMLNode* TVeskXMLNode::NodeNewAtIndex(int index, QByteArrayView name) {
  const TsdNodeClass make = NodeClassForType(ElementType());
  if (!make) return nullptr;
  std::unique_ptr<TVeskXMLNode> node = make(m_document);
  node->SetName(name);
  NodeInsert(index, node.get());
  return node.release();
}

// NodeByName looks at children of every kind, so the result may be of another kind than the one
// NodeNew would make.
TVeskXMLNode* TVeskXMLNode::NodeFindOrCreate(QByteArrayView name) {
  if (TVeskXMLNode* node = NodeByName(name)) return node;
  return NodeNew(name);
}

namespace {

// The children after the direct nodes that `accept` takes: how many, and
// the `index`-th of them.
template <typename Accept>
int CountContent(const TVeskXMLNode& parent, Accept accept) {
  int count = 0;
  for (int i = parent.DirectNodeCount(); i < parent.NodeCount(); ++i) count += accept(parent.Nodes(i)) ? 1 : 0;
  return count;
}

template <typename Accept>
TVeskXMLNode* NthContent(const TVeskXMLNode& parent, int index, Accept accept) {
  if (index < 0) return nullptr;
  // `index` counts down on accepted children alone, because the left side of && is tested first.
  // An index of 1 passes over one match and gives the second.
  for (int i = parent.DirectNodeCount(); i < parent.NodeCount(); ++i)
    if (accept(parent.Nodes(i)) && index-- == 0) return parent.Nodes(i);
  return nullptr;
}

// Goes by class and not by ElementType(), so a class derived from TsdElement counts as an element
// too.
bool IsElement(const TVeskXMLNode* node) { return dynamic_cast<const TsdElement*>(node) != nullptr; }
bool IsAttribute(const TVeskXMLNode* node) { return node->ElementType() == TsdElementType::Attribute; }

}  // namespace

int TVeskXMLNode::ContainerCount() const { return CountContent(*this, IsContainer); }
TVeskXMLNode* TVeskXMLNode::Containers(int index) const { return NthContent(*this, index, IsContainer); }
int TVeskXMLNode::ElementCount() const { return CountContent(*this, IsElement); }
TVeskXMLNode* TVeskXMLNode::Elements(int index) const { return NthContent(*this, index, IsElement); }

// `index` counts elements and not children, so the node is looked up first and then removed by
// pointer.
void TVeskXMLNode::ElementDelete(int index) {
  if (TVeskXMLNode* element = Elements(index)) NodeRemove(element);
}

// Asks for the first element again after each removal, since every removal shifts the positions
// behind it.
void TVeskXMLNode::ElementsClear() {
  while (TVeskXMLNode* element = Elements(0)) NodeRemove(element);
}

TVeskXMLNode* TVeskXMLNode::FirstNodeByType(TsdElementType type) const {
  for (int i = 0; i < NodeCount(); ++i)
    if (Nodes(i)->ElementType() == type) return Nodes(i);
  return nullptr;
}

// When the node has a parent, its siblings there are used and this node plays no part. A node
// without a parent is looked up among the children of this one, and the call raises if it is not
// there.
TVeskXMLNode* TVeskXMLNode::NextSibling(TVeskXMLNode* node) const {
  if (!node) return nullptr;
  if (TVeskXMLNode* parent = node->m_parent) return parent->Nodes(parent->NodeIndexOf(node) + 1);
  const int index = NodeIndexOf(node);
  if (index < 0) Raise("index must be >= 0");
  return Nodes(index + 1);
}

// Goes through the parent when there is one, so that a container can correct its direct-node count
// and value index. A node in a list without a holder is deleted from that list, and one in no list
// is left alone. After a deletion this object is gone and must not be touched.
void TVeskXMLNode::Delete() {
  if (m_parent)
    m_parent->NodeRemove(this);
  else if (m_list)
    m_list->Delete(m_list->IndexOf(this));
}

void TVeskXMLNode::DeleteEmptyNodes() {
  // Children from the last to the first, each after its own descendants.
  struct Frame {
    // `index` is the child being worked on and not the next one; it keeps its place while the
    // frame of that child lies above on the stack.
    TVeskXMLNode* node;
    int index;
  };
  // Going from the last child down keeps the indices still to come valid after a deletion.
  std::vector<Frame> stack{{this, NodeCount() - 1}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.index < 0) {
      TVeskXMLNode* done = frame.node;
      stack.pop_back();
      if (stack.empty()) break;
      Frame& parent = stack.back();
      // The test waits until the children are done, because losing them can make a node empty.
      // Called on a in <a><b><c/></b></a>, this removes c and then b; a itself stays, as the
      // starting node is not tested.
      if (done->IsEmpty()) parent.node->NodeDelete(parent.index);
      --parent.index;
      continue;
    }
    TVeskXMLNode* child = frame.node->Nodes(frame.index);
    if (child->NodeCount() > 0) {
      stack.push_back({child, child->NodeCount() - 1});
    } else {
      if (child->IsEmpty()) frame.node->NodeDelete(frame.index);
      --frame.index;
    }
  }
}

// A node without a parent gives -1, even when it stands in a list.
int TVeskXMLNode::IndexInParent() const { return m_parent ? m_parent->NodeIndexOf(this) : -1; }

// Counts the ancestors: a node without a parent has depth 0 and its children have depth 1.
// LineIndent repeats the indent string this many times.
int TVeskXMLNode::TreeDepth() const {
  int depth = 0;
  for (const TVeskXMLNode* up = m_parent; up; up = up->m_parent) ++depth;
  return depth;
}

// Climbs to the top and then joins the names downwards, each after a "/". For b inside a this
// gives "/a/b", the same form that WalkDescendants builds step by step.
QByteArray TVeskXMLNode::FullPath() const {
  std::vector<const TVeskXMLNode*> chain;
  for (const TVeskXMLNode* node = this; node; node = node->m_parent) chain.push_back(node);
  QByteArray path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += '/' + (*it)->Name();
  return path;
}

bool TVeskXMLNode::IsEmpty() const { return NodeCount() == 0 && Value().isEmpty(); }
bool TVeskXMLNode::IsClear() const { return IsEmpty() && Name().isEmpty(); }

// ---- attributes ----

int TVeskXMLNode::AttributeCount() const {
  int count = 0;
  for (int i = 0; i < NodeCount(); ++i) count += IsAttribute(Nodes(i)) ? 1 : 0;
  return count;
}

// `index` counts attributes alone and skips whitespace nodes between them, so it can differ from
// the position in Nodes().
TsdAttribute* TVeskXMLNode::Attributes(int index) const {
  if (index < 0) return nullptr;
  for (int i = 0; i < NodeCount(); ++i)
    if (IsAttribute(Nodes(i)) && index-- == 0) return static_cast<TsdAttribute*>(Nodes(i));
  return nullptr;
}

QByteArray TVeskXMLNode::AttributeName(int index) const {
  const TsdAttribute* attribute = Attributes(index);
  return attribute ? attribute->Name() : QByteArray();
}

void TVeskXMLNode::SetAttributeName(int index, QByteArrayView name) {
  if (TsdAttribute* attribute = Attributes(index)) attribute->SetName(name);
}

QByteArray TVeskXMLNode::AttributeValue(int index) const {
  const TsdAttribute* attribute = Attributes(index);
  return attribute ? attribute->Value() : QByteArray();
}

void TVeskXMLNode::SetAttributeValue(int index, QByteArrayView value) {
  if (TsdAttribute* attribute = Attributes(index)) attribute->SetValue(value);
}

std::int32_t TVeskXMLNode::AttributeValueAsInteger(int index) const {
  return XmlTextToIntDef(AttributeValue(index), 0);
}

void TVeskXMLNode::SetAttributeValueAsInteger(int index, std::int32_t value) {
  SetAttributeValue(index, IntToXmlText(value));
}

// Takes the first attribute whose name matches under XmlNamesEqual, so "ID" finds "id".
TsdAttribute* TVeskXMLNode::AttributeByName(QByteArrayView name) const {
  for (int i = 0; i < NodeCount(); ++i) {
    TVeskXMLNode* child = Nodes(i);
    if (IsAttribute(child) && XmlNamesEqual(child->Name(), name)) return static_cast<TsdAttribute*>(child);
  }
  return nullptr;
}

QByteArray TVeskXMLNode::AttributeValueByName(QByteArrayView name) const {
  const TsdAttribute* attribute = AttributeByName(name);
  return attribute ? attribute->Value() : QByteArray();
}

void TVeskXMLNode::SetAttributeValueByName(QByteArrayView name, QByteArrayView value) {
  if (TsdAttribute* attribute = AttributeByName(name))
    attribute->SetValue(value);
  else
    AttributeAdd(name, value);
}

QString TVeskXMLNode::AttributeValueByNameWide(QByteArrayView name) const {
  return Utf8ToWide(AttributeValueByName(name));
}

void TVeskXMLNode::SetAttributeValueByNameWide(QByteArrayView name, QStringView value) {
  SetAttributeValueByName(name, WideToUtf8(value));
}

// The result is a position among all children, fit for Nodes() but not for Attributes(). With a
// whitespace node at 0 and the attribute behind it, this gives 1 while Attributes(0) is that
// attribute.
int TVeskXMLNode::AttributeIndexByName(QByteArrayView name) const {
  for (int i = 0; i < DirectNodeCount(); ++i)
    if (IsAttribute(Nodes(i)) && XmlNamesEqual(Nodes(i)->Name(), name)) return i;
  return -1;
}

// The name must match byte for byte, unlike in AttributeByName: an attribute "Id" is not found
// here as "id".
bool TVeskXMLNode::HasAttribute(QByteArrayView name) const {
  for (int i = 0; i < NodeCount(); ++i)
    if (IsAttribute(Nodes(i)) && Nodes(i)->Name() == name) return true;
  return false;
}

TsdAttribute* TVeskXMLNode::AttributeAdd(QByteArrayView name, QByteArrayView value) {
  auto attribute = std::make_unique<TsdAttribute>(m_document);
  attribute->SetName(name);
  attribute->SetValue(value);
  // On a node that is no container this raises, and the unique_ptr then frees the attribute.
  AttributeAdd(attribute.get());
  // A container that refused it (a diagnostic, no exception) left it free.
  if (!attribute->m_list) return nullptr;
  return attribute.release();
}

void TVeskXMLNode::AttributesAdd(std::span<TsdAttribute* const> attributes) {
  for (TsdAttribute* attribute : attributes) AttributeAdd(attribute);
}

void TVeskXMLNode::AttributeDelete(int index) {
  if (TsdAttribute* attribute = Attributes(index)) NodeRemove(attribute);
}

void TVeskXMLNode::AttributesClear() {
  while (TsdAttribute* attribute = Attributes(0)) NodeRemove(attribute);
}

// ---- search ----

TVeskXMLNode* TVeskXMLNode::NodeByName(QByteArrayView name) const {
  // Children of every kind are candidates. Direct nodes come first in a container, so an attribute
  // is found before an element of the same name.
  for (int i = 0; i < NodeCount(); ++i)
    if (XmlNamesEqual(Nodes(i)->Name(), name)) return Nodes(i);
  return nullptr;
}

int TVeskXMLNode::ChildIndexByName(QByteArrayView name) const {
  for (int i = 0; i < NodeCount(); ++i)
    if (XmlNamesEqual(Nodes(i)->Name(), name)) return i;
  return -1;
}

void TVeskXMLNode::NodesByName(QByteArrayView name, std::vector<TVeskXMLNode*>* list) const {
  if (!list) return;
  // Earlier contents are dropped even when nothing matches. The list receives plain pointers; the
  // tree goes on owning the nodes.
  list->clear();
  for (int i = 0; i < NodeCount(); ++i)
    if (XmlNamesEqual(Nodes(i)->Name(), name)) list->push_back(Nodes(i));
}

// Paths are built just for names beginning with "/", since no other search compares them. The
// candidates are the descendants; this node itself is not tested.
TVeskXMLNode* TVeskXMLNode::FindNode(QByteArrayView nodeName) const {
  return WalkDescendants(this, nodeName.startsWith('/'), true, [&](TVeskXMLNode* node, QByteArrayView path) {
    return MatchesSearchName(node, nodeName, path);
  });
}

void TVeskXMLNode::FindNodes(QByteArrayView nodeName, std::vector<TVeskXMLNode*>* list) const {
  if (!list) return;
  list->clear();
  WalkDescendants(this, nodeName.startsWith('/'), true, [&](TVeskXMLNode* node, QByteArrayView path) {
    if (MatchesSearchName(node, nodeName, path)) list->push_back(node);
    // Returning false keeps the walk going to the end, so the descendants of a match are searched
    // as well.
    return false;
  });
}

TVeskXMLNode* TVeskXMLNode::NodeByAttributeValue(QByteArrayView nodeName, QByteArrayView attribName,
                                                 QByteArrayView attribValue, bool shouldRecurse) const {
  return WalkDescendants(this, false, shouldRecurse, [&](TVeskXMLNode* node, QByteArrayView) {
    // The node's name is compared without regard to letter case, but the attribute's name has to
    // match exactly.
    if (!XmlNamesEqual(node->Name(), nodeName) || !node->HasAttribute(attribName)) return false;
    for (int i = 0; i < node->NodeCount(); ++i) {
      const TVeskXMLNode* child = node->Nodes(i);
      // The first attribute of that name decides; a later one with the same name is not looked at.
      if (IsAttribute(child) && child->Name() == attribName) return XmlNamesEqual(child->Value(), attribValue);
    }
    return false;
  });
}

TVeskXMLNode* TVeskXMLNode::NodeByAttributeValue(QByteArrayView nodeName, QByteArrayView attribName,
                                                 QStringView attribValue, bool shouldRecurse) const {
  return NodeByAttributeValue(nodeName, attribName, QByteArrayView(WideToUtf8(attribValue)), shouldRecurse);
}

// ---- typed values ----

bool TVeskXMLNode::GetValueAsBool() const { return XmlTextToBool(Value()); }
std::int32_t TVeskXMLNode::GetValueAsInteger() const { return XmlTextToInt(Value()); }
std::int64_t TVeskXMLNode::GetValueAsInt64() const { return XmlTextToInt64(Value()); }
double TVeskXMLNode::GetValueAsFloat() const { return XmlTextToFloat(Value()); }
TsdDateTime TVeskXMLNode::GetValueAsDateTime() const { return XmlTextToDateTime(Value(), false); }
bool TVeskXMLNode::GetValueAsBoolDef(bool d) const { return XmlTextToBoolDef(Value(), d); }
std::int32_t TVeskXMLNode::GetValueAsIntegerDef(std::int32_t d) const { return XmlTextToIntDef(Value(), d); }
std::int64_t TVeskXMLNode::GetValueAsInt64Def(std::int64_t d) const { return XmlTextToInt64Def(Value(), d); }
// The text goes through CommaToPoint first. GetValueAsFloat and ReadAttributeFloat skip that step,
// so they may treat the same text differently.
double TVeskXMLNode::GetValueAsFloatDef(double d) const { return XmlTextToFloatDef(CommaToPoint(Value()), d); }
TsdDateTime TVeskXMLNode::GetValueAsDateTimeDef(TsdDateTime d) const {
  return XmlTextToDateTimeDef(Value(), false, d);
}

namespace {

QByteArray FloatText(const TVeskXMLDoc& document, double value) {
  return FloatToXmlText(value, document.FloatSignificantDigits(), document.FloatAllowScientific());
}

QByteArray DateTimeText(const TVeskXMLDoc& document, TsdDateTime value, bool withDate, bool withTime) {
  return DateTimeToXmlText(value, withDate, withTime, document.SplitSecondDigits(), document.UseLocalBias());
}

// Writes "$" and upper-case digits, filled with zeros up to `digits` but not cut down to it: 255
// with 4 digits gives "$00FF", and 4096 with 2 gives "$1000". A negative `digits` counts as 0.
QByteArray HexText(std::uint32_t value, int digits) {
  return '$' + QByteArray::number(value, 16).toUpper().rightJustified(std::max(digits, 0), '0');
}

}  // namespace

void TVeskXMLNode::SetValueAsBool(bool value) { SetValue(BoolToXmlText(value)); }
void TVeskXMLNode::SetValueAsInteger(std::int32_t value) { SetValue(IntToXmlText(value)); }
void TVeskXMLNode::SetValueAsInt64(std::int64_t value) { SetValue(Int64ToXmlText(value)); }
void TVeskXMLNode::SetValueAsFloat(double value) { SetValue(FloatText(*m_document, value)); }
// A date alone has no split seconds or bias, so the document's options for them are not consulted.
void TVeskXMLNode::SetValueAsDate(TsdDateTime value) { SetValue(DateTimeToXmlText(value, true, false, 0, false)); }
void TVeskXMLNode::SetValueAsTime(TsdDateTime value) { SetValue(DateTimeText(*m_document, value, false, true)); }
void TVeskXMLNode::SetValueAsDateTime(TsdDateTime value) { SetValue(DateTimeText(*m_document, value, true, true)); }

// `d` is the answer when no child has that name, and it is handed on to the conversion when one
// has. The typed Read methods below follow the same pattern.
bool TVeskXMLNode::ReadBool(QByteArrayView name, bool d) const {
  const TVeskXMLNode* child = NodeByName(name);
  return child ? child->GetValueAsBoolDef(d) : d;
}
std::int32_t TVeskXMLNode::ReadInteger(QByteArrayView name, std::int32_t d) const {
  const TVeskXMLNode* child = NodeByName(name);
  return child ? child->GetValueAsIntegerDef(d) : d;
}
std::int64_t TVeskXMLNode::ReadInt64(QByteArrayView name, std::int64_t d) const {
  const TVeskXMLNode* child = NodeByName(name);
  return child ? child->GetValueAsInt64Def(d) : d;
}
double TVeskXMLNode::ReadFloat(QByteArrayView name, double d) const {
  const TVeskXMLNode* child = NodeByName(name);
  return child ? child->GetValueAsFloatDef(d) : d;
}
TsdDateTime TVeskXMLNode::ReadDateTime(QByteArrayView name, TsdDateTime d) const {
  const TVeskXMLNode* child = NodeByName(name);
  return child ? child->GetValueAsDateTimeDef(d) : d;
}
// A child that exists gives its value even when that is empty; `d` stands in for a missing child
// alone.
QByteArray TVeskXMLNode::ReadString(QByteArrayView name, QByteArrayView d) const {
  const TVeskXMLNode* child = NodeByName(name);
  return child ? child->Value() : d.toByteArray();
}
QString TVeskXMLNode::ReadUnicodeString(QByteArrayView name, QStringView d) const {
  return Utf8ToWide(ReadString(name, WideToUtf8(d)));
}
// The default is turned into UTF-8 on the way in and the result is turned back on the way out, so
// a found value and the default leave in the same encoding.
QByteArray TVeskXMLNode::ReadAnsiString(QByteArrayView name, QByteArrayView d) const {
  return Utf8ToAnsiText(ReadString(name, AnsiToUtf8Text(d, 0)), 0);
}

bool TVeskXMLNode::ReadAttributeBool(QByteArrayView name, bool d) const {
  const TsdAttribute* attribute = AttributeByName(name);
  return attribute ? XmlTextToBoolDef(attribute->Value(), d) : d;
}
std::int32_t TVeskXMLNode::ReadAttributeInteger(QByteArrayView name, std::int32_t d) const {
  const TsdAttribute* attribute = AttributeByName(name);
  return attribute ? XmlTextToIntDef(attribute->Value(), d) : d;
}
std::int64_t TVeskXMLNode::ReadAttributeInt64(QByteArrayView name, std::int64_t d) const {
  const TsdAttribute* attribute = AttributeByName(name);
  return attribute ? XmlTextToInt64Def(attribute->Value(), d) : d;
}
double TVeskXMLNode::ReadAttributeFloat(QByteArrayView name, double d) const {
  const TsdAttribute* attribute = AttributeByName(name);
  return attribute ? XmlTextToFloatDef(attribute->Value(), d) : d;
}
// An attribute that is there but empty counts as missing and gives `d`, also in the two string
// forms below. ReadString, by contrast, returns the empty value of an existing child.
QByteArray TVeskXMLNode::ReadAttributeString(QByteArrayView name, QByteArrayView d) const {
  const QByteArray value = AttributeValueByName(name);
  return value.isEmpty() ? d.toByteArray() : value;
}
QString TVeskXMLNode::ReadAttributeUnicodeString(QByteArrayView name, QStringView d) const {
  const QByteArray value = AttributeValueByName(name);
  return value.isEmpty() ? d.toString() : Utf8ToWide(value);
}
QByteArray TVeskXMLNode::ReadAttributeAnsiString(QByteArrayView name, QByteArrayView d) const {
  const QByteArray value = AttributeValueByName(name);
  return value.isEmpty() ? d.toByteArray() : Utf8ToAnsiText(value, 0);
}
TsdDateTime TVeskXMLNode::ReadAttributeDateTime(QByteArrayView name, TsdDateTime d) const {
  const TsdAttribute* attribute = AttributeByName(name);
  // Reads with the same bias option that WriteAttributeDateTime writes with, so both directions
  // agree on it.
  return attribute ? XmlTextToDateTimeDef(attribute->Value(), m_document->UseLocalBias(), d) : d;
}

// The Write methods for child values end here. The null test covers node kinds without a class,
// for which NodeFindOrCreate cannot make a child.
void TVeskXMLNode::WriteChildValue(QByteArrayView name, QByteArrayView value) {
  if (TVeskXMLNode* child = NodeFindOrCreate(name)) child->SetValue(value);
}

// With the document's WriteOnDefault on, every value is written. With it off, a value equal to `d`
// is skipped and the tree is not changed at all. The other Write methods keep to this rule.
void TVeskXMLNode::WriteBool(QByteArrayView name, bool value, bool d) {
  if (WritesOnDefault() || value != d) WriteChildValue(name, BoolToXmlText(value));
}
void TVeskXMLNode::WriteInteger(QByteArrayView name, std::int32_t value, std::int32_t d) {
  if (WritesOnDefault() || value != d) WriteChildValue(name, IntToXmlText(value));
}
void TVeskXMLNode::WriteInt64(QByteArrayView name, std::int64_t value, std::int64_t d) {
  if (WritesOnDefault() || value != d) WriteChildValue(name, Int64ToXmlText(value));
}
void TVeskXMLNode::WriteFloat(QByteArrayView name, double value, double d) {
  if (WritesOnDefault() || value != d) WriteChildValue(name, FloatText(*m_document, value));
}
void TVeskXMLNode::WriteDateTime(QByteArrayView name, TsdDateTime value, TsdDateTime d) {
  if (WritesOnDefault() || value != d) WriteChildValue(name, DateTimeText(*m_document, value, true, true));
}
void TVeskXMLNode::WriteHex(QByteArrayView name, std::uint32_t value, int digits, std::uint32_t d) {
  if (WritesOnDefault() || value != d) WriteChildValue(name, HexText(value, digits));
}
void TVeskXMLNode::WriteString(QByteArrayView name, QByteArrayView value, QByteArrayView d) {
  if (WritesOnDefault() || value != d) WriteChildValue(name, value);
}
// Value and default are both converted, so the comparison in WriteString sees two texts in the
// same encoding.
void TVeskXMLNode::WriteUnicodeString(QByteArrayView name, QStringView value, QStringView d) {
  WriteString(name, WideToUtf8(value), WideToUtf8(d));
}
void TVeskXMLNode::WriteAnsiString(QByteArrayView name, QByteArrayView value, QByteArrayView d) {
  WriteString(name, AnsiToUtf8Text(value, 0), AnsiToUtf8Text(d, 0));
}

namespace {

// A match keeps its place and the spelling of its name, and just its value changes; otherwise a
// new attribute goes behind the other direct nodes.
void SetOrAddAttribute(TVeskXMLNode& node, QByteArrayView name, QByteArrayView value) {
  if (TsdAttribute* attribute = node.AttributeByName(name))
    attribute->SetValue(value);
  else
    node.AttributeAdd(name, value);
}

}  // namespace

void TVeskXMLNode::WriteAttributeBool(QByteArrayView name, bool value, bool d) {
  if (WritesOnDefault() || value != d) SetOrAddAttribute(*this, name, BoolToXmlText(value));
}
void TVeskXMLNode::WriteAttributeInteger(QByteArrayView name, std::int32_t value, std::int32_t d) {
  if (WritesOnDefault() || value != d) SetOrAddAttribute(*this, name, IntToXmlText(value));
}
void TVeskXMLNode::WriteAttributeInt64(QByteArrayView name, std::int64_t value, std::int64_t d) {
  if (WritesOnDefault() || value != d) SetOrAddAttribute(*this, name, Int64ToXmlText(value));
}
void TVeskXMLNode::WriteAttributeFloat(QByteArrayView name, double value, double d) {
  if (WritesOnDefault() || value != d) SetOrAddAttribute(*this, name, FloatText(*m_document, value));
}
void TVeskXMLNode::WriteAttributeDateTime(QByteArrayView name, TsdDateTime value, TsdDateTime d) {
  if (WritesOnDefault() || value != d)
    SetOrAddAttribute(*this, name, DateTimeText(*m_document, value, true, true));
}
void TVeskXMLNode::WriteAttributeString(QByteArrayView name, QByteArrayView value, QByteArrayView d) {
  if (WritesOnDefault() || value != d) SetOrAddAttribute(*this, name, value);
}
void TVeskXMLNode::WriteAttributeUnicodeString(QByteArrayView name, QStringView value, QStringView d) {
  WriteAttributeString(name, WideToUtf8(value), WideToUtf8(d));
}
void TVeskXMLNode::WriteAttributeAnsiString(QByteArrayView name, QByteArrayView value, QByteArrayView d) {
  WriteAttributeString(name, AnsiToUtf8Text(value, 0), AnsiToUtf8Text(d, 0));
}

// ---- binary ----

void TVeskXMLNode::BufferWrite(const void* buffer, std::int64_t count) {
  // Without bytes the value is cleared and `buffer` is not read, so it may be null in that case.
  if (count <= 0) {
    SetValue({});
    return;
  }
  const QByteArray base64 =
      EncodeBase64Text(QByteArrayView(static_cast<const char*>(buffer), static_cast<qsizetype>(count)));
  // Break and indent are both empty unless the format is Readable, so the other formats keep the
  // Base64 text in one piece. BufferRead removes blanks before it decodes, which undoes the
  // layout.
  SetValue(InsertControlChars(base64, LineBreak() + LineIndent(), 76));
}

// Decodes the whole value as Base64 just to measure it, so BinaryString decodes twice: once for
// the size and once into its own buffer.
std::int64_t TVeskXMLNode::BufferLength() const { return DecodeBase64Text(Value()).size(); }

void TVeskXMLNode::BufferRead(void* buffer, std::int64_t count, TsdBinaryEncoding encoding) const {
  const QByteArray text = RemoveBlanks(Value());
  if (encoding == TsdBinaryEncoding::BinHex)
    DecodeBinHex(text, buffer, count);
  else
    DecodeBase64Buffer(text, buffer, count);
}

QByteArray TVeskXMLNode::BinaryString() const {
  QByteArray bytes(static_cast<qsizetype>(BufferLength()), '\0');
  if (!bytes.isEmpty()) BufferRead(bytes.data(), bytes.size());
  return bytes;
}

void TVeskXMLNode::SetBinaryString(QByteArrayView bytes) { BufferWrite(bytes.data(), bytes.size()); }

// ---- comparing, sorting, copying ----

bool TVeskXMLNode::IsEqualTo(const TVeskXMLNode* node, TVeskXMLCompareOptions options,
                             std::vector<const TVeskXMLNode*>* mismatchNodes) const {
  using O = TVeskXMLCompareOption;
  // A null node is unequal to everything, and this case leaves `mismatchNodes` untouched.
  if (!node) return false;
  // The children are compared when at least one of these four options is set; Recursive on its own
  // does not bring that about.
  const bool childCheck =
      options.Has(O::AttribNames) || options.Has(O::AttribValues) || options.Has(O::ChildNames) ||
      options.Has(O::ChildValues);
  // The options for attributes and for child elements are merged: either name option makes a
  // missing node of both kinds a mismatch, and either value option compares the values of both
  // kinds.
  const bool checkValues = options.Has(O::ChildValues) || options.Has(O::AttribValues);
  const bool checkNames = options.Has(O::ChildNames) || options.Has(O::AttribNames);
  auto mismatch = [&](const TVeskXMLNode* n) {
    if (mismatchNodes) mismatchNodes->push_back(n);
  };
  // Stops at the first difference, so these checks report a node once however many of them would
  // fail. Values are compared like names, without regard to letter case.
  auto ownCheck = [&](const TVeskXMLNode* a, const TVeskXMLNode* b) {
    if (options.Has(O::NodeName) && !XmlNamesEqual(a->Name(), b->Name())) return false;
    if (options.Has(O::NodeType) && a->ElementType() != b->ElementType()) return false;
    if (options.Has(O::NodeValue) && !XmlNamesEqual(a->Value(), b->Value())) return false;
    if (options.Has(O::AttribCount) && a->AttributeCount() != b->AttributeCount()) return false;
    if (options.Has(O::ChildCount) && a->ContainerCount() != b->ContainerCount()) return false;
    return true;
  };
  // Each frame is one comparison in progress; a comparison of children asked
  // for by `Recursive` is a new frame whose result is and-ed into its parent.
  struct Frame {
    const TVeskXMLNode* a;
    const TVeskXMLNode* b;
    int next;
    bool result;
  };
  std::vector<Frame> stack;
  auto start = [&](const TVeskXMLNode* a, const TVeskXMLNode* b) {
    const bool own = ownCheck(a, b);
    if (!own) mismatch(a);
    // Starting at NodeCount() makes the loop below regard the children as done, which is how their
    // comparison is skipped.
    stack.push_back({a, b, childCheck ? 0 : a->NodeCount(), own});
  };
  start(this, node);
  bool last = false;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.a->NodeCount()) {
      last = frame.result;
      stack.pop_back();
      if (!stack.empty()) stack.back().result = stack.back().result && last;
      continue;
    }
    const TVeskXMLNode* child = frame.a->Nodes(frame.next++);
    if (!IsAttribute(child) && !IsElement(child)) continue;
    // The children of `a` lead and are looked up in `b`, the first of that name being taken.
    // Additional children of `b` show up through the two count options, not here.
    const TVeskXMLNode* found = frame.b->NodeByName(child->Name());
    if (!found) {
      if (checkNames) {
        mismatch(child);
        frame.result = false;
      }
      continue;
    }
    if (checkValues && !XmlNamesEqual(child->Value(), found->Value())) {
      mismatch(child);
      frame.result = false;
    }
    // This has to be the last step of the pass: it pushes a frame, and the push may leave the
    // `frame` reference dangling.
    if (options.Has(O::Recursive)) start(child, found);
  }
  return last;
}

void TVeskXMLNode::SortChildNodes(const TVeskXMLNodeCompareFunction& compare) {
  // Only the content is sorted: the direct nodes stay inside the start tag.
  const int first = DirectNodeCount();
  const int count = NodeCount() - first;
  // The sort counts from 0 at the first content node, and adding `first` gives the child index.
  // Swapping through NodeExchange lets the container's value index follow the text when it moves.
  MiddlePivotQuickSort(
      count,
      [&](std::int64_t a, std::int64_t b) -> int {
        TVeskXMLNode* na = Nodes(first + static_cast<int>(a));
        TVeskXMLNode* nb = Nodes(first + static_cast<int>(b));
        return compare ? compare(na, nb) : XmlNameCompare(na->Name(), nb->Name());
      },
      [&](std::int64_t a, std::int64_t b) { NodeExchange(first + static_cast<int>(a), first + static_cast<int>(b)); });
}

void TVeskXMLNode::CopyOwnFields(const TVeskXMLNode&) {}

void TVeskXMLNode::CopyFrom(const TVeskXMLNode* node) {
  if (!node) Raise("CopyFrom can only be used with TVeskXMLNode descendants");
  // Must be settled before Clear() below, which would otherwise empty the source.
  if (node == this) return;
  // Names and texts are copied as symbol table IDs, which have a meaning within one document's
  // table alone.
  if (node->m_document != m_document) Raise("CopyFrom can only copy nodes of the same document");
  // When one holds the other, clearing this node would free the source or
  // copying would read what is being written: the source is copied aside first.
  auto holds = [](const TVeskXMLNode* upper, const TVeskXMLNode* lower) {
    for (const TVeskXMLNode* up = lower->m_parent; up; up = up->m_parent)
      if (up == upper) return true;
    return false;
  };
  if (holds(this, node) || holds(node, this)) {
    // The copy has no parent, so neither of the two nested calls finds one node holding the other,
    // and the detour is taken once. The copy is freed on return.
    std::unique_ptr<TVeskXMLNode> copy = node->CreateLike();
    copy->CopyFrom(node);
    CopyFrom(copy.get());
    return;
  }
  Clear();
  CopyOwnFields(*node);
  // Each pair is a source and its copy whose children are still to be made. The order in which
  // pairs are taken does not affect the result, as each one fills its own target from first child
  // to last.
  std::vector<std::pair<const TVeskXMLNode*, TVeskXMLNode*>> pending{{node, this}};
  while (!pending.empty()) {
    const auto [source, target] = pending.back();
    pending.pop_back();
    auto* container = dynamic_cast<TsdContainerNode*>(target);
    if (!container) continue;
    for (int i = 0; i < source->NodeCount(); ++i) {
      const TVeskXMLNode* child = source->Nodes(i);
      std::unique_ptr<TVeskXMLNode> copy = child->CreateLike();
      copy->CopyOwnFields(*child);
      // Appended as they stand: the counts come with the copied fields.
      container->m_nodes.Add(copy.get());
      // The list owns the copy once Add has returned; until then the unique_ptr frees it if
      // something throws.
      TVeskXMLNode* added = copy.release();
      if (child->NodeCount() > 0) pending.emplace_back(child, added);
    }
  }
}

void TVeskXMLNode::Assign(const TsdObject* source) {
  // A source that is null or no XML node comes out of the cast as null, and CopyFrom raises on
  // that.
  CopyFrom(dynamic_cast<const TVeskXMLNode*>(source));
}

// ---- the document's settings ----

QByteArray TVeskXMLNode::EolText() const {
  switch (m_document->EolStyle()) {
    case TsdEolStyle::CRLF: return "\r\n";
    case TsdEolStyle::CR: return "\r";
    case TsdEolStyle::LF: break;
  }
  return "\n";
}

QByteArray TVeskXMLNode::LineBreak() const {
  return m_document->XmlFormat() == TVeskXMLFormatType::Readable ? EolText() : QByteArray();
}

// With an indent string of two spaces, a node of depth 2 gets four spaces. The formats other than
// Readable get neither indent nor line break.
QByteArray TVeskXMLNode::LineIndent() const {
  if (m_document->XmlFormat() != TVeskXMLFormatType::Readable) return {};
  return m_document->IndentString().repeated(TreeDepth());
}

void TVeskXMLNode::DoNodeNew(TVeskXMLNode* node) { m_document->DoNodeNew(node); }
void TVeskXMLNode::DoNodeLoaded(TVeskXMLNode* node) { m_document->DoNodeLoaded(node); }
void TVeskXMLNode::DoProgress(std::int64_t position) { m_document->DoProgress(position); }

// ---- character data -------------------------------------------------------

void TsdCharData::SetName(QByteArrayView name) {
  // A non-empty name is reported as a hint and dropped, where the base class would raise.
  if (!name.isEmpty()) DoDebugOut(this, TsdWarnStyle::Hint, "cannot set name on this type of element");
}

// The symbol table holds the escaped form: SetValue escapes on the way in and this unescapes on
// the way out. Line breaks go in normalised and come out in the document's EolStyle.
QByteArray TsdCharData::Value() const { return UnescapeText(StoredValueForOutput()); }

void TsdCharData::SetValue(QByteArrayView value) { SetStoredValue(EscapeText(NormaliseLineBreaks(value))); }

QByteArray TsdCharData::StoredValue() const { return Symbols().GetString(m_valueID); }

QByteArray TsdCharData::StoredValueForOutput() const {
  return ApplyEolStyle(StoredValue(), Document()->EolStyle());
}

// Stores the text as given, so callers pass it already in the escaped form that Value() undoes.
void TsdCharData::SetStoredValue(QByteArrayView value) { m_valueID = Symbols().AddString(value); }

void TsdInstruction::SetValue(QByteArrayView value) {
  // A "?>" inside the text would end the instruction early once the document is written and read
  // again.
  if (value.contains("?>")) Raise("a processing instruction cannot hold \"?>\"");
  TsdCharData::SetValue(value);
}

bool TsdCharData::IsWhiteSpace() const {
  bool shorter = false;
  TrimBlanksFlag(StoredValue(), shorter);
  return shorter;
}

bool TsdCharData::HasNonStandardReferences() const { return HasNonStandardRefs(StoredValue()); }

QByteArray TsdCharData::GetValueUsingReferences(std::span<TVeskXMLNode* const> nodes) const {
  std::vector<const IsdDtdEntityRef*> entities;
  for (TVeskXMLNode* node : nodes)
    if (const auto* entity = dynamic_cast<const TsdDtdEntity*>(node)) entities.push_back(entity);
  // Works on the stored text, in which the references still stand as written; Value() would
  // already have unescaped it. Nodes that are no DTD entities were passed over above.
  return ReplaceReferences(StoredValue(), entities);
}

void TsdCharData::CopyOwnFields(const TVeskXMLNode& node) {
  // The ID suffices, because CopyFrom admits sources of the same document only. Any class derived
  // from TsdCharData will do as the source; another kind leaves the text alone.
  if (const auto* source = dynamic_cast<const TsdCharData*>(&node)) m_valueID = source->m_valueID;
}

void TsdQuotedText::CopyOwnFields(const TVeskXMLNode& node) {
  TsdCharData::CopyOwnFields(node);
  if (const auto* source = dynamic_cast<const TsdQuotedText*>(&node)) m_quoteStyle = source->m_quoteStyle;
}

// Every class needs its own CreateLike. One that inherited it would be copied by CopyFrom as an
// object of its base class.
std::unique_ptr<TVeskXMLNode> TsdCharData::CreateLike() const { return Make<TsdCharData>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdWhiteSpace::CreateLike() const { return Make<TsdWhiteSpace>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdComment::CreateLike() const { return Make<TsdComment>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdCData::CreateLike() const { return Make<TsdCData>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdConditionalSection::CreateLike() const {
  return Make<TsdConditionalSection>(Document());
}
std::unique_ptr<TVeskXMLNode> TsdInstruction::CreateLike() const { return Make<TsdInstruction>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdQuotedText::CreateLike() const { return Make<TsdQuotedText>(Document()); }

// ---- attribute ------------------------------------------------------------

TsdAttribute::TsdAttribute(TDebugComponent* owner)
    : TVeskXMLNode(owner), m_coreValue(owner) {
  // The value node is a member of the attribute. It gets its parent by hand and is in no list, so
  // it can look upwards but does not appear among any node's children.
  m_coreValue.m_parent = this;
}

QByteArray TsdAttribute::Name() const { return Symbols().GetString(m_nameID); }
void TsdAttribute::SetName(QByteArrayView name) { m_nameID = Symbols().AddString(name); }
QByteArray TsdAttribute::Value() const { return UnescapeText(m_coreValue.StoredValue()); }
// Unlike character data, an attribute's value is stored without normalising its line breaks.
void TsdAttribute::SetValue(QByteArrayView value) { m_coreValue.SetStoredValue(EscapeText(value)); }

std::unique_ptr<TVeskXMLNode> TsdAttribute::CreateLike() const { return Make<TsdAttribute>(Document()); }

void TsdAttribute::CopyOwnFields(const TVeskXMLNode& node) {
  if (const auto* source = dynamic_cast<const TsdAttribute*>(&node)) {
    m_nameID = source->m_nameID;
    // The value node is no child, so the child loop of CopyFrom would miss it; its text and quote
    // style are copied here.
    m_coreValue.SetStoredValue(source->m_coreValue.StoredValue());
    m_coreValue.SetQuoteStyle(source->m_coreValue.QuoteStyle());
  }
}

// ---- containers -----------------------------------------------------------

TsdContainerNode::TsdContainerNode(TDebugComponent* owner) : TVeskXMLNode(owner), m_nodes(Document(), this) {}

TsdContainerNode::~TsdContainerNode() = default;

// Insertions by NodeAdd, NodeInsert and AttributeAdd pass through here. The list comes first
// because it may raise, and both positions must then be unchanged. A direct node needs an index of
// at most `m_directNodeCount`, or the run at the front would break. A value index at or behind the
// new node moves up: inserting at 1 turns a value index of 1 into 2.
void TsdContainerNode::InsertAt(int index, TVeskXMLNode* node, bool direct) {
  m_nodes.Insert(index, node);
  if (direct) ++m_directNodeCount;
  if (m_valueIndex >= index) ++m_valueIndex;
}

// Undoes the bookkeeping of InsertAt. Removing index 1 turns a value index of 3 into 2, and
// removing the value child itself leaves -1, which means no value. The caller owns the node
// returned.
TVeskXMLNode* TsdContainerNode::RemoveAt(int index) {
  TVeskXMLNode* node = m_nodes.Extract(index);
  if (index < m_directNodeCount) --m_directNodeCount;
  if (m_valueIndex == index)
    m_valueIndex = -1;
  else if (m_valueIndex > index)
    --m_valueIndex;
  return node;
}

// A position out of range, among the direct nodes or of a kind that carries no text value is
// stored as -1.
void TsdContainerNode::SetValueIndex(int index) {
  const TVeskXMLNode* node = m_nodes.Items(index);
  m_valueIndex = node && index >= m_directNodeCount && IsValueKind(node) ? index : -1;
}

// A direct kind goes behind the last direct node and anything else to the very end. With one
// attribute and one text, a second attribute gets index 1 and the text moves to 2. Null is ignored
// and gives -1.
int TsdContainerNode::NodeAdd(TVeskXMLNode* node) {
  if (!node) return -1;
  if (IsDirectKind(node)) {
    const int index = m_directNodeCount;
    InsertAt(index, node, true);
    return index;
  }
  InsertAt(m_nodes.Count(), node, false);
  return m_nodes.Count() - 1;
}

// The index asked for is bent where needed to keep direct nodes in front. With two direct nodes
// among six children, an attribute asked for at 5 and an element asked for at 0 both land at 2.
// Whitespace asked for at 2 or less becomes a direct node, and further back it is content.
void TsdContainerNode::NodeInsert(int index, TVeskXMLNode* node) {
  if (index < 0 || index > m_nodes.Count()) Raise("list index out of bounds");
  if (!node) return;
  if (node->ElementType() == TsdElementType::Attribute)
    InsertAt(std::min(index, m_directNodeCount), node, true);
  else if (node->ElementType() == TsdElementType::WhiteSpace && index <= m_directNodeCount)
    InsertAt(index, node, true);
  else
    InsertAt(std::max(index, m_directNodeCount), node, false);
}

// Takes the way through RemoveAt and not m_nodes.Delete, which would leave the two positions out
// of date.
void TsdContainerNode::NodeDelete(int index) { TsdNodeList::FreeNodes({RemoveAt(index)}); }

TVeskXMLNode* TsdContainerNode::NodeExtract(TVeskXMLNode* node) {
  const int index = m_nodes.IndexOf(node);
  return index < 0 ? nullptr : RemoveAt(index);
}

void TsdContainerNode::NodeExchange(int index1, int index2) {
  m_nodes.CheckIndex(index1);
  m_nodes.CheckIndex(index2);
  // A swap across this border would bring content into the start tag while the direct-node count
  // stayed the same.
  if ((index1 < m_directNodeCount) != (index2 < m_directNodeCount))
    Raise("cannot exchange a node of the start tag with a node of the content");
  m_nodes.Exchange(index1, index2);
  // The value index follows its node to the new place.
  if (m_valueIndex == index1)
    m_valueIndex = index2;
  else if (m_valueIndex == index2)
    m_valueIndex = index1;
}

void TsdContainerNode::NodesClear() {
  m_nodes.Clear();
  // Both positions describe the list just emptied and have to be reset with it.
  m_directNodeCount = 0;
  m_valueIndex = -1;
}

// A null attribute or one of another document is reported and stays with the caller, which the
// overload taking name and value detects by the missing list. An attribute that already has a
// parent still raises, in the list's own check.
void TsdContainerNode::AttributeAdd(TsdAttribute* attribute) {
  if (!attribute || attribute->Document() != Document()) {
    DoDebugOut(this, TsdWarnStyle::Fail, "XML owner is not assigned");
    return;
  }
  InsertAt(m_directNodeCount, attribute, true);
}

void TsdContainerNode::CopyOwnFields(const TVeskXMLNode& node) {
  // The two positions fit only once the source's children have been appended in the same order,
  // which CopyFrom does next.
  if (const auto* source = dynamic_cast<const TsdContainerNode*>(&node)) {
    m_directNodeCount = source->m_directNodeCount;
    m_valueIndex = source->m_valueIndex;
    m_nodeClosingStyle = source->m_nodeClosingStyle;
  }
}

QByteArray TsdContainerNode::ElementValue() const {
  const TVeskXMLNode* node = m_nodes.Items(m_valueIndex);
  return node ? node->Value() : QByteArray();
}

void TsdContainerNode::SetElementValue(QByteArrayView value) {
  // An empty value means no value child at all; RemoveAt, reached through NodeDelete, sets the
  // index back to -1.
  if (value.isEmpty()) {
    if (m_valueIndex >= 0) NodeDelete(m_valueIndex);
    return;
  }
  if (m_valueIndex < 0) {
    auto text = std::make_unique<TsdCharData>(Document());
    text->SetValue(value);
    // The new text becomes the first content node, ahead of any elements already there. InsertAt
    // leaves a value index of -1 alone, so it is set here afterwards.
    const int index = m_directNodeCount;
    InsertAt(index, text.release(), false);
    m_valueIndex = index;
    return;
  }
  // The existing child keeps its kind, so a CDATA section stays one and takes the new text.
  m_nodes.Items(m_valueIndex)->SetValue(value);
}

QByteArray TsdElement::Name() const { return Symbols().GetString(m_nameID); }
void TsdElement::SetName(QByteArrayView name) { m_nameID = Symbols().AddString(name); }

void TsdElement::CopyOwnFields(const TVeskXMLNode& node) {
  // Without the base part the copy would lose its direct-node count and value index.
  TsdContainerNode::CopyOwnFields(node);
  if (const auto* source = dynamic_cast<const TsdElement*>(&node)) m_nameID = source->m_nameID;
}

// Takes the first quoted text among the children in its stored form, so references inside it stay
// as written. Without one the result is empty.
QByteArray TsdDtdEntity::EntityValue() const {
  const auto* text = dynamic_cast<const TsdQuotedText*>(FirstNodeByType(TsdElementType::QuotedText));
  return text ? text->StoredValue() : QByteArray();
}

// Replaces the empty default, so Content() gives the children of this node as the writer puts
// them.
void TsdDtdElement::WriteContentTo(TsdStream& stream) const {
  TsdXmlWriter writer(Document(), stream, 256);
  writer.WriteChildren(*this, 0);
}

std::unique_ptr<TVeskXMLNode> TsdElement::CreateLike() const { return Make<TsdElement>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdDtdElement::CreateLike() const { return Make<TsdDtdElement>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdDtdAttList::CreateLike() const { return Make<TsdDtdAttList>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdDtdEntity::CreateLike() const { return Make<TsdDtdEntity>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdDtdNotation::CreateLike() const { return Make<TsdDtdNotation>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdDeclaration::CreateLike() const { return Make<TsdDeclaration>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdStyleSheet::CreateLike() const { return Make<TsdStyleSheet>(Document()); }
std::unique_ptr<TVeskXMLNode> TsdDocType::CreateLike() const { return Make<TsdDocType>(Document()); }

// The three parts are made at once and kept outside the child list, so other methods can use them
// without a null test.
TsdDocType::TsdDocType(TDebugComponent* owner)
    : TsdContainerNode(owner),
      m_externalID(std::make_unique<TsdCharData>(owner)),
      m_systemLiteral(std::make_unique<TsdQuotedText>(owner)),
      m_pubIDLiteral(std::make_unique<TsdQuotedText>(owner)) {}

QByteArray TsdDocType::Name() const { return Symbols().GetString(m_nameID); }
void TsdDocType::SetName(QByteArrayView name) { m_nameID = Symbols().AddString(name); }

void TsdDocType::CopyOwnFields(const TVeskXMLNode& node) {
  TsdContainerNode::CopyOwnFields(node);
  if (const auto* source = dynamic_cast<const TsdDocType*>(&node)) {
    m_nameID = source->m_nameID;
    m_externalID->SetStoredValue(source->m_externalID->StoredValue());
    // The two literals have a quote style besides their text. Being no children, they and the
    // external ID are not reached by the child loop of CopyFrom.
    for (auto [to, from] : {std::pair{m_systemLiteral.get(), source->m_systemLiteral.get()},
                            std::pair{m_pubIDLiteral.get(), source->m_pubIDLiteral.get()}}) {
      to->SetStoredValue(from->StoredValue());
      to->SetQuoteStyle(from->QuoteStyle());
    }
  }
}

}  // namespace Kvarn::Framework
