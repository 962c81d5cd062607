/*
 * Turns a DOS-style name into a Linux path by cutting it into components and walking down from "/"
 * or the working directory, replacing each component with the entry found on disk. Nothing is
 * cached, so an answer holds only for the moment of the lookup. ResolveExisting needs every
 * component to exist; ResolveForCreate lets the last one be missing.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "platform/ascii_case.h"

namespace {

struct SplitPath {
  bool absolute = false;
  std::vector<std::string> components;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// nullopt for the names Linux cannot mean: a drive letter, or a NUL byte
// that would silently cut the name short on its way to the system.
std::optional<SplitPath> Split(std::string_view dosPath) {
  if (dosPath.find('\0') != std::string_view::npos) return std::nullopt;
  if (dosPath.size() >= 2 && IsAsciiLetter(dosPath[0]) && dosPath[1] == ':') {
    return std::nullopt;
  }
  SplitPath split;
  // Noted before the loop, which drops separators and so loses the leading one.
  split.absolute = !dosPath.empty() && IsSeparator(dosPath[0]);
  std::string component;
  for (char c : dosPath) {
    if (!IsSeparator(c)) {
      component += c;
    } else if (!component.empty()) {
      split.components.push_back(std::move(component));
      // A moved-from string has an unspecified value, so it is emptied before the next component.
      component.clear();
    }
  }
  if (!component.empty()) split.components.push_back(std::move(component));
  return split;
}

std::string Join(const std::string& dir, std::string_view name) {
  // An empty dir must not gain a slash, or a relative name would land at the root.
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
  // A directory that can't be read gives the same answer as one without a match.
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view candidate(entry->d_name);
    // readdir promises no order, so the smallest match is kept: of "log" and "LOG", "LOG" wins.
    if (EqualIgnoringCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  ::closedir(stream);
  return best;
}

// Resolves the first `count` components; "" stands for the working
// directory.
std::optional<std::string> ResolvePrefix(const SplitPath& split,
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

std::optional<std::string> ResolveExisting(std::string_view dosPath) {
  const std::optional<SplitPath> split = Split(dosPath);
  if (!split) return std::nullopt;
  if (split->components.empty()) {
    return split->absolute ? std::optional<std::string>("/") : std::nullopt;
  }
  return ResolvePrefix(*split, split->components.size());
}

std::optional<std::string> ResolveForCreate(std::string_view dosPath) {
  const std::optional<SplitPath> split = Split(dosPath);
  if (!split || split->components.empty()) return std::nullopt;
  // The check above rules out an empty list, so this can't wrap.
  const std::size_t last = split->components.size() - 1;
  const std::optional<std::string> dir = ResolvePrefix(*split, last);
  if (!dir) return std::nullopt;
  const std::string& name = split->components[last];
  // Empty means the working directory, which stat would reject as a path. stat follows links, so a
  // link to a directory passes.
  if (!dir->empty()) {
    struct stat info;
    if (::stat(dir->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return std::nullopt;
    }
  }
  // An entry differing only in case is reused, so "log.txt" means an existing "LOG.TXT"; otherwise
  // the name is kept as written.
  return Join(*dir, FindEntry(*dir, name).value_or(name));
}
