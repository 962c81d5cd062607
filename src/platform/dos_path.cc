#include "platform/dos_path.h"

#include <utility>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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
