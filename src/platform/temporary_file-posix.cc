#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/temporary_file.h"

namespace {

// Attempts at a hidden name that nobody else holds.
constexpr int kNameTries = 100;
// A hidden name is ".TARGET", the marker and a random tail of this many
// letters and digits.  The marker keeps a person's ".TOP15.BBS.backup" or
// ".TOP15.BBS.save01" from ever being taken for a leftover.
constexpr std::string_view kMarker = ".vandrell-new-";
constexpr std::size_t kTailLength = 6;
constexpr char kTailLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// ".TARGET.vandrell-new-": the hidden name without its random tail.  A
// target whose name is nearly as long as a name may be is cut, so that the
// hidden name still fits in the directory and the file is still replaced
// by rename.
std::string HiddenPrefix(const std::string& target) {
  std::string base = target;
  const std::size_t room = NAME_MAX - kTailLength - kMarker.size() - 1;
  if (base.size() > room) base.resize(room);
  // Built by appending: GCC 12 at -O3 warns falsely about overlapping
  // copies in "." + std::string.
  std::string prefix = ".";
  prefix += base;
  prefix += kMarker;
  return prefix;
}

// A fresh hidden name for `target`.  Its tail comes from the kernel's
// random bytes: std::random_device costs some 20 microseconds a run on a
// virtual machine, which traps the instructions it asks first.
std::string HiddenName(const std::string& target) {
  constexpr unsigned kLetters = sizeof kTailLetters - 1;
  // Bytes from here up would make the first letters likelier than the rest.
  constexpr unsigned kUneven = 256 / kLetters * kLetters;
  std::string name = HiddenPrefix(target);
  std::size_t left = kTailLength;
  while (left > 0) {
    unsigned char bytes[16];
    const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof bytes)) {
      // A kernel without getrandom.
      std::random_device random;
      for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    }
    for (const unsigned char b : bytes) {
      if (left > 0 && b < kUneven) {
        name += kTailLetters[b % kLetters];
        --left;
      }
    }
  }
  return name;
}

bool IsHiddenNameOf(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kTailLength ||
      entry.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
          (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

// Whether `name` (relative to `dirFd`) still names the open file `fd`.
bool StillNamed(int dirFd, const char* name, int fd) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 &&
         ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The lock that marks a temporary file as its writer's.  Where locks are
// not to be had at all (ENOLCK), nobody can take one to remove the file
// either.
bool Lock(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

}  // namespace

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : handle_(std::move(other.handle_)),
      dir_(other.dir_),
      target_(std::move(other.target_)),
      name_(std::exchange(other.name_, {})),
      placed_(other.placed_) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::move(other.handle_);
    dir_ = other.dir_;
    target_ = std::move(other.target_);
    name_ = std::exchange(other.name_, {});
    placed_ = other.placed_;
  }
  return *this;
}

Given<TemporaryFile> TemporaryFile::Create(int dirFd, const std::string& target,
                                           std::uint32_t mode, bool unnamed) {
  Given<TemporaryFile> made;
  made.step = "making a new file beside";
  made.value.dir_ = dirFd;
  made.value.target_ = target;
  if (unnamed) {
    const int fd = ::openat(dirFd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
    if (fd >= 0) {
      made.value.handle_ = FileHandle(fd);
      // Nobody else can reach the file yet, so the lock is always had.
      Lock(fd);
      return made;
    }
    // Kernels and file systems without unnamed files say so in one of
    // these ways; any other answer holds for a named file too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      made.error = errno;
      return made;
    }
  }
  for (int i = 0; i < kNameTries; ++i) {
    const std::string name = HiddenName(target);
    FileHandle handle(::openat(dirFd, name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!handle.is_open()) {
      if (errno == EEXIST) continue;
      made.error = errno;
      return made;
    }
    // Between the open and the lock another run's RemoveLeftovers may take
    // the new file for a leftover: it then holds it, or has removed it.
    if (!Lock(handle.fd()) || !StillNamed(dirFd, name.c_str(), handle.fd())) {
      continue;
    }
    made.value.handle_ = std::move(handle);
    made.value.name_ = name;
    return made;
  }
  made.error = EEXIST;
  return made;
}

Failure TemporaryFile::Name() {
  if (!name_.empty()) return {};
  const std::string self = "/proc/self/fd/" + std::to_string(fd());
  for (int i = 0; i < kNameTries; ++i) {
    const std::string name = HiddenName(target_);
    // Through /proc anyone may link a file of their own; AT_EMPTY_PATH
    // serves where /proc is missing, for those with the privilege.
    if (::linkat(AT_FDCWD, self.c_str(), dir_, name.c_str(),
                 AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT &&
         ::linkat(fd(), "", dir_, name.c_str(), AT_EMPTY_PATH) == 0)) {
      name_ = name;
      return {};
    }
    if (errno == EEXIST) continue;
    return {errno == ENOENT ? EPERM : errno, "naming a new file beside"};
  }
  return {EEXIST, "naming a new file beside"};
}

Failure TemporaryFile::Rename() {
  if (::renameat(dir_, name_.c_str(), dir_, target_.c_str()) != 0) {
    return {errno, "renaming"};
  }
  placed_ = true;
  return {};
}

Failure TemporaryFile::Close() {
  if (!placed_ && !name_.empty()) ::unlinkat(dir_, name_.c_str(), 0);
  name_.clear();
  return handle_.Close();
}

Failure FlushDirectory(int dirFd) {
  FileHandle directory(
      ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int error = directory.is_open() ? 0 : errno;
  if (error == 0 && ::fsync(directory.fd()) != 0 && errno != EINVAL) {
    error = errno;
  }
  if (error == 0) error = directory.Close().error;
  return {error, "flushing the directory of"};
}

void RemoveLeftovers(int dirFd, const std::string& target) {
  FileHandle listing(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* directory = listing.is_open() ? ::fdopendir(listing.fd()) : nullptr;
  if (directory == nullptr) return;
  listing.Release();
  const std::string prefix = HiddenPrefix(target);
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(directory)) {
    if (IsHiddenNameOf(entry->d_name, prefix)) {
      leftovers.emplace_back(entry->d_name);
    }
  }
  const uid_t self = ::geteuid();
  for (const std::string& name : leftovers) {
    // Only a file a run of ours made: a regular file of this user's, with
    // no other name.  Anything else at such a name is someone else's.
    const auto ours = [self](const struct stat& info) {
      return S_ISREG(info.st_mode) && info.st_uid == self && info.st_nlink == 1;
    };
    struct stat info {};
    if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !ours(info)) {
      continue;
    }
    FileHandle file(
        ::openat(dirFd, name.c_str(),
                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.is_open() || ::fstat(file.fd(), &info) != 0 || !ours(info)) {
      continue;
    }
    // A run still writing holds its file; one that died holds nothing.
    // The name is looked at again under the lock: it may have been renamed
    // into place, or removed and made anew, since it was listed.
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) == 0 &&
        StillNamed(dirFd, name.c_str(), file.fd())) {
      ::unlinkat(dirFd, name.c_str(), 0);
    }
  }
  ::closedir(directory);
}
