#ifndef VANDRELL_CONSOLE_RUN_END_H_
#define VANDRELL_CONSOLE_RUN_END_H_

#include <string>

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

// The exit codes of the ways a run ends that are not reports of their own:
// a fatal report ends with its error's code (fatal_error.h), a runtime
// failure with its number (runtime_failure.h).

/// The bulletin was written: all users read, or SPACE pressed.
inline constexpr int kExitBulletinWritten = 0;
/// The user file stayed locked by the BBS ("Timed Out!").
inline constexpr int kExitTimedOut = 1;
/// ESC, Ctrl-C, or the process was told to stop (SIGTERM, SIGHUP,
/// SIGQUIT) before the point of no return.
inline constexpr int kExitAborted = 255;

#endif  // VANDRELL_CONSOLE_RUN_END_H_
