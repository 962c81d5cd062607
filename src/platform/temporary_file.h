#ifndef VANDRELL_PLATFORM_TEMPORARY_FILE_H_
#define VANDRELL_PLATFORM_TEMPORARY_FILE_H_

#include <cstdint>
#include <string>

#include "platform/failure.h"
#include "platform/file_handle.h"

/// A new file being written beside the file `target` of an open directory,
/// to be renamed over it once complete.  Where the file system allows
/// (O_TMPFILE) it has no name while it is written, so a run killed then leaves
/// nothing behind; Name() gives it the hidden name
/// ".TARGET.vandrell-new-xxxxxx" just before the rename.  Elsewhere it has
/// that name from the start.  Either way it
/// carries an exclusive flock for as long as it is open, which is how
/// RemoveLeftovers() tells it from the leftover of a run that died.
///
/// The handle owns the file: going out of scope, or Close(), removes it
/// again unless Rename() has put it in place.  It borrows the directory,
/// which must stay open as long as the handle does.
class TemporaryFile {
 public:
  /// Makes the file in the directory `dirFd` (which may be an O_PATH
  /// descriptor) beside its entry `target`, with `mode` (less the umask).
  /// `unnamed` false skips O_TMPFILE, for a second attempt after Name() has
  /// found that unnamed files cannot be given a name here.  The file, open,
  /// or the failure to make any new file in the directory.
  static Given<TemporaryFile> Create(int dirFd, const std::string& target,
                                     std::uint32_t mode, bool unnamed);

  TemporaryFile() = default;
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  ~TemporaryFile() { Close(); }

  int fd() const { return handle_.fd(); }
  /// Gives an unnamed file its hidden name; nothing for a named one.  The
  /// failure's error is EPERM, and only then, where this system gives
  /// unnamed files no name at all (no /proc, no privilege).
  Failure Name();
  /// Renames the named file over `target_`.  Once it has succeeded the
  /// file is no longer removed.
  Failure Rename();
  /// Closes the file, removing it unless it has been renamed into place.
  Failure Close();

 private:
  FileHandle handle_;
  int dir_ = -1;
  std::string target_;
  std::string name_;  // empty while the file has no name
  bool placed_ = false;
};

/// Flushes the directory `dirFd` to the disk, which makes a rename there
/// lasting; a file system that cannot flush a directory (EINVAL) counts as
/// done.
Failure FlushDirectory(int dirFd);

/// Removes the hidden temporary files that runs which died while writing
/// (killed, out of power) left beside the entry `target` of the directory
/// `dirFd`: at the names ".TARGET.vandrell-new-xxxxxx", regular files of
/// the effective user's with one name that no process holds locked.  The
/// file of a run still writing is held and stays; any other file, another
/// user's above all, stays too.  Best effort: what cannot be removed is
/// left.
void RemoveLeftovers(int dirFd, const std::string& target);

#endif  // VANDRELL_PLATFORM_TEMPORARY_FILE_H_
