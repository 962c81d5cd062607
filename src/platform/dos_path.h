#ifndef VANDRELL_PLATFORM_DOS_PATH_H_
#define VANDRELL_PLATFORM_DOS_PATH_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The configuration file names its paths the DOS way: backslashes, any
// letter case.  WalkPath (path_walk.h) follows such a name to the entry
// meant, by these rules.
//
// Rules: "\" and "/" both separate components, and empty components (a
// doubled separator) are passed over.  A path that starts with a separator
// starts at "/", any other at the working directory.  A component that does
// not exist exactly as written is matched against its directory's entries
// ignoring the case of a-z only; an exact match wins, and among several
// matches the first in byte order is taken.  "*" and "?" are ordinary
// characters.  A NUL byte never resolves, nor does a drive letter ("C:...")
// but on a drive mapped to a Linux directory (DosDrives), as a DOS
// emulator mounts one: the name then starts at that directory, taken as
// written, and its components below it follow the rules above.

/// DOS drives given Linux directories (vandrell --drive C=/home/bbs/dos).
struct DosDrives {
  /// By upper-case letter, the directory the drive is; an absolute Linux
  /// path, taken as written.
  std::map<char, std::string> directories;
  /// A directory was given relative, and taken from the working directory.
  bool fromWorkingDirectory = false;
  /// A name that starts at a separator and names no drive is on drive C
  /// when C is mapped, as DOS takes it: true for the configuration file's
  /// lines, false for a name given on the command line.
  bool rootOnDriveC = false;
};

/// A DOS-style name cut into its components, none of them empty.
struct DosComponents {
  bool absolute = false;
  /// The mapped drive's directory the components start at, else empty.
  std::string driveDirectory;
  std::vector<std::string> components;
};

/// The components of `dosPath`, or nullopt for a name Linux cannot mean (a
/// drive letter not mapped in `drives`, a NUL byte).
std::optional<DosComponents> SplitDosPath(std::string_view dosPath,
                                          const DosDrives& drives = {});

/// Why SplitDosPath gives nothing for `dosPath`, in words that say what to
/// do: "drive D: is not mapped to a directory: ...".
std::string WhyNoLinuxName(std::string_view dosPath);

/// Whether `component` looks like the short name (8.3, "TRIBBS~1") a DOS
/// emulator makes up for a longer name, which exists only on the DOS side.
bool LooksLikeShortName(std::string_view component);

#endif  // VANDRELL_PLATFORM_DOS_PATH_H_
