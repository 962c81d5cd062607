/*
 * Computes reference Real values by exact 128-bit division, scaling the quotient to 40 significant
 * bits and rounding by the remainder.
 */
#include "testing/real_reference.h"

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 39;
constexpr std::uint64_t kAllOnes = (std::uint64_t{1} << 40) - 1;

}  // namespace

int BitLength(ExactUnsigned n) {
  int length = 0;
  for (; n != 0; n >>= 1) ++length;
  return length;
}

Real NearestReal(bool negative, ExactUnsigned num, ExactUnsigned den,
                 int pow2) {
  // Choose t with 2^39 <= num x 2^t / den < 2^40.
  int t = 39 - (BitLength(num) - BitLength(den));
  // The first guess leaves the quotient above 2^38 and below 2^40, so one step up may be needed.
  // For 1 / 1000, t starts at 48 and settles at 49, giving exponent 0 - 49 + 168 = 119.
  for (;;) {
    const ExactUnsigned n = t >= 0 ? num << t : num;
    const ExactUnsigned m = t >= 0 ? den : den << -t;
    ExactUnsigned q = n / m;
    const ExactUnsigned r = n % m;
    if (q < kTopBit) {
      ++t;
      continue;
    }
    if (q > kAllOnes) {
      --t;
      continue;
    }
    if (2 * r >= m) ++q;
    // Rounding up all ones gives 2^40; halving it is exact.
    if (q > kAllOnes) {
      q >>= 1;
      --t;
    }
    // value = q x 2^(pow2 - t) = 1.f x 2^(e - 129) with q counting 2^-39.
    return Real{negative, pow2 - t + 168, static_cast<std::uint64_t>(q)};
  }
}

Real NearestMegabytes(std::int64_t kb) {
  // Zero has no leading bit to scale, so the loop in NearestReal() would never end.
  if (kb == 0) return Real{};
  return NearestReal(false, static_cast<ExactUnsigned>(kb), 1000, 0);
}
