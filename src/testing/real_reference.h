#ifndef VANDRELL_TESTING_REAL_REFERENCE_H_
#define VANDRELL_TESTING_REAL_REFERENCE_H_

#include <cstdint>

#include "numbers/real.h"

// Reals worked out the slow, plain way, by integer long division and its
// remainder, apart from the program's rounding: what its results must be.

/// An unsigned 128-bit integer for the exact values.
__extension__ typedef unsigned __int128 ExactUnsigned;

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
