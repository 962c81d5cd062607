#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "platform/file_handle.h"
#include "platform/replace_file.h"

namespace {

// A new file is readable by the BBS whatever user it runs as; the umask
// still has its say.
constexpr mode_t kNewFileMode = 0644;
// Attempts at a temporary name that nobody else holds.
constexpr int kTemporaryNameTries = 100;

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

// The old way: truncate the file and write it from empty to complete.  A
// device or pipe is opened without waiting for a reader.
ReplaceResult WriteInPlace(const std::string& path, std::string_view bytes,
                           const WriteCall& write, bool regular) {
  const int flags =
      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (regular ? 0 : O_NONBLOCK);
  FileHandle handle(::open(path.c_str(), flags, kNewFileMode));
  if (!handle.is_open()) {
    return Failure(ReplaceOutcome::CannotCreate, errno, "creating", path);
  }
  if (!regular) ::fcntl(handle.fd(), F_SETFL, 0);
  return WriteFlushClose(handle, bytes, write, path);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates ".NAME.xxxxxx" beside the file, hidden from the BBS's listings,
// with the mode a new file gets.  Sets `temporary` to its path.
FileHandle CreateTemporary(const std::string& path, std::string& temporary) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  const std::string directory = DirectoryOf(path);
  for (int i = 0; i < kTemporaryNameTries; ++i) {
    // Built by appending: GCC 12 at -O3 warns falsely about overlapping
    // copies in "." + std::string.
    temporary = directory == "/" ? "" : directory;
    temporary += "/.";
    temporary += BaseNameOf(path);
    temporary += '.';
    for (int j = 0; j < 6; ++j) temporary += kLetters[pick(random)];
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
               kNewFileMode);
    if (fd >= 0 || errno != EEXIST) return FileHandle(fd);
  }
  return FileHandle();
}

// The rename is on the disk only once its directory is flushed.  Some file
// systems cannot flush a directory (EINVAL); nothing more can be done there.
int FlushDirectory(const std::string& path) {
  FileHandle directory(
      ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.is_open()) return errno;
  if (::fsync(directory.fd()) != 0 && errno != EINVAL) return errno;
  return directory.Close();
}

// Writes the temporary file and renames it over `path`.  `old` is the
// existing file's status, or null for a new file.
ReplaceResult ReplaceByRename(const std::string& path, std::string_view bytes,
                              const WriteCall& write, const struct stat* old) {
  std::string temporary;
  FileHandle handle = CreateTemporary(path, temporary);
  if (!handle.is_open()) return WriteInPlace(path, bytes, write, true);
  ReplaceResult result;
  if (old != nullptr) {
    // The owner first: changing it may clear the set-id bits.  Who may not
    // give the file away keeps at least its group if they can; failing
    // both, the new bulletin is theirs, as a new file would be.
    if (::fchown(handle.fd(), old->st_uid, old->st_gid) != 0 &&
        ::fchown(handle.fd(), static_cast<uid_t>(-1), old->st_gid) != 0) {
      // Nothing more to do: the mode below is what the BBS relies on.
    }
    if (::fchmod(handle.fd(), old->st_mode & 07777) != 0) {
      result = Failure(ReplaceOutcome::WriteFailed, errno,
                       "setting the mode of", path);
    }
  }
  if (result.outcome == ReplaceOutcome::Replaced) {
    result = WriteFlushClose(handle, bytes, write, path);
  }
  if (result.outcome == ReplaceOutcome::Replaced &&
      ::rename(temporary.c_str(), path.c_str()) != 0) {
    result = Failure(ReplaceOutcome::WriteFailed, errno, "renaming", path);
  }
  if (result.outcome != ReplaceOutcome::Replaced) {
    ::unlink(temporary.c_str());
    return result;
  }
  if (const int error = FlushDirectory(path); error != 0) {
    return Failure(ReplaceOutcome::WriteFailed, error,
                   "flushing the directory of", path);
  }
  return result;
}

}  // namespace

WriteCall SystemWrite() {
  return [](int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
  };
}

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes,
                          const WriteCall& write) {
  std::string target = path;
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    // A dangling link: writing through it creates the file it names.
    if (resolved == nullptr) return WriteInPlace(path, bytes, write, true);
    target = resolved;
    ::free(resolved);
  }
  if (::stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      return Failure(ReplaceOutcome::CannotCreate, errno, "creating", target);
    }
    return ReplaceByRename(target, bytes, write, nullptr);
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
    return WriteInPlace(target, bytes, write, S_ISREG(info.st_mode));
  }
  return ReplaceByRename(target, bytes, write, &info);
}
