#ifndef VANDRELL_RUN_WRITE_NUMBER_H_
#define VANDRELL_RUN_WRITE_NUMBER_H_

#include <cstdint>

#include "console/console.h"
#include "numbers/real.h"

/// IntegerFieldText(n, w) written at the cursor.
void WriteNumber(Console& console, std::int64_t n, int w);
/// RealFieldText(r, w, d) written at the cursor.
void WriteFixed(Console& console, Real r, int w, int d);

#endif  // VANDRELL_RUN_WRITE_NUMBER_H_
