#ifndef VANDRELL_NUMBERS_REAL_H_
#define VANDRELL_NUMBERS_REAL_H_

#include <cstdint>

/// The program's real number: a sign, a 40-bit significand (a leading 1 and
/// 39 fraction bits) and an exponent e from 1 to 255, the value being
/// 1.f x 2^(e - 129); e = 0 is zero.  Only integer arithmetic is used, so
/// every result is the same on every machine.  The default value is zero.
struct Real {
  bool negative = false;
  int exponent = 0;                // e; 0 means zero
  std::uint64_t significand = 0;   // 40 bits, bit 39 set unless zero

  bool operator==(const Real&) const = default;
};

/// n exactly; every 32-bit integer is a Real.
Real RealFromInteger(std::int32_t n);
/// The exact product, rounded to the nearest Real, half-way away from zero.
Real RealMultiply(Real a, Real b);
/// The exact quotient, rounded as RealMultiply.  b must not be zero.
Real RealDivide(Real a, Real b);
/// a > b, exactly.
bool RealGreater(Real a, Real b);

#endif  // VANDRELL_NUMBERS_REAL_H_
