#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>

#include "platform/dos_path.h"
#include "platform/path_reason.h"

namespace {

// The first `count` components of `split` as a DOS-style name again.
std::string Prefix(const DosComponents& split, std::size_t count) {
  std::string prefix = split.absolute ? "/" : "";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) prefix += '/';
    prefix += split.components[i];
  }
  return prefix;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.empty() ? "." : path.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode);
}

std::string Joined(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  return dir + (dir.ends_with('/') ? "" : "/") + std::string(name);
}

// Why `path`, the entry after the deepest part found (`dir`), is not
// there: the system's own answer for it (a directory on the way that may
// not be searched, a file taken for a directory), and when that is only
// that no such name exists, whether `dir` could be listed for the name in
// another letter case.
std::string MissingReason(const std::string& dir, const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 && errno != ENOENT) {
    return std::strerror(errno);
  }
  std::string reason = std::strerror(ENOENT);
  DIR* const entries = ::opendir(dir.empty() ? "." : dir.c_str());
  if (entries == nullptr) {
    const int error = errno;
    return reason + "; " + AbsolutePath(dir) +
           " cannot be listed to look for it in another letter case: " +
           std::strerror(error);
  }
  ::closedir(entries);
  return reason;
}

}  // namespace

std::string AbsolutePath(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  const std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0),
                                                     &::free);
  if (!cwd) return std::string(path);
  if (path.empty() || path == ".") return cwd.get();
  return Joined(cwd.get(), path);
}

std::string WhyNotFound(std::string_view dosPath) {
  const std::optional<DosComponents> split = SplitDosPath(dosPath);
  if (!split) {
    return dosPath.find('\0') != dosPath.npos
               ? "the name holds a NUL byte"
               : "a drive letter means nothing on Linux; write the Linux path";
  }
  // The deepest part that exists; the next component is the one missing.
  std::string found = split->absolute ? "/" : "";
  std::size_t count = 0;
  while (count < split->components.size()) {
    const std::optional<std::string> next =
        ResolveExisting(Prefix(*split, count + 1));
    if (!next) break;
    found = *next;
    ++count;
  }
  if (count == split->components.size()) {
    return AbsolutePath(found) + ": " + std::strerror(ENOENT);
  }
  const std::string missing = Joined(found, split->components[count]);
  if (!IsDirectory(found)) {
    return AbsolutePath(missing) + ": " + std::strerror(ENOTDIR);
  }
  return AbsolutePath(missing) + ": " + MissingReason(found, missing);
}
