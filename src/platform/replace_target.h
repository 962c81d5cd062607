#ifndef VANDRELL_PLATFORM_REPLACE_TARGET_H_
#define VANDRELL_PLATFORM_REPLACE_TARGET_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_handle.h"
#include "platform/replace_result.h"

// The status the system gives of a directory entry.
struct stat;

/// A file about to be replaced, found so that nothing on its way can be
/// swapped for something else before it is used: the directory it is in,
/// held open, and its name there.  Every later step works relative to that
/// directory (openat, renameat), never through the path again.
///
/// Symbolic links on the way are followed as the kernel follows them under
/// fs.protected_symlinks=1, whatever that setting is: in a sticky directory
/// that everyone may write (/tmp), only a link owned by this process's
/// effective user or by the directory's owner; elsewhere every link, by
/// its text, but for /proc's links to files without a path.  In
/// such a directory the entry at the file's own name must also be owned by
/// one of the two: otherwise another user could plant a link or a file
/// there and have a run as root overwrite, or hand over, any file.
struct ReplaceTarget {
  /// The directory, opened as a path (O_PATH); closed when not found.
  FileHandle directory;
  /// The entry's name in `directory`; it need not exist yet.
  std::string name;
  /// The path as found on disk (the links' targets where links were
  /// followed), for messages.
  std::string path;
  /// The entry is there; `entry` is its status (never a symbolic link).
  bool exists = false;
  std::shared_ptr<const struct stat> entry;
  /// The directory's sticky bit keeps this process from renaming anything
  /// over the entry: it owns neither the entry nor the directory and may
  /// not override that (CAP_FOWNER).  Such an entry can only be written
  /// where it stands.
  bool stickyKeepsEntry = false;
  /// The entry is /proc's link to an open pipe, socket or other file that
  /// has no path (/dev/stdout in a pipeline): opened through the link and
  /// written where it stands.  `entry` is the status of that file.
  bool throughLink = false;
  /// Why there is no target: outcome CannotCreate, with the error number,
  /// the step and the path where it was found; outcome Replaced when found.
  ReplaceResult failure;

  bool found() const { return failure.outcome == ReplaceOutcome::Replaced; }
};

/// The target at the Linux path `path`, each component as written.
ReplaceTarget FindReplaceTarget(const std::string& path);

/// The target that the DOS-style name `dosPath` means (dos_path.h): a
/// component that does not exist as written is matched ignoring the case
/// of a-z.  In a sticky directory that everyone may write only entries
/// owned by the effective user or the directory's owner are matched, also
/// at the name as written: the sysop's own `text` wins over another user's
/// `TEXT` there.  A component that matches nothing is taken as written (the
/// last one then names a new file).  The targets of links are Linux paths
/// and are taken as written.
ReplaceTarget FindDosReplaceTarget(std::string_view dosPath);

#endif  // VANDRELL_PLATFORM_REPLACE_TARGET_H_
