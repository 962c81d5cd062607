#include "testing/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

pid_t SpawnProgram(const ProgramRun& run, const std::function<void()>& setUp) {
  // Everything the child needs is built before the fork.
  std::vector<std::string> words{run.program};
  words.insert(words.end(), run.arguments.begin(), run.arguments.end());
#ifdef VANDRELL_EMULATOR
  // The program of a build for another architecture runs under the
  // emulator, as the test itself does, also when env starts it.
  const auto program = std::find(words.begin(), words.end(), VANDRELL_BINARY);
  if (program != words.end()) words.insert(program, {VANDRELL_EMULATOR});
#endif
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return -1;
  }
  if (pid == 0) {
    setUp();
    if (!run.workingDirectory.empty() &&
        chdir(run.workingDirectory.c_str()) != 0) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

bool ReadWhatWaits(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    // A signal only interrupted the read, so it is tried again.
    if (errno == EINTR) continue;
    // EIO is how a terminal's master side says the slave side has closed.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void PrepareParentEnd(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}
