#ifndef VANDRELL_TESTING_RESTRICTED_RUN_H_
#define VANDRELL_TESTING_RESTRICTED_RUN_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "testing/pty_session.h"

/// Something the child does to itself after the fork and before the exec,
/// such as lowering a limit or giving up root.  It runs in the child only;
/// on failure it ends the child with kRestrictionFailed.
using ChildRestriction = std::function<void()>;

/// The exit code of a child whose restriction could not be applied.
inline constexpr int kRestrictionFailed = 125;

/// Lets the child write no file beyond `bytes` (RLIMIT_FSIZE), with SIGXFSZ
/// ignored so that a write past the limit is cut short or refused (EFBIG)
/// instead of killing the process: how a test fills the disk under the
/// program without a small file system.  Both survive the exec.
ChildRestriction LimitFileSize(rlim_t bytes);

/// Makes the child run as `uid`/`gid` with no supplementary groups.  Root
/// ignores mode bits, so a test that needs a refusal from a read-only
/// directory drops to an ordinary user first.
ChildRestriction RunAsUser(uid_t uid, gid_t gid);

/// The id of the unprivileged user 'nobody'.
inline constexpr uid_t kNobody = 65534;

/// A headless run in the background, for a test that acts on the program
/// while it runs (a signal, a kill, a second run beside it): no controlling
/// terminal, standard input from /dev/null, standard output and error
/// captured apart, `restriction` applied in the child before the exec.
/// A run still going at destruction is killed.
class HeadlessRun {
 public:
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
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

/// RunHeadless with `restriction` applied in the child just before the
/// exec: no controlling terminal, standard input from /dev/null, standard
/// output and error captured apart.
ProcessResult RunHeadlessRestricted(
    const ProgramRun& run, const ChildRestriction& restriction,
    std::chrono::milliseconds timeout = std::chrono::seconds(30));

#endif  // VANDRELL_TESTING_RESTRICTED_RUN_H_
