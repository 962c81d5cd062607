#ifndef VANDRELL_PLATFORM_DOS_PATH_H_
#define VANDRELL_PLATFORM_DOS_PATH_H_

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
// characters.  A drive letter ("C:...") and a NUL byte never resolve.

/// A DOS-style name cut into its components, none of them empty.
struct DosComponents {
  bool absolute = false;
  std::vector<std::string> components;
};

/// The components of `dosPath`, or nullopt for a name Linux cannot mean (a
/// drive letter, a NUL byte).
std::optional<DosComponents> SplitDosPath(std::string_view dosPath);

#endif  // VANDRELL_PLATFORM_DOS_PATH_H_
