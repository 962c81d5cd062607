#ifndef VANDRELL_TESTING_LOCK_HOLDER_H_
#define VANDRELL_TESTING_LOCK_HOLDER_H_

#include <sys/types.h>

#include <string>

/// The kinds of lock a BBS node may hold on a file it shares.
enum class LockKind {
  RecordWrite,     // classic fcntl write lock on one record's bytes
  WholeFileWrite,  // classic fcntl write lock on the whole file
  OfdWrite,        // open-file-description write lock on the whole file
  FlockExclusive,  // flock LOCK_EX
  RecordRead,      // classic fcntl read lock: readers may share
  FlockShared,     // flock LOCK_SH: readers may share
};

/// A second process holding a lock of `kind` on `path` from construction
/// until Release() or destruction, as a BBS node would.  The constructor
/// returns once the lock is held; Release() once it is gone and the process
/// has ended.  A failure to take the lock fails the current test.
class LockHolder {
 public:
  LockHolder(const std::string& path, LockKind kind);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  void Release();

 private:
  pid_t pid_ = -1;
  int release_ = -1;  // the write end the child waits on
};

/// Whether another process could take a write lock on the whole of `path`
/// and an exclusive flock on it, at once and without waiting: what a BBS
/// node needs to update the file while the program reads it.
bool OthersCanLockExclusively(const std::string& path);

#endif  // VANDRELL_TESTING_LOCK_HOLDER_H_
