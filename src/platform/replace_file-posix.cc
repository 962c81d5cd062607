#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/file_handle.h"
#include "platform/replace_file.h"
#include "platform/temporary_file.h"

namespace {

// A new file is readable by the BBS whatever user it runs as; the umask
// still has its say.
constexpr mode_t kNewFileMode = 0644;

ReplaceResult Failure(ReplaceOutcome outcome, int error, std::string step,
                      const std::string& file) {
  ReplaceResult result;
  result.outcome = outcome;
  result.error = error;
  // No room on the device, in the user's quota or below the file-size
  // limit: each is the disk taking fewer bytes than it was handed.
  result.diskFull = error == ENOSPC || error == EDQUOT || error == EFBIG;
  result.step = std::move(step);
  result.file = file;
  return result;
}

// Hands all of `bytes` to the file, going on after interrupted and partial
// writes.  A write that takes nothing at all means the disk is full.
ReplaceResult WriteAll(int fd, std::string_view bytes, const WriteCall& write,
                       const std::string& file) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return Failure(ReplaceOutcome::WriteFailed, errno, "writing", file);
    }
    if (n == 0) {
      ReplaceResult result =
          Failure(ReplaceOutcome::WriteFailed, 0, "writing", file);
      result.diskFull = true;
      return result;
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Writes, flushes and closes: the file is complete only when all three
// have succeeded.  Devices and pipes cannot be flushed (EINVAL).
ReplaceResult WriteFlushClose(FileHandle& handle, std::string_view bytes,
                              const WriteCall& write, const std::string& file) {
  ReplaceResult result = WriteAll(handle.fd(), bytes, write, file);
  if (result.outcome != ReplaceOutcome::Replaced) return result;
  if (::fsync(handle.fd()) != 0 && errno != EINVAL) {
    return Failure(ReplaceOutcome::WriteFailed, errno, "flushing", file);
  }
  if (const int error = handle.Close(); error != 0) {
    return Failure(ReplaceOutcome::WriteFailed, error, "closing", file);
  }
  return {};
}

// Writing over the file itself, where it has to be done: the room for the
// new bytes is reserved first, so that a full disk stops the run before
// anything has changed; the new bytes then go over the old ones from the
// start, and only then is the file cut to their length.  The file is never
// empty or shorter than both on the way, but until the last write a reader
// may see the new bytes followed by the rest of the old ones.
ReplaceResult OverwriteRegular(FileHandle& handle, std::string_view bytes,
                               const WriteCall& write,
                               const std::string& path) {
  struct stat before {};
  if (::fstat(handle.fd(), &before) != 0) {
    return Failure(ReplaceOutcome::WriteFailed, errno, "writing", path);
  }
  const off_t size = static_cast<off_t>(bytes.size());
  if (size > 0) {
    if (const int error = ::posix_fallocate(handle.fd(), 0, size); error != 0) {
      // A reservation cut short may have lengthened the file.
      struct stat after {};
      if (::fstat(handle.fd(), &after) == 0 && after.st_size > before.st_size &&
          ::ftruncate(handle.fd(), before.st_size) != 0) {
        // The failure to reserve is what the run reports.
      }
      return Failure(ReplaceOutcome::WriteFailed, error, "making room for",
                     path);
    }
  }
  ReplaceResult result = WriteAll(handle.fd(), bytes, write, path);
  if (result.outcome != ReplaceOutcome::Replaced) return result;
  if (::ftruncate(handle.fd(), size) != 0) {
    return Failure(ReplaceOutcome::WriteFailed, errno, "cutting to length",
                   path);
  }
  if (::fsync(handle.fd()) != 0) {
    return Failure(ReplaceOutcome::WriteFailed, errno, "flushing", path);
  }
  if (const int error = handle.Close(); error != 0) {
    return Failure(ReplaceOutcome::WriteFailed, error, "closing", path);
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

// Writes the file where it stands, creating it if need be.  A device or
// pipe is opened without waiting for a reader and is simply written.  The
// point of no return comes before the open: a reservation that fails
// afterwards still changes nothing.
ReplaceResult WriteInPlace(const std::string& path, std::string_view bytes,
                           const WriteCall& write, bool regular,
                           const CommitCheck& mayCommit) {
  if (!Committed(mayCommit)) return Abandoned();
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (regular ? 0 : O_NONBLOCK);
  FileHandle handle(::open(path.c_str(), flags, kNewFileMode));
  if (!handle.is_open()) {
    return Failure(ReplaceOutcome::CannotCreate, errno, "creating", path);
  }
  if (regular) return OverwriteRegular(handle, bytes, write, path);
  ::fcntl(handle.fd(), F_SETFL, 0);
  return WriteFlushClose(handle, bytes, write, path);
}

// No temporary file could be made beside `path`.  Only a directory that
// refuses us new names is a reason to write the old file in place; any
// other failure (no free inodes, the quota, too many open files) leaves
// the old file alone.
ReplaceResult NoTemporaryFile(const std::string& path, std::string_view bytes,
                              const WriteCall& write, const struct stat* old,
                              const CommitCheck& mayCommit, int error) {
  const bool refused = error == EACCES || error == EPERM || error == EROFS;
  if (refused && old != nullptr) {
    return WriteInPlace(path, bytes, write, true, mayCommit);
  }
  if (refused || error == ENOENT || error == ENOTDIR) {
    return Failure(ReplaceOutcome::CannotCreate, error, "creating", path);
  }
  return Failure(ReplaceOutcome::WriteFailed, error, "making a new file beside",
                 path);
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

// Writes a temporary file and renames it over `path`.  `old` is the
// existing file's status, or null for a new file.  `unnamed` as for
// TemporaryFile::Create; `cannotName` is set when that has to be undone.
ReplaceResult WriteAndRename(const std::string& path, std::string_view bytes,
                             const WriteCall& write, const struct stat* old,
                             const CommitCheck& mayCommit, bool unnamed,
                             bool& cannotName) {
  TemporaryFile::Made made = TemporaryFile::Create(path, kNewFileMode, unnamed);
  if (made.error != 0) {
    return NoTemporaryFile(path, bytes, write, old, mayCommit, made.error);
  }
  TemporaryFile& temporary = made.file;
  if (old != nullptr) {
    if (const int error = TakeOwnerAndMode(temporary.fd(), *old); error != 0) {
      return Failure(ReplaceOutcome::WriteFailed, error, "setting the mode of",
                     path);
    }
  }
  ReplaceResult result = WriteAll(temporary.fd(), bytes, write, path);
  if (result.outcome != ReplaceOutcome::Replaced) return result;
  if (::fsync(temporary.fd()) != 0) {
    return Failure(ReplaceOutcome::WriteFailed, errno, "flushing", path);
  }
  if (const int error = temporary.Name(); error != 0) {
    cannotName = error == TemporaryFile::kCannotName;
    return Failure(ReplaceOutcome::WriteFailed, cannotName ? EPERM : error,
                   "naming a new file beside", path);
  }
  if (!Committed(mayCommit)) return Abandoned();
  if (const int error = temporary.Rename(); error != 0) {
    return Failure(ReplaceOutcome::WriteFailed, error, "renaming", path);
  }
  // From here the new file is in place.  It kept its lock up to the
  // rename, so it was never taken for a leftover; closing it now cannot
  // lose what fsync has put on the disk.
  if (const int error = FlushDirectoryOf(path); error != 0) {
    return Failure(ReplaceOutcome::ReplacedNotFlushed, error,
                   "flushing the directory of", path);
  }
  if (const int error = temporary.Close(); error != 0) {
    return Failure(ReplaceOutcome::ReplacedNotFlushed, error, "closing", path);
  }
  return result;
}

ReplaceResult ReplaceByRename(const std::string& path, std::string_view bytes,
                              const WriteCall& write, const struct stat* old,
                              const CommitCheck& mayCommit) {
  RemoveLeftovers(path);
  bool cannotName = false;
  ReplaceResult result =
      WriteAndRename(path, bytes, write, old, mayCommit, true, cannotName);
  // Unnamed files that cannot be given a name here: once more, named.
  if (cannotName) {
    result =
        WriteAndRename(path, bytes, write, old, mayCommit, false, cannotName);
  }
  return result;
}

}  // namespace

std::string FailureAnswer(const ReplaceResult& result) {
  if (result.error == 0) return "the disk took only part of the bytes";
  return std::strerror(result.error);
}

WriteCall SystemWrite() {
  return [](int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
  };
}

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes,
                          const WriteCall& write,
                          const CommitCheck& mayCommit) {
  std::string target = path;
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    // A dangling link: writing through it creates the file it names.
    if (resolved == nullptr) {
      return WriteInPlace(path, bytes, write, true, mayCommit);
    }
    target = resolved;
    ::free(resolved);
  }
  if (::stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      return Failure(ReplaceOutcome::CannotCreate, errno, "creating", target);
    }
    return ReplaceByRename(target, bytes, write, nullptr, mayCommit);
  }
  if (S_ISDIR(info.st_mode)) {
    return Failure(ReplaceOutcome::CannotCreate, EISDIR, "creating", target);
  }
  // A file without any write permission is read-only, also to root, who
  // could otherwise open it for writing.
  if ((info.st_mode & 0222) == 0) {
    return Failure(ReplaceOutcome::CannotCreate, EACCES, "creating", target);
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return Failure(ReplaceOutcome::CannotCreate, errno, "creating", target);
  }
  if (!S_ISREG(info.st_mode) || info.st_nlink > 1) {
    return WriteInPlace(target, bytes, write, S_ISREG(info.st_mode), mayCommit);
  }
  return ReplaceByRename(target, bytes, write, &info, mayCommit);
}
