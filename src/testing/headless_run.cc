#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "testing/child_process.h"
#include "testing/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the child and both pipes, whichever takes longer; false when
// the deadline passes first.
bool CollectUntilExit(pid_t pid, int outFd, int errFd, Clock::time_point end,
                      ProcessResult& result) {
  bool outOpen = true;
  bool errOpen = true;
  bool exited = false;
  while (outOpen || errOpen || !exited) {
    if (Clock::now() > end) return false;
    std::array<pollfd, 2> fds{
        {{outOpen ? outFd : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}}};
    poll(fds.data(), fds.size(), 10);
    if (outOpen) outOpen = ReadWhatWaits(outFd, result.standardOutput);
    if (errOpen) errOpen = ReadWhatWaits(errFd, result.standardError);
    int status = 0;
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      result.exitCode = ExitCodeOf(status);
    }
  }
  return true;
}

}  // namespace

ProcessResult RunHeadless(const ProgramRun& run,
                          std::chrono::milliseconds timeout) {
  ProcessResult result;
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  const pid_t pid = SpawnProgram(run, [&] {
    // A new session has no controlling terminal, as under cron.
    setsid();
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
  });
  close(out[1]);
  close(err[1]);
  PrepareParentEnd(out[0]);
  PrepareParentEnd(err[0]);
  if (pid > 0 &&
      !CollectUntilExit(pid, out[0], err[0], Clock::now() + timeout, result)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    result.timedOut = true;
    result.exitCode = -1;
    ADD_FAILURE() << run.program << " did not end within " << timeout.count()
                  << " ms";
  }
  close(out[0]);
  close(err[0]);
  return result;
}
