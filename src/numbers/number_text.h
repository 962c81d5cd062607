#ifndef VANDRELL_NUMBERS_NUMBER_TEXT_H_
#define VANDRELL_NUMBERS_NUMBER_TEXT_H_

#include <cstdint>
#include <string>

#include "numbers/real.h"

/// The decimal text of n ("-" in front when negative), right-aligned with
/// spaces to width w.  A longer text is given whole, never cut.
std::string IntegerFieldText(std::int64_t n, int w);

/// The text of r with d decimals (0 to 11), right-aligned to width w: twelve
/// significant digits of r truncated, then rounded once at the last digit
/// shown (5 and above rounds up).  A longer text is given whole.
std::string RealFieldText(Real r, int w, int d);

#endif  // VANDRELL_NUMBERS_NUMBER_TEXT_H_
