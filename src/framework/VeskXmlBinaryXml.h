#pragma once

#include "VeskXmlDebug.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace Kvarn::inline Framework {

class TVeskXMLDoc;
class TVeskXMLNode;
class TsdContainerNode;
class TsdFastMemStream;
class TsdStream;

/// `TVeskXMLCoderEvent`: (StreamIn, StreamOut, CodecSize) → the coder's
/// four-character name.
using TVeskXMLCoderEvent = std::function<QByteArray(TsdStream& in, TsdStream& out, std::int64_t codecSize)>;

/// `TsdBinaryXml`: a document's tree and symbol table in the binary form
/// beginning with "$BXM", for one load or save.
///
/// Saving numbers the symbols by frequency for the output only: the
/// document's table and its nodes' IDs are left as they were.
///
/// Loading trusts nothing it reads. Counts are checked against the bytes
/// left before anything is made of them, references against the table,
/// depths against a fixed limit; a stream that breaks any of these stops the
/// load with a Fail and leaves the nodes read so far, each container holding
/// the children it got, its direct nodes first and its value index valid or
/// -1.
class TsdBinaryXml : public TDebugComponent {
public:
  static constexpr std::uint32_t kVersion = 2;
  /// Containers nested deeper stop a load.
  static constexpr int kMaxDepth = 1024;

  explicit TsdBinaryXml(TVeskXMLDoc* owner);

  TVeskXMLDoc* Document() const { return m_document; }
  void SetDocument(TVeskXMLDoc* document) { m_document = document; }
  void SetOnEncode(TVeskXMLCoderEvent event) { m_onEncode = std::move(event); }
  void SetOnDecode(TVeskXMLCoderEvent event) { m_onDecode = std::move(event); }

  virtual void SaveToStream(TsdStream& stream);
  virtual void LoadFromStream(TsdStream& stream);
  void SaveToFile(const QString& fileName);
  void LoadFromFile(const QString& fileName);

private:
  // ---- saving ----
  void NumberSymbols();
  void WriteReference(TsdStream& stream, std::int32_t id);
  void WriteContainerData(TsdStream& stream, const TsdContainerNode& container);
  void WriteNode(TsdStream& stream, const TVeskXMLNode& node);
  void Encode(TsdStream& stream, TsdFastMemStream& plain, std::int64_t coderNamePosition);

  // ---- loading ----
  struct ContainerData {
    std::uint32_t childCount = 0;
    std::uint32_t directCount = 0;
    std::int64_t valueIndex = -1;
  };
  /// The header's cardinals, read from the stream.
  std::uint32_t ReadCardinalChecked(TsdStream& stream);
  // The payload is read from the bytes between `m_at` and `m_end`.
  std::uint32_t Cardinal();
  std::int64_t Left() const { return m_end - m_at; }
  std::int64_t PayloadPosition() const { return m_base + (m_at - m_begin); }
  /// A symbol reference, or an inline symbol added to the table: its ID.
  std::int32_t ReadSymbolID();
  bool ReadContainerData(ContainerData& data);
  bool LoadSymbols();
  void LoadTree();
  TVeskXMLNode* ReadNode(std::uint32_t type, ContainerData& data);
  void Fail(const QByteArray& message);

  TVeskXMLDoc* m_document;
  TVeskXMLCoderEvent m_onEncode;
  TVeskXMLCoderEvent m_onDecode;
  /// The new symbol ID by old symbol ID, for the output of one save.
  std::vector<std::int32_t> m_newIDs;
  /// The old symbol ID by new one, 1 to `m_pluralCount`.
  std::vector<std::int32_t> m_tableIDs;
  std::int32_t m_pluralCount = 0;
  bool m_failed = false;
  std::int64_t m_nodeCount = 0;
  const unsigned char* m_begin = nullptr;
  const unsigned char* m_at = nullptr;
  const unsigned char* m_end = nullptr;
  std::int64_t m_base = 0;  // the payload stream's position at m_begin
};

}  // namespace Kvarn::Framework
