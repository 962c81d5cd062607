#include "config/runtime_failure.h"

#include "console/run_end.h"
#include "numbers/number_text.h"

void ReportRuntimeFailure(Console& console, int number, std::string_view what) {
  console.SetColour(7);
  console.WriteText("Runtime error ");
  console.WriteText(IntegerFieldText(number, 0));
  console.WriteText(": ");
  console.WriteText(what);
  console.WriteText(".");
  console.EndLine();
  throw RunEnd{number};
}
