#ifndef VANDRELL_RUN_WRITE_NUMBER_H_
#define VANDRELL_RUN_WRITE_NUMBER_H_

#include <cstdint>

#include "console/console.h"

// A number of the progress screen, made in a buffer on the stack so that it
// costs no heap.  Any integer text (at most 20 characters) fits a
// NumberFieldBuffer whole, and so does its field for `w` up to the buffer's
// size, 64.

/// IntegerFieldText(n, w) written at the cursor; `w` at most 64.
void WriteNumber(Console& console, std::int64_t n, int w);

#endif  // VANDRELL_RUN_WRITE_NUMBER_H_
