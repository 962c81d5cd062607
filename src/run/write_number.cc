#include "run/write_number.h"

#include "numbers/number_text.h"

// Made in a buffer on the stack, so that the number and the percentage shown
// for every record cost no heap; a field too wide for it is made as a string.

void WriteNumber(Console& console, std::int64_t n, int w) {
  NumberFieldBuffer buffer;
  if (const auto field = IntegerFieldTextIn(n, w, buffer)) {
    console.WriteText(*field);
  } else {
    console.WriteText(IntegerFieldText(n, w));
  }
}

void WriteFixed(Console& console, Real r, int w, int d) {
  NumberFieldBuffer buffer;
  if (const auto field = RealFieldTextIn(r, w, d, buffer)) {
    console.WriteText(*field);
  } else {
    console.WriteText(RealFieldText(r, w, d));
  }
}
