#ifndef VANDRELL_CONSOLE_RUN_END_H_
#define VANDRELL_CONSOLE_RUN_END_H_

#include <string>

#include "console/exit_codes.h"

/// Thrown wherever a run ends before its normal finish (a fatal report, the
/// time-out, ESC, Ctrl-C, a runtime failure, a notice after the bulletin is
/// in place) and caught only in main, so
/// that every way out passes the console's restore before the process exits.
struct RunEnd {
  int exitCode;
  /// The final screen holds a notice for the sysop although the run did
  /// what it was for (exit code 0); without a terminal it is printed as a
  /// failure's screen is.
  bool notice = false;
  /// What went wrong, for standard error, where the screen's words do not
  /// say it: what failed, the whole path as found on disk and the system's
  /// reason ("cannot open the user file /home/bbs/node1/mwork/users.dat:
  /// Permission denied").  Empty when the screen says it all (ESC).  With
  /// `notice` it is a warning.
  std::string reason{};
};

#endif  // VANDRELL_CONSOLE_RUN_END_H_
