/*
 * Gives each distinct text a small number, finds it again through a hash index, and writes the set
 * to a binary stream or reads it back. Symbols lie in a vector in ID order, and the index holds
 * IDs rather than pointers, so growth of the vector does not disturb it. Sorting by use renumbers
 * the symbols, so uses must be counted before it, and IDs kept elsewhere must then go through the
 * map it returns.
 */
#include "VeskXmlSymbols.h"

#include "VeskXmlBinary.h"
#include "VeskXmlErrors.h"
#include "VeskXmlSort.h"
#include "VeskXmlStreams.h"

#include <QHashFunctions>

#include <cstring>

namespace Kvarn::inline Framework {

namespace {

// Seeded per process, so that no text can be made to collide on purpose.
std::size_t HashOf(QByteArrayView text) { return qHash(text, QHashSeed::globalSeed()); }

// A cardinal of a symbol: the stream ending inside it is a cut table, as a
// text cut short is. Five bytes with a sixth announced read as they come.
std::uint32_t SymbolCardinal(TsdStream& stream) {
  const std::int64_t before = stream.Position();
  bool complete = false;
  const std::uint32_t value = ReadCardinal(stream, &complete);
  if (!complete && stream.Position() - before < 5)
    throw EsdFileFormatError(QStringLiteral("missing data in binary stream"));
  return value;
}

}  // namespace

// Stores the symbol without touching the index; the callers enter the ID in m_slots and count it
// in m_indexed.
std::int32_t TsdSymbolTable::Append(QByteArray bytes, std::uint32_t style, std::size_t hash) {
  const auto id = static_cast<std::int32_t>(m_byID.size() + 1);
  m_byID.emplace_back(std::move(bytes), id, style);
  m_byID.back().m_hash = hash;
  return id;
}

// Needs an empty slot, which Reserve secures beforehand: probing ends at a match or at a 0, so in
// a full index the search for an absent text would not end.
std::size_t TsdSymbolTable::FindSlot(QByteArrayView text, std::size_t hash) const {
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::int32_t id = m_slots[slot];
    if (id == 0) return slot;
    const TsdSymbol& symbol = m_byID[std::size_t(id - 1)];
    if (symbol.m_hash == hash && symbol.m_first.size() == text.size() &&
        std::memcmp(symbol.m_first.constData(), text.data(), std::size_t(text.size())) == 0)
      return slot;
  }
}

// Starts at 64 slots and doubles. In 64 slots the 32nd text still fits (32 * 2 = 64), while the
// 33rd needs 66 and moves the index to 128.
void TsdSymbolTable::Reserve() {
  if ((m_indexed + 1) * 2 <= m_slots.size()) return;
  std::vector<std::int32_t> old(std::max<std::size_t>(m_slots.size() * 2, 64), 0);
  old.swap(m_slots);
  const std::size_t mask = m_slots.size() - 1;
  for (const std::int32_t id : old) {
    if (id == 0) continue;
    // Indexed texts are distinct, so the hash kept in the symbol is enough and no text is
    // compared.
    std::size_t slot = m_byID[std::size_t(id - 1)].m_hash & mask;
    while (m_slots[slot] != 0) slot = (slot + 1) & mask;
    m_slots[slot] = id;
  }
}

std::int32_t TsdSymbolTable::AddString(QByteArrayView text) {
  if (text.isEmpty()) return 0;
  // Must come before FindSlot, because growing the index moves the slots.
  Reserve();
  const std::size_t hash = HashOf(text);
  const std::size_t slot = FindSlot(text, hash);
  if (m_slots[slot] != 0) return m_slots[slot];
  const std::int32_t id = Append(text.toByteArray(), 0, hash);
  m_slots[slot] = id;
  ++m_indexed;
  return id;
}

QByteArray TsdSymbolTable::GetString(std::int32_t id) {
  if (id <= 0) return {};
  if (id > SymbolCount()) {
    DoDebugOut(this, TsdWarnStyle::Warn, "string ID not found");
    return {};
  }
  return m_byID[std::size_t(id - 1)].m_first;
}

const TsdSymbol* TsdSymbolTable::Symbol(std::int32_t id) const {
  return id > 0 && id <= SymbolCount() ? &m_byID[std::size_t(id - 1)] : nullptr;
}

void TsdSymbolTable::Clear() {
  m_byID.clear();
  m_slots.clear();
  m_indexed = 0;
  m_pluralSymbolCount = 0;
}

void TsdSymbolTable::ClearFrequency() {
  for (TsdSymbol& symbol : m_byID) symbol.m_freq = 0;
}

void TsdSymbolTable::IncrementFrequency(std::int32_t id) {
  if (id > 0 && id <= SymbolCount()) ++m_byID[std::size_t(id - 1)].m_freq;
}

// Uses of 1, 5 and 0 for IDs 1, 2 and 3 give the order 2, 1, 3, the map {0, 2, 1, 3} and one
// plural symbol.
std::vector<std::int32_t> TsdSymbolTable::SortByFrequency() {
  const auto count = static_cast<std::int64_t>(m_byID.size());
  MiddlePivotQuickSort(
      count,
      [this](std::int64_t a, std::int64_t b) {
        // Descending use: a symbol used more sorts first.
        const std::uint32_t fa = m_byID[std::size_t(a)].m_freq;
        const std::uint32_t fb = m_byID[std::size_t(b)].m_freq;
        return fa > fb ? -1 : fa < fb ? 1 : 0;
      },
      [this](std::int64_t a, std::int64_t b) { std::swap(m_byID[std::size_t(a)], m_byID[std::size_t(b)]); });
  std::vector<std::int32_t> newIDs(m_byID.size() + 1, 0);
  m_pluralSymbolCount = 0;
  while (m_pluralSymbolCount < count && m_byID[std::size_t(m_pluralSymbolCount)].m_freq > 1) ++m_pluralSymbolCount;
  for (std::int64_t i = 0; i < count; ++i) {
    TsdSymbol& symbol = m_byID[std::size_t(i)];
    // The swaps moved m_id along with its symbol, so it still holds the old number and must be
    // read before it is overwritten.
    newIDs[std::size_t(symbol.m_id)] = static_cast<std::int32_t>(i + 1);
    symbol.m_id = static_cast<std::int32_t>(i + 1);
  }
  // A slot depends on the hash and not on the ID, so the index keeps its layout and takes just the
  // new numbers.
  for (std::int32_t& id : m_slots)
    if (id != 0) id = newIDs[std::size_t(id)];
  return newIDs;
}

void TsdSymbolTable::SaveSymbol(TsdStream& stream, std::int32_t id) {
  if (id <= 0) {
    DoDebugOut(this, TsdWarnStyle::Fail, "symbol ID <= 0");
    return;
  }
  if (id > SymbolCount()) {
    DoDebugOut(this, TsdWarnStyle::Fail, "symbol ID not found");
    return;
  }
  const TsdSymbol& symbol = m_byID[std::size_t(id - 1)];
  WriteCardinal(stream, symbol.m_symbolStyle);
  WriteCardinal(stream, static_cast<std::uint32_t>(symbol.m_first.size()));
  WriteStreamText(stream, symbol.m_first);
}

// The count goes out first, so it must not exceed SymbolCount. A smaller one saves a prefix, which
// after SortByFrequency holds the most used symbols.
void TsdSymbolTable::SaveToStream(TsdStream& stream, std::int32_t count) {
  WriteCardinal(stream, static_cast<std::uint32_t>(std::max(count, 0)));
  for (std::int32_t id = 1; id <= count; ++id) SaveSymbol(stream, id);
}

void TsdSymbolTable::SaveToFile(const QString& fileName) {
  TsdFastMemStream memory;
  SaveToStream(memory, SymbolCount());
  memory.SaveToFile(fileName);
}

std::int32_t TsdSymbolTable::LoadSymbol(TsdStream& stream) {
  const std::uint32_t style = SymbolCardinal(stream);
  const std::uint32_t length = SymbolCardinal(stream);
  return AddLoadedSymbol(ReadStreamText(stream, length), style);
}

// A duplicate is still appended, so that later symbols keep the ID of their place in the stream.
// Loading "a", "b", "a" gives IDs 1, 2 and 3 with two texts in the index.
std::int32_t TsdSymbolTable::AddLoadedSymbol(QByteArrayView bytes, std::uint32_t style) {
  Reserve();
  const std::size_t hash = HashOf(bytes);
  const std::size_t slot = FindSlot(bytes, hash);
  const bool duplicate = m_slots[slot] != 0;
  const std::int32_t id = Append(bytes.toByteArray(), style, hash);
  if (duplicate) {
    DoDebugOut(this, TsdWarnStyle::Fail, "duplicate symbol!");
  } else {
    m_slots[slot] = id;
    ++m_indexed;
  }
  return id;
}

void TsdSymbolTable::LoadFromStream(TsdStream& stream) {
  Clear();
  const std::uint32_t count = SymbolCardinal(stream);
  // A symbol takes two bytes at least, its style and its length.
  const std::int64_t left = stream.Size() - stream.Position();
  // With 7 bytes left at most 3 symbols fit, so a count of 4 is refused before any symbol is read.
  if (left >= 0 && count > left / 2) {
    DoDebugOut(this, TsdWarnStyle::Fail, "symbol count beyond the data");
    return;
  }
  // An exception from a cut symbol leaves the symbols read before it in the table.
  for (std::uint32_t i = 0; i < count; ++i) LoadSymbol(stream);
}

void TsdSymbolTable::LoadFromFile(const QString& fileName) {
  TsdFastMemStream memory;
  memory.LoadFromFile(fileName);
  LoadFromStream(memory);
}

}  // namespace Kvarn::Framework
