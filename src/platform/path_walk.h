#ifndef VANDRELL_PLATFORM_PATH_WALK_H_
#define VANDRELL_PLATFORM_PATH_WALK_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/file_handle.h"

// The status the system gives of a directory entry.
struct stat;

/// How a path is written.
enum class PathSyntax {
  /// As Linux takes it: "/" between components, each as written.
  Linux,
  /// As the configuration file writes it (dos_path.h): "\" or "/", and a
  /// component that is not there as written matched ignoring the case of
  /// a-z.  The text of a link on the way is a Linux path all the same.
  Dos,
};

/// What the run is to do with the file at the end of a path.
enum class PathUse {
  /// Open it for reading (WalkedPath::file).
  Read,
  /// Only look at what reading it would find: nothing is opened.
  Look,
  /// Replace it: a new file renamed over it, or its bytes written where it
  /// stands (replace_file.h).
  Replace,
};

/// "<path>: <answer>", or "<path> <answer>" for a refused step, or the
/// answer alone when there is no path: why the walk stopped, with the path
/// whole (AbsolutePath), for standard error.
std::string StopWords(const Failure& stop);

struct WalkedPath;

/// Who besides the runner and root may have chosen what a file says: who
/// controlled the walk to it, and who may write the file itself.  A path
/// read from that file is walked as though they had chosen it.
class PathAuthors;

/// Why `walked` did not end at its file, in words that follow the file's
/// name and a colon ("cannot open the user file X: ..."): the system's
/// answer alone where the walk stopped at the file itself, else
/// StopWords.
std::string StopAnswer(const WalkedPath& walked);

/// Where a walk ended: the directory of the last entry, held open, and the
/// entry's name there, so that nothing on the way can be swapped for
/// something else before the caller uses it (openat, renameat).
struct WalkedPath {
  /// The directory of the last entry, open as a path (O_PATH).
  FileHandle directory;
  /// The last entry's name in `directory`; with PathUse::Replace it need
  /// not exist yet.
  std::string name;
  /// The path as found on disk, the links' targets where links were
  /// followed: what a message about the file names.
  std::string path;
  /// The name as given, each component as found on disk (the letter case
  /// of a DOS-style name resolved, links not followed): the name to walk
  /// again later, and to show for a file read.
  std::string spelled;
  /// The name's last component is an entry of some kind (a dangling link
  /// too).  A walk that stopped before it without refusing a step found
  /// nothing of that name.
  bool named = false;
  /// The walk ended at an existing entry: `entry` is its status (never
  /// that of a link).
  bool exists = false;
  std::shared_ptr<const struct stat> entry;
  /// PathUse::Read: the entry, open read-only (never blocking on a FIFO).
  FileHandle file;
  /// PathUse::Read: who may have chosen what the file says, for the walks
  /// of the paths it gives.
  std::shared_ptr<const PathAuthors> authors;
  /// PathUse::Replace: the path names a descriptor this process was given
  /// (/dev/stdout, /dev/fd/N, /proc/self/fd/N), which is written as it
  /// stands; -1 otherwise.  Its own descriptors, all close-on-exec, are
  /// none of these: naming one fails with EBADF.  `entry` is the status of its
  /// file.
  int descriptor = -1;
  /// PathUse::Replace: the entry is /proc's link to an open pipe, socket
  /// or other file of another process that has no path: opened through the
  /// link and written where it stands.
  bool throughLink = false;
  /// PathUse::Replace: the directory's sticky bit keeps this process from
  /// renaming anything over the entry (another user's, and no CAP_FOWNER):
  /// it can only be written where it stands.
  bool stickyKeepsEntry = false;
  /// PathUse::Replace: why the existing entry must not be written where it
  /// stands, should it have to be (see WalkPath); a refused step.
  std::optional<Failure> notInPlace;
  /// Why the walk did not end at its file; empty when it did.
  std::optional<Failure> stop;

  bool ended() const { return !stop; }
  /// Nothing of that name: the walk stopped without refusing a step and
  /// before the name's last component was found.
  bool missing() const { return stop && !stop->refused && !named; }
};

/// Follows `path` from "/" or the working directory, one component at a
/// time from open directory descriptors, the way every file either program
/// reads or replaces is found.  Its promise: no other user can make a run
/// read or write anything that user could not read or write alone.
///
/// A step is controlled by another user U (never the runner, never root)
/// when it is a link U owns, or an entry of a directory U may write: its
/// owner; its group when it is group-writable (and the users and groups
/// its ACL lets write it); every user when it is world-writable.  In a
/// sticky directory, where only an entry's owner and the directory's may
/// rename or remove it, an entry is controlled by those two, and a file
/// with more than one name by everyone who may write the directory, as
/// anyone who may write there can link a file in.  Who controls a step
/// controls every step after it.  Through a step U controls, the walk:
///  - follows a link only to what U owns (for a new file, into a
///    directory U owns); a link of the runner's or root's is the sysop's
///    own, wherever it stands, but for one with more than one name in a
///    directory others may write, which is judged as theirs;
///  - enters a directory only where U may search it, reads an entry only
///    where U may read it, and (notInPlace) writes one where it stands only
///    where U may write it, judged by the owner, group and mode bits for U
///    and U's groups (an owner may always chmod; the grants of an ACL are
///    not counted, which errs on the safe side, but an ACL that keeps U
///    out is);
///  - may always make a new file there and rename it over the name.
/// A file with more than one name is written where it stands only when no
/// user but the runner and root may write its directory.  In a sticky
/// directory everyone may write, the kernel's fs.protected_symlinks and
/// fs.protected_regular rules hold whatever the sysctls say: only a link of
/// the runner's or the directory owner's is followed, and another user's
/// file there is not replaced.  A link that may not be followed is refused,
/// never replaced.
///
/// A path read from a file is another user's choice where that user may
/// write the file or controlled the walk to it: `writtenBy` (the file's
/// WalkedPath::authors) then control the walk from its first step.  To
/// replace a file, or make a new one, each controller must be able to
/// write the file itself or its directory, as they could alone.
///
/// The walk stops at the first step that fails or is refused, and says
/// where and why (`stop`).  With PathUse::Read it opens the file and
/// checks that it is the entry it judged.
///
/// A DOS-style name on a drive of `drives` starts at the drive's directory
/// (dos_path.h); its steps are judged as every other step, from "/".
WalkedPath WalkPath(std::string_view path, PathSyntax syntax, PathUse use,
                    const std::shared_ptr<const PathAuthors>& writtenBy = {},
                    const DosDrives& drives = {});

/// Where a program's output named `path` on its command line goes: "-"
/// is standard output, written where it stands as /dev/stdout is; any
/// other name is a Linux path walked to for replacing (PathUse::Replace).
WalkedPath WalkToOutput(std::string_view path);

/// `path` whole: a relative path is put after the working directory, so
/// that a message under cron or systemd names the file wherever it is
/// read.  Nothing is resolved; an absolute path stays as it is.
std::string AbsolutePath(std::string_view path);

#endif  // VANDRELL_PLATFORM_PATH_WALK_H_
