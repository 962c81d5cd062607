/*
 * Builds 128-bit arithmetic from two 64-bit words and uses it to round exact fractions into a
 * Real's sign, exponent and 40-bit mantissa. Quotient and remainder come out of the same Divide
 * loop. NearestReal scales a fraction until its integer quotient has 40 bits, then lets the
 * remainder decide the rounding; NearestMegabytes feeds it kilobytes over 1000.
 */
#include "testing/real_reference.h"

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 39;
constexpr std::uint64_t kAllOnes = (std::uint64_t{1} << 40) - 1;

}  // namespace

bool ExactUnsigned::Bit(int i) const {
  // i must be 0..127: the split at 64 keeps each shift count below the word's width, past which a
  // shift is undefined.
  return ((i < 64 ? low_ >> i : high_ >> (i - 64)) & 1) != 0;
}

ExactUnsigned operator+(ExactUnsigned a, ExactUnsigned b) {
  ExactUnsigned sum;
  sum.low_ = a.low_ + b.low_;
  // A low word that wrapped is smaller than either operand, which gives the carry: 2^64 - 1 plus 1
  // leaves 0, and 1 goes to the high word.
  sum.high_ = a.high_ + b.high_ + (sum.low_ < a.low_ ? 1 : 0);
  return sum;
}

ExactUnsigned operator-(ExactUnsigned a, ExactUnsigned b) {
  ExactUnsigned difference;
  difference.low_ = a.low_ - b.low_;
  difference.high_ = a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0);
  return difference;
}

ExactUnsigned operator|(ExactUnsigned a, ExactUnsigned b) {
  ExactUnsigned either;
  either.low_ = a.low_ | b.low_;
  either.high_ = a.high_ | b.high_;
  return either;
}

ExactUnsigned operator<<(ExactUnsigned a, int places) {
  for (; places > 0; --places) {
    // The high word goes first, while the low word still has the top bit that crosses over.
    a.high_ = (a.high_ << 1) | (a.low_ >> 63);
    a.low_ <<= 1;
  }
  return a;
}

ExactUnsigned operator>>(ExactUnsigned a, int places) {
  for (; places > 0; --places) {
    a.low_ = (a.low_ >> 1) | (a.high_ << 63);
    a.high_ >>= 1;
  }
  return a;
}

// Shift and add: a added once for each bit of b, a shifted to its place.
ExactUnsigned operator*(ExactUnsigned a, ExactUnsigned b) {
  ExactUnsigned product;
  for (int i = 0; i < 128; ++i, a = a << 1) {
    if (b.Bit(i)) product = product + a;
  }
  return product;
}

namespace {

struct QuotientAndRemainder {
  ExactUnsigned quotient;
  ExactUnsigned remainder;
};

// Long division in base 2: each bit of the dividend brought down in turn,
// the divisor taken away where it goes.
QuotientAndRemainder Divide(ExactUnsigned a, ExactUnsigned b) {
  QuotientAndRemainder result;
  for (int i = 127; i >= 0; --i) {
    result.remainder = (result.remainder << 1) | (a.Bit(i) ? 1 : 0);
    result.quotient = result.quotient << 1;
    // At most one subtraction is needed per bit, as in 7 / 2: remainders 1, 3 - 2, 3 - 2 give
    // quotient 011 and remainder 1.
    if (result.remainder >= b) {
      result.remainder = result.remainder - b;
      result.quotient = result.quotient | 1;
    }
  }
  return result;
}

}  // namespace

ExactUnsigned operator/(ExactUnsigned a, ExactUnsigned b) {
  return Divide(a, b).quotient;
}

ExactUnsigned operator%(ExactUnsigned a, ExactUnsigned b) {
  return Divide(a, b).remainder;
}

int BitLength(ExactUnsigned n) {
  int length = 0;
  for (; n != 0; n >>= 1) ++length;
  return length;
}

Real NearestReal(bool negative, ExactUnsigned num, ExactUnsigned den,
                 int pow2) {
  // Choose t with 2^39 <= num x 2^t / den < 2^40.
  int t = 39 - (BitLength(num) - BitLength(den));
  for (;;) {
    const ExactUnsigned n = t >= 0 ? num << t : num;
    // For a negative t the divisor grows instead of num shrinking, so no bits of num are lost and
    // the remainder stays exact.
    const ExactUnsigned m = t >= 0 ? den : den << -t;
    ExactUnsigned q = n / m;
    const ExactUnsigned r = n % m;
    // Bit lengths alone can put t one too low. For 1 / 1000, t starts at 39 - (1 - 10) = 48, where
    // q is below 2^39; 49 fits, and the exponent becomes 0 - 49 + 168 = 119.
    if (q < kTopBit) {
      ++t;
      continue;
    }
    if (q > kAllOnes) {
      --t;
      continue;
    }
    if (2 * r >= m) ++q;
    // Rounding up 2^40 - 1 gives 2^40, one bit too long; halving it is exact, and the lower t
    // raises the exponent by one.
    if (q > kAllOnes) {
      q >>= 1;
      --t;
    }
    // value = q x 2^(pow2 - t) = 1.f x 2^(e - 129) with q counting 2^-39.
    return Real{negative, pow2 - t + 168, static_cast<std::uint64_t>(q)};
  }
}

Real NearestMegabytes(std::int64_t kb) {
  // A zero numerator has no leading bit to scale up to 2^39, so NearestReal cannot take it.
  if (kb == 0) return Real{};
  return NearestReal(false, static_cast<ExactUnsigned>(kb), 1000, 0);
}
