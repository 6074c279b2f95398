#include "VeskXmlSymbols.h"

#include "VeskXmlBinary.h"
#include "VeskXmlSort.h"
#include "VeskXmlStreams.h"

namespace Morvex {

std::int32_t TsdSymbolTable::Append(QByteArray bytes, std::uint32_t style) {
  const auto id = static_cast<std::int32_t>(m_byID.size() + 1);
  m_byID.push_back(std::make_unique<TsdSymbol>(std::move(bytes), id, style));
  return id;
}

std::int32_t TsdSymbolTable::AddString(QByteArrayView text) {
  if (text.isEmpty()) return 0;
  // Most texts are there already: the look-up key borrows the bytes.
  const auto found = m_bySymbol.constFind(QByteArray::fromRawData(text.data(), text.size()));
  if (found != m_bySymbol.constEnd()) return found.value();
  const QByteArray bytes = text.toByteArray();
  const std::int32_t id = Append(bytes, 0);
  m_bySymbol.insert(bytes, id);
  return id;
}

QByteArray TsdSymbolTable::GetString(std::int32_t id) {
  if (id <= 0) return {};
  if (id > SymbolCount()) {
    DoDebugOut(this, TsdWarnStyle::Warn, "string ID not found");
    return {};
  }
  return m_byID[id - 1]->m_first;
}

const TsdSymbol* TsdSymbolTable::Symbol(std::int32_t id) const {
  return id > 0 && id <= SymbolCount() ? m_byID[id - 1].get() : nullptr;
}

void TsdSymbolTable::Clear() {
  m_byID.clear();
  m_bySymbol.clear();
  m_pluralSymbolCount = 0;
}

void TsdSymbolTable::ClearFrequency() {
  for (auto& symbol : m_byID) symbol->m_freq = 0;
}

void TsdSymbolTable::IncrementFrequency(std::int32_t id) {
  if (id > 0 && id <= SymbolCount()) ++m_byID[id - 1]->m_freq;
}

std::vector<std::int32_t> TsdSymbolTable::SortByFrequency() {
  const auto count = static_cast<std::int64_t>(m_byID.size());
  MiddlePivotQuickSort(
      count,
      [this](std::int64_t a, std::int64_t b) {
        // Descending use: a symbol used more sorts first.
        const std::uint32_t fa = m_byID[a]->m_freq;
        const std::uint32_t fb = m_byID[b]->m_freq;
        return fa > fb ? -1 : fa < fb ? 1 : 0;
      },
      [this](std::int64_t a, std::int64_t b) { std::swap(m_byID[a], m_byID[b]); });
  std::vector<std::int32_t> newIDs(m_byID.size() + 1, 0);
  m_pluralSymbolCount = 0;
  while (m_pluralSymbolCount < count && m_byID[m_pluralSymbolCount]->m_freq > 1) ++m_pluralSymbolCount;
  for (std::int64_t i = 0; i < count; ++i) {
    TsdSymbol& symbol = *m_byID[i];
    newIDs[symbol.m_id] = static_cast<std::int32_t>(i + 1);
    symbol.m_id = static_cast<std::int32_t>(i + 1);
  }
  for (auto it = m_bySymbol.begin(); it != m_bySymbol.end(); ++it) it.value() = newIDs[it.value()];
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
  const TsdSymbol& symbol = *m_byID[id - 1];
  WriteCardinal(stream, symbol.m_symbolStyle);
  WriteCardinal(stream, static_cast<std::uint32_t>(symbol.m_first.size()));
  WriteStreamText(stream, symbol.m_first);
}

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
  const std::uint32_t style = ReadCardinal(stream);
  const std::uint32_t length = ReadCardinal(stream);
  QByteArray bytes = ReadStreamText(stream, length);
  const std::int32_t id = Append(bytes, style);
  if (m_bySymbol.contains(bytes))
    DoDebugOut(this, TsdWarnStyle::Fail, "duplicate symbol!");
  else
    m_bySymbol.insert(std::move(bytes), id);
  return id;
}

void TsdSymbolTable::LoadFromStream(TsdStream& stream) {
  Clear();
  const std::uint32_t count = ReadCardinal(stream);
  for (std::uint32_t i = 0; i < count; ++i) LoadSymbol(stream);
}

void TsdSymbolTable::LoadFromFile(const QString& fileName) {
  TsdFastMemStream memory;
  memory.LoadFromFile(fileName);
  LoadFromStream(memory);
}

}  // namespace Morvex
