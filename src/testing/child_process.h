#ifndef VANDRELL_TESTING_CHILD_PROCESS_H_
#define VANDRELL_TESTING_CHILD_PROCESS_H_

#include <sys/types.h>

#include <functional>
#include <string>

#include "testing/program_run.h"

/// Starts run.program in a child process.  `setUp` runs in the child after
/// the fork and before the exec; it arranges the new session and the
/// standard streams.  Returns the child's id, or -1 (test failed).
pid_t SpawnProgram(const ProgramRun& run, const std::function<void()>& setUp);

/// Appends whatever can be read from the non-blocking fd without waiting.
/// Returns false once the writer has closed its end.
bool ReadWhatWaits(int fd, std::string& into);

/// The exit code a shell would report for a wait() status.
int ExitCodeOf(int status);

/// Makes fd non-blocking and close-on-exec.
void PrepareParentEnd(int fd);

#endif  // VANDRELL_TESTING_CHILD_PROCESS_H_
