#include "numbers/real.h"

#include <algorithm>

#include "numbers/real_rounding.h"

namespace {

// The exact product a x b rounded.  Two 40-bit significands make at most 80
// bits, so the product is exact before RoundToReal.
Real MultiplyMagnitudes(bool negative, Unpacked a, Unpacked b) {
  return RoundToReal(negative, WideProduct(a.significand, b.significand),
                     a.scale + b.scale);
}

// The quotient a / b rounded.  Shifting the dividend 41 places gives a
// truncated quotient of 41 or 42 bits, the first dropped bit included; as
// rounding looks at nothing below that bit, the remainder is not needed.
// No quotient of two 40-bit significands is ever exactly half-way.  The
// 81-bit dividend is divided in two steps of 64 bits, 20 places and then
// 21, each taking the remainder of the one before: a remainder is below
// the 40-bit divisor, so shifted it stays below 2^61.
Real DivideMagnitudes(bool negative, Unpacked a, Unpacked b) {
  constexpr int kShift = kSignificandBits + 1;
  constexpr int kFirst = 20;
  const std::uint64_t dividend = a.significand << kFirst;
  const std::uint64_t first = dividend / b.significand;
  const std::uint64_t rest =
      ((dividend % b.significand) << (kShift - kFirst)) / b.significand;
  const WideUnsigned quotient{0, (first << (kShift - kFirst)) | rest};
  return RoundToReal(negative, quotient, a.scale - b.scale - kShift);
}

// 10^n as the nearest 40-bit value; 0 <= n <= 55.  10^n = 5^n x 2^n, and
// 5^55 still fits in 128 bits, so the rounding starts from the exact value.
Unpacked PowerOfTen(int n) {
  WideUnsigned five_to_n{0, 1};
  for (int i = 0; i < n; ++i) five_to_n = WideProduct(five_to_n, 5);
  return RoundToSignificand(five_to_n, n);
}

}  // namespace

Real RealMultiply(Real a, Real b) {
  if (RealIsZero(a) || RealIsZero(b)) return Real{};
  return MultiplyMagnitudes(a.negative != b.negative, UnpackReal(a),
                            UnpackReal(b));
}

Real RealDivide(Real a, Real b) {
  if (RealIsZero(a)) return Real{};
  if (RealIsZero(b)) {
    // Saturate rather than fail: the quotient is beyond every Real.
    constexpr Unpacked kBeyondRange{std::uint64_t{1} << (kSignificandBits - 1),
                                    1 << 20};
    return PackReal(a.negative, kBeyondRange);
  }
  return DivideMagnitudes(a.negative != b.negative, UnpackReal(a),
                          UnpackReal(b));
}

Real RealScaleByPowerOfTen(Real a, int n) {
  constexpr int kLargestPower = 55;
  if (RealIsZero(a)) return Real{};
  n = std::clamp(n, -kLargestPower, kLargestPower);
  const Unpacked power = PowerOfTen(n < 0 ? -n : n);
  if (n < 0) return DivideMagnitudes(a.negative, UnpackReal(a), power);
  return MultiplyMagnitudes(a.negative, UnpackReal(a), power);
}
