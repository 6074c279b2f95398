#pragma once

// A string list that leaves no copy of its texts in freed memory.
//
// Invariant: each text is the list's own, in a block of the wiping
// allocator holding exactly its characters, and is never shared; items
// hold only the block's address, so moving items moves no characters. A
// text leaves the list only wiped, both bytes of every character. Get gives
// a view of the list's own text, valid until that item changes.

#include "stWipe.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace Kvarn::inline SecureStorage {

enum class tDuplicates { dupIgnore, dupAccept, dupError };

class tSecureStrings {
public:
  /// One entry of the list: its text and an object pointer it carries (not
  /// owned).
  struct tItem {
    char16_t* Text = nullptr;
    std::int32_t Length = 0;
    void* Object = nullptr;
  };
  using tNotifyEvent = std::function<void(tSecureStrings&)>;
  /// Negative, zero or positive as the item at `aIndex1` sorts before, with
  /// or after the one at `aIndex2`.
  using tCompare = std::function<int(tSecureStrings&, std::int32_t aIndex1, std::int32_t aIndex2)>;

  tSecureStrings() = default;
  tSecureStrings(const tSecureStrings&) = delete;
  tSecureStrings& operator=(const tSecureStrings&) = delete;
  /// Clears the events; wipes every text (unless NoClear, which leaves them
  /// to the wiping of their blocks) and frees the items.
  ~tSecureStrings();

  /// Unsorted: appends. Sorted: inserts at the text's place; a text already
  /// present is not added again under dupIgnore (its index is given) and
  /// fails under dupError. Gives the index.
  std::int32_t Add(std::u16string_view aText);
  /// Refused on a sorted list; `aIndex` from 0 to the count.
  void Insert(std::int32_t aIndex, std::u16string_view aText);
  /// Wipes the item's text; later items move down.
  void Delete(std::int32_t aIndex);
  /// Wipes every text and frees the items.
  void Clear();
  /// Refused on a sorted list; the old text is wiped.
  void Put(std::int32_t aIndex, std::u16string_view aText);
  std::u16string_view Get(std::int32_t aIndex) const;
  void PutObject(std::int32_t aIndex, void* aObject);
  void* GetObject(std::int32_t aIndex) const;
  void Exchange(std::int32_t aIndex1, std::int32_t aIndex2);

  /// Binary search; gives whether the text is present and its place. Under
  /// dupAccept the place is that of the first equal text.
  bool Find(std::u16string_view aText, std::int32_t& aIndex) const;
  /// The index of the text, -1 when absent.
  std::int32_t IndexOf(std::u16string_view aText) const;
  /// Sorts an unsorted list of two items or more by the list's comparison.
  void Sort();
  void CustomSort(const tCompare& aCompare);

  /// Texts compared by the list: code unit by code unit when BinarySort is
  /// set, else without regard to case in the order of the current locale.
  int CompareStrings(std::u16string_view a, std::u16string_view b) const;

  std::int32_t GetCount() const { return fCount; }
  std::int32_t GetCapacity() const { return fCapacity; }
  /// Moves the items to a new array of that many items (none for 0) and
  /// wipes the old one; eStringListError below the count.
  void SetCapacity(std::int32_t aCapacity);

  bool Sorted() const { return fSorted; }
  /// Setting it sorts first.
  void SetSorted(bool aSorted);
  tDuplicates Duplicates() const { return fDuplicates; }
  void SetDuplicates(tDuplicates aDuplicates) { fDuplicates = aDuplicates; }
  bool BinarySort() const { return fBinarySort; }
  void SetBinarySort(bool aBinarySort) { fBinarySort = aBinarySort; }
  bool NoClear() const { return fNoClear; }
  void SetNoClear(bool aNoClear) { fNoClear = aNoClear; }

  /// Fired after and before every change, not while an update is open.
  tNotifyEvent OnChange, OnChanging;
  /// Updates nest; Changing fires when the first begins, Changed when the
  /// last ends.
  void BeginUpdate();
  void EndUpdate();

protected:
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool aUpdating);

private:
  void CheckIndex(std::int32_t aIndex) const;
  void CheckNotSorted() const;
  void InsertItem(std::int32_t aIndex, std::u16string_view aText);
  void Grow();
  void QuickSort(std::int32_t aLeft, std::int32_t aRight, const tCompare& aCompare);
  void ExchangeItems(std::int32_t aIndex1, std::int32_t aIndex2);

  tItem* fList = nullptr;
  std::int32_t fCount = 0;
  std::int32_t fCapacity = 0;
  std::int32_t fUpdateCount = 0;
  bool fSorted = false;
  tDuplicates fDuplicates = tDuplicates::dupIgnore;
  bool fBinarySort = false;
  bool fNoClear = false;
};

/// For each of the `aCount` items holding a text: wipes the text, both
/// bytes of every character, frees it and leaves the item's text empty.
void WipeStringArray(tSecureStrings::tItem* aItems, std::int32_t aCount) noexcept;

}  // namespace Kvarn::SecureStorage
