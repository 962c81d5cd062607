#include "config/exit_code_table.h"

#include <algorithm>
#include <array>

#include "config/fatal_error.h"
#include "config/runtime_failure.h"
#include "console/run_end.h"

namespace {

using enum ExitUse;
using enum FatalError;

constexpr std::array kTable = {
    ExitCodeMeaning{kExitBulletinWritten, Run, false,
                    "the bulletin was written"},
    // The command line cannot be told from the time-out here; a lock is
    // worth waiting out.
    ExitCodeMeaning{FatalExitCode(BadCommandLine), Run, true,
                    "bad command line, or the user file stayed locked"},
    ExitCodeMeaning{FatalExitCode(UserFileError), Run, false,
                    "the user file or the bulletin is unusable"},
    ExitCodeMeaning{FatalExitCode(ConfigNotFound), Run, false,
                    "the configuration file was not found"},
    ExitCodeMeaning{FatalExitCode(ConfigUnreadable), Run, false,
                    "the configuration file is unreadable"},
    // The bulletin's report shows "Error Code 5." and ends with 2: a 5
    // would be mistaken for it.
    ExitCodeMeaning{static_cast<int>(BulletinNotCreated), Kept, false,
                    "not used"},
    ExitCodeMeaning{FatalExitCode(BadColourCode), Run, false,
                    "a colour code is malformed"},
    ExitCodeMeaning{kExitCheckWarnings, Check, false,
                    "--check: a run would succeed, with warnings"},
    // A missing or refused directory is the sysop's to mend: no retry.
    ExitCodeMeaning{kJsonNotCreatedFailure, Run, false,
                    "the JSON file (--json) cannot be created"},
    ExitCodeMeaning{kShortReadFailure, Run, true, "a read failed"},
    ExitCodeMeaning{kDiskFullFailure, Run, true,
                    "the bulletin could not be written (disk full)"},
    ExitCodeMeaning{kExitAborted, Run, false, "aborted"},
};

static_assert(std::ranges::is_sorted(kTable, {}, &ExitCodeMeaning::code),
              "the table is in rising order");

}  // namespace

std::span<const ExitCodeMeaning> ExitCodes() { return kTable; }

bool IsOwnExitCode(int code) {
  return std::ranges::binary_search(kTable, code, {}, &ExitCodeMeaning::code);
}
