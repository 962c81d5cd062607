#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/file_attributes.h"
#include "platform/file_handle.h"
#include "platform/replace_file.h"
#include "platform/temporary_file.h"

namespace {

// The failure of a step that wrote, or made ready to write, on `path`.
ReplaceResult WriteFailed(Failure failure, const std::string& path) {
  return ReplaceFailure(ReplaceOutcome::WriteFailed, std::move(failure), path);
}

// Hands all of `bytes` to the file, going on after interrupted and partial
// writes, and waiting where a descriptor that does not block (a pipe a
// parent made so) is full.  A write that takes nothing at all means the
// disk is full.
ReplaceResult WriteAll(int fd, std::string_view bytes, const WriteCall& write,
                       const std::string& file) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (n <= 0) {
      return WriteFailed({n < 0 ? errno : 0, "writing"}, file);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// How long a write to a stream waits for room before it asks its caller.
constexpr int kWhileWaitingSlice = 100;

// Whether `fd` is a stream: anything but a regular file.
bool IsStream(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode);
}

// Hands all of `bytes` to a stream as its reader takes them.  Its reader
// may stop reading and leave it full for ever, and a write that waits in
// the system goes on waiting after a signal (the stop signals restart
// calls): so each write is of no more than PIPE_BUF bytes, which a pipe
// with room takes at once, made once poll says there is room, and poll
// waits in slices with `waiting` called after each, and after a signal.
ReplaceResult WriteStream(int fd, std::string_view bytes,
                          const WriteCall& write, const WhileWaiting& waiting,
                          const std::string& file) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd ready{fd, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, kWhileWaitingSlice);
    if (polled < 0 && errno != EINTR) {
      return WriteFailed({errno, "writing"}, file);
    }
    if (polled <= 0) {
      if (waiting) waiting();
      continue;
    }
    // A reader gone (POLLERR) is told by the write: EPIPE.
    const ssize_t n =
        write(fd, bytes.data() + done,
              std::min(bytes.size() - done, std::size_t{PIPE_BUF}));
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      continue;
    }
    if (n <= 0) {
      return WriteFailed({n < 0 ? errno : 0, "writing"}, file);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// EFBIG where the file-size limit (ulimit -f) keeps a file from growing
// to `end` bytes, else 0.  Room reserved without making the file longer
// is not held to it, but the writes after are: a file written in place
// is held to it here, before a byte of it changes.
int BeyondSizeLimit(off_t end) {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                 limit.rlim_cur != RLIM_INFINITY &&
                 static_cast<rlim_t>(end) > limit.rlim_cur
             ? EFBIG
             : 0;
}

// Reserves the blocks for `size` bytes from `offset` on without changing
// the file's length, so that readers see nothing of it: 0, the errno of
// the failure, or EOPNOTSUPP where the file system can only reserve room
// by making the file longer (no FALLOC_FL_KEEP_SIZE), which is no failure.
int ReserveKeepingSize(int fd, off_t offset, off_t size) {
  if (size <= 0) return 0;
  if (const int error = BeyondSizeLimit(offset + size); error != 0) {
    return error;
  }
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, size) == 0) return 0;
  return errno == ENOSYS ? EOPNOTSUPP : errno;
}

// Writing over the file itself, where it has to be done: the room for the
// new bytes is reserved first (by Reserve(), `roomKept`, or here where the
// file system can only reserve it by making the file longer), so that a
// full disk stops the run before anything has changed; the new bytes then
// go over the old ones from the start, and only then is the file cut to
// their length.  The file is never empty or shorter than both on the way,
// but until the last write a reader may see the new bytes followed by the
// rest of the old ones.
ReplaceResult OverwriteRegular(FileHandle& handle, std::string_view bytes,
                               const WriteCall& write, const std::string& path,
                               bool roomKept) {
  struct stat before {};
  if (::fstat(handle.fd(), &before) != 0) {
    return WriteFailed({errno, "writing"}, path);
  }
  const off_t size = static_cast<off_t>(bytes.size());
  if (size > 0 && !roomKept) {
    if (const int error = ::posix_fallocate(handle.fd(), 0, size); error != 0) {
      // A reservation cut short may have lengthened the file.
      struct stat after {};
      if (::fstat(handle.fd(), &after) == 0 && after.st_size > before.st_size &&
          ::ftruncate(handle.fd(), before.st_size) != 0) {
        // The failure to reserve is what the run reports.
      }
      return WriteFailed({error, "making room for"}, path);
    }
  }
  ReplaceResult result = WriteAll(handle.fd(), bytes, write, path);
  if (result.outcome != ReplaceOutcome::Replaced) return result;
  if (::ftruncate(handle.fd(), size) != 0) {
    return WriteFailed({errno, "cutting to length"}, path);
  }
  if (::fsync(handle.fd()) != 0) {
    return WriteFailed({errno, "flushing"}, path);
  }
  if (const Failure closed = handle.Close(); closed.error != 0) {
    return WriteFailed(closed, path);
  }
  return {};
}

// Whether the caller lets the replacement go past its point of no return.
bool Committed(const CommitCheck& mayCommit) {
  return !mayCommit || mayCommit();
}

ReplaceResult Abandoned() {
  ReplaceResult result;
  result.outcome = ReplaceOutcome::Abandoned;
  return result;
}

// Gives the temporary file the old file's owner and mode bits.
int TakeOwnerAndMode(int fd, const struct stat& old) {
  // The owner first: changing it may clear the set-id bits.  Who may not
  // give the file away keeps at least its group if they can; failing
  // both, the new bulletin is theirs, as a new file would be.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Nothing more to do: the mode below is what the BBS relies on.
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// Gives the new file `to` the old file's owner, mode, ACL and extended
// attributes.  A file this process may not open for reading gives only
// its owner and mode: its attributes cannot be read.
ReplaceResult TakeOverFrom(int dirFd, const std::string& name,
                           const struct stat& old, int to,
                           const std::string& path) {
  if (const int error = TakeOwnerAndMode(to, old); error != 0) {
    return WriteFailed({error, "setting the mode of"}, path);
  }
  FileHandle from(
      ::openat(dirFd, name.c_str(),
               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // Another run may have put its bulletin there since: its attributes are
  // the ones to keep then.  Only a regular file has any to give, and only
  // the old file or one of one name and the old one's owner: whoever may
  // write the directory could have linked any file there meanwhile.
  struct stat opened {};
  if (!from.is_open() || ::fstat(from.fd(), &opened) != 0 ||
      !S_ISREG(opened.st_mode)) {
    return {};
  }
  const bool same = opened.st_dev == old.st_dev && opened.st_ino == old.st_ino;
  if (!same && (opened.st_nlink != 1 || opened.st_uid != old.st_uid)) {
    return {};
  }
  const Failure failure = CarryOverAttributes(from.fd(), to);
  if (failure.error == 0) return {};
  ReplaceResult result = WriteFailed(failure, path);
  result.attributeLost = true;
  return result;
}

}  // namespace

ReplaceResult ReplaceFailure(ReplaceOutcome outcome, Failure failure,
                             std::string path) {
  ReplaceResult result;
  static_cast<Failure&>(result) = std::move(failure);
  result.outcome = outcome;
  result.path = std::move(path);
  // No room on the device, in the user's quota or below the file-size
  // limit: each is the disk taking fewer bytes than it was handed, as is a
  // write that takes nothing at all (error 0).
  const int error = result.error;
  result.diskFull =
      error == 0 || error == ENOSPC || error == EDQUOT || error == EFBIG;
  return result;
}

WriteCall SystemWrite() {
  return [](int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
  };
}

FileReplacement::FileReplacement(ReplacePlan plan, std::string_view bytes,
                                 const WriteCall& write,
                                 Preparation preparation)
    : plan_(std::move(plan)),
      bytes_(bytes),
      write_(write),
      preparation_(preparation) {
  result_ = Prepare();
  if (result_.path.empty() && !plan_.target.path.empty()) {
    result_.path = plan_.target.path;
  }
}

ReplaceResult FileReplacement::Prepare() {
  if (!plan_.replaceable()) return plan_.failure;
  if (plan_.way != ReplacePlan::Way::Renamed) {
    inPlace_ = true;
    stream_ = plan_.target.descriptor >= 0
                  ? IsStream(plan_.target.descriptor)
                  : !S_ISREG(plan_.target.entry->st_mode);
    return preparation_ == Preparation::Rehearsal ? RehearseInPlace()
                                                  : ReplaceResult();
  }
  if (preparation_ == Preparation::Full) {
    RemoveLeftovers(plan_.target.directory.fd(), plan_.target.name);
  }
  bool cannotName = false;
  ReplaceResult result = FillNewFile(cannotName);
  if (cannotName) {
    // Unnamed files that cannot be given a name here: once more, named.
    MakeNamedNewFile(plan_);
    if (!plan_.replaceable()) return plan_.failure;
    if (plan_.way != ReplacePlan::Way::Renamed) {
      inPlace_ = true;
      return {};
    }
    result = FillNewFile(cannotName);
  }
  return result;
}

// Writes the plan's new file, gives it what it takes from the old one,
// flushes it and gives it its hidden name; `cannotName` is set when that
// has to be done again with a file named from the start.
ReplaceResult FileReplacement::FillNewFile(bool& cannotName) {
  const WalkedPath& target = plan_.target;
  const std::string& path = target.path;
  temporary_ = std::move(plan_.newFile);
  ReplaceResult result = WriteAll(temporary_.fd(), bytes_, write_, path);
  if (result.outcome != ReplaceOutcome::Replaced) return result;
  // What the old file was besides its bytes comes after the writes, which
  // could clear set-id bits and file capabilities again.
  if (target.exists) {
    result = TakeOverFrom(target.directory.fd(), target.name, *target.entry,
                          temporary_.fd(), path);
    if (result.outcome != ReplaceOutcome::Replaced) return result;
  }
  if (preparation_ == Preparation::Rehearsal) return {};
  if (::fsync(temporary_.fd()) != 0) {
    return WriteFailed({errno, "flushing"}, path);
  }
  if (const Failure named = temporary_.Name(); named.error != 0) {
    cannotName = named.error == EPERM;
    return WriteFailed(named, path);
  }
  return {};
}

ReplaceResult FileReplacement::Reserve() {
  if (result_.outcome != ReplaceOutcome::Replaced) return result_;
  if (preparation_ == Preparation::Rehearsal) return Abandoned();
  if (!inPlace_ || reserved_) return {};
  reserved_ = true;
  const std::string& path = plan_.target.path;
  const off_t size = static_cast<off_t>(bytes_.size());
  if (plan_.target.descriptor >= 0) {
    // Room where the bytes will go: at the offset, or at the end of a
    // file that appends.
    const int fd = plan_.target.descriptor;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const off_t offset = (::fcntl(fd, F_GETFL) & O_APPEND) != 0
                             ? info.st_size
                             : ::lseek(fd, 0, SEEK_CUR);
    const int error = offset < 0 ? 0 : ReserveKeepingSize(fd, offset, size);
    if (error != 0 && error != EOPNOTSUPP) {
      return WriteFailed({error, "making room for"}, path);
    }
    return {};
  }
  const ReplaceResult opened = OpenInPlace(handle_);
  if (opened.outcome != ReplaceOutcome::Replaced) return opened;
  const bool regular = S_ISREG(plan_.target.entry->st_mode);
  if (!regular) return {};
  const int error = ReserveKeepingSize(handle_.fd(), 0, size);
  roomKept_ = error == 0;
  if (error != 0 && error != EOPNOTSUPP) {
    handle_.Close();
    return WriteFailed({error, "making room for"}, path);
  }
  return {};
}

// The file opened must be the one looked at: the name is never followed
// (but for /proc's link to a file without a path, which only the kernel
// can follow), and a file swapped in since is not written.  Nothing is
// opened waiting for a reader: a named pipe swapped in for a file, as much
// as a device or pipe looked at.
ReplaceResult FileReplacement::OpenInPlace(FileHandle& handle) const {
  const WalkedPath& target = plan_.target;
  const std::string& path = target.path;
  const int flags = O_WRONLY | (target.throughLink ? 0 : O_NOFOLLOW) |
                    O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  handle =
      FileHandle(::openat(target.directory.fd(), target.name.c_str(), flags));
  if (!handle.is_open()) {
    return ReplaceFailure(ReplaceOutcome::CannotCreate, {errno, "creating"},
                          path);
  }
  struct stat opened {};
  if (::fstat(handle.fd(), &opened) != 0) {
    return ReplaceFailure(ReplaceOutcome::CannotCreate, {errno, "creating"},
                          path);
  }
  if (opened.st_dev != target.entry->st_dev ||
      opened.st_ino != target.entry->st_ino) {
    handle.Close();
    return ReplaceFailure(ReplaceOutcome::CannotCreate, {EAGAIN, "creating"},
                          path);
  }
  return {};
}

// What Reserve() meets where a regular file is written in place, found
// without touching it: the file opened as Reserve() opens it, held to the
// file-size limit, and the room its new bytes need past its end taken in
// a new file beside it, which goes again at once.  Room taken in the old
// file would change its times, and stay taken past its end.  Where the
// directory takes no new file, the room is not tried; the new file's is
// the runner's quota, not the old file's owner's.  A pipe or device is
// not opened: its reader would see it.
ReplaceResult FileReplacement::RehearseInPlace() const {
  const WalkedPath& target = plan_.target;
  if (target.descriptor >= 0 || !S_ISREG(target.entry->st_mode)) return {};
  FileHandle file;
  const ReplaceResult opened = OpenInPlace(file);
  if (opened.outcome != ReplaceOutcome::Replaced) return opened;
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) return {};
  const off_t size = static_cast<off_t>(bytes_.size());
  const off_t more = size - info.st_size;
  if (more <= 0) return {};
  int error = BeyondSizeLimit(size);
  if (error == 0 && plan_.directoryRefuses.error == 0) {
    const Given<TemporaryFile> room =
        TemporaryFile::Create(target.directory.fd(), target.name, 0600, true);
    if (room.error == 0) {
      error = ReserveKeepingSize(room.value.fd(), 0, more);
      if (error == EOPNOTSUPP) {
        error = ::posix_fallocate(room.value.fd(), 0, more);
      }
    }
  }
  if (error != 0) {
    return WriteFailed({error, "making room for"}, target.path);
  }
  return {};
}

ReplaceResult FileReplacement::Commit(const WhileWaiting& waiting) {
  if (result_.outcome != ReplaceOutcome::Replaced) return result_;
  if (preparation_ == Preparation::Rehearsal) return Abandoned();
  if (inPlace_) {
    ReplaceResult result = Reserve();
    if (result.outcome == ReplaceOutcome::Replaced) {
      result = plan_.target.descriptor >= 0 ? WriteToDescriptor(waiting)
                                            : WriteInPlace(waiting);
    }
    result.path = plan_.target.path;
    return result;
  }
  const std::string& path = plan_.target.path;
  if (const Failure renamed = temporary_.Rename(); renamed.error != 0) {
    return WriteFailed(renamed, path);
  }
  // From here the new file is in place.  It kept its lock up to the
  // rename, so it was never taken for a leftover; closing it now cannot
  // lose what fsync has put on the disk.
  for (const Failure& failed :
       {FlushDirectory(plan_.target.directory.fd()), temporary_.Close()}) {
    if (failed.error != 0) {
      return ReplaceFailure(ReplaceOutcome::ReplacedNotFlushed, failed, path);
    }
  }
  return result_;
}

// Writes the file where it stands, through the handle Reserve() opened.
// A device or pipe is written as a stream, and cannot be flushed (EINVAL).
ReplaceResult FileReplacement::WriteInPlace(const WhileWaiting& waiting) {
  const std::string& path = plan_.target.path;
  if (!stream_) {
    return OverwriteRegular(handle_, bytes_, write_, path, roomKept_);
  }
  ReplaceResult result =
      WriteStream(handle_.fd(), bytes_, write_, waiting, path);
  if (result.outcome != ReplaceOutcome::Replaced) return result;
  if (::fsync(handle_.fd()) != 0 && errno != EINVAL) {
    return WriteFailed({errno, "flushing"}, path);
  }
  if (const Failure closed = handle_.Close(); closed.error != 0) {
    return WriteFailed(closed, path);
  }
  return {};
}

// Writes the bytes to this process's descriptor as it stands: a pipe, a
// socket or the journal take them as a stream, a file where its offset is
// (at its end when it appends), which is neither cut nor closed.  A file
// is flushed; a pipe cannot be (EINVAL).
ReplaceResult FileReplacement::WriteToDescriptor(const WhileWaiting& waiting) {
  const std::string& path = plan_.target.path;
  const int fd = plan_.target.descriptor;
  ReplaceResult result = stream_
                             ? WriteStream(fd, bytes_, write_, waiting, path)
                             : WriteAll(fd, bytes_, write_, path);
  if (result.outcome != ReplaceOutcome::Replaced) return result;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    return WriteFailed({errno, "flushing"}, path);
  }
  return {};
}

ReplaceResult ReplaceFile(WalkedPath target, std::string_view bytes,
                          const WriteCall& write,
                          const CommitCheck& mayCommit) {
  FileReplacement replacement(PlanReplacement(std::move(target)), bytes, write);
  if (replacement.ready().outcome != ReplaceOutcome::Replaced) {
    return replacement.ready();
  }
  if (!Committed(mayCommit)) return Abandoned();
  const ReplaceResult reserved = replacement.Reserve();
  if (reserved.outcome != ReplaceOutcome::Replaced) return reserved;
  return replacement.Commit();
}
