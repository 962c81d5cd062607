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

SharedOpenResult Failed(SharedOpenOutcome outcome, int error,
                        std::string answer = {}) {
  SharedOpenResult result;
  static_cast<Failure&>(result) = {error, "opening", {}, std::move(answer)};
  result.outcome = outcome;
  return result;
}

}  // namespace

SharedOpenResult OpenSharedRead(WalkedPath walked) {
  if (!walked.ended()) {
    return Failed(SharedOpenOutcome::Failed, walked.stop->error,
                  StopAnswer(walked));
  }
  FileHandle file = std::move(walked.file);
  const struct stat& info = *walked.entry;
  if (!S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return Failed(SharedOpenOutcome::Failed, EISDIR);
    return Failed(SharedOpenOutcome::Failed, EINVAL, "not a regular file");
  }
  // The probe's flock is held on a second open of the file, never on the
  // descriptor the run keeps, and ends with it.  Opened again through
  // /proc, it is the very file; without /proc, by its name in the
  // directory walked to, if that is still the file.
  bool locked = WriteLockHeldElsewhere(file.fd());
  if (!locked) {
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd());
    FileHandle probe(
        ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!probe.is_open()) {
      probe = FileHandle(
          ::openat(walked.directory.fd(), walked.name.c_str(),
                   O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    }
    struct stat probed {};
    if (probe.is_open() && ::fstat(probe.fd(), &probed) == 0 &&
        probed.st_dev == info.st_dev && probed.st_ino == info.st_ino) {
      locked = ExclusiveFlockHeldElsewhere(probe.fd());
    }
  }
  if (locked) return Failed(SharedOpenOutcome::Locked, 0);
  SharedOpenResult result;
  result.outcome = SharedOpenOutcome::Opened;
  result.file = std::move(file);
  return result;
}

Given<std::int64_t> FileLength(const FileHandle& file) {
  Given<std::int64_t> length;
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) length.error = errno;
  length.value = static_cast<std::int64_t>(info.st_size);
  return length;
}

Given<std::size_t> ReadAt(const FileHandle& file, std::int64_t offset,
                          unsigned char* buffer, std::size_t size) {
  Given<std::size_t> read;
  std::size_t& done = read.value;
  // A regular file may still hand out fewer bytes than asked for when a
  // signal arrives, so the read goes on until the record is whole or the
  // file ends.
  while (done < size) {
    const ssize_t n =
        ::pread(file.fd(), buffer + done, size - done,
                static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      read.error = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return read;
}
