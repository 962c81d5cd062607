#ifndef VANDRELL_NUMBERS_REAL_H_
#define VANDRELL_NUMBERS_REAL_H_

#include <bit>
#include <cstdint>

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
  const std::int64_t wide = n;
  const auto magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
  // At most 32 bits, so it fits the significand whole: shifting its leading
  // 1 into place (bit 39) is exact, and a magnitude of `width` bits lies in
  // [2^(width-1), 2^width), which is exponent width - 1 + 129.  Zero is
  // common on the boards, so it takes no branch of its own: its width is
  // taken as 1, its significand comes out 0 and its exponent is masked to 0.
  const int width = static_cast<int>(std::bit_width(magnitude | 1));
  const int exponent = (width + 128) & -static_cast<int>(n != 0);
  return Real{n < 0, exponent, magnitude << (40 - width)};
}

/// A number that orders Reals as their values do: every zero 0, else the
/// exponent and then the 40-bit significand as one magnitude, with the
/// sign.  Made with no branch, since the boards compare for every user.
constexpr std::int64_t RealOrderKey(Real a) {
  const auto magnitude = static_cast<std::int64_t>(
      std::uint64_t{static_cast<unsigned>(a.exponent)} << 40 | a.significand);
  const std::int64_t key = RealIsZero(a) ? 0 : magnitude;
  return a.negative ? -key : key;
}

constexpr bool RealGreater(Real a, Real b) {
  return RealOrderKey(a) > RealOrderKey(b);
}

#endif  // VANDRELL_NUMBERS_REAL_H_
