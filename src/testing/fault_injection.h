#ifndef VANDRELL_TESTING_FAULT_INJECTION_H_
#define VANDRELL_TESTING_FAULT_INJECTION_H_

#include <chrono>
#include <string>
#include <vector>

#include "testing/headless_run.h"
#include "testing/scratch_dir.h"

/// Where a run under FaultInjection stops and waits for the test.
enum class PausePoint {
  Nowhere,
  FirstFileWrite,  // before the first write to a regular file (the bulletin)
  AfterRename,     // right after a rename has succeeded (the commit)
  RecordRead,      // before the user file's record `pauseAtRecord` is read
};

/// From where on every allocation of a run under FaultInjection fails.
enum class MemoryRunsOut {
  Never,
  AfterFileFlush,  // after the first fsync of a regular file (the bulletin)
  AfterRename,     // after the first rename that succeeds (the commit)
};

/// The faults a run is to meet; the defaults meet none.
struct Faults {
  PausePoint pause = PausePoint::Nowhere;
  /// With PausePoint::RecordRead: the record, counted from 1, whose read
  /// waits (the read of a block that holds it, when records are read so).
  int pauseAtRecord = 1;
  /// The user file is read at this many records a second at most, as
  /// from a slow disk; 0 as fast as it comes.
  int recordsPerSecond = 0;
  /// The user file's record of this number (from 1) cannot be read, as
  /// over a bad sector: a read of it fails with `readError`, and one that
  /// begins before it stops short of it.  0: every record reads.
  int badRecord = 0;
  int readError = 5;  // EIO
  /// The file system makes no unnamed files (O_TMPFILE: EOPNOTSUPP).
  bool noUnnamedFiles = false;
  /// Unnamed files cannot be linked to a name (no /proc, no privilege).
  bool noLinking = false;
  /// Room cannot be reserved without lengthening the file
  /// (FALLOC_FL_KEEP_SIZE), as on some file systems.
  bool noKeepSize = false;
  /// fsync of a directory fails with this errno; 0 lets it succeed.
  int directoryFlushError = 0;
  /// renameat fails with this errno; 0 lets it succeed.
  int renameError = 0;
  /// Setting an ACL or an extended attribute (fsetxattr) fails with this
  /// errno; 0 lets it succeed.
  int attributeError = 0;
  /// Memory runs out at a point of the run (not for a sanitizer's build,
  /// whose allocator the shim cannot stand in for).
  MemoryRunsOut memory = MemoryRunsOut::Never;
  /// The commit's system call of this number (from 1, counted from the
  /// point of no return, when the stop signals are held) is never made:
  /// the run is killed with SIGKILL instead.  0: none is.
  int killAtCommitCall = 0;
  /// The reservation of room (fallocate, posix_fallocate) of this number,
  /// from 1 and from the start of the run, fails with ENOSPC.  0: none.
  int failReservation = 0;
  /// The shared library of this name cannot be loaded (dlopen), as where
  /// it is not installed; null: every library loads.
  const char* missingLibrary = nullptr;
};

/// The program under test with the fault shim preloaded (fault_shim.cc):
/// a few system calls fail or wait as `faults` asks.  A paused run waits
/// on a FIFO, so the test acts at an exact point of the run, not after a
/// guessed time, and then lets it go on.
///
///   FaultInjection faults({.pause = PausePoint::FirstFileWrite});
///   HeadlessRun run(Run(), faults.Restriction());
///   ASSERT_TRUE(faults.WaitUntilPaused());
///   run.Signal(SIGKILL);
class FaultInjection {
 public:
  explicit FaultInjection(const Faults& faults);
  ~FaultInjection();
  FaultInjection(const FaultInjection&) = delete;
  FaultInjection& operator=(const FaultInjection&) = delete;

  /// Sets the child's environment for the shim; to be given to the run.
  ChildRestriction Restriction() const;
  /// Lets a run that gives up root to become `uid` reach the shim's FIFOs.
  void LetIn(uid_t uid) const;
  /// The same environment as NAME=VALUE words, for a command line that a
  /// shell runs (`env` and these words before the program).
  std::vector<std::string> Environment() const;
  /// Waits until the run has reached its pause point.  False when that
  /// does not happen within `timeout` (the test has failed then).
  bool WaitUntilPaused(
      std::chrono::milliseconds timeout = std::chrono::seconds(20));
  /// With PausePoint::RecordRead, once paused: the first record of the
  /// read that waits, the one the walk stands at (a block's first when
  /// records are read in blocks).
  int PausedAtRecord() const { return pausedAtRecord_; }
  /// Lets the paused run go on.
  void Resume();
  /// The commit's system calls the run made, by name, in order, up to the
  /// one it was killed at (see Faults::killAtCommitCall).
  std::vector<std::string> CommitCalls() const;

 private:
  Faults faults_;
  ScratchDir fifos_{"faults-fifos"};
  int paused_ = -1;  // the read end of the FIFO the shim says "paused" on
  int pausedAtRecord_ = 0;
};

#endif  // VANDRELL_TESTING_FAULT_INJECTION_H_
