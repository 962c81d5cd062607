#ifndef VANDRELL_PLATFORM_REPLACE_RESULT_H_
#define VANDRELL_PLATFORM_REPLACE_RESULT_H_

#include <string>

#include "platform/failure.h"

/// How a replacement ended.
enum class ReplaceOutcome {
  /// The file now holds the new bytes, flushed to the disk.
  Replaced,
  /// The new file has been renamed into place, but flushing its directory
  /// or closing it afterwards failed: the new bytes are what every reader
  /// sees, yet a crash before the disk catches up may bring the old file
  /// back.  `error` and `step` tell what failed.
  ReplacedNotFlushed,
  /// The file could not be created: its directory is missing or refuses
  /// it, the name is a directory, an existing file has no write permission
  /// at all, or the walk to it refused a step (WalkPath).  Nothing on the
  /// disk has changed.
  CannotCreate,
  /// Making the temporary file, writing, flushing or putting the new file
  /// in place failed.  When the new bytes went to a temporary file the old
  /// file is untouched and the temporary file is gone; when they went in
  /// place the file is untouched if no room could be reserved, and keeps
  /// what reached the disk over its old bytes otherwise.
  WriteFailed,
  /// The commit check said no before anything was changed: the old file is
  /// as it was and no temporary file is left.
  Abandoned,
};

/// The result of ReplaceFile: how it ended and, when it failed, why (the
/// Failure it is: `path` is the file replaced, or being replaced, as found
/// on disk, or the entry on its way that stopped it).
struct ReplaceResult : Failure {
  ReplaceOutcome outcome = ReplaceOutcome::Replaced;
  /// The disk is full: a write found no room (ENOSPC, EDQUOT, or EFBIG past
  /// the file-size limit) or took only part of its bytes and then nothing
  /// more.
  bool diskFull = false;
  /// The new file could not be given an ACL entry or an extended
  /// attribute that the old file has: a failed write whatever the error
  /// number, with the old file kept.
  bool attributeLost = false;
};

/// The result of a replacement that ended `outcome` where a step on
/// `path` failed as `failure` says.
ReplaceResult ReplaceFailure(ReplaceOutcome outcome, Failure failure,
                             std::string path);

#endif  // VANDRELL_PLATFORM_REPLACE_RESULT_H_
