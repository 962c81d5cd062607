/*
 * Formats a number as field text, then writes that text to the console.
 */
#include "numbers/write_number.h"

#include "numbers/number_text.h"

void WriteNumber(Console& console, std::int64_t n, int w) {
  console.WriteText(IntegerFieldText(n, w));
}

void WriteFixed(Console& console, Real r, int w, int d) {
  console.WriteText(RealFieldText(r, w, d));
}
