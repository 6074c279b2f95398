#pragma once

#include <cstdint>

namespace Kvarn::inline Framework {

/// The quicksort of the XML model over positions 0 to `count` - 1: the
/// middle element of each range is the pivot, followed through the
/// exchanges. `compare(a, b)` < 0 when the item at `a` sorts before the one at
/// `b`; `exchange(a, b)` swaps two items. Equal items keep no defined order.
/// The larger part of each range is kept on a loop, so the depth of the
/// machine stack stays logarithmic.
template <typename Compare, typename Exchange>
void MiddlePivotQuickSort(std::int64_t count, Compare compare, Exchange exchange) {
  auto sortRange = [&](auto& self, std::int64_t lo, std::int64_t hi) -> void {
    while (lo < hi) {
      std::int64_t i = lo;
      std::int64_t j = hi;
      std::int64_t pivot = (lo + hi) / 2;
      while (i <= j) {
        while (compare(i, pivot) < 0) ++i;
        while (compare(j, pivot) > 0) --j;
        if (i <= j) {
          if (i != j) {
            exchange(i, j);
            if (pivot == i)
              pivot = j;
            else if (pivot == j)
              pivot = i;
          }
          ++i;
          --j;
        }
      }
      // Recurse into the smaller part, loop on the larger.
      if (j - lo < hi - i) {
        if (lo < j) self(self, lo, j);
        lo = i;
      } else {
        if (i < hi) self(self, i, hi);
        hi = j;
      }
    }
  };
  if (count > 1) sortRange(sortRange, 0, count - 1);
}

}  // namespace Kvarn::Framework
