/*
 * Runs a second process that holds a file lock while the test goes on, because classic fcntl locks
 * never conflict within one process. The child tries the lock without waiting, reports one byte on
 * the ready pipe, then blocks reading the release pipe. Release() sends a byte there and reaps the
 * child. OthersCanLockExclusively() uses a short-lived child instead and reads the answer from its
 * exit code.
 */
#include "testing/lock_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/child_process.h"

namespace {

bool FcntlLock(int fd, int command, short type, off_t start, off_t length) {
  // Zeroed because the F_OFD_ commands require l_pid to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return ::fcntl(fd, command, &lock) == 0;
}

bool TakeLock(int fd, LockKind kind) {
  switch (kind) {
    case LockKind::RecordWrite:
      // Covers bytes 256 to 511 only; in the other fcntl cases length 0 means through the end of
      // the file, however far it grows.
      return FcntlLock(fd, F_SETLK, F_WRLCK, 256, 256);
    case LockKind::WholeFileWrite:
      return FcntlLock(fd, F_SETLK, F_WRLCK, 0, 0);
    case LockKind::OfdWrite:
      return FcntlLock(fd, F_OFD_SETLK, F_WRLCK, 0, 0);
    case LockKind::FlockExclusive:
      return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    case LockKind::RecordRead:
      return FcntlLock(fd, F_SETLK, F_RDLCK, 0, 0);
    case LockKind::FlockShared:
      return ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  }
  return false;
}

// Waits for the child to end; its exit code.
int ExitStatusOf(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeOf(status);
}

}  // namespace

LockHolder::LockHolder(const std::string& path, LockKind kind) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  pid_ = ::fork();
  if (pid_ < 0) ADD_FAILURE() << "fork failed";
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(path.c_str(), O_RDWR);
    const char taken = fd >= 0 && TakeLock(fd, kind) ? 'y' : 'n';
    if (::write(ready[1], &taken, 1) != 1 || taken != 'y') ::_exit(1);
    char byte;
    // Held until the parent says so; the lock ends with the process.
    while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  // Stays 'n' if the child ends without writing: the parent has closed its own write end, so the
  // read then returns 0.
  char taken = 'n';
  while (::read(ready[0], &taken, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  EXPECT_EQ(taken, 'y') << "the second process could not lock " << path;
}

LockHolder::~LockHolder() { Release(); }

void LockHolder::Release() {
  if (pid_ <= 0) return;
  // A byte rather than the pipe's end: other children may hold copies of
  // the write end.
  const char go = 'x';
  if (::write(release_, &go, 1) != 1) ADD_FAILURE() << "cannot release";
  ::close(release_);
  // Once the child is reaped its descriptors are closed, so the lock is gone when Release()
  // returns.
  ExitStatusOf(pid_);
  pid_ = -1;
}

bool OthersCanLockExclusively(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(path.c_str(), O_RDWR);
    // Both locks are tried on one descriptor; the child's exit drops whatever it got.
    const bool locked = fd >= 0 && TakeLock(fd, LockKind::WholeFileWrite) &&
                        TakeLock(fd, LockKind::FlockExclusive);
    ::_exit(locked ? 0 : 1);
  }
  return pid > 0 && ExitStatusOf(pid) == 0;
}
