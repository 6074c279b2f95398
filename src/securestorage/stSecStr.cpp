/*
 * Implements a string list that wipes its texts and keeps them in insertion order or sorted. Add
 * and Insert both end in InsertItem, which makes room, copies the text and shifts the later items;
 * on a sorted list Add first takes the place from Find. Find, IndexOf and Sort share
 * CompareStrings, and the binary search relies on the items standing in the order that comparison
 * gives. Methods that alter items bracket the work with Changing and Changed, which stay silent
 * while fUpdateCount is above zero.
 */
#include "stSecStr.h"

#include "stExceptions.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace Kvarn::inline SecureStorage {
namespace {

using tWideText = std::vector<wchar_t, tWipingAllocator<wchar_t>>;

// The text in upper case as code points, ended by a zero, in wiped memory:
// it is a copy of a secret.
tWideText UpperWide(std::u16string_view aText) {
  tWideText wide;
  // Each code unit gives at most one element, so this room plus the ending zero is enough, and the
  // vector never has to move the text to a second block.
  wide.reserve(aText.size() + 1);
  for (std::size_t i = 0; i < aText.size(); ++i) {
    char32_t c = aText[i];
    // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 10000 + (3D
    // << 10) + 200 = 1F600, all in hexadecimal. The low one is consumed as well; an unpaired
    // surrogate goes on as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < aText.size() && aText[i + 1] >= 0xDC00 && aText[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (aText[++i] - 0xDC00);
    wide.push_back(wchar_t(std::towupper(std::wint_t(c))));
  }
  wide.push_back(0);
  return wide;
}

char16_t* CopyText(std::u16string_view aText) {
  // An empty text has no block: its item holds null and length 0, which WipeStringArray skips.
  if (aText.empty()) return nullptr;
  char16_t* text = tWipingAllocator<char16_t>().allocate(aText.size());
  std::memcpy(text, aText.data(), aText.size() * sizeof(char16_t));
  return text;
}

void FreeText(tSecureStrings::tItem& aItem) noexcept {
  // The length doubles as the size of the block, so it must still be the allocated one here and is
  // reset only afterwards.
  tWipingAllocator<char16_t>().deallocate(aItem.Text, std::size_t(aItem.Length));
  aItem.Text = nullptr;
  aItem.Length = 0;
}

}  // namespace

void WipeStringArray(tSecureStrings::tItem* aItems, std::int32_t aCount) noexcept {
  for (std::int32_t i = 0; i < aCount; ++i) {
    if (!aItems[i].Text) continue;
    WipeMemory(aItems[i].Text, std::ptrdiff_t(aItems[i].Length) * std::ptrdiff_t(sizeof(char16_t)));
    FreeText(aItems[i]);
  }
}

tSecureStrings::~tSecureStrings() {
  OnChange = nullptr;
  OnChanging = nullptr;
  // Under NoClear the texts skip their own pass; their blocks are wiped all
  // the same as they are freed.
  if (fNoClear) {
    for (std::int32_t i = 0; i < fCount; ++i) FreeText(fList[i]);
  } else {
    WipeStringArray(fList, fCount);
  }
  fCount = 0;
  SetCapacity(0);
}

void tSecureStrings::Changed() {
  if (fUpdateCount == 0 && OnChange) OnChange(*this);
}

void tSecureStrings::Changing() {
  if (fUpdateCount == 0 && OnChanging) OnChanging(*this);
}

void tSecureStrings::SetUpdateState(bool aUpdating) {
  if (aUpdating) Changing();
  else Changed();
}

void tSecureStrings::BeginUpdate() {
  // The event has to fire before the count rises, because Changing is silent above zero. EndUpdate
  // mirrors this by lowering the count first.
  if (fUpdateCount == 0) SetUpdateState(true);
  ++fUpdateCount;
}

void tSecureStrings::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the count never falls below zero.
  if (fUpdateCount == 0) return;
  if (--fUpdateCount == 0) SetUpdateState(false);
}

void tSecureStrings::CheckIndex(std::int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= fCount) throw eStringListError("List index out of bounds (" + std::to_string(aIndex) + ")");
}

void tSecureStrings::CheckNotSorted() const {
  if (fSorted) throw eStringListError("Operation not allowed on sorted list");
}

int tSecureStrings::CompareStrings(std::u16string_view a, std::u16string_view b) const {
  if (fBinarySort) return a.compare(b);
  // Both sides are raised to upper case first, so "abc" and "ABC" compare as 0 and count as
  // duplicates in a sorted Add.
  const tWideText wa = UpperWide(a), wb = UpperWide(b);
  return std::wcscoll(wa.data(), wb.data());
}

void tSecureStrings::Grow() {
  // From an empty list the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
  const std::int32_t delta = fCapacity > 64 ? fCapacity / 4 : fCapacity > 8 ? 16 : 4;
  SetCapacity(fCapacity + delta);
}

void tSecureStrings::SetCapacity(std::int32_t aCapacity) {
  // Because of this check, Clear and the destructor set the count to 0 before they ask for
  // capacity 0.
  if (aCapacity < fCount) throw eStringListError("List capacity out of bounds (" + std::to_string(aCapacity) + ")");
  if (aCapacity == fCapacity) return;
  tWipingAllocator<tItem> allocator;
  tItem* list = aCapacity > 0 ? allocator.allocate(std::size_t(aCapacity)) : nullptr;
  std::uninitialized_value_construct_n(list, std::size_t(aCapacity));
  std::copy_n(fList, fCount, list);
  allocator.deallocate(fList, std::size_t(fCapacity));
  fList = list;
  fCapacity = aCapacity;
}

void tSecureStrings::InsertItem(std::int32_t aIndex, std::u16string_view aText) {
  if (fCount == fCapacity) Grow();
  // Growing moved only the items, so `aText` is still valid here even if it views a text of this
  // list. Copying before Changing means a failed allocation fires no event and leaves the items
  // unchanged.
  char16_t* text = CopyText(aText);
  Changing();
  // The ranges overlap and move up, so the copy must run from the end.
  std::copy_backward(fList + aIndex, fList + fCount, fList + fCount + 1);
  fList[aIndex] = tItem{text, std::int32_t(aText.size()), nullptr};
  ++fCount;
  Changed();
}

std::int32_t tSecureStrings::Add(std::u16string_view aText) {
  std::int32_t index = fCount;
  // Whether or not the text is found, Find sets `index` to the place for it. An unsorted list
  // appends without consulting the duplicates setting.
  if (fSorted && Find(aText, index)) {
    if (fDuplicates == tDuplicates::dupIgnore) return index;
    if (fDuplicates == tDuplicates::dupError) throw eStringListError("String list does not allow duplicates");
  }
  InsertItem(index, aText);
  return index;
}

void tSecureStrings::Insert(std::int32_t aIndex, std::u16string_view aText) {
  CheckNotSorted();
  if (aIndex < 0 || aIndex > fCount) throw eStringListError("List index out of bounds (" + std::to_string(aIndex) + ")");
  InsertItem(aIndex, aText);
}

void tSecureStrings::Delete(std::int32_t aIndex) {
  CheckIndex(aIndex);
  Changing();
  WipeStringArray(fList + aIndex, 1);
  std::copy(fList + aIndex + 1, fList + fCount, fList + aIndex);
  --fCount;
  // The vacated slot still holds a copy of the last item; resetting it leaves that text's block
  // with a single address in the array.
  fList[fCount] = tItem{};
  Changed();
}

void tSecureStrings::Clear() {
  if (fCount == 0) return;
  Changing();
  WipeStringArray(fList, fCount);
  fCount = 0;
  SetCapacity(0);
  Changed();
}

void tSecureStrings::Put(std::int32_t aIndex, std::u16string_view aText) {
  CheckNotSorted();
  CheckIndex(aIndex);
  // The new text first: `aText` may be a view of the old one.
  char16_t* text = CopyText(aText);
  Changing();
  WipeStringArray(fList + aIndex, 1);
  fList[aIndex].Text = text;
  fList[aIndex].Length = std::int32_t(aText.size());
  Changed();
}

std::u16string_view tSecureStrings::Get(std::int32_t aIndex) const {
  CheckIndex(aIndex);
  return {fList[aIndex].Text, std::size_t(fList[aIndex].Length)};
}

void tSecureStrings::PutObject(std::int32_t aIndex, void* aObject) {
  CheckIndex(aIndex);
  Changing();
  fList[aIndex].Object = aObject;
  Changed();
}

void* tSecureStrings::GetObject(std::int32_t aIndex) const {
  CheckIndex(aIndex);
  return fList[aIndex].Object;
}

void tSecureStrings::ExchangeItems(std::int32_t aIndex1, std::int32_t aIndex2) {
  std::swap(fList[aIndex1], fList[aIndex2]);
}

void tSecureStrings::Exchange(std::int32_t aIndex1, std::int32_t aIndex2) {
  CheckIndex(aIndex1);
  CheckIndex(aIndex2);
  Changing();
  ExchangeItems(aIndex1, aIndex2);
  Changed();
}

bool tSecureStrings::Find(std::u16string_view aText, std::int32_t& aIndex) const {
  bool found = false;
  std::int32_t low = 0, high = fCount - 1;
  while (low <= high) {
    const std::int32_t i = low + (high - low) / 2;
    const int c = CompareStrings(Get(i), aText);
    if (c < 0) {
      low = i + 1;
    } else {
      high = i - 1;
      if (c == 0) {
        found = true;
        // Ends the search at once, as `high` is now i - 1. Under dupAccept the loop goes on to the
        // left for an earlier equal text.
        if (fDuplicates != tDuplicates::dupAccept) low = i;
      }
    }
  }
  // When the text is absent this is its insertion point: for D in A, C, E the probes are C, then
  // E, and `low` ends at 2.
  aIndex = low;
  return found;
}

std::int32_t tSecureStrings::IndexOf(std::u16string_view aText) const {
  if (fSorted) {
    std::int32_t index;
    return Find(aText, index) ? index : -1;
  }
  for (std::int32_t i = 0; i < fCount; ++i) {
    if (CompareStrings(Get(i), aText) == 0) return i;
  }
  return -1;
}

// Partitions around the item at the pivot's index, following it when it is
// exchanged. The scans stop at the bounds, so a comparison that is not a
// consistent order gives some order, never a step outside the list.
void tSecureStrings::QuickSort(std::int32_t aLeft, std::int32_t aRight, const tCompare& aCompare) {
  while (aLeft < aRight) {
    std::int32_t i = aLeft, j = aRight, pivot = aLeft + (aRight - aLeft) / 2;
    do {
      while (i < aRight && aCompare(*this, i, pivot) < 0) ++i;
      while (j > aLeft && aCompare(*this, j, pivot) > 0) --j;
      if (i <= j) {
        if (i != j) {
          ExchangeItems(i, j);
          // The pivot is known by index, not by value, so it must follow its item. Sorting 3, 1, 2
          // starts with pivot 1; exchanging items 0 and 1 gives 1, 3, 2 and the pivot becomes 0.
          if (pivot == i) pivot = j;
          else if (pivot == j) pivot = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    // The smaller side by recursion, the larger by the loop.
    if (j - aLeft < aRight - i) {
      // The recursion takes at most half of the range, which keeps its depth logarithmic even for
      // badly split input.
      QuickSort(aLeft, j, aCompare);
      aLeft = i;
    } else {
      QuickSort(i, aRight, aCompare);
      aRight = j;
    }
  }
}

void tSecureStrings::CustomSort(const tCompare& aCompare) {
  if (fSorted || fCount < 2) return;
  Changing();
  QuickSort(0, fCount - 1, aCompare);
  Changed();
}

void tSecureStrings::Sort() {
  // The order of the list's own comparison, so that Find works on a list
  // sorted by it also with BinarySort.
  CustomSort([](tSecureStrings& list, std::int32_t a, std::int32_t b) { return list.CompareStrings(list.Get(a), list.Get(b)); });
}

void tSecureStrings::SetSorted(bool aSorted) {
  if (fSorted == aSorted) return;
  // Sorting has to come before the flag is set, since CustomSort does nothing on a list already
  // marked as sorted.
  if (aSorted) Sort();
  fSorted = aSorted;
}

}  // namespace Kvarn::SecureStorage
