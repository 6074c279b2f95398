#pragma once

// The sums behind the building and project totals: over a range of raw or
// smart pointers, in the range's order.

#include "ARNErrors.h"

#include <cstdint>
#include <limits>

namespace Kvarn::inline Model {

template <typename Range, typename Valeur>
double Somme(const Range& items, Valeur valeur) {
  double somme = 0.0;
  for (const auto& item : items) somme += valeur(*item);
  return somme;
}

/// A 32-bit sum: EKVARNIntOverflow as soon as a partial sum leaves 32 bits.
template <typename Range, typename Valeur>
int SommeEntiere(const Range& items, Valeur valeur) {
  std::int64_t somme = 0;
  for (const auto& item : items) {
    somme += valeur(*item);
    if (somme > std::numeric_limits<std::int32_t>::max() || somme < std::numeric_limits<std::int32_t>::min())
      throw EKVARNIntOverflow();
  }
  return static_cast<int>(somme);
}

}  // namespace Kvarn::Model
