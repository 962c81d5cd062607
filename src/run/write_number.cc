/*
 * Formats an integer into a local buffer and writes that text out before the buffer goes.
 */
#include "run/write_number.h"

#include "numbers/number_text.h"

void WriteNumber(Console& console, std::int64_t n, int w) {
  NumberFieldBuffer buffer;
  console.WriteText(IntegerFieldTextIn(n, w, buffer).value());
}
