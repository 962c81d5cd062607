#ifndef VANDRELL_CONFIG_RUNTIME_FAILURE_H_
#define VANDRELL_CONFIG_RUNTIME_FAILURE_H_

#include <string_view>

#include "console/console.h"

/// Failure number of a read that returned fewer bytes than asked for.
inline constexpr int kShortReadFailure = 100;
/// Failure number of a write that the disk took only in part.
inline constexpr int kDiskFullFailure = 101;

/// Ends the run on an unexpected I/O failure: one light-grey line,
/// "Runtime error <number>: <what>.", where `what` says in plain words what
/// was being done, on which file, and what the system answered.  The exit
/// code is `number`.  Throws RunEnd.
[[noreturn]] void ReportRuntimeFailure(Console& console, int number,
                                       std::string_view what);

/// ReportRuntimeFailure for a failed operation on a file, in the words
/// "<doing> <file>: <answer>": what was being done ("reading record 7
/// of"), the file's path, and the answer.  The answer is the system's
/// text for errno `number` (strerror), or `answer` when given, for a
/// failure the system did not name.
[[noreturn]] void ReportFileFailure(Console& console, int number,
                                    std::string_view doing,
                                    std::string_view file);
[[noreturn]] void ReportFileFailure(Console& console, int number,
                                    std::string_view doing,
                                    std::string_view file,
                                    std::string_view answer);

#endif  // VANDRELL_CONFIG_RUNTIME_FAILURE_H_
