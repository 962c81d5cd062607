#ifndef VANDRELL_PLATFORM_REPLACE_RESULT_H_
#define VANDRELL_PLATFORM_REPLACE_RESULT_H_

#include <string>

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

/// The result of ReplaceFile.
struct ReplaceResult {
  ReplaceOutcome outcome = ReplaceOutcome::Replaced;
  /// The system's error number of the failure; 0 when the disk took fewer
  /// bytes than it was handed without saying why.
  int error = 0;
  /// The disk is full: a write found no room (ENOSPC, EDQUOT, or EFBIG past
  /// the file-size limit) or took only part of its bytes and then nothing
  /// more.
  bool diskFull = false;
  /// The new file could not be given an ACL entry or an extended
  /// attribute that the old file has: a failed write whatever the error
  /// number, with the old file kept.
  bool attributeLost = false;
  /// What was being done when it failed, in plain words ("writing").
  std::string step;
  /// The path of the file replaced, or being replaced, as found on disk (a
  /// symbolic link's target where the link was followed), or of the entry on
  /// its way that stopped it; never a temporary file's name.
  std::string file;
  /// Words that tell the failure better than the system's for `error`:
  /// where a walk stopped and why (PathStop::answer).
  std::string answer;
  /// The walk refused a step (PathStop::refused): `answer` follows the
  /// file's name, and says how to mend it.
  bool refused = false;
};

/// What the system answered to the failure of `result`, in its words
/// (strerror), or, for error 0, that the disk took only part of the bytes;
/// `answer` when it is set.
std::string FailureAnswer(const ReplaceResult& result);

/// What failed and why, with the file's name as `file` (the result's own,
/// or made whole for standard error): "<step> <file>: <answer>", or for a
/// refused step "<file> <answer>".
std::string FailureWords(const ReplaceResult& result, const std::string& file);

#endif  // VANDRELL_PLATFORM_REPLACE_RESULT_H_
