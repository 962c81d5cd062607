#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_path.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir == "/") return "/" + std::string(name);
  return dir + "/" + std::string(name);
}

bool EntryExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `dir` that `name` means: the exact name when it exists, else
// the first entry in byte order that matches it ignoring case.
std::optional<std::string> FindEntry(const std::string& dir,
                                     std::string_view name) {
  if (EntryExists(Join(dir, name))) return std::string(name);
  DIR* stream = ::opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view candidate(entry->d_name);
    if (EqualIgnoringAsciiCase(candidate, name) &&
        (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  ::closedir(stream);
  return best;
}

// Resolves the first `count` components; "" stands for the working
// directory.
std::optional<std::string> ResolvePrefix(const DosComponents& split,
                                         std::size_t count) {
  std::string path = split.absolute ? "/" : "";
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<std::string> entry =
        FindEntry(path, split.components[i]);
    if (!entry) return std::nullopt;
    path = Join(path, *entry);
  }
  return path;
}

}  // namespace

// nullopt for the names Linux cannot mean: a drive letter, or a NUL byte
// that would silently cut the name short on its way to the system.
std::optional<DosComponents> SplitDosPath(std::string_view dosPath) {
  if (dosPath.find('\0') != std::string_view::npos) return std::nullopt;
  if (dosPath.size() >= 2 && IsAsciiLetter(dosPath[0]) && dosPath[1] == ':') {
    return std::nullopt;
  }
  DosComponents split;
  split.absolute = !dosPath.empty() && IsSeparator(dosPath[0]);
  std::string component;
  for (char c : dosPath) {
    if (!IsSeparator(c)) {
      component += c;
    } else if (!component.empty()) {
      split.components.push_back(std::move(component));
      component.clear();
    }
  }
  if (!component.empty()) split.components.push_back(std::move(component));
  return split;
}

std::optional<std::string> ResolveExisting(std::string_view dosPath) {
  const std::optional<DosComponents> split = SplitDosPath(dosPath);
  if (!split) return std::nullopt;
  if (split->components.empty()) {
    return split->absolute ? std::optional<std::string>("/") : std::nullopt;
  }
  return ResolvePrefix(*split, split->components.size());
}
