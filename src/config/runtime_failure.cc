#include "config/runtime_failure.h"

#include <cstring>
#include <string>

#include "console/colour.h"
#include "console/run_end.h"
#include "numbers/number_text.h"

void ReportRuntimeFailure(Console& console, int number, std::string_view what) {
  console.SetColour(colour::kLightGrey);
  console.WriteText("Runtime error ");
  console.WriteText(IntegerFieldText(number, 0));
  console.WriteText(": ");
  console.WriteText(what);
  console.WriteText(".");
  console.EndLine();
  throw RunEnd{number};
}

void ReportFileFailure(Console& console, int number, std::string_view doing,
                       std::string_view file) {
  ReportFileFailure(console, number, doing, file, std::strerror(number));
}

void ReportFileFailure(Console& console, int number, std::string_view doing,
                       std::string_view file, std::string_view answer) {
  std::string what(doing);
  what += ' ';
  what += file;
  what += ": ";
  what += answer;
  ReportRuntimeFailure(console, number, what);
}
