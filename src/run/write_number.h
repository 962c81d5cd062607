#ifndef VANDRELL_RUN_WRITE_NUMBER_H_
#define VANDRELL_RUN_WRITE_NUMBER_H_

#include <cstdint>

#include "console/console.h"
#include "numbers/real.h"

// The numbers of the progress screen, made in a buffer on the stack so that
// the record number and the percentage shown for every record cost no heap.
// The widths and decimals they are shown in are small: any integer text
// (at most 20 characters) and any Real's with up to 11 decimals (at most
// 52) fits a NumberFieldBuffer whole, and so does its field for `w` up to
// the buffer's size, 64.

/// IntegerFieldText(n, w) written at the cursor; `w` at most 64.
void WriteNumber(Console& console, std::int64_t n, int w);
/// RealFieldText(r, w, d) written at the cursor; `w` at most 64, `d` at
/// most 11.
void WriteFixed(Console& console, Real r, int w, int d);

#endif  // VANDRELL_RUN_WRITE_NUMBER_H_
