/*
 * Starts a program in a session of its own and gathers its two output streams and exit code until
 * both pipes have ended and the child is reaped. The one-call forms build such a run and wait for
 * it at once. The restrictions are closures, built in the test and called in the child before the
 * exec; they report failure through a reserved exit code, which the wait turns into a test
 * failure.
 */
#include "testing/headless_run.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include "testing/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

HeadlessRun::HeadlessRun(const ProgramRun& run,
                         const ChildRestriction& restriction)
    : program_(run.program), restricted_(static_cast<bool>(restriction)) {
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  pid_ = SpawnProgram(run, [&] {
    // A new session has no controlling terminal, as under cron.
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Comes last so that a restriction finds descriptors 0 to 2 in place and can replace them, as
    // Redirected does.
    if (restriction) restriction();
  });
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its write ends by now; while it held them, the pipes would not reach
  // their end.
  out_ = out[0];
  err_ = err[0];
  PrepareParentEnd(out_);
  PrepareParentEnd(err_);
}

HeadlessRun::~HeadlessRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

// Wait sets pid_ to -1 once the child is reaped. The check matters because kill with -1 signals
// every process the test may signal.
void HeadlessRun::Signal(int sig) const {
  if (pid_ > 0) ::kill(pid_, sig);
}

ProcessResult HeadlessRun::Wait(std::chrono::milliseconds timeout) {
  ProcessResult result;
  // Both pipes to their end and the child's exit, whichever comes last.
  const auto end = Clock::now() + timeout;
  bool outOpen = out_ >= 0;
  bool errOpen = err_ >= 0;
  bool exited = pid_ <= 0;
  while ((outOpen || errOpen || !exited) && Clock::now() < end) {
    // poll skips an entry whose descriptor is -1, so a pipe that has ended does not wake it again
    // and again.
    std::array<pollfd, 2> fds{
        {{outOpen ? out_ : -1, POLLIN, 0}, {errOpen ? err_ : -1, POLLIN, 0}}};
    // Once both pipes have ended only the exit is waited for, in short
    // steps.
    ::poll(fds.data(), fds.size(), outOpen || errOpen ? 10 : 1);
    if (outOpen) outOpen = ReadWhatWaits(out_, result.standardOutput);
    if (errOpen) errOpen = ReadWhatWaits(err_, result.standardError);
    int status = 0;
    if (!exited && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      exited = true;
      pid_ = -1;
      result.exitCode = ExitCodeOf(status);
    }
  }
  if (!exited) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    result.timedOut = true;
    result.exitCode = -1;
    ADD_FAILURE() << program_ << " did not end within " << timeout.count()
                  << " ms";
  }
  // A restricted program that exits with 125 by itself is reported here too; an unrestricted one
  // is not.
  if (restricted_ && result.exitCode == kRestrictionFailed) {
    ADD_FAILURE() << "the child could not restrict itself";
  }
  return result;
}

ProcessResult RunHeadless(const ProgramRun& run,
                          std::chrono::milliseconds timeout) {
  return HeadlessRun(run, {}).Wait(timeout);
}

ProcessResult RunHeadlessRestricted(const ProgramRun& run,
                                    const ChildRestriction& restriction,
                                    std::chrono::milliseconds timeout) {
  return HeadlessRun(run, restriction).Wait(timeout);
}

ChildRestriction UlimitFileSize(rlim_t bytes) {
  return [bytes] {
    const rlimit limit{bytes, bytes};
    // An ignored signal stays ignored across an exec, so without this reset an inherited SIG_IGN
    // would turn the kill into a failed write.
    if (::signal(SIGXFSZ, SIG_DFL) == SIG_ERR ||
        ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(kRestrictionFailed);
    }
  };
}

ChildRestriction LimitAddressSpace(rlim_t bytes) {
  return [bytes] {
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(kRestrictionFailed);
  };
}

ChildRestriction StandardOutputToClosedPipe() {
  return [] {
    int ends[2];
    if (::pipe(ends) != 0 || ::close(ends[0]) != 0 || ::dup2(ends[1], 1) != 1 ||
        ::signal(SIGPIPE, SIG_DFL) == SIG_ERR) {
      _exit(kRestrictionFailed);
    }
    ::close(ends[1]);
  };
}

ChildRestriction Redirected(int fd, const std::string& path, int flags) {
  return [fd, path, flags] {
    const int opened = ::open(path.c_str(), flags, 0644);
    // When `fd` was free, open may return that very number; then there is nothing to copy, and
    // closing it would undo the redirection.
    if (opened < 0 ||
        (opened != fd && (::dup2(opened, fd) != fd || ::close(opened) != 0))) {
      _exit(kRestrictionFailed);
    }
  };
}

ChildRestriction DescriptorAs(int open, int fd) {
  return [open, fd] {
    if (::dup2(open, fd) != fd) _exit(kRestrictionFailed);
  };
}

ChildRestriction JournalStreamIs(int fd, ChildRestriction then) {
  return [fd, then] {
    struct stat info {};
    // Reads `fd` as it is before `then` runs, so a `then` that redirects `fd` leaves the variable
    // naming the earlier file. Device 14 and inode 5032 give "14:5032".
    if (::fstat(fd, &info) != 0) _exit(kRestrictionFailed);
    const std::string value =
        std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    if (::setenv("JOURNAL_STREAM", value.c_str(), 1) != 0) {
      _exit(kRestrictionFailed);
    }
    if (then) then();
  };
}

ChildRestriction RunAsUser(uid_t uid, gid_t gid) {
  return [uid, gid] {
    // The group first: once the user is changed, the group can no longer be.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 ||
        ::setuid(uid) != 0) {
      _exit(kRestrictionFailed);
    }
  };
}

ChildRestriction WithoutPrivileges() {
  // The empty lambda still makes a non-empty ChildRestriction, so the run counts as restricted for
  // Wait's check of the exit code.
  if (::geteuid() != 0) return [] {};
  return RunAsUser(kNobody, kNobody);
}
