#include "Monnaie.h"

#include "ARNErrors.h"

#include <cmath>

namespace Kvarn::inline Model {

TKVARNMonnaie TKVARNMonnaie::DeReel(double dollars) {
  // nearbyint rounds in the current mode, which the program never leaves:
  // to nearest, ties to even.
  const double dixMilliemes = std::nearbyint(dollars * static_cast<double>(kUnite));
  // 2^63 is exactly representable; every double below it converts.
  constexpr double kLimite = 9223372036854775808.0;
  if (!(dixMilliemes >= -kLimite && dixMilliemes < kLimite)) throw EKVARNRangeError();
  return TKVARNMonnaie(static_cast<std::int64_t>(dixMilliemes));
}

TKVARNMonnaie& TKVARNMonnaie::operator+=(TKVARNMonnaie autre) {
  std::int64_t somme = 0;
  if (__builtin_add_overflow(FValeur, autre.FValeur, &somme)) throw EKVARNIntOverflow();
  FValeur = somme;
  return *this;
}

}  // namespace Kvarn::Model
