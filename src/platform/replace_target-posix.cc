#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_path.h"
#include "platform/replace_target.h"

namespace {

// As many links as the kernel follows in one path before it says ELOOP.
constexpr int kMaxLinks = 40;

bool SharedDirectory(const struct stat& dir) {
  return (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// Whether this process may rename over or remove an entry of a sticky
// directory that is not its own (the kernel's CAP_FOWNER).
bool MayOverrideStickyBit() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// The kernel's rule for renaming over `entry` in the directory `dir`.
bool StickyKeeps(const struct stat& dir, const struct stat& entry, uid_t self) {
  return (dir.st_mode & S_ISVTX) != 0 && entry.st_uid != self &&
         dir.st_uid != self && !MayOverrideStickyBit();
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir == "/") return "/" + std::string(name);
  return dir + "/" + std::string(name);
}

// The components of a Linux path, without the empty ones.
std::vector<std::string> LinuxComponents(std::string_view path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start)
      components.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return components;
}

// One walk from a starting directory down a path, the way the kernel walks
// it, but with the links' rule of a shared directory always in force and
// the DOS names' case rule where asked.
class Walk {
 public:
  explicit Walk(bool ignoreCase) : ignoreCase_(ignoreCase) {}

  ReplaceTarget Run(bool absolute, const std::vector<std::string>& components);

 private:
  bool Fail(int error, const char* step, const std::string& file);
  bool Start(bool absolute);
  std::string Find(const std::string& name, bool ignoreCase);
  bool MayFollow(const struct stat& link) const;
  bool ReadLink(const std::string& name, std::string& target);
  bool Enter(const std::string& name);
  bool EnterAll(const std::vector<std::string>& components, std::size_t count,
                bool ignoreCase);
  bool FollowLinkTo(const std::string& target, std::string& last);
  bool LeadsToFileWithoutPath(const std::string& target) const;

  bool ignoreCase_;
  uid_t self_ = ::geteuid();
  int links_ = 0;
  // Where the walk stands: the directory, open, its status and its path.
  FileHandle dir_;
  struct stat dirInfo_ {};
  std::string path_;
  ReplaceResult failure_;
};

bool Walk::Fail(int error, const char* step, const std::string& file) {
  failure_.outcome = ReplaceOutcome::CannotCreate;
  failure_.error = error;
  failure_.step = step;
  failure_.file = file;
  return false;
}

bool Walk::Start(bool absolute) {
  dir_ = FileHandle(
      ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir_.is_open() || ::fstat(dir_.fd(), &dirInfo_) != 0) {
    return Fail(errno, "opening the directory", absolute ? "/" : ".");
  }
  path_ = absolute ? "/" : "";
  return true;
}

// The entry of the current directory that `name` means: the name itself
// when it is there, else (ignoring case) the first entry in byte order that
// matches it.  In a shared directory only an entry of ours or its owner's
// is matched, the name itself included: the name was upper-cased from what
// the sysop wrote, so another user's entry at it is no better a match than
// one in any other case, and must not win over the sysop's own.  The name
// itself when nothing matches.
std::string Walk::Find(const std::string& name, bool ignoreCase) {
  if (!ignoreCase) return name;
  const bool shared = SharedDirectory(dirInfo_);
  const auto trusted = [&](const struct stat& info) {
    return !shared || info.st_uid == self_ || info.st_uid == dirInfo_.st_uid;
  };
  struct stat info {};
  if (::fstatat(dir_.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (trusted(info)) return name;
  } else if (errno != ENOENT) {
    return name;
  }
  FileHandle listing(
      ::openat(dir_.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* stream = listing.is_open() ? ::fdopendir(listing.fd()) : nullptr;
  if (stream == nullptr) return name;
  listing.Release();
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view candidate(entry->d_name);
    if (!EqualIgnoringAsciiCase(candidate, name) ||
        (best && candidate >= *best)) {
      continue;
    }
    if (shared &&
        (::fstatat(dir_.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
         !trusted(info))) {
      continue;
    }
    best = std::string(candidate);
  }
  ::closedir(stream);
  // Nothing of ours: the name as it stands, which the walk then judges as
  // the kernel would a name given exactly.
  return best.value_or(name);
}

// The kernel's rule under fs.protected_symlinks=1.
bool Walk::MayFollow(const struct stat& link) const {
  return !SharedDirectory(dirInfo_) || link.st_uid == self_ ||
         link.st_uid == dirInfo_.st_uid;
}

bool Walk::ReadLink(const std::string& name, std::string& target) {
  const std::string at = Join(path_, name);
  if (++links_ > kMaxLinks) return Fail(ELOOP, "following the links to", at);
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n =
        ::readlinkat(dir_.fd(), name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return Fail(errno, "reading the link", at);
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  if (buffer.empty()) return Fail(ENOENT, "following the link", at);
  target = std::move(buffer);
  return true;
}

// Moves into the directory `name` of the current one, following a link
// there by the rule.
bool Walk::Enter(const std::string& name) {
  struct stat info {};
  if (::fstatat(dir_.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return Fail(errno, "opening the directory", Join(path_, name));
  }
  if (S_ISLNK(info.st_mode)) {
    if (!MayFollow(info)) {
      return Fail(EACCES, "following another user's link", Join(path_, name));
    }
    std::string target;
    if (!ReadLink(name, target)) return false;
    if (target[0] == '/' && !Start(true)) return false;
    const std::vector<std::string> components = LinuxComponents(target);
    return EnterAll(components, components.size(), false);
  }
  const std::string at = Join(path_, name);
  FileHandle sub(::openat(dir_.fd(), name.c_str(),
                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!sub.is_open() || ::fstat(sub.fd(), &dirInfo_) != 0) {
    return Fail(errno, "opening the directory", at);
  }
  dir_ = std::move(sub);
  path_ = at;
  return true;
}

bool Walk::EnterAll(const std::vector<std::string>& components,
                    std::size_t count, bool ignoreCase) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!Enter(Find(components[i], ignoreCase))) return false;
  }
  return true;
}

// A link whose text is `target` leads to the directory of the entry
// `last`, where the walk then stands.
bool Walk::FollowLinkTo(const std::string& target, std::string& last) {
  if (target[0] == '/' && !Start(true)) return false;
  const std::vector<std::string> components = LinuxComponents(target);
  // "/" and "dir/.." name directories: no file can take their place.
  if (components.empty()) return Fail(EISDIR, "creating", target);
  const std::size_t count = components.size() - 1;
  if (!EnterAll(components, count, false)) return false;
  last = components[count];
  return true;
}

// Whether the link of the current directory whose text is `target` is one
// of /proc's links to an open file that has no path, a pipe or a socket
// ("pipe:[4711]", "anon_inode:[eventfd]"): /dev/stdout in a pipeline.  Its
// text names nothing to walk; the kernel opens the file itself through it,
// and no other user can have put anything on that way.
bool Walk::LeadsToFileWithoutPath(const std::string& target) const {
  struct statfs fs {};
  return target.find('/') == std::string::npos &&
         target.find(':') != std::string::npos &&
         ::fstatfs(dir_.fd(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

ReplaceTarget Walk::Run(bool absolute,
                        const std::vector<std::string>& components) {
  ReplaceTarget target;
  if (components.empty()) {
    Fail(EISDIR, "creating", absolute ? "/" : ".");
  } else if (Start(absolute) &&
             EnterAll(components, components.size() - 1, ignoreCase_)) {
    std::string name = Find(components.back(), ignoreCase_);
    for (;;) {
      struct stat info {};
      if (::fstatat(dir_.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) Fail(errno, "creating", Join(path_, name));
        break;
      }
      if (S_ISLNK(info.st_mode)) {
        if (!MayFollow(info)) {
          Fail(EACCES, "following another user's link", Join(path_, name));
          break;
        }
        std::string text;
        if (!ReadLink(name, text)) break;
        if (LeadsToFileWithoutPath(text)) {
          if (::fstatat(dir_.fd(), name.c_str(), &info, 0) != 0) {
            Fail(errno, "opening", Join(path_, name));
            break;
          }
          target.exists = true;
          target.throughLink = true;
          target.entry = std::make_shared<const struct stat>(info);
          break;
        }
        if (!FollowLinkTo(text, name)) break;
        continue;
      }
      // The kernel's fs.protected_regular rule: in a shared directory a
      // file another user put at the name is not ours to write.
      if (SharedDirectory(dirInfo_) && info.st_uid != self_ &&
          info.st_uid != dirInfo_.st_uid) {
        Fail(EACCES, "replacing another user's file", Join(path_, name));
        break;
      }
      target.exists = true;
      target.entry = std::make_shared<const struct stat>(info);
      target.stickyKeepsEntry = StickyKeeps(dirInfo_, info, self_);
      break;
    }
    target.name = std::move(name);
  }
  target.failure = std::move(failure_);
  target.path = Join(path_, target.name);
  if (target.found()) target.directory = std::move(dir_);
  return target;
}

}  // namespace

ReplaceTarget FindReplaceTarget(const std::string& path) {
  return Walk(false).Run(!path.empty() && path[0] == '/',
                         LinuxComponents(path));
}

ReplaceTarget FindDosReplaceTarget(std::string_view dosPath) {
  const std::optional<DosComponents> split = SplitDosPath(dosPath);
  if (!split) {
    ReplaceTarget target;
    target.failure.outcome = ReplaceOutcome::CannotCreate;
    target.failure.error = ENOENT;
    target.failure.step = "creating";
    target.failure.file = std::string(dosPath);
    return target;
  }
  return Walk(true).Run(split->absolute, split->components);
}
