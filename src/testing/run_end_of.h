#ifndef VANDRELL_TESTING_RUN_END_OF_H_
#define VANDRELL_TESTING_RUN_END_OF_H_

#include <functional>

#include "console/run_end.h"

/// The exit code `call` ends the run with (the RunEnd it throws), or -1
/// when it returns.
inline int RunEndOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunEnd& end) {
    return end.exitCode;
  }
  return -1;
}

#endif  // VANDRELL_TESTING_RUN_END_OF_H_
