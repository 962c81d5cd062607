#include "platform/dos_path.h"

#include <utility>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool HasDriveLetter(std::string_view dosPath) {
  return dosPath.size() >= 2 && IsAsciiLetter(dosPath[0]) && dosPath[1] == ':';
}

}  // namespace

// nullopt for the names Linux cannot mean: a drive letter with no
// directory, or a NUL byte that would silently cut the name short on its
// way to the system.
std::optional<DosComponents> SplitDosPath(std::string_view dosPath,
                                          const DosDrives& drives) {
  if (dosPath.find('\0') != std::string_view::npos) return std::nullopt;
  DosComponents split;
  if (HasDriveLetter(dosPath)) {
    const auto drive = drives.directories.find(UpperLetter(dosPath[0]));
    if (drive == drives.directories.end()) return std::nullopt;
    split.driveDirectory = drive->second;
    // An emulator's drive has its root as its current directory: "C:X"
    // is "C:\X".
    dosPath.remove_prefix(2);
  } else if (!dosPath.empty() && IsSeparator(dosPath[0]) &&
             drives.rootOnDriveC) {
    const auto drive = drives.directories.find('C');
    if (drive != drives.directories.end()) split.driveDirectory = drive->second;
  }
  split.absolute = !split.driveDirectory.empty() ||
                   (!dosPath.empty() && IsSeparator(dosPath[0]));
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

std::string WhyNoLinuxName(std::string_view dosPath) {
  if (dosPath.find('\0') != std::string_view::npos) {
    return "the name holds a NUL byte";
  }
  const std::string drive{UpperLetter(dosPath.empty() ? 'C' : dosPath[0])};
  return "drive " + drive + ": is not mapped: give --drive " + drive +
         "=DIR, DIR the Linux directory that is " + drive +
         ": on the DOS side, or write the Linux path";
}

// Eight characters at most before an extension of three at most, ending
// in "~" and a number: the form DOS emulators give the names they shorten.
bool LooksLikeShortName(std::string_view component) {
  const std::size_t dot = component.find('.');
  const std::string_view base = component.substr(0, dot);
  if (dot != component.npos && component.size() - dot - 1 > 3) return false;
  const std::size_t tilde = base.rfind('~');
  if (base.size() > 8 || tilde == base.npos || tilde == 0 ||
      tilde + 1 == base.size()) {
    return false;
  }
  for (const char c : base.substr(tilde + 1)) {
    if (!IsDigit(c)) return false;
  }
  return true;
}
