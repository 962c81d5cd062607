#ifndef VANDRELL_PLATFORM_SAME_ENTRY_H_
#define VANDRELL_PLATFORM_SAME_ENTRY_H_

#include <string>

#include "platform/path_walk.h"

/// Whether two walks ended at one file: the same existing file (under any
/// name, a descriptor's too), or the same new name in the same directory.
bool SameEntry(const WalkedPath& a, const WalkedPath& b);

/// Whether `target` is there and is the file `file` walked to (the same
/// file under any name).
bool IsFileAt(const WalkedPath& target, const WalkedPath& file);
/// Whether `target` is there and is the file whose status is `file`.
bool IsFileAt(const WalkedPath& target, const struct stat& file);

#endif  // VANDRELL_PLATFORM_SAME_ENTRY_H_
