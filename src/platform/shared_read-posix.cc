#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shared_read.h"

namespace {

// Whether some other process holds a write lock on any byte of the file:
// asking for a read lock over the whole file reports a conflicting one.  An
// OFD query sees both OFD locks and classic fcntl locks of other processes.
bool WriteLockHeldElsewhere(int fd) {
  struct flock query {};
  query.l_type = F_RDLCK;
  query.l_whence = SEEK_SET;
  query.l_start = 0;
  query.l_len = 0;  // to the end of the file, however far it grows
  if (::fcntl(fd, F_OFD_GETLK, &query) != 0) {
    // Where OFD queries are not known, the classic one serves: this process
    // holds no lock of its own on the file that it could mistake.
    query = {};
    query.l_type = F_RDLCK;
    query.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &query) != 0) return false;
  }
  return query.l_type != F_UNLCK;
}

// Whether another open file holds an exclusive flock.  A shared flock is
// tried on a descriptor of our own open and dropped again at once.
bool ExclusiveFlockHeldElsewhere(int fd) {
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

SharedOpenResult Failed(SharedOpenOutcome outcome, int error) {
  SharedOpenResult result;
  result.outcome = outcome;
  result.error = error;
  return result;
}

}  // namespace

SharedOpenResult OpenSharedRead(const std::string& path) {
  int fd;
  do {
    // O_NONBLOCK keeps a FIFO of that name from holding the open up; the
    // file is read with pread only, where the flag changes nothing.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(SharedOpenOutcome::Failed, errno);
  FileHandle file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Failed(SharedOpenOutcome::Failed, errno);
  if (!S_ISREG(info.st_mode)) {
    return Failed(SharedOpenOutcome::Failed,
                  S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  // The probe's flock is held on a second open of the file, never on the
  // descriptor the run keeps, and ends with it.
  bool locked = WriteLockHeldElsewhere(fd);
  if (!locked) {
    const int probe =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe >= 0) {
      FileHandle probeFile(probe);
      locked = ExclusiveFlockHeldElsewhere(probe);
    }
  }
  if (locked) return Failed(SharedOpenOutcome::Locked, 0);
  SharedOpenResult result;
  result.outcome = SharedOpenOutcome::Opened;
  result.file = std::move(file);
  return result;
}

int FileLength(const FileHandle& file, std::int64_t& length) {
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) return errno;
  length = static_cast<std::int64_t>(info.st_size);
  return 0;
}

ReadAtResult ReadAt(const FileHandle& file, std::int64_t offset,
                    unsigned char* buffer, std::size_t size) {
  ReadAtResult result;
  // A regular file may still hand out fewer bytes than asked for when a
  // signal arrives, so the read goes on until the record is whole or the
  // file ends.
  while (result.bytes < size) {
    const ssize_t n =
        ::pread(file.fd(), buffer + result.bytes, size - result.bytes,
                static_cast<off_t>(offset) + static_cast<off_t>(result.bytes));
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      break;
    }
    if (n == 0) break;
    result.bytes += static_cast<std::size_t>(n);
  }
  return result;
}
