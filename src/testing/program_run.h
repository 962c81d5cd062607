#ifndef VANDRELL_TESTING_PROGRAM_RUN_H_
#define VANDRELL_TESTING_PROGRAM_RUN_H_

#include <string>
#include <vector>

/// How to start the program under test.  Tests take the path from the
/// VANDRELL_BINARY compile definition.
struct ProgramRun {
  std::string program;
  std::vector<std::string> arguments;
  /// Where the program runs; empty for the test's own directory.
  std::string workingDirectory;
};

/// What a finished run left behind.
struct ProcessResult {
  /// The exit status, or 128 + n when signal n killed the process.
  int exitCode = -1;
  /// The run did not end in time and was killed (the test has failed).
  bool timedOut = false;
  std::string standardOutput;
  std::string standardError;
};

#endif  // VANDRELL_TESTING_PROGRAM_RUN_H_
