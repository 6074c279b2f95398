/*
 * Keeps names with interface references in a vector, and moves them to and from comma text and
 * memory-map images. One binary search serves sorted look-ups and sorted insertion; it relies on
 * the items already being in CompareNames order when the sorted flag is set, and setting the flag
 * does not establish that order. An unsorted list appends, and looks names up one by one.
 * OnCompareEqual, when set, can order equal names during insertion and sorting.
 */
#include "stMetaData.h"

#include <algorithm>

namespace Kvarn::inline SecureStorage {
namespace {

// Case counts: "B" comes before "a". Search and Sort share this order, which keeps a sorted list
// searchable.
std::int32_t CompareNames(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool NeedsQuotes(const std::string& aName) {
  return std::any_of(aName.begin(), aName.end(), [](char c) {
    return static_cast<unsigned char>(c) <= 32 || c == '"' || c == ',';
  });
}

bool IsBlank(char c) { return c != 0 && static_cast<unsigned char>(c) <= 32; }

}  // namespace

const tMappedClassOf<tNamedInterfaceList> tNamedInterfaceList::Class("tNamedInterfaceList", &tMappedObject::Class);

tNamedInterfaceList::tNamedInterfaceList(bool aUnassigned, tMappedClass aClass) : tMappedObject(aUnassigned, aClass) {}

tNamedInterfaceList::tItem& tNamedInterfaceList::Item(std::int32_t aIndex) {
  if (aIndex < 0 || aIndex >= Count()) throw eStringListError("List index out of bounds (" + std::to_string(aIndex) + ")");
  return fItems[std::size_t(aIndex)];
}

const tNamedInterfaceList::tItem& tNamedInterfaceList::Item(std::int32_t aIndex) const {
  return const_cast<tNamedInterfaceList*>(this)->Item(aIndex);
}

void tNamedInterfaceList::Insert(std::int32_t aIndex, const std::string& aStr, tRef<iBaseInterface> aObject) {
  if (aIndex < 0 || aIndex > Count()) throw eMappedObjectError("Internal error");
  fItems.insert(fItems.begin() + aIndex, tItem{aStr, std::move(aObject)});
}

// Leaves the match or the insertion point in aIndex. For "b" in b, b, b the first middle is 1:
// under dupAccept the search goes on to the left and ends at 0, otherwise low = 1 passes high = 0
// and the loop stops with 1.
bool tNamedInterfaceList::Search(const std::string& aStr, iBaseInterface* aObject, bool aAskEvent, std::int32_t& aIndex) {
  bool found = false;
  std::int32_t low = 0, high = Count() - 1;
  while (low <= high) {
    const std::int32_t middle = (low + high) / 2;
    const tItem& item = fItems[std::size_t(middle)];
    std::int32_t c = CompareNames(item.Name, aStr);
    if (c == 0 && aAskEvent && OnCompareEqual) {
      std::int32_t result = 0;
      OnCompareEqual(*this, aStr, aObject, item.Intf.Get(), result);
      // The event orders the new object against the listed one.
      c = -result;
    }
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) {
        found = true;
        if (fDuplicates != tDuplicates::dupAccept) low = middle;
      }
    }
  }
  aIndex = low;
  return found;
}

bool tNamedInterfaceList::Find(const std::string& aStr, std::int32_t& aIndex) const {
  // With aAskEvent false no handler is called and Search modifies nothing, so a const list can use
  // it.
  return const_cast<tNamedInterfaceList*>(this)->Search(aStr, nullptr, false, aIndex);
}

bool tNamedInterfaceList::Find(const std::string& aStr, iBaseInterface* aObject, std::int32_t& aIndex) {
  return Search(aStr, aObject, true, aIndex);
}

std::int32_t tNamedInterfaceList::AddObject(const std::string& aStr, tRef<iBaseInterface> aObject) {
  if (!fSorted) {
    fItems.push_back(tItem{aStr, std::move(aObject)});
    return Count() - 1;
  }
  std::int32_t index;
  // A handler that orders equal names apart can make them count as different, so both are kept
  // even under dupIgnore.
  if (Find(aStr, aObject.Get(), index)) {
    if (fDuplicates == tDuplicates::dupIgnore) return index;
    if (fDuplicates == tDuplicates::dupError) throw eMappedObjectError("Named interface list does not allow duplicates");
  }
  Insert(index, aStr, std::move(aObject));
  return index;
}

std::int32_t tNamedInterfaceList::IndexOf(const std::string& aStr) const {
  if (fSorted) {
    std::int32_t index;
    return Find(aStr, index) ? index : -1;
  }
  for (std::int32_t i = 0; i < Count(); ++i)
    if (fItems[std::size_t(i)].Name == aStr) return i;
  return -1;
}

void tNamedInterfaceList::Delete(std::int32_t aIndex) {
  // Called for its range check, which throws before erase gets a bad iterator.
  Item(aIndex);
  fItems.erase(fItems.begin() + aIndex);
}

// Leaves the flag alone: after sorting, AddObject goes on appending until SetSorted(true).
void tNamedInterfaceList::Sort() {
  if (fSorted || fItems.size() < 2) return;
  // A merge sort: an event that orders inconsistently gives some order,
  // never a walk out of the list.
  std::stable_sort(fItems.begin(), fItems.end(), [this](const tItem& a, const tItem& b) {
    std::int32_t c = CompareNames(a.Name, b.Name);
    if (c == 0 && OnCompareEqual) OnCompareEqual(*this, a.Name, a.Intf.Get(), b.Intf.Get(), c);
    return c < 0;
  });
}

std::string tNamedInterfaceList::GetCommaText() const {
  // A lone empty name needs the quotes, since empty text reads back as no items.
  if (fItems.size() == 1 && fItems[0].Name.empty()) return "\"\"";
  std::string text;
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    if (i > 0) text += ',';
    const std::string& name = fItems[i].Name;
    if (!NeedsQuotes(name)) {
      text += name;
      continue;
    }
    text += '"';
    for (char c : name) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

void tNamedInterfaceList::SetCommaText(const std::string& aText) {
  Clear();
  std::size_t i = 0;
  // A zero character ends the text.
  const std::size_t n = std::min(aText.size(), aText.find('\0'));
  while (i < n && IsBlank(aText[i])) ++i;
  while (i < n) {
    std::string name;
    // Inside quotes a doubled quote gives one quote character; without a closing quote the name
    // takes the rest of the text.
    if (aText[i] == '"') {
      ++i;
      while (i < n) {
        if (aText[i] == '"') {
          if (i + 1 < n && aText[i + 1] == '"') {
            name += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        name += aText[i++];
      }
    } else {
      while (i < n && static_cast<unsigned char>(aText[i]) > 32 && aText[i] != ',') name += aText[i++];
    }
    // A sorted list orders the names here and applies its duplicates rule, so it may end up with
    // fewer names than the text.
    AddObject(name, nullptr);
    while (i < n && IsBlank(aText[i])) ++i;
    if (i < n && aText[i] == ',') {
      ++i;
      // A comma as the last character adds an empty name: "a," gives "a" and an empty one.
      if (i == n) AddObject({}, nullptr);
      while (i < n && IsBlank(aText[i])) ++i;
    }
  }
}

void tNamedInterfaceList::WriteToFiler(tMemoryMapWriter& aWriter) {
  tMappedObject::WriteToFiler(aWriter);
  aWriter.BeginWriteBlock();
  if (!fItems.empty()) {
    aWriter.WriteInteger(Count());
    for (const tItem& item : fItems) {
      aWriter.WriteString(item.Name);
      aWriter.WriteInterface(item.Intf.Get(), 0, tCopyKind::ckSoft);
    }
  }
  // ReadFromFiler asks for the count under this same 0x80, so both sides must change together.
  aWriter.EndWriteBlock(fItems.empty() ? 0 : 0x80);
}

void tNamedInterfaceList::ReadFromFiler(tMemoryMapReader& aReader) {
  tMappedObject::ReadFromFiler(aReader);
  aReader.BeginReadBlock();
  std::int32_t count = 0;
  aReader.ReadInteger(0x80, count);
  std::vector<tItem> items;
  // The count is the image's word: the block's own end bounds it.
  for (std::int32_t i = 0; i < count && !aReader.BlockAtEnd(); ++i) {
    tItem item;
    aReader.ReadString(0, item.Name, {});
    tRef<iInterface> intf;
    aReader.ReadInterface(fBaseInterface, intf, nullptr, false);
    item.Intf = Supports<iBaseInterface>(intf);
    items.push_back(std::move(item));
  }
  aReader.EndReadBlock();
  // Replaced only after the block was read, so a failure part-way keeps the old items. The image's
  // order is taken as it is, without AddObject's sorting or duplicates rule.
  fItems = std::move(items);
}

}  // namespace Kvarn::SecureStorage
