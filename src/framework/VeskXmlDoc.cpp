/*
 * Keeps an XML document as a list of root nodes with a symbol table, and moves it to and from
 * text, binary, strings, files and a URL. Text loads meet in LoadFromStream, which clears the
 * document, tells binary from text by the first bytes and takes over the encoding it finds. Text
 * for the outside goes through SaveToStream, which writes in that encoding. The encoding setters
 * keep the declaration at root position 0 in step with it. The NodeNew and Attr families build
 * detached parts for the caller to add.
 */
#include "VeskXmlDoc.h"

#include "VeskNetwork.h"
#include "VeskXmlBinary.h"
#include "VeskXmlBinaryXml.h"
#include "VeskXmlCanonicalizer.h"
#include "VeskXmlErrors.h"
#include "VeskXmlWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <cstring>
#include <typeinfo>
#include <vector>

namespace Kvarn::inline Framework {

const TVeskSetting kXmlAesKeyHexSetting{"XmlAesKeyHex", "5A0FE0895EDD9C968641A0D70F302AC9", true};

TVeskXMLDoc::TVeskXMLDoc(TDebugComponent* owner) : TVeskXMLDoc(owner, false, false, true, {}) {}

// The flags and the root name are stored as well as used, because Clear rebuilds the starting
// content from them.
TVeskXMLDoc::TVeskXMLDoc(TDebugComponent* owner, bool hasDeclaration, bool hasDocType, bool hasRoot,
                         QByteArrayView rootName)
    : TDebugComponent(owner),
      m_symbolTable(this),
      m_rootNodes(std::make_unique<TsdNodeList>(this, nullptr)),
      m_hasDeclaration(hasDeclaration),
      m_hasDocType(hasDocType),
      m_hasRoot(hasRoot),
      m_rootName(rootName.toByteArray()) {
  ApplyDefaultOptions();
  ResetContent(hasDeclaration, hasDocType, hasRoot);
}

std::unique_ptr<TVeskXMLDoc> TVeskXMLDoc::CreateName(QByteArrayView rootName, TDebugComponent* owner) {
  return std::make_unique<TVeskXMLDoc>(owner, true, false, true, rootName);
}

// Drops the nodes by hand so that the symbol table and the rest of the document are still alive
// while node destructors run.
TVeskXMLDoc::~TVeskXMLDoc() { m_rootNodes.reset(); }

// The constructor calls this and ResetContent does not, so Clear and New keep options that were
// changed since.
void TVeskXMLDoc::ApplyDefaultOptions() {
  m_directCloseTag = "/>";
  m_dropCommentsOnParse = false;
  m_eolStyle = TsdEolStyle::CRLF;
  m_floatAllowScientific = true;
  m_floatSignificantDigits = 6;
  m_externalCodepage = 0;
  m_externalEncoding = TsdStringEncoding::UTF8;
  m_fixStructuralErrors = false;
  m_indentString = "\t";
  m_nodeClosingStyle = TsdNodeClosingStyle::Close;
  m_splitSecondDigits = 0;
  m_xmlFormat = TVeskXMLFormatType::Preserve;
  m_useLocalBias = false;
  m_writeOnDefault = true;
  m_binaryMethod = TsdXmlBinaryMethod::DefaultMethod;
  m_aesKeyHex = TVeskSettings::Get(kXmlAesKeyHexSetting).toLatin1();
}

// Builds the starting content in document order: declaration, DOCTYPE, root. With all three flags
// false the document is left without nodes. A unique_ptr holds each node while it is filled, and
// the list owns it from Add on.
void TVeskXMLDoc::ResetContent(bool hasDeclaration, bool hasDocType, bool hasRoot) {
  // The nodes go before the table whose IDs they hold.
  m_rootNodes->Clear();
  m_symbolTable.Clear();
  if (hasDeclaration) {
    auto declaration = std::make_unique<TsdDeclaration>(this);
    declaration->SetVersion("1.0");
    declaration->SetEncoding("utf-8");
    m_rootNodes->Add(declaration.release());
  }
  if (hasDocType) {
    auto docType = std::make_unique<TsdDocType>(this);
    docType->SetName(m_rootName);
    docType->ExternalID()->SetValue("SYSTEM");
    m_rootNodes->Add(docType.release());
  }
  if (hasRoot) {
    std::unique_ptr<TVeskXMLNode> root = RootNodeClass()(this);
    root->SetName(m_rootName);
    m_rootNodes->Add(root.release());
  }
}

void TVeskXMLDoc::Clear() { ResetContent(m_hasDeclaration, m_hasDocType, m_hasRoot); }

// Sets the flag for good: later calls of Clear bring the declaration back too.
void TVeskXMLDoc::New() {
  m_hasDeclaration = true;
  Clear();
}

TsdNodeClass TVeskXMLDoc::RootNodeClass() const { return NodeClassForType(TsdElementType::Element); }

// ---- views ----

TsdDeclaration* TVeskXMLDoc::Declaration() const { return FirstRoot<TsdDeclaration>(TsdElementType::Declaration); }

TsdDocType* TVeskXMLDoc::DocType() const { return FirstRoot<TsdDocType>(TsdElementType::DocType); }

// The list takes over the node. An empty list gives position min(1, 0) = 0; otherwise the node
// lands right after the first root node, which keeps a declaration in front.
void TVeskXMLDoc::InsertAtRootPositionOne(TVeskXMLNode* node) {
  m_rootNodes->Insert(std::min(1, m_rootNodes->Count()), node);
}

// Asking may change the document: a missing style sheet is made and inserted. The unique_ptr lets
// go only after the insertion, and the returned pointer belongs to the list.
TsdStyleSheet* TVeskXMLDoc::StyleSheet() {
  if (auto* styleSheet = FirstRoot<TsdStyleSheet>(TsdElementType::Stylesheet)) return styleSheet;
  auto styleSheet = std::make_unique<TsdStyleSheet>(this);
  InsertAtRootPositionOne(styleSheet.get());
  return styleSheet.release();
}

int TVeskXMLDoc::RootContainerCount() const {
  int count = 0;
  for (int i = 0; i < m_rootNodes->Count(); ++i)
    count += dynamic_cast<TsdContainerNode*>(m_rootNodes->Items(i)) ? 1 : 0;
  return count;
}

TsdContainerNode* TVeskXMLDoc::RootContainers(int index) const {
  if (index < 0) return nullptr;
  // index drops at containers only, as && stops before it for other nodes. For index 1 the first
  // container finds 1 and leaves 0, the second finds 0 and is returned.
  for (int i = 0; i < m_rootNodes->Count(); ++i)
    if (auto* container = dynamic_cast<TsdContainerNode*>(m_rootNodes->Items(i)); container && index-- == 0)
      return container;
  return nullptr;
}

QByteArray TVeskXMLDoc::CommentString() const {
  const TVeskXMLNode* comment = m_rootNodes->ByType(TsdElementType::Comment);
  return comment ? comment->Value() : QByteArray();
}

// Changes the first root comment. Empty text makes no new comment, but an existing one stays with
// an empty value.
void TVeskXMLDoc::SetCommentString(QByteArrayView text) {
  TVeskXMLNode* comment = m_rootNodes->ByType(TsdElementType::Comment);
  if (!comment) {
    if (text.isEmpty()) return;
    auto made = std::make_unique<TsdComment>(this);
    InsertAtRootPositionOne(made.get());
    comment = made.release();
  }
  comment->SetValue(text);
}

QByteArray TVeskXMLDoc::VersionString() const {
  const auto* declaration = dynamic_cast<const TsdDeclaration*>(m_rootNodes->Items(0));
  return declaration && declaration->ElementType() == TsdElementType::Declaration ? declaration->Version()
                                                                                   : QByteArray();
}

void TVeskXMLDoc::SetVersionString(QByteArrayView version) {
  // Without a declaration in front the current version reads as empty, so setting an empty one
  // ends here and creates nothing.
  if (version == VersionString()) return;
  TVeskXMLNode* first = m_rootNodes->Items(0);
  if (first && first->ElementType() == TsdElementType::Declaration) {
    static_cast<TsdDeclaration*>(first)->SetVersion(version);
  } else if (!version.isEmpty()) {
    DeclarationOrNew()->SetVersion(version);
  }
}

// A new declaration goes to position 0, because Charset and VersionString look nowhere else and
// XML allows nothing before it.
TsdDeclaration* TVeskXMLDoc::DeclarationOrNew() {
  TVeskXMLNode* first = m_rootNodes->Items(0);
  if (first && first->ElementType() == TsdElementType::Declaration) return static_cast<TsdDeclaration*>(first);
  auto declaration = std::make_unique<TsdDeclaration>(this);
  m_rootNodes->Insert(0, declaration.get());
  return declaration.release();
}

// The next node is looked up after the handler returns, so a handler must not free the node it is
// given. A null sender prevents the walk just as a missing handler does.
void TVeskXMLDoc::ForEach(TsdObject* sender, const TsdXmlNodeEvent& event) const {
  if (!event || !sender) return;
  for (TVeskXMLNode* node = FindFirst(); node; node = FindNext(node)) event(sender, node);
}

bool TVeskXMLDoc::IsEmpty() const {
  const TVeskXMLNode* root = Root();
  return !root || root->IsClear();
}

void TVeskXMLDoc::RemoveWhitespace() {
  // Containers are gathered before anything is deleted, because FindNext has to go on from a node
  // that is still in the tree.
  std::vector<TVeskXMLNode*> containers;
  for (TVeskXMLNode* node = FindFirst(); node; node = FindNext(node))
    if (dynamic_cast<TsdContainerNode*>(node)) containers.push_back(node);
  for (TVeskXMLNode* container : containers) {
    // Counts down so that a deletion shifts only children already handled.
    for (int i = container->NodeCount() - 1; i >= 0; --i) {
      TVeskXMLNode* child = container->Nodes(i);
      if (child->ElementType() == TsdElementType::WhiteSpace) {
        container->NodeDelete(i);
      } else if (typeid(*child) == typeid(TsdCharData)) {
        // The exact typeid match keeps other classes derived from TsdCharData from being trimmed.
        auto* text = static_cast<TsdCharData*>(child);
        bool shorter = false;
        const QByteArray trimmed = TrimBlanksFlag(text->StoredValue(), shorter);
        if (trimmed.isEmpty())
          container->NodeDelete(i);
        else if (shorter)
          text->SetStoredValue(trimmed);
      }
    }
  }
  // XML has no place for text at root level, so here the looser dynamic_cast drops derived classes
  // as well.
  for (int i = m_rootNodes->Count() - 1; i >= 0; --i)
    if (dynamic_cast<TsdCharData*>(m_rootNodes->Items(i))) m_rootNodes->Delete(i);
}

// ---- options with rules ----

void TVeskXMLDoc::SetExternalCodepage(int codepage) {
  if (codepage == m_externalCodepage) return;
  // The name is looked up before anything is set, so an unknown code page leaves encoding, code
  // page and declaration as they were.
  const QByteArray name = CodepageName(codepage);
  if (name.isEmpty()) {
    DoDebugOut(this, TsdWarnStyle::Fail, "external codepage \"" + QByteArray::number(codepage) + "\" not found");
    return;
  }
  m_externalCodepage = codepage;
  // Ansi stands unless a TsdStringEncoding has this very code page. The loop has no break, so
  // among several matches the last one wins.
  m_externalEncoding = TsdStringEncoding::Ansi;
  for (int e = 0; e <= int(TsdStringEncoding::EBCDIC); ++e)
    if (EncodingCodepage(TsdStringEncoding(e)) == codepage) m_externalEncoding = TsdStringEncoding(e);
  DeclarationOrNew()->SetEncoding(name);
}

// Takes no shortcut for an equal encoding: setting the one already in force still renews the code
// page and the declaration. An encoding without a code page is refused with nothing changed.
void TVeskXMLDoc::SetExternalEncoding(TsdStringEncoding encoding) {
  const int codepage = EncodingCodepage(encoding);
  if (codepage == 0) {
    DoDebugOut(this, TsdWarnStyle::Fail,
               "external encoding \"" + EncodingName(encoding) + "\" is not allowed (use ExternalCodepage)");
    return;
  }
  m_externalEncoding = encoding;
  m_externalCodepage = codepage;
  DeclarationOrNew()->SetEncoding(EncodingName(encoding));
}

QByteArray TVeskXMLDoc::Charset() const {
  const TVeskXMLNode* first = m_rootNodes->Items(0);
  return first && first->ElementType() == TsdElementType::Declaration
             ? static_cast<const TsdDeclaration*>(first)->Encoding()
             : QByteArray();
}

// Unlike SetExternalCodepage this refuses no name except an empty one: the text goes into the
// declaration as given, and encoding and code page are then looked up from it.
void TVeskXMLDoc::SetCharset(QByteArrayView name) {
  if (name.isEmpty() || name == Charset()) return;
  DeclarationOrNew()->SetEncoding(name);
  m_externalCodepage = CodepageByName(name, 65001);
  m_externalEncoding = EncodingByName(name);
}

// Leaving Preserve strips blanks from the tree, and returning to it later does not bring them
// back. A change between other formats leaves the nodes alone.
void TVeskXMLDoc::SetXmlFormat(TVeskXMLFormatType value) {
  if (value == m_xmlFormat) return;
  if (m_xmlFormat == TVeskXMLFormatType::Preserve) RemoveWhitespace();
  m_xmlFormat = value;
}

// False changes nothing; to leave Preserve, name another format in SetXmlFormat.
void TVeskXMLDoc::SetPreserveWhiteSpace(bool value) {
  if (value) SetXmlFormat(TVeskXMLFormatType::Preserve);
}

// ---- factories ----

std::unique_ptr<TsdAttribute> TVeskXMLDoc::AttrText(QByteArrayView name, QByteArrayView value) {
  auto attribute = std::make_unique<TsdAttribute>(this);
  attribute->SetName(name);
  attribute->SetValue(value);
  return attribute;
}

std::unique_ptr<TsdAttribute> TVeskXMLDoc::AttrInt(QByteArrayView name, std::int32_t value) {
  return AttrText(name, IntToXmlText(value));
}

std::unique_ptr<TsdAttribute> TVeskXMLDoc::AttrInt64(QByteArrayView name, std::int64_t value) {
  return AttrText(name, Int64ToXmlText(value));
}

std::unique_ptr<TsdAttribute> TVeskXMLDoc::AttrHex(QByteArrayView name, std::uint32_t value, int digits) {
  return AttrHex(name, std::uint64_t{value}, digits);
}

// digits is a minimum width: 255 with 4 gives $00FF, while 0x12345 with 4 gives $12345, because
// rightJustified pads but does not cut by default.
std::unique_ptr<TsdAttribute> TVeskXMLDoc::AttrHex(QByteArrayView name, std::uint64_t value, int digits) {
  return AttrText(name, '$' + QByteArray::number(qulonglong(value), 16).toUpper().rightJustified(digits, '0'));
}

// Six digits and scientific notation are fixed here, whatever the document's float options say.
std::unique_ptr<TsdAttribute> TVeskXMLDoc::AttrFloat(QByteArrayView name, double value) {
  return AttrFloat(name, value, 6, true);
}

std::unique_ptr<TsdAttribute> TVeskXMLDoc::AttrFloat(QByteArrayView name, double value, int significantDigits,
                                                     bool allowScientific) {
  return AttrText(name, FloatToXmlText(value, significantDigits, allowScientific));
}

std::unique_ptr<TsdAttribute> TVeskXMLDoc::AttrDateTime(QByteArrayView name, TsdDateTime value) {
  return AttrText(name, DateTimeToXmlText(value, true, true, m_splitSecondDigits, false));
}

std::unique_ptr<TsdAttribute> TVeskXMLDoc::AttrBool(QByteArrayView name, bool value) {
  return AttrText(name, BoolToXmlText(value));
}

// The other NodeNew functions end here. The caller owns the node until it is added to a tree. A
// type without a node class gives null, so callers that pass a type must check the result.
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewTextTypeAttr(QByteArrayView name, QByteArrayView value,
                                                               TsdElementType type, Attributes attributes,
                                                               SubNodes subNodes) {
  const TsdNodeClass make = NodeClassForType(type);
  if (!make) return nullptr;
  std::unique_ptr<TVeskXMLNode> node = make(this);
  // Kinds without a name or value of their own refuse even an empty one.
  if (!name.isEmpty()) node->SetName(name);
  if (!value.isEmpty()) node->SetValue(value);
  node->AttributesAdd(attributes);
  node->NodesAdd(subNodes);
  return node;
}

namespace {

// Notes the raw pointer before ownership moves on, so a caller that nests the result in another
// call can still reach the node. It is null if no node was made, and dangles once the owner frees
// the node.
std::unique_ptr<TVeskXMLNode> GiveOut(std::unique_ptr<TVeskXMLNode> made, TVeskXMLNode*& node) {
  node = made.get();
  return made;
}

}  // namespace

// clang-format off
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNew(QByteArrayView name, SubNodes subNodes) {
  return NodeNewTextTypeAttr(name, {}, TsdElementType::Element, {}, subNodes);
}
// The Ex forms call their namesake and add the out pointer through GiveOut, with no other
// difference.
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewEx(QByteArrayView name, TVeskXMLNode*& node, SubNodes subNodes) {
  return GiveOut(NodeNew(name, subNodes), node);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewType(QByteArrayView name, TsdElementType type, SubNodes subNodes) {
  return NodeNewTextTypeAttr(name, {}, type, {}, subNodes);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewTypeEx(QByteArrayView name, TsdElementType type, TVeskXMLNode*& node,
                                                         SubNodes subNodes) {
  return GiveOut(NodeNewType(name, type, subNodes), node);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewAttr(QByteArrayView name, Attributes attributes, SubNodes subNodes) {
  return NodeNewTextTypeAttr(name, {}, TsdElementType::Element, attributes, subNodes);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewAttrEx(QByteArrayView name, TVeskXMLNode*& node,
                                                         Attributes attributes, SubNodes subNodes) {
  return GiveOut(NodeNewAttr(name, attributes, subNodes), node);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewText(QByteArrayView name, QByteArrayView value, SubNodes subNodes) {
  return NodeNewTextTypeAttr(name, value, TsdElementType::Element, {}, subNodes);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewTextEx(QByteArrayView name, QByteArrayView value,
                                                         TVeskXMLNode*& node, SubNodes subNodes) {
  return GiveOut(NodeNewText(name, value, subNodes), node);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewTextType(QByteArrayView name, QByteArrayView value,
                                                           TsdElementType type, SubNodes subNodes) {
  return NodeNewTextTypeAttr(name, value, type, {}, subNodes);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewTextTypeEx(QByteArrayView name, QByteArrayView value,
                                                             TsdElementType type, TVeskXMLNode*& node,
                                                             SubNodes subNodes) {
  return GiveOut(NodeNewTextType(name, value, type, subNodes), node);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewTextAttr(QByteArrayView name, QByteArrayView value,
                                                           Attributes attributes, SubNodes subNodes) {
  return NodeNewTextTypeAttr(name, value, TsdElementType::Element, attributes, subNodes);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewTextAttrEx(QByteArrayView name, QByteArrayView value,
                                                             TVeskXMLNode*& node, Attributes attributes,
                                                             SubNodes subNodes) {
  return GiveOut(NodeNewTextAttr(name, value, attributes, subNodes), node);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewTextTypeAttrEx(QByteArrayView name, QByteArrayView value,
                                                                 TsdElementType type, TVeskXMLNode*& node,
                                                                 Attributes attributes, SubNodes subNodes) {
  return GiveOut(NodeNewTextTypeAttr(name, value, type, attributes, subNodes), node);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewInt(QByteArrayView name, std::int32_t value, SubNodes subNodes) {
  return NodeNewTextTypeAttr(name, IntToXmlText(value), TsdElementType::Element, {}, subNodes);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewIntEx(QByteArrayView name, std::int32_t value, TVeskXMLNode*& node,
                                                        SubNodes subNodes) {
  return GiveOut(NodeNewInt(name, value, subNodes), node);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewIntType(QByteArrayView name, std::int32_t value,
                                                          TsdElementType type, SubNodes subNodes) {
  return NodeNewTextTypeAttr(name, IntToXmlText(value), type, {}, subNodes);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewIntTypeEx(QByteArrayView name, std::int32_t value,
                                                            TsdElementType type, TVeskXMLNode*& node,
                                                            SubNodes subNodes) {
  return GiveOut(NodeNewIntType(name, value, type, subNodes), node);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewIntAttr(QByteArrayView name, std::int32_t value,
                                                          Attributes attributes, SubNodes subNodes) {
  return NodeNewTextTypeAttr(name, IntToXmlText(value), TsdElementType::Element, attributes, subNodes);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewIntAttrEx(QByteArrayView name, std::int32_t value,
                                                            TVeskXMLNode*& node, Attributes attributes,
                                                            SubNodes subNodes) {
  return GiveOut(NodeNewIntAttr(name, value, attributes, subNodes), node);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewIntTypeAttr(QByteArrayView name, std::int32_t value,
                                                              TsdElementType type, Attributes attributes,
                                                              SubNodes subNodes) {
  return NodeNewTextTypeAttr(name, IntToXmlText(value), type, attributes, subNodes);
}
std::unique_ptr<TVeskXMLNode> TVeskXMLDoc::NodeNewIntTypeAttrEx(QByteArrayView name, std::int32_t value,
                                                                TsdElementType type, TVeskXMLNode*& node,
                                                                Attributes attributes, SubNodes subNodes) {
  return GiveOut(NodeNewIntTypeAttr(name, value, type, attributes, subNodes), node);
}
// clang-format on

QByteArray TVeskXMLDoc::EncodeBase64(QByteArrayView source, QByteArrayView controlChars) {
  return InsertControlChars(EncodeBase64Text(source), controlChars, 76);
}

// A failure gives an empty array and is told apart only by the handler, which gets a null sender
// and must allow for it. Exceptions other than EsdFileFormatError pass through.
QByteArray TVeskXMLDoc::DecodeBase64(QByteArrayView source, const TsdDebugEvent& onDebug) {
  try {
    return DecodeBase64Text(source);
  } catch (const EsdFileFormatError&) {
    if (onDebug) onDebug(nullptr, TsdWarnStyle::Fail, "error while calculating streamlength");
    return {};
  }
}

// ---- loading and saving ----

namespace {

constexpr std::int64_t kChunkSize = 256;

// Loading does not consult this test, so a document may hold an encoding that SaveToStream then
// refuses.
bool WritableEncoding(TsdStringEncoding encoding) {
  return encoding == TsdStringEncoding::Ansi || encoding == TsdStringEncoding::UTF8 ||
         encoding == TsdStringEncoding::UTF16BE || encoding == TsdStringEncoding::UTF16LE;
}

QByteArray UnsupportedEncodingMessage(TsdStringEncoding encoding) {
  return "unsupported encoding (" + EncodingName(encoding) + ")";
}

}  // namespace

void TVeskXMLDoc::LoadFromStream(TsdStream& stream) {
  // The nodes go before the table whose IDs they hold.
  m_rootNodes->Clear();
  m_symbolTable.Clear();
  // The destructor reports the stream's full size on each way out, the early return for binary and
  // exceptions included. Destructors are noexcept by default, so a progress handler must not throw
  // here.
  struct ProgressAtEnd {
    TVeskXMLDoc& document;
    TsdStream& stream;
    ~ProgressAtEnd() { document.DoProgress(stream.Size()); }
  } progressAtEnd{*this, stream};
  // The position is noted so that the probe can be undone and the real reader starts at the same
  // byte, which needs a seekable stream.
  const std::int64_t start = stream.Position();
  char head[5] = {};
  const std::int64_t headSize = stream.Read(head, sizeof head);
  stream.Seek(start, TsdStream::SeekOrigin::Beginning);
  // The mark $BXM must have at least one byte after it. Four bytes or fewer go to the text parser,
  // even if they are the mark itself.
  if (headSize > 4 && std::memcmp(head, "$BXM", 4) == 0) {
    TsdFastMemStream memory;
    memory.LoadFromStream(stream);
    LoadFromBinaryStream(memory);
    return;
  }
  TsdXmlParser parser(stream, kChunkSize, this);
  parser.ReadDocument(*this);
  m_externalEncoding = parser.Encoding();
  m_externalCodepage = parser.CodePage();
  // Where the parser names an encoding but no code page, it is derived. Ansi stays at 0, as that
  // name alone fixes no code page.
  if (m_externalCodepage == 0 && m_externalEncoding != TsdStringEncoding::Ansi)
    m_externalCodepage = EncodingCodepage(m_externalEncoding);
  m_externalBomInfo = parser.BomInfo();
}

// A file that cannot be opened throws before LoadFromStream clears anything, so the old content
// survives.
void TVeskXMLDoc::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EsdXmlError(QStringLiteral("cannot open file \"%1\": %2").arg(fileName, file.errorString()));
  TsdDeviceStream stream(file);
  LoadFromStream(stream);
}

void TVeskXMLDoc::ReadFromString(QByteArrayView value) {
  // The parser reads the caller's bytes where they are.
  TsdViewStream stream(value);
  LoadFromStream(stream);
}

// Returns the number of body bytes, or 0 after reporting a failure. The document is replaced only
// after a complete answer with a 2xx status; a 404 page, for instance, is not parsed and leaves
// the old content. Exceptions of the parser are not caught here.
std::int64_t TVeskXMLDoc::LoadFromURL(const QString& url) {
  const auto fail = [&] {
    DoDebugOut(this, TsdWarnStyle::Fail, "Cannot open URL " + url.toUtf8());
    return std::int64_t(0);
  };
  // Requests need the event loop of the application object.
  if (!QCoreApplication::instance()) {
    DoDebugOut(this, TsdWarnStyle::Fail, "Unable to initialize WinInet");
    return 0;
  }
  // As every web request of the program: https only, within the answer cap
  // and the timeouts of the settings (VeskNetwork.h).
  TVeskHttpsOptions options = TVeskHttpsOptions::FromSettings();
  options.Headers = {{"User-Agent", "nativexml"}};
  QByteArray body;
  // The lambda holds body by reference, so body is declared first and outlives get.
  TVeskHttpsGet get(QUrl(url), options, [&body](const QByteArray& part) {
    body += part;
    return true;
  });
  WaitFor(get);
  if (get.End() != TVeskHttpsEnd::Answered || get.StatusCode() < 200 || get.StatusCode() >= 300) return fail();
  ReadFromString(body);
  return body.size();
}

// An encoding that cannot be written is reported and nothing reaches the stream. No exception
// tells the caller, so one that must know has to test beforehand, as SaveToFile does.
void TVeskXMLDoc::SaveToStream(TsdStream& stream) {
  if (!WritableEncoding(m_externalEncoding)) {
    DoDebugOut(this, TsdWarnStyle::Fail, UnsupportedEncodingMessage(m_externalEncoding));
    return;
  }
  TsdXmlWriter writer(this, stream, kChunkSize);
  // The qualified name picks the base class's Write and the encoding is not set yet, so the two
  // bytes of the mark go out as they are.
  if (m_externalEncoding == TsdStringEncoding::UTF16BE) writer.TsdBufferWriter::Write("\xFE\xFF", 2);
  if (m_externalEncoding == TsdStringEncoding::UTF16LE) writer.TsdBufferWriter::Write("\xFF\xFE", 2);
  writer.SetEncoding(m_externalEncoding, m_externalCodepage);
  writer.WriteDocument();
}

void TVeskXMLDoc::SaveToFile(const QString& fileName) {
  // The whole text is made before the file is touched, and the file is
  // replaced only once it is all on disk.
  if (!WritableEncoding(m_externalEncoding)) {
    // SaveToStream would merely report this and leave the text empty, and that empty text would
    // then replace the file; the exception prevents it.
    const QByteArray message = UnsupportedEncodingMessage(m_externalEncoding);
    DoDebugOut(this, TsdWarnStyle::Fail, message);
    throw EsdXmlError(QString::fromUtf8(message));
  }
  TsdFastMemStream text;
  SaveToStream(text);
  text.SaveToFile(fileName);
}

// Saves as for any stream, then decodes the bytes by the same encoding. An encoding that
// SaveToStream refuses gives an empty string.
QString TVeskXMLDoc::WriteToString() {
  TsdStringStream stream;
  SaveToStream(stream);
  const QByteArray bytes = stream.DataString();
  switch (m_externalEncoding) {
    case TsdStringEncoding::UTF16LE:
    case TsdStringEncoding::UTF16BE: {
      const bool bigEndian = m_externalEncoding == TsdStringEncoding::UTF16BE;
      QString text;
      text.reserve(bytes.size() / 2);
      // Starts at 2 to skip the byte order mark. In FE FF 00 41 the unit is (0x00 << 8) | 0x41 =
      // U+0041; little endian takes the second byte as the high one. Surrogate pairs stay two
      // units, as QString holds them.
      for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text.append(QChar(bigEndian ? char16_t((first << 8) | second) : char16_t((second << 8) | first)));
      }
      return text;
    }
    case TsdStringEncoding::Ansi:
      if (m_externalCodepage != 65001) {
        // The converters read a CR as a line break; the text keeps the CRs
        // it was written with.
        QString text;
        const QList<QByteArray> lines = bytes.split('\r');
        // The bytes a CR LF b split into a and LF b; each piece is converted alone, with a CR put
        // back between them.
        for (qsizetype i = 0; i < lines.size(); ++i) {
          if (i > 0) text += u'\r';
          text += Utf8ToWide(AnsiToUtf8Text(lines[i], m_externalCodepage));
        }
        return text;
      }
      break;
    default:
      break;
  }
  return Utf8ToWide(bytes);
}

// A method other than the default earns a warning but no refusal, and the caller goes on with the
// coder.
void TVeskXMLDoc::PrepareBinaryCoder(TsdBinaryXml& coder) {
  coder.SetDocument(this);
  if (m_binaryMethod != TsdXmlBinaryMethod::DefaultMethod)
    DoDebugOut(this, TsdWarnStyle::Warn, "binary method not available (check compiler defines)");
}

void TVeskXMLDoc::SaveToBinaryStream(TsdStream& stream) {
  TsdBinaryXml coder(this);
  PrepareBinaryCoder(coder);
  coder.SaveToStream(stream);
}

void TVeskXMLDoc::SaveToBinaryFile(const QString& fileName) {
  TsdBinaryXml coder(this);
  PrepareBinaryCoder(coder);
  coder.SaveToFile(fileName);
}

void TVeskXMLDoc::LoadFromBinaryStream(TsdStream& stream) {
  TsdBinaryXml coder(this);
  PrepareBinaryCoder(coder);
  coder.LoadFromStream(stream);
  // The declaration decides the encoding of later text saves; without one the earlier values stay.
  // LoadFromStream relies on this, since its binary branch returns before its own encoding steps.
  if (const TsdDeclaration* declaration = Declaration()) {
    const QByteArray encoding = declaration->Encoding();
    m_externalEncoding = EncodingByName(encoding);
    m_externalCodepage = CodepageByName(encoding, 65001);
  }
}

void TVeskXMLDoc::LoadFromBinaryFile(const QString& fileName) {
  TsdBinaryXml coder(this);
  PrepareBinaryCoder(coder);
  coder.LoadFromFile(fileName);
}

int TVeskXMLDoc::Canonicalize() {
  TsdXmlCanonicalizer canonicalizer(this);
  return canonicalizer.Canonicalize(*this);
}

// Ignores the external encoding: no SetEncoding, no byte order mark and no refusal.
// WriteToLocalUnicodeString reads the result as UTF-8.
QByteArray TVeskXMLDoc::WriteToLocalString() {
  TsdStringStream stream;
  {
    // The block ends the writer's life before the string is taken, so output held back until then
    // is not missed.
    TsdXmlWriter writer(this, stream, kChunkSize);
    writer.WriteDocument();
  }
  return stream.DataString();
}

QString TVeskXMLDoc::WriteToLocalUnicodeString() { return Utf8ToWide(WriteToLocalString()); }

// Puts what substitute parses to in the node's place and returns the first new node. A node
// without a parent gives null, as there is no child list to work on.
TVeskXMLNode* TVeskXMLDoc::ParseSubstituteContentFromNode(TVeskXMLNode* node, QByteArrayView substitute) {
  if (!node || !node->Parent()) return nullptr;
  TVeskXMLNode* parent = node->Parent();
  auto* container = dynamic_cast<TsdContainerNode*>(parent);
  // Index and value role are read while the node is still in the list; after NodeRemove they can
  // no longer be found.
  const int index = parent->NodeIndexOf(node);
  const bool wasValue = container && container->ValueIndex() == index;
  parent->NodeRemove(node);
  const int countBefore = parent->NodeCount();
  TsdStringStream stream(substitute);
  TsdXmlParser parser(stream, kChunkSize, this);
  TVeskXMLNode* first = parser.ReadSubstitute(*this, *parent);
  // The parser appends; what it read moves to where the node stood.
  const int added = parent->NodeCount() - countBefore;
  // If the child at index 1 of four is replaced, countBefore is 3 and two new nodes arrive at 3
  // and 4, then move to 1 and 2. Each move leaves the next one at countBefore + k. If the node
  // stood last, index equals countBefore and nothing has to move.
  if (index < countBefore) {
    for (int k = 0; k < added; ++k) {
      TVeskXMLNode* moved = parent->NodeExtract(parent->Nodes(countBefore + k));
      parent->NodeInsert(index + k, moved);
    }
  }
  // Looked up after the moves, because only then does the first new node have its final position.
  if (wasValue && first) container->SetValueIndex(parent->NodeIndexOf(first));
  return first;
}

// Calling an empty std::function throws, so this hook and the two below test theirs first.
void TVeskXMLDoc::DoNodeNew(TVeskXMLNode* node) {
  if (m_onNodeNew) m_onNodeNew(this, node);
}

void TVeskXMLDoc::DoNodeLoaded(TVeskXMLNode* node) {
  if (m_onNodeLoaded) m_onNodeLoaded(this, node);
}

void TVeskXMLDoc::DoProgress(std::int64_t position) {
  if (m_onProgress) m_onProgress(this, position);
}

}  // namespace Kvarn::Framework
