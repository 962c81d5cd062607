#ifndef VANDRELL_CONSOLE_RUN_END_H_
#define VANDRELL_CONSOLE_RUN_END_H_

/// Thrown wherever a run ends before its normal finish (a fatal report, the
/// time-out, ESC, Ctrl-C, a runtime failure) and caught only in main, so
/// that every way out passes the console's restore before the process exits.
struct RunEnd {
  int exitCode;
};

#endif  // VANDRELL_CONSOLE_RUN_END_H_
