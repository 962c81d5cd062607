/*
 * Prints the failure as one line on the console, then throws RunEnd with the same number, so it
 * never returns.
 */
#include "run/runtime_failure.h"

#include "numbers/write_number.h"
#include "run/run_end.h"

void ReportRuntimeFailure(Console& console, int number, std::string_view what) {
  console.SetColour(7);
  console.WriteText("Runtime error ");
  WriteNumber(console, number, 0);
  console.WriteText(": ");
  console.WriteText(what);
  console.WriteText(".");
  console.EndLine();
  throw RunEnd{number};
}
