#pragma once

#include <compare>
#include <cstdint>

namespace Kvarn::inline Model {

/// A currency value: a whole number of ten-thousandths of a dollar, the form
/// in which the admissibility thresholds and the incentive total are held.
/// Sums and comparisons are exact; only the conversion from a real rounds.
class TKVARNMonnaie {
public:
  constexpr TKVARNMonnaie() = default;

  static constexpr TKVARNMonnaie DeDixMilliemes(std::int64_t dixMilliemes) { return TKVARNMonnaie(dixMilliemes); }
  static constexpr TKVARNMonnaie DeDollars(std::int64_t dollars) { return TKVARNMonnaie(dollars * kUnite); }
  /// The nearest ten-thousandth of `dollars`, an exact half going to the
  /// even neighbour; EKVARNRangeError for a value outside the currency range
  /// or not a number.
  static TKVARNMonnaie DeReel(double dollars);

  constexpr std::int64_t DixMilliemes() const { return FValeur; }
  double EnReel() const { return static_cast<double>(FValeur) / kUnite; }

  /// EKVARNIntOverflow beyond the currency range.
  TKVARNMonnaie& operator+=(TKVARNMonnaie autre);
  friend TKVARNMonnaie operator+(TKVARNMonnaie a, TKVARNMonnaie b) { return a += b; }
  friend constexpr auto operator<=>(TKVARNMonnaie, TKVARNMonnaie) = default;

  static constexpr std::int64_t kUnite = 10000;

private:
  explicit constexpr TKVARNMonnaie(std::int64_t valeur) : FValeur(valeur) {}

  std::int64_t FValeur = 0;
};

}  // namespace Kvarn::Model
