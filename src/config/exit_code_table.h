#ifndef VANDRELL_CONFIG_EXIT_CODE_TABLE_H_
#define VANDRELL_CONFIG_EXIT_CODE_TABLE_H_

#include <span>
#include <string_view>

#include "console/exit_codes.h"

/// Who ends with an exit code of the table.
enum class ExitUse {
  /// A run ends with it; so may --check, which ends with the code a run
  /// would end with.
  Run,
  /// Only --check ends with it.
  Check,
  /// Nothing ends with it: it is kept from the error numbers all the same,
  /// because a script could take it for one of the program's own codes.
  Kept,
};

/// One exit code of the program's own.
struct ExitCodeMeaning {
  int code;
  ExitUse use;
  /// A later run may well succeed without the sysop doing anything (a lock
  /// let go, a disk that recovers): the systemd unit tries those again.
  bool retry;
  /// What it means, in a few words, for --help.
  std::string_view meaning;
};

/// Every exit code of the program's own, in rising order.  Any other exit
/// code is the system's error number of an unexpected failure.  --help,
/// the runtime failure's choice of its exit code and --check are made from
/// it; the README, the man page and the systemd unit are held against it by
/// a test.
std::span<const ExitCodeMeaning> ExitCodes();

/// True when `code` is in ExitCodes(): an error number that a runtime
/// failure may not end with.
bool IsOwnExitCode(int code);

#endif  // VANDRELL_CONFIG_EXIT_CODE_TABLE_H_
