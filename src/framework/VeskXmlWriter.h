#pragma once

#include "VeskXmlConvert.h"
#include "VeskXmlDebug.h"
#include "VeskXmlStreams.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>

namespace Kvarn::inline Framework {

class TVeskXMLDoc;
class TVeskXMLNode;
class TsdCharData;
class TsdContainerNode;
class TsdQuotedText;

/// `TsdXmlWriter`: writes nodes as XML text to a stream, in chunks. Nodes
/// give it UTF-8; it passes their bytes on in its encoding: UTF-8
/// unchanged, ANSI through the code page ("?" for what the page lacks, with
/// one warning), UTF-16 in either byte order. Any other encoding writes
/// nothing and fails once. An ANSI text without a code page (0 or 65001) is
/// written as UTF-8, as it was read.
///
/// Trees are written without recursion on the machine stack.
class TsdXmlWriter : public TsdBufferWriter {
public:
  TsdXmlWriter(TVeskXMLDoc* owner, TsdStream& target, std::int64_t chunkSize);
  ~TsdXmlWriter() override;

  TsdStringEncoding Encoding() const { return m_encoding; }
  int CodePage() const { return m_codePage; }
  /// Raises EsdUnsupportedEncoding for an ANSI page no converter handles.
  void SetEncoding(TsdStringEncoding encoding, int codePage);

  /// Writes UTF-8 bytes in the writer's encoding.
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  void WriteText(QByteArrayView text) { Write(text.data(), text.size()); }
  /// Bytes passed on so far, in the writer's encoding.
  std::int64_t OutputPosition() const { return m_written; }

  /// Every root node in order, with progress at the start and the end.
  void WriteDocument();
  /// The XML text of `node` and all it holds.
  void WriteNode(const TVeskXMLNode& node);
  /// The children of `container` from `first` on, one after the other.
  void WriteChildren(const TsdContainerNode& container, int first);
  /// Ends the text: a stateful code page returns to its initial state. The
  /// destructor does it too.
  void Finish();

private:
  void Report(TsdWarnStyle style, const QByteArray& message);
  QByteArray Indent(int depth) const;
  QByteArray LineBreak() const;
  void Progress();
  /// A stored text in the document's line-break style.
  void WriteStored(const TsdCharData& text);
  void WriteQuoted(const TsdQuotedText& text);
  void WriteAttributes(const TsdContainerNode& container, int count);
  void WriteLeaf(const TVeskXMLNode& node, int depth);
  /// Writes the start of an element; true when its content follows.
  bool OpenElement(const TsdContainerNode& element, int depth, bool& hasContainers);
  void CloseElement(const TsdContainerNode& element, int depth, bool hasContainers);

  TVeskXMLDoc* m_owner;
  TsdStringEncoding m_encoding = TsdStringEncoding::UTF8;
  int m_codePage = 0;
  std::unique_ptr<TsdAnsiEncoder> m_ansi;
  TsdConvertState m_utf8State;
  QByteArray m_rawBuffer;  // the converted form of one piece
  std::int64_t m_written = 0;
  bool m_substitutionReported = false;
  bool m_unsupportedReported = false;
  bool m_finished = false;
};

}  // namespace Kvarn::Framework
