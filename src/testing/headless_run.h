#ifndef VANDRELL_TESTING_HEADLESS_RUN_H_
#define VANDRELL_TESTING_HEADLESS_RUN_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "testing/program_run.h"

/// Something the child does to itself after the fork and before the exec,
/// such as lowering a limit or giving up root.  It runs in the child only;
/// on failure it ends the child with kRestrictionFailed.
using ChildRestriction = std::function<void()>;

/// The exit code of a child whose restriction could not be applied.
inline constexpr int kRestrictionFailed = 125;

/// The id of the unprivileged user 'nobody'.
inline constexpr uid_t kNobody = 65534;

/// Runs the program with no controlling terminal (a new session), standard
/// input from /dev/null, and standard output and error captured apart, as
/// under cron.  A run that outlives the time-out is killed and fails the
/// current test.
ProcessResult RunHeadless(
    const ProgramRun& run,
    std::chrono::milliseconds timeout = std::chrono::seconds(30));

/// RunHeadless with `restriction` applied in the child just before the
/// exec.  A child that could not restrict itself fails the current test.
ProcessResult RunHeadlessRestricted(
    const ProgramRun& run, const ChildRestriction& restriction,
    std::chrono::milliseconds timeout = std::chrono::seconds(30));

/// The file-size limit exactly as `ulimit -f` sets it: RLIMIT_FSIZE at
/// `bytes` and SIGXFSZ at its default action, which kills a process that
/// does not ignore the signal itself.
ChildRestriction UlimitFileSize(rlim_t bytes);

/// Lets the child map no more than `bytes` of address space (RLIMIT_AS), as
/// `ulimit -v` does, so that a large allocation fails.
ChildRestriction LimitAddressSpace(rlim_t bytes);

/// Gives the child a standard output whose reader has gone (a pipe with
/// its read end closed), with SIGPIPE at its default action, as a shell
/// leaves it for `vandrell cfg | true`.
ChildRestriction StandardOutputToClosedPipe();

/// Opens `path` with `flags` (O_CREAT making it 0644) as the child's
/// descriptor `fd`, as a shell's `>file`, `>>file` or `3>>file` does.
ChildRestriction Redirected(int fd, const std::string& path, int flags);

/// Makes the test's open descriptor `open` the child's descriptor `fd` (a
/// socket, a file already removed).
ChildRestriction DescriptorAs(int open, int fd);

/// Sets JOURNAL_STREAM in the child to the device and inode of its file
/// descriptor `fd`, as systemd does for a service's standard error, then
/// applies `then`.
ChildRestriction JournalStreamIs(int fd, ChildRestriction then = {});

/// Makes the child run as `uid`/`gid` with no supplementary groups.  Root
/// ignores mode bits, so a test that needs a refusal from a read-only
/// directory drops to an ordinary user first.
ChildRestriction RunAsUser(uid_t uid, gid_t gid);

/// Root ignores mode bits, so a test that needs a refusal from a read-only
/// file or directory runs the program as an ordinary user: as root the
/// child becomes 'nobody', anyone else stays who they are.
ChildRestriction WithoutPrivileges();

/// A headless run in the background, for a test that acts on the program
/// while it runs (a signal, a kill, a second run beside it): as
/// RunHeadlessRestricted, but the test waits for its end when it is ready.
/// A run still going at destruction is killed.
class HeadlessRun {
 public:
  /// Starts the run; an empty `restriction` restricts nothing.
  HeadlessRun(const ProgramRun& run, const ChildRestriction& restriction);
  ~HeadlessRun();
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int sig) const;
  /// Waits for the end of the run and takes in all it wrote.  A run that
  /// outlives `timeout` is killed and fails the current test.
  ProcessResult Wait(
      std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  std::string program_;
  bool restricted_;
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

#endif  // VANDRELL_TESTING_HEADLESS_RUN_H_
