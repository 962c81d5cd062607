#ifndef VANDRELL_TESTING_REAL_REFERENCE_H_
#define VANDRELL_TESTING_REAL_REFERENCE_H_

#include <compare>
#include <cstdint>

#include "numbers/real.h"

// Reals worked out the slow, plain way, by integer long division and its
// remainder, apart from the program's rounding: what its results must be.

/// An unsigned 128-bit integer for the exact values, worked bit by bit as
/// on paper, the same on every machine (32-bit compilers have no 128-bit
/// integer type).  It takes plain numbers where an integer would, and its
/// arithmetic wraps modulo 2^128 as an unsigned integer's does.
class ExactUnsigned {
 public:
  constexpr ExactUnsigned(std::uint64_t low = 0) : low_(low) {}
  constexpr ExactUnsigned(std::int64_t n)
      : low_(static_cast<std::uint64_t>(n)) {}
  constexpr ExactUnsigned(int n) : low_(static_cast<std::uint64_t>(n)) {}
  explicit operator std::uint64_t() const { return low_; }

  friend bool operator==(const ExactUnsigned&, const ExactUnsigned&) = default;
  friend auto operator<=>(const ExactUnsigned&, const ExactUnsigned&) = default;

  friend ExactUnsigned operator+(ExactUnsigned a, ExactUnsigned b);
  friend ExactUnsigned operator-(ExactUnsigned a, ExactUnsigned b);
  friend ExactUnsigned operator*(ExactUnsigned a, ExactUnsigned b);
  friend ExactUnsigned operator/(ExactUnsigned a, ExactUnsigned b);
  friend ExactUnsigned operator%(ExactUnsigned a, ExactUnsigned b);
  friend ExactUnsigned operator|(ExactUnsigned a, ExactUnsigned b);
  friend ExactUnsigned operator<<(ExactUnsigned a, int places);
  friend ExactUnsigned operator>>(ExactUnsigned a, int places);
  ExactUnsigned& operator*=(ExactUnsigned b) { return *this = *this * b; }
  ExactUnsigned& operator>>=(int places) { return *this = *this >> places; }
  ExactUnsigned& operator++() { return *this = *this + 1; }

  /// Bit `i` (0 the lowest) of the number.
  bool Bit(int i) const;

 private:
  // Declared high word first, so that the defaulted comparison orders
  // numbers by their value.
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

/// The number of significant bits of n (0 for 0), counted bit by bit.
int BitLength(ExactUnsigned n);

/// The Real nearest to num / den x 2^pow2 (num and den above zero), a
/// remainder of exactly half the divisor rounding away from zero.  The
/// exponent is not limited to 1..255.
Real NearestReal(bool negative, ExactUnsigned num, ExactUnsigned den, int pow2);

/// kb / 1000 as the nearest Real, zero for 0: the megabytes a transfer
/// board must hold for `kb` kilobytes once finished.  kb is not negative.
Real NearestMegabytes(std::int64_t kb);

#endif  // VANDRELL_TESTING_REAL_REFERENCE_H_
