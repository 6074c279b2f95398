#pragma once

#include "VeskXmlDebug.h"
#include "VeskXmlText.h"
#include "VeskXmlValues.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace Kvarn::inline Framework {

// The nodes of an XML document. A node belongs to one document for its whole
// life and holds no text itself: names and texts are IDs in the document's
// symbol table.
//
// Ownership: a container owns its children, the document its root nodes, an
// attribute its quoted text, a doctype its external ID and literals. A node
// made without a parent belongs to whoever made it until it is added; the
// operations that add a node take it over only when they succeed.
//
// Invariants of every container, kept by every operation:
// - the first `DirectNodeCount` children are attributes and whitespace (what
//   belongs inside the start tag), and no attribute comes after them;
// - `ValueIndex` is -1 or the index of a text or CDATA child after them;
// - each child's parent is the container and its document the container's.
// No operation walks a tree on the machine stack, so a tree of any depth can
// be searched, copied, compared and freed.

class TVeskXMLDoc;
class TVeskXMLNode;
class TsdContainerNode;
class TsdNodeList;
class TsdStream;
class TsdSymbolTable;

/// `TsdElementType`.
enum class TsdElementType : std::uint8_t {
  Element = 0,
  Attribute = 1,
  CharData = 2,
  Comment = 3,
  CData = 4,
  CondSection = 5,
  Declaration = 6,
  Stylesheet = 7,
  DocType = 8,
  DtdElement = 9,
  DtdAttList = 10,
  DtdEntity = 11,
  DtdNotation = 12,
  Instruction = 13,
  WhiteSpace = 14,
  QuotedText = 15,
  EndTag = 16,
  Error = 17,
};
QByteArray ElementTypeName(TsdElementType type);

enum class TsdQuoteCharStyle : std::uint8_t { Quote = 0, Apos = 1 };
enum class TsdNodeClosingStyle : std::uint8_t { Default = 0, Full = 1, Close = 2 };
enum class TsdBinaryEncoding : std::uint8_t { Base64 = 0, BinHex = 1 };

enum class TVeskXMLCompareOption : std::uint8_t {
  NodeName = 0,
  NodeType = 1,
  NodeValue = 2,
  AttribCount = 3,
  AttribNames = 4,
  AttribValues = 5,
  ChildCount = 6,
  ChildNames = 7,
  ChildValues = 8,
  Recursive = 9,
};

/// `TVeskXMLCompareOptions`: a set of compare options in 16 bits.
class TVeskXMLCompareOptions {
public:
  TVeskXMLCompareOptions() = default;
  TVeskXMLCompareOptions(std::initializer_list<TVeskXMLCompareOption> options) {
    for (const auto option : options) m_bits |= Bit(option);
  }
  bool Has(TVeskXMLCompareOption option) const { return (m_bits & Bit(option)) != 0; }
  std::uint16_t Bits() const { return m_bits; }

private:
  static std::uint16_t Bit(TVeskXMLCompareOption option) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(option));
  }
  std::uint16_t m_bits = 0;
};

/// `TsdNodeClass`: makes a node of one class for a document.
using TsdNodeClass = std::unique_ptr<TVeskXMLNode> (*)(TDebugComponent* owner);
/// The class of the element-type table; null for `EndTag` and `Error`.
TsdNodeClass NodeClassForType(TsdElementType type);

/// `TVeskXMLNodeCompareFunction`: negative, zero or positive.
using TVeskXMLNodeCompareFunction = std::function<std::int32_t(TVeskXMLNode* node1, TVeskXMLNode* node2)>;
/// `TsdXmlNodeEvent`: (Sender, ANode).
using TsdXmlNodeEvent = std::function<void(TsdObject* sender, TVeskXMLNode* node)>;

/// `TsdNodeList`: an owning list of nodes. The list of a container makes the
/// container the parent of what it holds; the document's root list makes its
/// nodes root nodes. Adding a node that is already held somewhere, belongs to
/// another document, or would become its own ancestor raises EsdXmlError.
class TsdNodeList {
public:
  TsdNodeList(TVeskXMLDoc* document, TsdContainerNode* holder);
  ~TsdNodeList();
  TsdNodeList(const TsdNodeList&) = delete;
  TsdNodeList& operator=(const TsdNodeList&) = delete;

  int Count() const { return static_cast<int>(m_items.size()); }
  /// Null outside the list.
  TVeskXMLNode* Items(int index) const;
  int IndexOf(const TVeskXMLNode* node) const;

  /// Appends; returns the index.
  int Add(TVeskXMLNode* node);
  /// Raises for an index outside 0 to `Count`.
  void Insert(int index, TVeskXMLNode* node);
  /// Removes and frees; raises for an index outside the list.
  void Delete(int index);
  /// Removes without freeing; the caller owns the node.
  TVeskXMLNode* Extract(int index);
  void Exchange(int index1, int index2);
  /// Frees every node, the last first.
  void Clear();

  /// The first node of that type, null when none.
  TVeskXMLNode* ByType(TsdElementType type) const;
  /// The document-order walk over these nodes and everything below them.
  TVeskXMLNode* FindFirst() const;
  TVeskXMLNode* FindNext(TVeskXMLNode* node) const;

  /// Frees nodes and all they hold without recursion.
  static void FreeNodes(std::vector<TVeskXMLNode*> nodes);

private:
  friend class TsdContainerNode;
  void CheckAddable(const TVeskXMLNode* node) const;
  void CheckIndex(int index) const;

  TVeskXMLDoc* m_document;
  TsdContainerNode* m_holder;
  std::vector<TVeskXMLNode*> m_items;
};

class TsdAttribute;

/// `TVeskXMLNode`: the base of every node. Its operations on children and
/// values are those of a node that has neither; the kinds that have them
/// override them.
class TVeskXMLNode : public TDebugPersistent {
public:
  /// Raises "XML owner is not assigned" unless `owner` is a document.
  explicit TVeskXMLNode(TDebugComponent* owner);
  ~TVeskXMLNode() override;

  TVeskXMLDoc* Document() const { return m_document; }
  std::int64_t SourcePos() const { return 0; }
  TVeskXMLNode* Parent() const { return m_parent; }

  virtual TsdElementType ElementType() const { return TsdElementType::Error; }
  QByteArray ElementTypeName() const { return Kvarn::Framework::ElementTypeName(ElementType()); }

  virtual QByteArray Name() const { return {}; }
  /// Raises "cannot set name on this type of element".
  virtual void SetName(QByteArrayView name);
  virtual QByteArray Value() const { return {}; }
  /// Raises "cannot set value on this type of element".
  virtual void SetValue(QByteArrayView value);
  QString NameUnicode() const;
  void SetNameUnicode(QStringView name);
  QString ValueUnicode() const;
  void SetValueUnicode(QStringView value);

  /// The text that `WriteContentTo` writes.
  QByteArray Content() const;
  /// Writes the node's content as XML; nothing for kinds without content.
  virtual void WriteContentTo(TsdStream& stream) const;
  /// The node and all it holds as XML text (UTF-8), as a document writes it.
  QByteArray WriteToString() const;

  // ---- children ----
  virtual int NodeCount() const { return 0; }
  /// Null outside the list.
  virtual TVeskXMLNode* Nodes(int index) const;
  virtual int NodeIndexOf(const TVeskXMLNode* node) const;
  virtual int DirectNodeCount() const { return 0; }
  /// Adds `node`, which this node takes over; an attribute or whitespace
  /// goes after the direct nodes and becomes one, anything else at the end.
  /// Returns its index, -1 for null.
  virtual int NodeAdd(TVeskXMLNode* node);
  /// Inserts at `index` (0 to `NodeCount`). An attribute lands among the
  /// direct nodes and other content after them, whatever `index` says;
  /// whitespace at or before the end of the direct nodes becomes one.
  virtual void NodeInsert(int index, TVeskXMLNode* node);
  /// Inserts before or after `other`, which must be a child.
  void NodeInsertNear(TVeskXMLNode* node, TVeskXMLNode* other, bool isBefore);
  virtual void NodeDelete(int index);
  /// Removes `node` without freeing it; the caller owns it then. Null when it
  /// is no child.
  virtual TVeskXMLNode* NodeExtract(TVeskXMLNode* node);
  /// Frees `node` when it is a child.
  void NodeRemove(TVeskXMLNode* node);
  /// Frees `node` and the run of whitespace just before it.
  void NodeRemoveEx(TVeskXMLNode* node);
  /// Exchanges two children; an exchange across the end of the direct nodes
  /// raises. The value node keeps being the value node.
  virtual void NodeExchange(int index1, int index2);
  virtual void NodesClear();
  virtual void Clear() {}
  void NodesAdd(std::span<TVeskXMLNode* const> nodes);

  /// Makes a child of this node's own class, names it and adds it; null when
  /// the class table has none.
  TVeskXMLNode* NodeNew(QByteArrayView name);
  TVeskXMLNode* NodeNewAtIndex(int index, QByteArrayView name);
  TVeskXMLNode* NodeFindOrCreate(QByteArrayView name);

  int ContainerCount() const;
  TVeskXMLNode* Containers(int index) const;
  int ElementCount() const;
  TVeskXMLNode* Elements(int index) const;
  void ElementDelete(int index);
  void ElementsClear();
  TVeskXMLNode* FirstNodeByType(TsdElementType type) const;
  /// The node after `node` among its parent's children; for a node without
  /// parent, among this node's. Raises "index must be >= 0" when that list
  /// does not hold it.
  TVeskXMLNode* NextSibling(TVeskXMLNode* node) const;

  /// Frees this node through its parent or the root list; nothing for a node
  /// that nothing holds. The node is gone afterwards.
  void Delete();
  /// Frees every descendant that is empty once its own descendants are done.
  void DeleteEmptyNodes();
  int IndexInParent() const;
  int TreeDepth() const;
  QByteArray FullPath() const;
  bool IsEmpty() const;
  bool IsClear() const;

  // ---- attributes ----
  int AttributeCount() const;
  TsdAttribute* Attributes(int index) const;
  QByteArray AttributeName(int index) const;
  void SetAttributeName(int index, QByteArrayView name);
  QByteArray AttributeValue(int index) const;
  void SetAttributeValue(int index, QByteArrayView value);
  std::int32_t AttributeValueAsInteger(int index) const;
  void SetAttributeValueAsInteger(int index, std::int32_t value);
  TsdAttribute* AttributeByName(QByteArrayView name) const;
  QByteArray AttributeValueByName(QByteArrayView name) const;
  void SetAttributeValueByName(QByteArrayView name, QByteArrayView value);
  QString AttributeValueByNameWide(QByteArrayView name) const;
  void SetAttributeValueByNameWide(QByteArrayView name, QStringView value);
  int AttributeIndexByName(QByteArrayView name) const;
  /// Byte for byte, unlike the look-ups by name.
  bool HasAttribute(QByteArrayView name) const;
  TsdAttribute* AttributeAdd(QByteArrayView name, QByteArrayView value);
  /// Takes `attribute` over; raises "cannot add attribute" for kinds
  /// without attributes.
  virtual void AttributeAdd(TsdAttribute* attribute);
  void AttributesAdd(std::span<TsdAttribute* const> attributes);
  void AttributeDelete(int index);
  void AttributesClear();

  // ---- search ----
  TVeskXMLNode* NodeByName(QByteArrayView name) const;
  int ChildIndexByName(QByteArrayView name) const;
  void NodesByName(QByteArrayView name, std::vector<TVeskXMLNode*>* list) const;
  /// A name that begins with "/" is compared with the full path.
  TVeskXMLNode* FindNode(QByteArrayView nodeName) const;
  void FindNodes(QByteArrayView nodeName, std::vector<TVeskXMLNode*>* list) const;
  TVeskXMLNode* NodeByAttributeValue(QByteArrayView nodeName, QByteArrayView attribName,
                                     QByteArrayView attribValue, bool shouldRecurse = true) const;
  TVeskXMLNode* NodeByAttributeValue(QByteArrayView nodeName, QByteArrayView attribName,
                                     QStringView attribValue, bool shouldRecurse = true) const;

  // ---- typed values ----
  bool GetValueAsBool() const;
  std::int32_t GetValueAsInteger() const;
  std::int64_t GetValueAsInt64() const;
  double GetValueAsFloat() const;
  TsdDateTime GetValueAsDateTime() const;
  bool GetValueAsBoolDef(bool defaultValue) const;
  std::int32_t GetValueAsIntegerDef(std::int32_t defaultValue) const;
  std::int64_t GetValueAsInt64Def(std::int64_t defaultValue) const;
  /// Reads a comma as the decimal point.
  double GetValueAsFloatDef(double defaultValue) const;
  TsdDateTime GetValueAsDateTimeDef(TsdDateTime defaultValue) const;
  void SetValueAsBool(bool value);
  void SetValueAsInteger(std::int32_t value);
  void SetValueAsInt64(std::int64_t value);
  void SetValueAsFloat(double value);
  void SetValueAsDate(TsdDateTime value);
  void SetValueAsTime(TsdDateTime value);
  void SetValueAsDateTime(TsdDateTime value);

  bool ReadBool(QByteArrayView name, bool defaultValue) const;
  std::int32_t ReadInteger(QByteArrayView name, std::int32_t defaultValue) const;
  std::int64_t ReadInt64(QByteArrayView name, std::int64_t defaultValue) const;
  double ReadFloat(QByteArrayView name, double defaultValue) const;
  TsdDateTime ReadDateTime(QByteArrayView name, TsdDateTime defaultValue) const;
  /// The child's value even when empty; the default when there is no child.
  QByteArray ReadString(QByteArrayView name, QByteArrayView defaultValue = {}) const;
  QString ReadUnicodeString(QByteArrayView name, QStringView defaultValue = {}) const;
  /// ANSI texts are in the system's code page.
  QByteArray ReadAnsiString(QByteArrayView name, QByteArrayView defaultValue = {}) const;

  bool ReadAttributeBool(QByteArrayView name, bool defaultValue = false) const;
  std::int32_t ReadAttributeInteger(QByteArrayView name, std::int32_t defaultValue = 0) const;
  std::int64_t ReadAttributeInt64(QByteArrayView name, std::int64_t defaultValue = 0) const;
  double ReadAttributeFloat(QByteArrayView name, double defaultValue = 0) const;
  /// The default also when the value is empty.
  QByteArray ReadAttributeString(QByteArrayView name, QByteArrayView defaultValue = {}) const;
  QString ReadAttributeUnicodeString(QByteArrayView name, QStringView defaultValue = {}) const;
  QByteArray ReadAttributeAnsiString(QByteArrayView name, QByteArrayView defaultValue = {}) const;
  TsdDateTime ReadAttributeDateTime(QByteArrayView name, TsdDateTime defaultValue = 0) const;

  // The writers write when the document's `WriteOnDefault` is set or the
  // value differs from the default.
  void WriteBool(QByteArrayView name, bool value, bool defaultValue = false);
  void WriteInteger(QByteArrayView name, std::int32_t value, std::int32_t defaultValue = 0);
  void WriteInt64(QByteArrayView name, std::int64_t value, std::int64_t defaultValue = 0);
  void WriteFloat(QByteArrayView name, double value, double defaultValue = 0);
  void WriteDateTime(QByteArrayView name, TsdDateTime value, TsdDateTime defaultValue = 0);
  /// "$" and at least `digits` upper-case hexadecimal digits.
  void WriteHex(QByteArrayView name, std::uint32_t value, int digits, std::uint32_t defaultValue = 0);
  void WriteString(QByteArrayView name, QByteArrayView value, QByteArrayView defaultValue = {});
  void WriteUnicodeString(QByteArrayView name, QStringView value, QStringView defaultValue = {});
  void WriteAnsiString(QByteArrayView name, QByteArrayView value, QByteArrayView defaultValue = {});
  /// The value of the child `name`, made when there is none.
  void WriteChildValue(QByteArrayView name, QByteArrayView value);

  void WriteAttributeBool(QByteArrayView name, bool value, bool defaultValue = false);
  void WriteAttributeInteger(QByteArrayView name, std::int32_t value, std::int32_t defaultValue = 0);
  void WriteAttributeInt64(QByteArrayView name, std::int64_t value, std::int64_t defaultValue = 0);
  void WriteAttributeFloat(QByteArrayView name, double value, double defaultValue = 0);
  void WriteAttributeDateTime(QByteArrayView name, TsdDateTime value, TsdDateTime defaultValue = 0);
  void WriteAttributeString(QByteArrayView name, QByteArrayView value, QByteArrayView defaultValue = {});
  void WriteAttributeUnicodeString(QByteArrayView name, QStringView value, QStringView defaultValue = {});
  void WriteAttributeAnsiString(QByteArrayView name, QByteArrayView value, QByteArrayView defaultValue = {});

  // ---- binary ----
  /// The value becomes the Base64 of the bytes, broken into lines of 76
  /// characters when the document is readable.
  void BufferWrite(const void* buffer, std::int64_t count);
  std::int64_t BufferLength() const;
  void BufferRead(void* buffer, std::int64_t count, TsdBinaryEncoding encoding = TsdBinaryEncoding::Base64) const;
  QByteArray BinaryString() const;
  void SetBinaryString(QByteArrayView bytes);

  // ---- comparing, sorting, copying ----
  /// Compares with `node` as `options` ask; the nodes found unequal are
  /// appended to `mismatchNodes` when given.
  bool IsEqualTo(const TVeskXMLNode* node, TVeskXMLCompareOptions options,
                 std::vector<const TVeskXMLNode*>* mismatchNodes = nullptr) const;
  /// Sorts the children after the direct nodes, by `compare` or else by name.
  void SortChildNodes(const TVeskXMLNodeCompareFunction& compare = {});
  /// Makes this node a copy of `node`, which must be of the same document;
  /// a copy from itself changes nothing.
  void CopyFrom(const TVeskXMLNode* node);
  /// `CopyFrom` for a node; raises "CopyFrom can only be used with
  /// TVeskXMLNode descendants" for anything else.
  void Assign(const TsdObject* source);

  // ---- the document's settings ----
  QByteArray LineIndent() const;
  QByteArray LineBreak() const;
  QByteArray EolText() const;
  void DoNodeNew(TVeskXMLNode* node);
  void DoNodeLoaded(TVeskXMLNode* node);
  void DoProgress(std::int64_t position);

protected:
  /// A node of the same class and document, without content.
  virtual std::unique_ptr<TVeskXMLNode> CreateLike() const = 0;
  /// Copies what this class adds to its base from `node` (children apart).
  virtual void CopyOwnFields(const TVeskXMLNode& node);
  TsdSymbolTable& Symbols() const;
  bool WritesOnDefault() const;

private:
  friend class TsdNodeList;
  friend class TsdAttribute;
  friend class TsdContainerNode;
  friend class TsdDocType;

  TVeskXMLDoc* m_document;
  TVeskXMLNode* m_parent = nullptr;
  TsdNodeList* m_list = nullptr;  // the list that holds the node, null when free
  mutable int m_indexHint = -1;   // where the node last was in m_list
};


/// `TsdCharData`: text. Its stored (core) value is the text as written in
/// XML, references unreplaced, line breaks as LF.
class TsdCharData : public TVeskXMLNode {
public:
  using TVeskXMLNode::TVeskXMLNode;
  TsdElementType ElementType() const override { return TsdElementType::CharData; }
  QByteArray Name() const override { return "CharData"; }
  /// A name is refused with the hint "cannot set name on this type of
  /// element"; an empty one changes nothing.
  void SetName(QByteArrayView name) override;
  /// The core value in the document's line-break style, unescaped.
  QByteArray Value() const override;
  /// Line breaks normalised, escaped and stored.
  void SetValue(QByteArrayView value) override;

  QByteArray StoredValue() const;
  QByteArray StoredValueForOutput() const;
  void SetStoredValue(QByteArrayView value);
  std::int32_t ValueID() const { return m_valueID; }
  /// Whether the core value has blanks at either end.
  bool IsWhiteSpace() const;
  bool HasNonStandardReferences() const;
  /// The value with its references replaced, entities looked up among the
  /// DTD entity declarations of `nodes`.
  QByteArray GetValueUsingReferences(std::span<TVeskXMLNode* const> nodes) const;

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
  void CopyOwnFields(const TVeskXMLNode& node) override;

private:
  friend class TsdBinaryXml;  // sets the IDs it has checked against the table
  std::int32_t m_valueID = 0;
};

class TsdWhiteSpace : public TsdCharData {
public:
  using TsdCharData::TsdCharData;
  TsdElementType ElementType() const override { return TsdElementType::WhiteSpace; }
  QByteArray Name() const override { return "WhiteSpace"; }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

class TsdComment : public TsdCharData {
public:
  using TsdCharData::TsdCharData;
  TsdElementType ElementType() const override { return TsdElementType::Comment; }
  QByteArray Name() const override { return "Comment"; }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

/// A CDATA section: its value is stored and read unchanged.
class TsdCData : public TsdComment {
public:
  using TsdComment::TsdComment;
  TsdElementType ElementType() const override { return TsdElementType::CData; }
  QByteArray Name() const override { return "CData"; }
  QByteArray Value() const override { return StoredValue(); }
  void SetValue(QByteArrayView value) override { SetStoredValue(value); }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

/// A conditional section: a comment in every respect but its class.
class TsdConditionalSection : public TsdComment {
public:
  using TsdComment::TsdComment;

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

class TsdInstruction : public TsdCharData {
public:
  using TsdCharData::TsdCharData;
  TsdElementType ElementType() const override { return TsdElementType::Instruction; }
  QByteArray Name() const override { return "PI"; }
  /// Raises for a value holding "?>", which would end the instruction.
  void SetValue(QByteArrayView value) override;

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

class TsdQuotedText : public TsdCharData {
public:
  using TsdCharData::TsdCharData;
  TsdElementType ElementType() const override { return TsdElementType::QuotedText; }
  QByteArray Name() const override { return "QuotedText"; }
  TsdQuoteCharStyle QuoteStyle() const { return m_quoteStyle; }
  void SetQuoteStyle(TsdQuoteCharStyle style) { m_quoteStyle = style; }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
  void CopyOwnFields(const TVeskXMLNode& node) override;

private:
  TsdQuoteCharStyle m_quoteStyle = TsdQuoteCharStyle::Quote;
};

/// `TsdAttribute`: a name and a quoted text that it owns and is the parent of.
class TsdAttribute : public TVeskXMLNode {
public:
  explicit TsdAttribute(TDebugComponent* owner);
  TsdElementType ElementType() const override { return TsdElementType::Attribute; }
  QByteArray Name() const override;
  void SetName(QByteArrayView name) override;
  /// The quoted text's core value unescaped, line breaks as stored.
  QByteArray Value() const override;
  void SetValue(QByteArrayView value) override;
  TsdQuotedText* CoreValue() const { return &m_coreValue; }
  std::int32_t NameID() const { return m_nameID; }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
  void CopyOwnFields(const TVeskXMLNode& node) override;

private:
  // Part of the attribute, which owns it; const readers reach it mutable as
  // they reach the children of a container.
  friend class TsdBinaryXml;  // sets the IDs it has checked against the table
  mutable TsdQuotedText m_coreValue;
  std::int32_t m_nameID = 0;
};

/// `TsdContainerNode`: a node with children.
class TsdContainerNode : public TVeskXMLNode {
public:
  explicit TsdContainerNode(TDebugComponent* owner);
  ~TsdContainerNode() override;

  int NodeCount() const override { return m_nodes.Count(); }
  TVeskXMLNode* Nodes(int index) const override { return m_nodes.Items(index); }
  int NodeIndexOf(const TVeskXMLNode* node) const override { return m_nodes.IndexOf(node); }
  int DirectNodeCount() const override { return m_directNodeCount; }
  int ValueIndex() const { return m_valueIndex; }
  /// For a reader that knows which child carries the value: anything but a
  /// text or CDATA child after the direct nodes gives -1.
  void SetValueIndex(int index);
  TsdNodeClosingStyle NodeClosingStyle() const { return m_nodeClosingStyle; }
  void SetNodeClosingStyle(TsdNodeClosingStyle style) { m_nodeClosingStyle = style; }

  int NodeAdd(TVeskXMLNode* node) override;
  void NodeInsert(int index, TVeskXMLNode* node) override;
  void NodeDelete(int index) override;
  TVeskXMLNode* NodeExtract(TVeskXMLNode* node) override;
  void NodeExchange(int index1, int index2) override;
  void NodesClear() override;
  void Clear() override { NodesClear(); }
  /// Takes `attribute` over; a null one or one of another document gives the
  /// Fail message "XML owner is not assigned" and nothing is added.
  void AttributeAdd(TsdAttribute* attribute) override;
  using TVeskXMLNode::AttributeAdd;

protected:
  void CopyOwnFields(const TVeskXMLNode& node) override;
  /// Deletes the value node when `value` is empty; otherwise sets it, made
  /// as text after the direct nodes when there is none.
  void SetElementValue(QByteArrayView value);
  QByteArray ElementValue() const;

private:
  friend class TVeskXMLNode;
  friend class TsdNodeList;
  friend class TsdXmlParser;  // appends content that NodeAdd would take for direct nodes
  friend class TsdBinaryXml;  // rebuilds the direct nodes as they were stored
  void InsertAt(int index, TVeskXMLNode* node, bool direct);
  TVeskXMLNode* RemoveAt(int index);

  TsdNodeList m_nodes;
  int m_directNodeCount = 0;
  int m_valueIndex = -1;
  TsdNodeClosingStyle m_nodeClosingStyle = TsdNodeClosingStyle::Default;
};

class TsdElement : public TsdContainerNode {
public:
  using TsdContainerNode::TsdContainerNode;
  TsdElementType ElementType() const override { return TsdElementType::Element; }
  QByteArray Name() const override;
  void SetName(QByteArrayView name) override;
  QByteArray Value() const override { return ElementValue(); }
  void SetValue(QByteArrayView value) override { SetElementValue(value); }
  std::int32_t NameID() const { return m_nameID; }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
  void CopyOwnFields(const TVeskXMLNode& node) override;

private:
  friend class TsdBinaryXml;  // sets the IDs it has checked against the table
  std::int32_t m_nameID = 0;
};

/// The DTD declarations: their value reads as the XML of their children.
class TsdDtdElement : public TsdElement {
public:
  using TsdElement::TsdElement;
  TsdElementType ElementType() const override { return TsdElementType::DtdElement; }
  QByteArray Value() const override { return Content(); }
  /// Its children as XML text.
  void WriteContentTo(TsdStream& stream) const override;

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

class TsdDtdAttList : public TsdDtdElement {
public:
  using TsdDtdElement::TsdDtdElement;
  TsdElementType ElementType() const override { return TsdElementType::DtdAttList; }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

/// An entity declaration, as reference replacement looks it up: its name,
/// and the core value of its first quoted text.
class TsdDtdEntity : public TsdDtdElement, public IsdDtdEntityRef {
public:
  using TsdDtdElement::TsdDtdElement;
  TsdElementType ElementType() const override { return TsdElementType::DtdEntity; }
  QByteArray EntityName() const override { return Name(); }
  QByteArray EntityValue() const override;

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

class TsdDtdNotation : public TsdDtdElement {
public:
  using TsdDtdElement::TsdDtdElement;
  TsdElementType ElementType() const override { return TsdElementType::DtdNotation; }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

/// The declaration "<?xml ...?>"; its children are its attributes.
class TsdDeclaration : public TsdContainerNode {
public:
  using TsdContainerNode::TsdContainerNode;
  TsdElementType ElementType() const override { return TsdElementType::Declaration; }
  QByteArray Name() const override { return "xml"; }
  QByteArray Version() const { return AttributeValueByName("version"); }
  void SetVersion(QByteArrayView version) { SetAttributeValueByName("version", version); }
  QByteArray Encoding() const { return AttributeValueByName("encoding"); }
  void SetEncoding(QByteArrayView encoding) { SetAttributeValueByName("encoding", encoding); }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

class TsdStyleSheet : public TsdDeclaration {
public:
  using TsdDeclaration::TsdDeclaration;
  TsdElementType ElementType() const override { return TsdElementType::Stylesheet; }
  QByteArray Name() const override { return "xml-stylesheet"; }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
};

/// The document type: a name, an external ID ("SYSTEM", "PUBLIC" or
/// nothing), two literals it owns (without being their parent) and the
/// internal subset as children.
class TsdDocType : public TsdContainerNode {
public:
  explicit TsdDocType(TDebugComponent* owner);
  TsdElementType ElementType() const override { return TsdElementType::DocType; }
  QByteArray Name() const override;
  void SetName(QByteArrayView name) override;
  TsdCharData* ExternalID() const { return m_externalID.get(); }
  TsdQuotedText* SystemLiteral() const { return m_systemLiteral.get(); }
  TsdQuotedText* PubIDLiteral() const { return m_pubIDLiteral.get(); }
  std::int32_t NameID() const { return m_nameID; }

protected:
  std::unique_ptr<TVeskXMLNode> CreateLike() const override;
  void CopyOwnFields(const TVeskXMLNode& node) override;

private:
  friend class TsdBinaryXml;  // sets the IDs it has checked against the table
  std::int32_t m_nameID = 0;
  std::unique_ptr<TsdCharData> m_externalID;
  std::unique_ptr<TsdQuotedText> m_systemLiteral;
  std::unique_ptr<TsdQuotedText> m_pubIDLiteral;
};

// ---- construction helpers ----

/// `CreateParent`: a new node added to `parent`, which owns it.
template <typename Node>
Node* CreateParent(TDebugComponent* owner, TVeskXMLNode* parent);
/// `CreateParentNear`: a new node inserted into the container `parent`
/// before or after `other`.
template <typename Node>
Node* CreateParentNear(TDebugComponent* owner, TVeskXMLNode* parent, TVeskXMLNode* other, bool isBefore);
template <typename Node>
std::unique_ptr<Node> CreateWithName(TDebugComponent* owner, QByteArrayView name) {
  auto node = std::make_unique<Node>(owner);
  node->SetName(name);
  return node;
}
template <typename Node>
std::unique_ptr<Node> CreateWithNameValue(TDebugComponent* owner, QByteArrayView name, QByteArrayView value) {
  auto node = CreateWithName<Node>(owner, name);
  node->SetValue(value);
  return node;
}

[[noreturn]] void RaiseParentNotAssigned();

template <typename Node>
Node* CreateParent(TDebugComponent* owner, TVeskXMLNode* parent) {
  auto node = std::make_unique<Node>(owner);
  if (!parent) RaiseParentNotAssigned();
  parent->NodeAdd(node.get());
  return node.release();
}

template <typename Node>
Node* CreateParentNear(TDebugComponent* owner, TVeskXMLNode* parent, TVeskXMLNode* other, bool isBefore) {
  auto node = std::make_unique<Node>(owner);
  if (!dynamic_cast<TsdContainerNode*>(parent)) RaiseParentNotAssigned();
  parent->NodeInsertNear(node.get(), other, isBefore);
  return node.release();
}

}  // namespace Kvarn::Framework
