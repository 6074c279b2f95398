#pragma once

#include "ARNErrors.h"
#include "CompareSansAccents.h"

#include <QByteArray>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace Kvarn::inline Model {

/// A sorted snapshot of a dictionary or list, walked the way the listings of
/// the program walk reference data: `MoveNext` then `Current`, or a range
/// for. Later changes to the source do not affect an enumerator already
/// made. Items that compare equal come out in no fixed order.
template <typename T>
class TKVARNSortedEnumerator {
public:
  explicit TKVARNSortedEnumerator(std::vector<T*> sorted) : FList(std::move(sorted)) {}

  /// Advances to the next item; False once past the last.
  bool MoveNext() {
    if (FIndex >= Count()) return false;
    ++FIndex;
    return FIndex < Count();
  }
  /// The item reached by MoveNext; EKVARNArgumentOutOfRange before the first
  /// or after the last.
  T* Current() const {
    if (FIndex < 0 || FIndex >= Count()) throw EKVARNArgumentOutOfRange();
    return FList[static_cast<size_t>(FIndex)];
  }

  int Count() const { return static_cast<int>(FList.size()); }
  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

private:
  std::vector<T*> FList;
  int FIndex = -1;
};

/// Sorts the items of `items` (a range of raw or smart pointers to T) on a
/// key computed once per item, never once per comparison, with an unstable
/// sort.
template <typename T, typename Range, typename KeyOf>
TKVARNSortedEnumerator<T> TrierSnapshot(const Range& items, KeyOf keyOf) {
  using Key = std::remove_cvref_t<std::invoke_result_t<KeyOf&, T&>>;
  std::vector<std::pair<Key, T*>> keyed;
  for (const auto& pointer : items) {
    T& item = *pointer;
    keyed.emplace_back(keyOf(item), &item);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T*> sorted;
  sorted.reserve(keyed.size());
  for (auto& entry : keyed) sorted.push_back(entry.second);
  return TKVARNSortedEnumerator<T>(std::move(sorted));
}

/// The key of the reference listings: the order number, then the text
/// without regard to case or accents.
struct TKVARNCleOrdreTexte {
  int Ordre = 0;
  QByteArray Texte;  // CleSansAccents of the text

  friend bool operator<(const TKVARNCleOrdreTexte& a, const TKVARNCleOrdreTexte& b) {
    if (a.Ordre != b.Ordre) return a.Ordre < b.Ordre;
    return a.Texte < b.Texte;
  }
};

/// The sorted listing of reference items by `Ordre()` and then by the text
/// that `textOf` gives (a name or a description).
template <typename T, typename Range, typename TextOf>
TKVARNSortedEnumerator<T> TrierParOrdreEtTexte(const Range& items, TextOf textOf) {
  return TrierSnapshot<T>(items, [&](const T& item) {
    return TKVARNCleOrdreTexte{item.Ordre(), CleSansAccents(textOf(item))};
  });
}

}  // namespace Kvarn::Model
