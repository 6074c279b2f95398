/*
 * Writes a document's tree and symbol table as one binary stream and rebuilds them from it. The
 * stream holds a cookie, a version and a coder name, then the payload: the symbols used more than
 * once, the node records in document order and an end marker. Saving counts the symbol uses first,
 * because the records refer to symbols by new numbers. Loading reads the payload through m_at and
 * m_end; the first Fail sets m_failed, after which further reads return 0 and the load stops.
 * WriteNode and ReadNode must keep the same field order.
 */
#include "VeskXmlBinaryXml.h"

#include "VeskXmlBinary.h"
#include "VeskXmlDoc.h"
#include "VeskXmlErrors.h"
#include "VeskXmlNodes.h"
#include "VeskXmlSort.h"
#include "VeskXmlStreams.h"
#include "VeskXmlSymbols.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Kvarn::inline Framework {

namespace {

// Neither this nor kPlainCoder ends in a zero byte, so both are written and compared with an
// explicit length of 4.
constexpr char kCookie[4] = {'$', 'B', 'X', 'M'};
constexpr char kPlainCoder[4] = {'n', 'o', 'n', 'e'};
// Stands where a node's type would, so it also bounds the valid types: a greater value is refused
// on loading.
constexpr std::uint32_t kEndMarker = std::uint32_t(TsdElementType::EndTag);
constexpr int kProgressInterval = 100;

template <typename... Args>
QByteArray Format(const char* format, Args... args) {
  return QString::asprintf(format, args...).toUtf8();
}

// Decides for both directions whether a record carries container data, and whether a node may be
// cast to TsdContainerNode. A type added here changes the stream format.
bool IsContainerType(TsdElementType type) {
  switch (type) {
    case TsdElementType::Element:
    case TsdElementType::Declaration:
    case TsdElementType::Stylesheet:
    case TsdElementType::DocType:
    case TsdElementType::DtdElement:
    case TsdElementType::DtdAttList:
    case TsdElementType::DtdEntity:
    case TsdElementType::DtdNotation:
      return true;
    default:
      return false;
  }
}

// These types share one record layout, a name and a closing style, and are accessed through
// TsdElement. DocType has a name too but its own layout; Declaration and Stylesheet have only the
// container data.
bool IsNamedContainerType(TsdElementType type) {
  return type == TsdElementType::Element || type == TsdElementType::DtdElement ||
         type == TsdElementType::DtdAttList || type == TsdElementType::DtdEntity ||
         type == TsdElementType::DtdNotation;
}

void WriteBytes(TsdStream& stream, const void* bytes, std::int64_t count) {
  if (stream.Write(bytes, count) != count) throw EsdFileFormatError(QStringLiteral("cannot write to the stream"));
}

// Held at 0 when the position lies beyond the end, so callers never get a negative count.
std::int64_t BytesLeft(TsdStream& stream) { return std::max<std::int64_t>(stream.Size() - stream.Position(), 0); }

/// Calls `visit` for every node below `roots` in document order (a node
/// before its children), without recursion.
template <typename Visit>
void WalkDocument(const TsdNodeList& roots, Visit&& visit) {
  // One container on the path from the root to the current node, with the index of the child to
  // visit next.
  struct Level {
    const TVeskXMLNode* container;
    int next;
  };
  std::vector<Level> levels;
  for (int r = 0; r < roots.Count(); ++r) {
    const TVeskXMLNode* root = roots.Items(r);
    visit(*root);
    if (root->NodeCount() > 0) levels.push_back({root, 0});
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.next >= level.container->NodeCount()) {
        levels.pop_back();
        continue;
      }
      // The child is fetched and the index advanced before the push below, which may move the
      // vector's elements and leave `level` dangling.
      const TVeskXMLNode* child = level.container->Nodes(level.next++);
      visit(*child);
      if (child->NodeCount() > 0) levels.push_back({child, 0});
    }
  }
}

/// The symbol IDs a node's record refers to, in record order.
template <typename Use>
void ForEachSymbol(const TVeskXMLNode& node, Use&& use) {
  // Must name the same IDs that WriteNode writes. A use left out here lowers the symbol's count,
  // and a symbol counted fewer than twice is written in full at each reference instead of once in
  // the table.
  const TsdElementType type = node.ElementType();
  if (IsNamedContainerType(type)) {
    use(static_cast<const TsdElement&>(node).NameID());
  } else if (type == TsdElementType::Attribute) {
    const auto& attribute = static_cast<const TsdAttribute&>(node);
    use(attribute.NameID());
    use(attribute.CoreValue()->ValueID());
  } else if (type == TsdElementType::DocType) {
    const auto& docType = static_cast<const TsdDocType&>(node);
    use(docType.NameID());
    use(docType.ExternalID()->ValueID());
    use(docType.SystemLiteral()->ValueID());
    use(docType.PubIDLiteral()->ValueID());
  } else if (dynamic_cast<const TsdCharData*>(&node)) {
    use(static_cast<const TsdCharData&>(node).ValueID());
  }
}

}  // namespace

TsdBinaryXml::TsdBinaryXml(TVeskXMLDoc* owner) : TDebugComponent(owner), m_document(owner) {}

// Records the failure as well as reporting it. The flag stays set until the next LoadFromStream,
// so a caller may read several fields in a row and test m_failed once.
void TsdBinaryXml::Fail(const QByteArray& message) {
  DoDebugOut(this, TsdWarnStyle::Fail, message);
  m_failed = true;
}

// ---- saving ----------------------------------------------------------------

void TsdBinaryXml::NumberSymbols() {
  TsdSymbolTable& table = m_document->SymbolTable();
  const std::int32_t count = table.SymbolCount();
  // Indexed directly by symbol ID. IDs start at 1, so slot 0 stays unused.
  std::vector<std::uint32_t> frequency(std::size_t(count) + 1, 0);
  WalkDocument(m_document->RootNodes(), [&](const TVeskXMLNode& node) {
    ForEachSymbol(node, [&](std::int32_t id) {
      // ID 0 means that the node has no symbol there, and it is not counted.
      if (id > 0 && id <= count) ++frequency[std::size_t(id)];
    });
  });
  // The order the table's own sort by frequency would give, on a list of
  // IDs instead of the live table.
  std::vector<std::int32_t> order(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) order[std::size_t(i)] = i + 1;
  MiddlePivotQuickSort(
      count,
      [&](std::int64_t a, std::int64_t b) {
        // The arguments are positions in `order`, not IDs, so each is looked up there first. The
        // more frequent symbol sorts first, which gives it a smaller number and so, at times, a
        // shorter cardinal.
        const std::uint32_t fa = frequency[std::size_t(order[std::size_t(a)])];
        const std::uint32_t fb = frequency[std::size_t(order[std::size_t(b)])];
        return fa > fb ? -1 : fa < fb ? 1 : 0;
      },
      [&](std::int64_t a, std::int64_t b) { std::swap(order[std::size_t(a)], order[std::size_t(b)]); });
  m_newIDs.assign(std::size_t(count) + 1, 0);
  m_tableIDs.assign(std::size_t(count) + 1, 0);
  // The list is sorted, so the first symbol used once or not at all ends the count. With
  // frequencies 1, 5 and 2 for the IDs 1, 2 and 3 the order is 2, 3, 1 and the plural count 2; ID
  // 2 becomes 1, ID 3 becomes 2 and ID 1 becomes 3.
  m_pluralCount = 0;
  while (m_pluralCount < count && frequency[std::size_t(order[std::size_t(m_pluralCount)])] > 1) ++m_pluralCount;
  for (std::int32_t i = 0; i < count; ++i) {
    m_newIDs[std::size_t(order[std::size_t(i)])] = i + 1;
    m_tableIDs[std::size_t(i) + 1] = order[std::size_t(i)];
  }
}

void TsdBinaryXml::WriteReference(TsdStream& stream, std::int32_t id) {
  // An ID outside the numbered range is written as if there were no symbol.
  const std::int32_t newID = id > 0 && id < std::int32_t(m_newIDs.size()) ? m_newIDs[std::size_t(id)] : 0;
  // The cardinal is the new ID plus one, since 0 announces a symbol written in place. With a
  // plural count of 2, new ID 2 is written as 3, no symbol as 1, and new ID 3 as 0 followed by the
  // symbol itself.
  if (newID <= m_pluralCount) {
    WriteCardinal(stream, std::uint32_t(newID) + 1);
    return;
  }
  WriteCardinal(stream, 0);
  m_document->SymbolTable().SaveSymbol(stream, id);
}

void TsdBinaryXml::WriteContainerData(TsdStream& stream, const TsdContainerNode& container) {
  WriteCardinal(stream, std::uint32_t(container.NodeCount()));
  WriteCardinal(stream, std::uint32_t(container.DirectNodeCount()));
  // A value index of -1, for none, is stored as 0, because a cardinal has no sign;
  // ReadContainerData takes the one off again.
  WriteCardinal(stream, std::uint32_t(container.ValueIndex() + 1));
}

void TsdBinaryXml::WriteNode(TsdStream& stream, const TVeskXMLNode& node) {
  const TsdElementType type = node.ElementType();
  WriteCardinal(stream, std::uint32_t(type));
  if (std::uint32_t(type) > kEndMarker) {
    DoDebugOut(this, TsdWarnStyle::Warn,
               Format("unknown %s \"%s\"", node.ElementTypeName().constData(), node.Name().constData()));
    return;
  }
  // The container data comes before the names, so that the loader knows the number of children
  // before anything else in the record.
  if (IsContainerType(type)) WriteContainerData(stream, static_cast<const TsdContainerNode&>(node));
  if (IsNamedContainerType(type)) {
    const auto& element = static_cast<const TsdElement&>(node);
    WriteReference(stream, element.NameID());
    WriteCardinal(stream, std::uint32_t(element.NodeClosingStyle()));
  } else if (type == TsdElementType::Attribute) {
    const auto& attribute = static_cast<const TsdAttribute&>(node);
    WriteReference(stream, attribute.NameID());
    WriteReference(stream, attribute.CoreValue()->ValueID());
    WriteCardinal(stream, std::uint32_t(attribute.CoreValue()->QuoteStyle()));
  } else if (type == TsdElementType::DocType) {
    const auto& docType = static_cast<const TsdDocType&>(node);
    WriteReference(stream, docType.NameID());
    WriteReference(stream, docType.ExternalID()->ValueID());
    WriteReference(stream, docType.SystemLiteral()->ValueID());
    WriteCardinal(stream, std::uint32_t(docType.SystemLiteral()->QuoteStyle()));
    WriteReference(stream, docType.PubIDLiteral()->ValueID());
    WriteCardinal(stream, std::uint32_t(docType.PubIDLiteral()->QuoteStyle()));
  } else if (type == TsdElementType::QuotedText) {
    const auto& text = static_cast<const TsdQuotedText&>(node);
    WriteReference(stream, text.ValueID());
    WriteCardinal(stream, std::uint32_t(text.QuoteStyle()));
  } else if (const auto* data = dynamic_cast<const TsdCharData*>(&node)) {
    WriteReference(stream, data->ValueID());
  }
}

void TsdBinaryXml::SaveToStream(TsdStream& stream) {
  WriteBytes(stream, kCookie, 4);
  WriteCardinal(stream, kVersion);
  // Kept so that Encode can come back and replace the name written next.
  const std::int64_t coderNamePosition = stream.Position();
  WriteBytes(stream, kPlainCoder, 4);
  // The loader reads the name and this byte together as five bytes.
  WriteBytes(stream, "\n", 1);

  // Has to run before the payload is written: the plural count, the table and the references all
  // depend on its numbering.
  NumberSymbols();
  // With a coder the payload is made apart, then coded into the stream.
  TsdFastMemStream plain;
  TsdStream& payload = m_onEncode ? static_cast<TsdStream&>(plain) : stream;
  TsdSymbolTable& table = m_document->SymbolTable();
  WriteCardinal(payload, std::uint32_t(m_pluralCount));
  // Written in the order of the new IDs, because the loader uses a reference less one directly as
  // a table ID. Another order would attach the wrong texts to the nodes.
  for (std::int32_t id = 1; id <= m_pluralCount; ++id) table.SaveSymbol(payload, m_tableIDs[std::size_t(id)]);
  m_nodeCount = 0;
  WalkDocument(m_document->RootNodes(), [&](const TVeskXMLNode& node) {
    WriteNode(payload, node);
    ++m_nodeCount;
  });
  // The root nodes are not counted anywhere in the stream, so this marker is what ends them.
  WriteCardinal(payload, kEndMarker);
  DoDebugOut(this, TsdWarnStyle::Info, Format("total node count: %lld", qlonglong(m_nodeCount)));
  if (m_onEncode) Encode(stream, plain, coderNamePosition);
  m_newIDs.clear();
  m_tableIDs.clear();
}

void TsdBinaryXml::Encode(TsdStream& stream, TsdFastMemStream& plain, std::int64_t coderNamePosition) {
  // Writing the payload left the position at its end; the coder has to start at the beginning.
  plain.Seek(0, TsdStream::SeekOrigin::Beginning);
  TsdFastMemStream coded;
  const QByteArray name = m_onEncode(plain, coded, plain.Size());
  // The header has room for exactly four bytes. With any other length the payload goes out
  // uncoded, which agrees with the name "none" already in the header.
  if (name.size() != 4) {
    DoDebugOut(this, TsdWarnStyle::Fail, "coder name length <> 4");
    plain.SaveToStream(stream);
    return;
  }
  // The name lies before the payload, so the stream must be able to seek: back to overwrite the
  // four bytes, then forward again to where the payload starts.
  const std::int64_t payloadStart = stream.Position();
  stream.Seek(coderNamePosition, TsdStream::SeekOrigin::Beginning);
  WriteBytes(stream, name.constData(), 4);
  stream.Seek(payloadStart, TsdStream::SeekOrigin::Beginning);
  // The loader reads this size first and hands it to the decoder as the length of the plain data.
  WriteCardinal(stream, std::uint32_t(plain.Size()));
  coded.SaveToStream(stream);
}

void TsdBinaryXml::SaveToFile(const QString& fileName) {
  // The document is built in memory first, so an exception raised while saving comes before the
  // file is touched.
  TsdFastMemStream memory;
  SaveToStream(memory);
  memory.SaveToFile(fileName);
}

// ---- loading ---------------------------------------------------------------

std::uint32_t TsdBinaryXml::ReadCardinalChecked(TsdStream& stream) {
  if (m_failed) return 0;
  bool complete = false;
  const std::int64_t before = stream.Position();
  const std::uint32_t value = ReadCardinal(stream, &complete);
  if (complete) return value;
  // An incomplete cardinal has two causes. Fewer than five bytes consumed means that the stream
  // ended, which stops the load; five mean that the last one still had bit 7 set.
  if (stream.Position() - before < 5) {
    Fail("unexpected end of binary stream");
    return 0;
  }
  // A sixth byte: the value counts as 0 and reading goes on after the five.
  DoDebugOut(this, TsdWarnStyle::Fail, "invalid cardinal reader");
  return 0;
}

// The same decoding as ReadCardinal, but on the payload bytes in memory. 0xAC 0x02 gives 44 + (2
// << 7) = 300.
std::uint32_t TsdBinaryXml::Cardinal() {
  if (m_failed) return 0;
  std::uint32_t value = 0;
  for (int index = 0; index < 5; ++index) {
    // Tested before each byte, since a cardinal may be cut off in the middle.
    if (m_at == m_end) {
      Fail("unexpected end of binary stream");
      return 0;
    }
    const unsigned char byte = *m_at++;
    // The fifth byte carries the top four bits; what lies above them is lost.
    value |= std::uint32_t(byte & 0x7F) << (7 * index);
    if ((byte & 0x80) == 0) return value;
  }
  // A sixth byte: the value counts as 0 and reading goes on after the five.
  DoDebugOut(this, TsdWarnStyle::Fail, "invalid cardinal reader");
  return 0;
}

std::int32_t TsdBinaryXml::ReadSymbolID() {
  const std::uint32_t reference = Cardinal();
  if (m_failed) return 0;
  TsdSymbolTable& table = m_document->SymbolTable();
  // The symbol stands in the record itself: a style, a length and that many bytes.
  if (reference == 0) {
    Cardinal();  // the style of a text, which only the table keeps
    const std::uint32_t length = Cardinal();
    if (m_failed) return 0;
    // Must come before m_at is moved, or it could pass m_end and Left would turn negative.
    if (length > Left()) {
      Fail("symbol length beyond the data");
      return 0;
    }
    const char* bytes = reinterpret_cast<const char*>(m_at);
    m_at += length;
    return table.AddString(QByteArrayView(bytes, qsizetype(length)));
  }
  // A reference of 1 gives 0, for no symbol. With 5 symbols in the table 1 to 6 are valid and 7
  // fails. The count is the current one, so it includes symbols added in place by earlier records.
  if (reference - 1 > std::uint32_t(table.SymbolCount())) {
    Fail(Format("symbol reference %u beyond the table", reference));
    return 0;
  }
  return std::int32_t(reference - 1);
}

bool TsdBinaryXml::ReadContainerData(ContainerData& data) {
  data.childCount = Cardinal();
  data.directCount = Cardinal();
  // Widened before the subtraction, so that 0 becomes -1 instead of wrapping round.
  data.valueIndex = std::int64_t(Cardinal()) - 1;
  if (m_failed) return false;
  // Every record takes two bytes at least.
  if (data.childCount > Left() / 2) {
    Fail("child count beyond the data");
    return false;
  }
  // The direct nodes are the first of the children, so there cannot be more of them than children.
  if (data.directCount > data.childCount) {
    Fail("direct node count above the child count");
    return false;
  }
  // For a container without children only -1 passes.
  if (data.valueIndex >= std::int64_t(data.childCount)) {
    Fail("value index outside the children");
    return false;
  }
  return true;
}

bool TsdBinaryXml::LoadSymbols() {
  TsdSymbolTable& table = m_document->SymbolTable();
  const std::uint32_t count = Cardinal();
  if (m_failed) return false;
  // Each symbol takes at least a style byte and a length byte, so a count above half the bytes
  // left cannot be true. 10 bytes allow at most 5 symbols.
  if (count > Left() / 2) {
    Fail("symbol count beyond the data");
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t style = Cardinal();
    const std::uint32_t length = Cardinal();
    if (m_failed) return false;
    if (length > Left()) {
      Fail("symbol length beyond the data");
      return false;
    }
    // Unlike a symbol within a record, one from the table is added together with its style.
    table.AddLoadedSymbol(QByteArrayView(reinterpret_cast<const char*>(m_at), qsizetype(length)), style);
    m_at += length;
  }
  return true;
}

// Reads the rest of a record whose type the caller has already consumed and checked. Returns a
// node that the caller owns, or nullptr after a failure; `data` is filled for container types
// only.
TVeskXMLNode* TsdBinaryXml::ReadNode(std::uint32_t type, ContainerData& data) {
  const auto elementType = TsdElementType(type);
  // Held here so that the early returns below free the node.
  std::unique_ptr<TVeskXMLNode> node = NodeClassForType(elementType)(m_document);
  // Checks the number before it is cast to an enumeration; `limit` is the greatest value allowed.
  const auto readStyle = [&](std::uint32_t limit) {
    const std::uint32_t style = Cardinal();
    if (style > limit && !m_failed) Fail(Format("invalid style %u", style));
    return style;
  };
  // The IDs read are checked against the table, so they are set as they are.
  if (IsContainerType(elementType) && !ReadContainerData(data)) return nullptr;
  if (IsNamedContainerType(elementType)) {
    const std::int32_t name = ReadSymbolID();
    const std::uint32_t closing = readStyle(2);
    // One test covers all the reads above, since they return 0 once something has failed. Nothing
    // is set on the node before it.
    if (m_failed) return nullptr;
    auto* element = static_cast<TsdElement*>(node.get());
    element->m_nameID = name;
    element->SetNodeClosingStyle(TsdNodeClosingStyle(closing));
  } else if (elementType == TsdElementType::Attribute) {
    const std::int32_t name = ReadSymbolID();
    const std::int32_t value = ReadSymbolID();
    const std::uint32_t quote = readStyle(1);
    if (m_failed) return nullptr;
    auto* attribute = static_cast<TsdAttribute*>(node.get());
    attribute->m_nameID = name;
    attribute->m_coreValue.m_valueID = value;
    attribute->m_coreValue.SetQuoteStyle(TsdQuoteCharStyle(quote));
  } else if (elementType == TsdElementType::DocType) {
    // The two quote styles stand between the IDs, each right after its literal, so these reads
    // cannot be regrouped.
    const std::int32_t name = ReadSymbolID();
    const std::int32_t externalID = ReadSymbolID();
    const std::int32_t system = ReadSymbolID();
    const std::uint32_t systemQuote = readStyle(1);
    const std::int32_t pubID = ReadSymbolID();
    const std::uint32_t pubIDQuote = readStyle(1);
    if (m_failed) return nullptr;
    auto* docType = static_cast<TsdDocType*>(node.get());
    docType->m_nameID = name;
    docType->m_externalID->m_valueID = externalID;
    docType->m_systemLiteral->m_valueID = system;
    docType->m_systemLiteral->SetQuoteStyle(TsdQuoteCharStyle(systemQuote));
    docType->m_pubIDLiteral->m_valueID = pubID;
    docType->m_pubIDLiteral->SetQuoteStyle(TsdQuoteCharStyle(pubIDQuote));
  } else if (elementType == TsdElementType::QuotedText) {
    const std::int32_t value = ReadSymbolID();
    const std::uint32_t quote = readStyle(1);
    if (m_failed) return nullptr;
    auto* text = static_cast<TsdQuotedText*>(node.get());
    text->m_valueID = value;
    text->SetQuoteStyle(TsdQuoteCharStyle(quote));
  } else if (auto* text = dynamic_cast<TsdCharData*>(node.get())) {
    const std::int32_t value = ReadSymbolID();
    if (m_failed) return nullptr;
    text->m_valueID = value;
  }
  return node.release();
}

void TsdBinaryXml::LoadTree() {
  // A container whose children are still being read; `remaining` counts those yet to come.
  struct Open {
    TsdContainerNode* container;
    ContainerData data;
    std::uint32_t remaining;
  };
  std::vector<Open> open;
  // The value index refers to a child by position, so it is set when the level is closed and not
  // when the container is created.
  const auto finish = [](Open& level) { level.container->SetValueIndex(int(level.data.valueIndex)); };
  m_nodeCount = 0;
  while (!m_failed) {
    const std::uint32_t type = Cardinal();
    if (m_failed || type == kEndMarker) break;
    if (type > kEndMarker) {
      Fail(Format("unknown element type %u", type));
      break;
    }
    ContainerData data;
    TVeskXMLNode* node = ReadNode(type, data);
    if (!node) break;
    // Owns the node until the tree takes it; a break before that frees it. `node` stays usable
    // after the release.
    std::unique_ptr<TVeskXMLNode> owned(node);
    if (open.empty()) {
      m_document->RootNodes().Add(owned.release());
    } else {
      Open& parent = open.back();
      const int index = parent.container->NodeCount();
      // The position alone tells the kind. With 5 children and a direct count of 2, children 0 and
      // 1 must be attributes or white space, and 2 to 4 may be anything but attributes.
      const bool direct = std::uint32_t(index) < parent.data.directCount;
      const TsdElementType kind = node->ElementType();
      const bool directKind = kind == TsdElementType::Attribute || kind == TsdElementType::WhiteSpace;
      if ((direct && !directKind) || (!direct && kind == TsdElementType::Attribute)) {
        Fail("node out of place among the direct nodes");
        break;
      }
      parent.container->InsertAt(index, owned.release(), direct);
      --parent.remaining;
    }
    if (++m_nodeCount % kProgressInterval == 0) m_document->DoProgress(PayloadPosition());
    if (IsContainerType(TsdElementType(type)) && data.childCount > 0) {
      // Only containers with children take up a level. With 1024 of them open, the next one stops
      // the load, though it is already in the tree itself.
      if (open.size() >= std::size_t(kMaxDepth)) {
        Fail(Format("containers nested deeper than %d levels", kMaxDepth));
        break;
      }
      open.push_back({static_cast<TsdContainerNode*>(node), data, data.childCount});
      // The new level still waits for its first child, so there is nothing to close yet.
      continue;
    }
    if (IsContainerType(TsdElementType(type))) static_cast<TsdContainerNode*>(node)->SetValueIndex(-1);
    // One node may close several levels. When a text is the only child of b, and b the only child
    // of a, both are at 0 after the text, because a was counted down when b was added.
    while (!open.empty() && open.back().remaining == 0) {
      finish(open.back());
      open.pop_back();
    }
  }
  // Levels are still open here after a failure or an early end marker; they get their value index
  // too.
  while (!open.empty()) {
    finish(open.back());
    open.pop_back();
  }
  DoDebugOut(this, TsdWarnStyle::Info, Format("total node count: %lld", qlonglong(m_nodeCount)));
}

void TsdBinaryXml::LoadFromStream(TsdStream& stream) {
  m_failed = false;
  char cookie[4] = {};
  // Problems in the header end the load before ResetContent, so the document keeps its content.
  if (stream.Read(cookie, 4) != 4 || std::memcmp(cookie, kCookie, 4) != 0) {
    DoDebugOut(this, TsdWarnStyle::Fail, "invalid binary xml stream");
    return;
  }
  const std::uint32_t version = ReadCardinalChecked(stream);
  if (m_failed) return;
  if (version > kVersion) {
    DoDebugOut(this, TsdWarnStyle::Fail, "incompatible binary version");
    return;
  }
  if (version < kVersion)
    DoDebugOut(this, TsdWarnStyle::Warn,
               Format("loading binary version=%u, current version=%u", version, kVersion));
  char coder[5] = {};
  // Four bytes of name and the separator after them; only the name is compared.
  if (stream.Read(coder, 5) != 5) {
    DoDebugOut(this, TsdWarnStyle::Fail, "unexpected end of binary stream");
    return;
  }
  // The payload is read as bytes: in place from a stream in memory, else
  // from a copy. The stream is left after what was read.
  TsdStream* payload = &stream;
  TsdFastMemStream decoded;
  if (std::memcmp(coder, kPlainCoder, 4) != 0) {
    if (!m_onDecode) {
      DoDebugOut(this, TsdWarnStyle::Fail, "OnDecode event unassigned");
      return;
    }
    bool complete = false;
    const std::uint32_t plainSize = ReadCardinal(stream, &complete);
    if (!complete) throw EsdFileFormatError(QStringLiteral("invalid cardinal reader"));
    // The decoded payload is read from a stream of its own: the caller's
    // stream is never written to.
    TsdFastMemStream coded;
    // All the bytes left count as coded data, so the caller's stream ends up at its end.
    const QByteArray rest = ReadStreamText(stream, BytesLeft(stream));
    if (!rest.isEmpty()) WriteBytes(coded, rest.constData(), rest.size());
    coded.Seek(0, TsdStream::SeekOrigin::Beginning);
    m_onDecode(coded, decoded, plainSize);
    DoDebugOut(this, TsdWarnStyle::Info,
               Format("coder name: %s, compressed size: %lld, plain size: %u", QByteArray(coder, 4).constData(),
                      qlonglong(rest.size()), plainSize));
    // m_base is taken from the position below, so the decoded data has to be rewound first.
    decoded.Seek(0, TsdStream::SeekOrigin::Beginning);
    payload = &decoded;
  }
  // Declared outside the branch because m_begin may point into it until the load is over.
  QByteArray copy;
  // Lets PayloadPosition turn a place in memory back into a stream position: 10 bytes read from a
  // payload that began at 9 give 19.
  m_base = payload->Position();
  if (auto* memory = dynamic_cast<TsdFastMemStream*>(payload)) {
    m_begin = reinterpret_cast<const unsigned char*>(memory->Memory()) + m_base;
    m_end = m_begin + BytesLeft(*payload);
  } else {
    copy = ReadStreamText(*payload, BytesLeft(*payload));
    m_begin = reinterpret_cast<const unsigned char*>(copy.constData());
    m_end = m_begin + copy.size();
  }
  m_at = m_begin;

  m_document->ResetContent(false, false, false);
  if (LoadSymbols()) {
    m_document->DoProgress(PayloadPosition());
    LoadTree();
  }
  // With a coder this moves `decoded` and not the caller's stream.
  payload->Seek(PayloadPosition(), TsdStream::SeekOrigin::Beginning);
  // `copy` and `decoded` go away on return, so no pointer into them may stay behind.
  m_begin = m_at = m_end = nullptr;
}

void TsdBinaryXml::LoadFromFile(const QString& fileName) {
  // A stream in memory lets LoadFromStream read the payload in place, without a second copy.
  TsdFastMemStream memory;
  memory.LoadFromFile(fileName);
  LoadFromStream(memory);
}

}  // namespace Kvarn::Framework
