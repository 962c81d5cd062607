#ifndef VANDRELL_NUMBERS_REAL_ROUNDING_H_
#define VANDRELL_NUMBERS_REAL_ROUNDING_H_

#include <cstdint>

#include "numbers/real.h"

// The working parts behind the Real operations: each operation forms its
// exact result as a wide integer times a power of two and hands it to
// RoundToReal, the one place where a result is rounded.

/// An unsigned 128-bit integer in two 64-bit words, wide enough for the
/// exact product of two significands and for 5^55.  Spelt out in words,
/// as 32-bit compilers have no 128-bit integer type.
struct WideUnsigned {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

/// The exact product a x b.
WideUnsigned WideProduct(std::uint64_t a, std::uint64_t b);

/// The exact product n x m; n x m must be below 2^128.
WideUnsigned WideProduct(WideUnsigned n, std::uint64_t m);

/// Bits in a Real's significand, the leading 1 included.
inline constexpr int kSignificandBits = 40;

/// A non-zero magnitude significand x 2^scale with a 40-bit significand
/// (bit 39 set).  The scale is not bounded, so a value outside the range of
/// Real (10^39, say) can still take part in an exact calculation.
struct Unpacked {
  std::uint64_t significand = 0;
  int scale = 0;
};

/// magnitude x 2^scale rounded to 40 significant bits, a value half-way
/// between two of them going away from zero.  magnitude must not be zero.
Unpacked RoundToSignificand(WideUnsigned magnitude, int scale);

/// The Real with the given sign and magnitude.  A magnitude above the
/// largest Real saturates to the largest Real; one below the smallest
/// becomes zero.  Neither happens with the values the program computes.
Real PackReal(bool negative, Unpacked magnitude);

/// PackReal of RoundToSignificand: the Real nearest to the signed value
/// magnitude x 2^scale.  magnitude must not be zero.
Real RoundToReal(bool negative, WideUnsigned magnitude, int scale);

/// The magnitude of a as an Unpacked value.  a must not be zero.
Unpacked UnpackReal(Real a);

#endif  // VANDRELL_NUMBERS_REAL_ROUNDING_H_
