#ifndef VANDRELL_CONFIG_FATAL_ERROR_H_
#define VANDRELL_CONFIG_FATAL_ERROR_H_

#include <string>

#include "config/settings.h"
#include "console/console.h"
#include "console/exit_codes.h"

/// The six conditions that end a run with a report of their own.  The
/// number is the code the report shows and the exit code, but for
/// BulletinNotCreated, which ends the process with 2.
enum class FatalError {
  BadCommandLine = 1,
  UserFileError = 2,
  ConfigNotFound = 3,
  ConfigUnreadable = 4,
  BulletinNotCreated = 5,
  BadColourCode = 6,
};

/// The exit code the report of `code` ends the process with.
constexpr int FatalExitCode(FatalError code) {
  return code == FatalError::BulletinNotCreated ? kExitUnusableFile
                                                : static_cast<int>(code);
}

/// Writes the report of `code` where the cursor stands and ends the run by
/// throwing RunEnd with the code's exit code and `reason` (RunEnd::reason:
/// the real cause, which the report's words do not name).  Codes 3, 4 and
/// 6 show settings.configPath, code 5 settings.bulletinPath.
[[noreturn]] void ReportFatalError(Console& console, FatalError code,
                                   const Settings& settings,
                                   std::string reason = {});

#endif  // VANDRELL_CONFIG_FATAL_ERROR_H_
