#ifndef VANDRELL_NUMBERS_REAL_H_
#define VANDRELL_NUMBERS_REAL_H_

#include <bit>
#include <cstdint>
#include <utility>

/// The program's real number: a sign, a 40-bit significand (a leading 1 and
/// 39 fraction bits) and an exponent e from 1 to 255, the value being
/// 1.f x 2^(e - 129); e = 0 is zero.  Only integer arithmetic is used, so
/// every result is the same on every machine.  The default value is zero,
/// and every zero result is that value.  A result beyond the largest Real
/// saturates to it and one below the smallest becomes zero; the values the
/// program computes stay far inside the range.
struct Real {
  bool negative = false;
  int exponent = 0;               // e; 0 means zero
  std::uint64_t significand = 0;  // 40 bits, bit 39 set unless zero

  bool operator==(const Real&) const = default;
};

/// n exactly; every 32-bit integer is a Real.
constexpr Real RealFromInteger(std::int32_t n);
/// The exact product, rounded to the nearest Real, half-way away from zero.
Real RealMultiply(Real a, Real b);
/// The exact quotient, rounded as RealMultiply.  b must not be zero (should
/// it be, a zero a gives zero and any other a the largest Real of its sign).
Real RealDivide(Real a, Real b);
/// a > b, exactly.
constexpr bool RealGreater(Real a, Real b);
/// True when a is zero (exponent 0), whatever its other fields hold.
constexpr bool RealIsZero(Real a) { return a.exponent == 0; }

/// a x 10^n rounded once: RealMultiply(a, 10^n) for n >= 0 and
/// RealDivide(a, 10^-n) for n < 0, where the power of ten is exact up to
/// 10^17 and beyond that the nearest 40-bit value, which may lie outside
/// the range of Real (10^39 is needed to bring the smallest Reals to
/// 1 <= s < 10).  n must lie from -55 to 55; a value outside is taken as
/// the nearer end of that range.
Real RealScaleByPowerOfTen(Real a, int n);

// The two below are inline: the boards convert and compare two values for
// every user.

constexpr Real RealFromInteger(std::int32_t n) {
  if (n == 0) return Real{};
  const std::int64_t wide = n;
  const auto magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
  // At most 32 bits, so it fits the significand whole: shifting its leading
  // 1 into place (bit 39) is exact, and a magnitude of `width` bits lies in
  // [2^(width-1), 2^width), which is exponent width - 1 + 129.
  const int width = static_cast<int>(std::bit_width(magnitude));
  return Real{n < 0, width + 128, magnitude << (40 - width)};
}

constexpr bool RealGreater(Real a, Real b) {
  // Compare as -1, 0 or 1 first, so that every zero is equal; then the
  // magnitudes, exponent first, then significand.
  const int sign_a = RealIsZero(a) ? 0 : (a.negative ? -1 : 1);
  const int sign_b = RealIsZero(b) ? 0 : (b.negative ? -1 : 1);
  if (sign_a != sign_b) return sign_a > sign_b;
  if (sign_a == 0) return false;
  const std::pair key_a{a.exponent, a.significand};
  const std::pair key_b{b.exponent, b.significand};
  return sign_a > 0 ? key_a > key_b : key_b > key_a;
}

#endif  // VANDRELL_NUMBERS_REAL_H_
