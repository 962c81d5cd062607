#ifndef VANDRELL_PLATFORM_REPLACE_PLAN_H_
#define VANDRELL_PLATFORM_REPLACE_PLAN_H_

#include <memory>

#include "platform/path_walk.h"
#include "platform/replace_result.h"
#include "platform/temporary_file.h"

/// How a file is to be replaced, decided once, from the walk to it, by
/// PlanReplacement: where the new bytes go, whose the new file is and what
/// it takes from the old one, or why it cannot be done.  A run carries it
/// out (FileReplacement, replace_file.h); `vandrell --check` tells it and
/// rehearses it.  Move-only: it holds the new file it has made.
struct ReplacePlan {
  /// Where the new bytes go.
  enum class Way {
    /// Into a new file made beside the old one (`newFile`), renamed over
    /// it once complete.  It takes the old file's owner, group and mode
    /// bits (where the process may set them), ACL and extended attributes;
    /// a file new at that name is the runner's, mode 0644 less the umask.
    Renamed,
    /// Over the old file where it stands, which keeps whose it is: it has
    /// several names or is no regular file, a sticky directory keeps it
    /// from being renamed over, or the directory refuses a new file
    /// (`directoryRefuses`) but the file itself may be written.
    InPlace,
    /// To this process's descriptor (WalkedPath::descriptor) as it stands.
    Descriptor,
  };

  WalkedPath target;
  /// Outcome Replaced while the plan can be carried out; else the failure
  /// a run reports for it: CannotCreate (the walk stopped, the name is a
  /// directory or has no write permission, no new file may be made and no
  /// old one written), or WriteFailed for a new file that could not be made
  /// for another reason (no free inodes, the quota).  Nothing else in the
  /// plan counts then.
  ReplaceResult failure;
  Way way = Way::Renamed;
  /// Why no new file can be made beside the old one (EACCES, EPERM,
  /// EROFS), found by trying to make one; error 0 when one can.
  Failure directoryRefuses;
  /// The old file is another user's in a sticky directory, which keeps it
  /// from being renamed over (WalkedPath::stickyKeepsEntry).
  bool stickyKeepsEntry = false;
  /// Renamed: the new file, made beside the old one and empty, without a
  /// name where the file system allows; removed with the plan unless it is
  /// put in place.
  TemporaryFile newFile;
  /// The directory's status when the plan was made.
  std::shared_ptr<const struct stat> directory;

  bool replaceable() const {
    return failure.outcome == ReplaceOutcome::Replaced;
  }
  /// Whether what the plan was made from still stands, so that it may be
  /// carried out as it is: the directory as it was (its owner, group and
  /// mode), and at the name the same entry as then (its inode, owner,
  /// group, mode and number of names), or still none.  A plan that cannot
  /// be carried out, or that writes to a descriptor, always stands.
  bool StillHolds() const;
};

/// The plan for replacing the file `target` names (WalkPath with
/// PathUse::Replace, or WalkToOutput): the one place where the way a file
/// is replaced is decided.  Where the new bytes are to go to a new file,
/// that file is made here, as the run needs it, and whether it can be is
/// what decides: a directory that refuses it leaves an old file written
/// in place, and nothing at all made.  For a file written in place by
/// design, a new file is made and dropped at once, to say whether the
/// directory takes one.  Nothing else is done: no old file is touched,
/// and the new file has no name (where the file system allows) and goes
/// with the plan unless it is put in place.
ReplacePlan PlanReplacement(WalkedPath target);

/// Makes the plan's new file again, with a name from the start, where an
/// unnamed one has turned out not to take a name: the plan then says how
/// that went, as PlanReplacement would have.
void MakeNamedNewFile(ReplacePlan& plan);

#endif  // VANDRELL_PLATFORM_REPLACE_PLAN_H_
