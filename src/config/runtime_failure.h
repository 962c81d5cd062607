#ifndef VANDRELL_CONFIG_RUNTIME_FAILURE_H_
#define VANDRELL_CONFIG_RUNTIME_FAILURE_H_

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/exit_codes.h"
#include "platform/failure.h"

/// Which way the failed operation went: reading the user file or the
/// configuration file, or writing the bulletin.
enum class FailedIo { Reading, Writing };

/// The exit code of a runtime failure: the system's error number, unless a
/// batch script would take it for one of the program's own codes
/// (ExitCodes(); EPERM is 1, "locked, try again", ENOENT 2, EIO 5): such a
/// read ends with 100 and such a write with 101.
int RuntimeFailureCode(FailedIo io, int number);

/// Ends the run on an unexpected I/O failure: one light-grey line,
/// "Runtime error <code>: <what>.", where `what` says in plain words what
/// was being done, on which file, and what the system answered, and
/// `code` is RuntimeFailureCode(io, number), also the exit code.  Throws
/// RunEnd, with `reason` for standard error (`what` when empty).
[[noreturn]] void ReportRuntimeFailure(Console& console, FailedIo io,
                                       int number, std::string_view what,
                                       std::string reason = {});

/// ReportRuntimeFailure for the `failure` of an operation on its file, in
/// its words (FailureWords): what was being done ("reading record 7 of"),
/// the file's path, and the answer, the system's words for its error
/// unless it has words of its own.  The code is RuntimeFailureCode(io,
/// failure.error).  Standard error has the same words with the file's
/// whole path.
[[noreturn]] void ReportFileFailure(Console& console, FailedIo io,
                                    const Failure& failure);

/// Ends the run on a JSON file that cannot be made, with exit code
/// kJsonNotCreatedFailure: "Runtime error 8: cannot create the JSON file
/// <file>: <why>.", and the same words with the file's whole path for
/// standard error.
[[noreturn]] void ReportJsonNotCreated(Console& console, std::string_view file,
                                       std::string_view why);

#endif  // VANDRELL_CONFIG_RUNTIME_FAILURE_H_
