/*
 * Ends a run whose input or output failed: settles the exit code, writes one line to the console
 * and throws RunEnd. A file's failure is put into words and passed to the general report, which
 * may swap the number for one of the program's own. The JSON report brings a fixed code and goes
 * straight to the shared writer. Both give the screen the path as it stands and the thrown reason
 * the absolute one.
 */
#include "config/runtime_failure.h"

#include <string>
#include <utility>

#include "config/exit_code_table.h"
#include "console/colour.h"
#include "console/run_end.h"
#include "numbers/number_text.h"
#include "platform/failure.h"
#include "platform/path_walk.h"

namespace {

// The program's own exit codes, and numbers no exit code can carry whole.
bool IsTaken(int code) { return code < 0 || code > 255 || IsOwnExitCode(code); }

}  // namespace

int RuntimeFailureCode(FailedIo io, int number) {
  // ENOSPC (28) is in no row of the table and passes through, while EIO (5) is kept there, so a
  // read ends with 100.
  if (!IsTaken(number)) return number;
  return io == FailedIo::Reading ? kShortReadFailure : kDiskFullFailure;
}

namespace {

[[noreturn]] void ReportFailureWithCode(Console& console, int code,
                                        std::string_view what,
                                        std::string reason) {
  console.SetColour(colour::kLightGrey);
  console.WriteText("Runtime error ");
  console.WriteText(IntegerFieldText(code, 0));
  console.WriteText(": ");
  console.WriteText(what);
  console.WriteText(".");
  console.EndLine();
  // `what` may view a caller's temporary, which unwinding destroys, so the reason takes a copy of
  // its own.
  if (reason.empty()) reason = what;
  throw RunEnd{code, false, std::move(reason)};
}

}  // namespace

void ReportRuntimeFailure(Console& console, FailedIo io, int number,
                          std::string_view what, std::string reason) {
  ReportFailureWithCode(console, RuntimeFailureCode(io, number), what,
                        std::move(reason));
}

void ReportJsonNotCreated(Console& console, std::string_view file,
                          std::string_view why) {
  const auto words = [&](std::string_view path) {
    return "cannot create the JSON file " + std::string(path) + ": " +
           std::string(why);
  };
  // RuntimeFailureCode is left out here: the table holds this code, so it would come back as 101.
  ReportFailureWithCode(console, kJsonNotCreatedFailure, words(file),
                        words(AbsolutePath(file)));
}

void ReportFileFailure(Console& console, FailedIo io, const Failure& failure) {
  ReportRuntimeFailure(console, io, failure.error,
                       FailureWords(failure, failure.path),
                       FailureWords(failure, AbsolutePath(failure.path)));
}
