#pragma once

#include "VeskXmlDebug.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace Kvarn::inline Framework {

class TsdStream;

/// `TsdSymbol`: one text of a document's symbol table.
class TsdSymbol : public TsdObject {
public:
  TsdSymbol(QByteArray bytes, std::int32_t id, std::uint32_t style = 0)
      : m_first(std::move(bytes)), m_id(id), m_symbolStyle(style) {}

  std::int32_t ID() const { return m_id; }
  std::uint32_t Freq() const { return m_freq; }
  std::uint32_t SymbolStyle() const { return m_symbolStyle; }
  qsizetype CharCount() const { return m_first.size(); }
  const QByteArray& AsString() const { return m_first; }

private:
  friend class TsdSymbolTable;
  QByteArray m_first;
  std::int32_t m_id;
  std::uint32_t m_freq = 0;
  std::uint32_t m_symbolStyle;
  std::size_t m_hash = 0;
};

/// `TsdSymbolTable`: every name and text of a document, stored once. IDs are
/// dense and 1-based in the order the texts were first added; 0 is the empty
/// text. Equal texts share the ID they were first added with (a symbol loaded
/// twice from a stream is the one exception: it keeps a second ID, and
/// `AddString` gives the first).
class TsdSymbolTable : public TDebugComponent {
public:
  explicit TsdSymbolTable(TDebugComponent* owner = nullptr) : TDebugComponent(owner) {}

  std::int32_t AddString(QByteArrayView text);
  /// Empty text for 0 and below; the warning "string ID not found" and empty
  /// text above `SymbolCount`.
  QByteArray GetString(std::int32_t id);
  std::int32_t SymbolCount() const { return static_cast<std::int32_t>(m_byID.size()); }
  /// Valid until the next symbol is added.
  const TsdSymbol* Symbol(std::int32_t id) const;

  void Clear();
  void ClearFrequency();
  /// Ignores an ID outside the table.
  void IncrementFrequency(std::int32_t id);
  /// Sorts the symbols by descending use and renumbers them; returns the map
  /// old ID -> new ID, `SymbolCount` + 1 entries (entry 0 is 0).
  std::vector<std::int32_t> SortByFrequency();
  /// The number of leading symbols used more than once after the last sort.
  std::int32_t PluralSymbolCount() const { return m_pluralSymbolCount; }

  /// Style, byte count (both cardinals) and bytes. An ID <= 0 gives the Fail
  /// message "symbol ID <= 0", one above the count "symbol ID not found";
  /// nothing is written then.
  void SaveSymbol(TsdStream& stream, std::int32_t id);
  /// The count, then symbols 1 to `count`.
  void SaveToStream(TsdStream& stream, std::int32_t count);
  void SaveToFile(const QString& fileName);
  /// Reads one symbol and appends it; a text already present gives the Fail
  /// message "duplicate symbol!". Returns the new ID.
  std::int32_t LoadSymbol(TsdStream& stream);
  /// Appends a symbol read from a stream, as `LoadSymbol` does.
  std::int32_t AddLoadedSymbol(QByteArrayView bytes, std::uint32_t style);
  /// Replaces the table by the count and symbols of `stream`. A count that
  /// the bytes left cannot hold gives the Fail message "symbol count beyond
  /// the data" and an empty table; a symbol cut by the end of the stream
  /// raises EsdFileFormatError.
  void LoadFromStream(TsdStream& stream);
  void LoadFromFile(const QString& fileName);

private:
  std::int32_t Append(QByteArray bytes, std::uint32_t style, std::size_t hash);
  /// The slot of `text`: the one holding its first ID, or the empty one
  /// where it would go.
  std::size_t FindSlot(QByteArrayView text, std::size_t hash) const;
  /// Makes room for one more text in the index.
  void Reserve();

  std::vector<TsdSymbol> m_byID;  // symbol n at n - 1
  // The first ID of each text, by hash, in open addressing with linear
  // probing; 0 is an empty slot. Its size is a power of two, at most half
  // full. A text loaded twice keeps its second ID out of it.
  std::vector<std::int32_t> m_slots;
  std::size_t m_indexed = 0;
  std::int32_t m_pluralSymbolCount = 0;
};

}  // namespace Kvarn::Framework
