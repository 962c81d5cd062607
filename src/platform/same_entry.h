#ifndef VANDRELL_PLATFORM_SAME_ENTRY_H_
#define VANDRELL_PLATFORM_SAME_ENTRY_H_

#include <string>

#include "platform/replace_target.h"

/// Whether two found targets are one file: the same existing file (under
/// any name), or the same new name in the same directory.
bool SameEntry(const ReplaceTarget& a, const ReplaceTarget& b);

/// Whether `target` is there and is the file at the Linux path `path`
/// (the same file under any name).
bool IsFileAt(const ReplaceTarget& target, const std::string& path);

#endif  // VANDRELL_PLATFORM_SAME_ENTRY_H_
