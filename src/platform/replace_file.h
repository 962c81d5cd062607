#ifndef VANDRELL_PLATFORM_REPLACE_FILE_H_
#define VANDRELL_PLATFORM_REPLACE_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

/// How a replacement ended.
enum class ReplaceOutcome {
  /// The file now holds the new bytes, flushed to the disk.
  Replaced,
  /// The new file has been renamed into place, but flushing its directory
  /// or closing it afterwards failed: the new bytes are what every reader
  /// sees, yet a crash before the disk catches up may bring the old file
  /// back.  `error` and `step` tell what failed.
  ReplacedNotFlushed,
  /// The file could not be created: its directory refuses it, the name is a
  /// directory, or an existing file has no write permission at all.  Nothing
  /// on the disk has changed.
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
  /// What was being done when it failed, in plain words ("writing").
  std::string step;
  /// The path of the file being replaced (a symbolic link's target where
  /// the link leads to a file); never a temporary file's name.
  std::string file;
};

/// What the system answered to the failure of `result`, in its words
/// (strerror), or, for error 0, that the disk took only part of the bytes.
std::string FailureAnswer(const ReplaceResult& result);

/// The write call the replacement goes through, as write(2): the number of
/// bytes taken, or -1 with errno set.  Tests pass one that fails like a
/// full disk.
using WriteCall =
    std::function<ssize_t(int fd, const void* data, std::size_t size)>;

/// write(2) itself.
WriteCall SystemWrite();

/// Asked once, at the point of no return: just before the rename that puts
/// the new file in place, or before a file written in place is opened.
/// True lets the replacement go on; false abandons it with nothing changed.
using CommitCheck = std::function<bool()>;

/// Replaces the file at `path` (a Linux path whose directory exists) with
/// `bytes`, so that readers see the old file or the complete new one and a
/// failure leaves the old one as it was.  The bytes go to a temporary file
/// in the same directory (unnamed while it is written, where the file
/// system allows), which is flushed and renamed over the old file; the
/// directory is flushed after the rename.  Hidden temporary files that
/// earlier runs left when they died are removed first.  A new file gets
/// mode 0644 less the umask; an existing one keeps its mode bits (and its
/// owner and group where the process may set them).  A symbolic link is
/// followed and its target replaced.
///
/// The bytes are written over the file in place instead where no new file
/// can be made beside it by design: the directory refuses us new names, the
/// file is not a regular file (a device, a pipe), or it has more than one
/// name (hard links), so that every name sees the new content.  Room for
/// the new bytes is then reserved first, and a failure to get it leaves the
/// file as it was; a write that fails after that leaves the new bytes
/// written so far over the start of the old ones.
///
/// `mayCommit`, when given, is asked at the point of no return (see
/// CommitCheck); everything before it leaves the old file as it was.
ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes,
                          const WriteCall& write = SystemWrite(),
                          const CommitCheck& mayCommit = {});

#endif  // VANDRELL_PLATFORM_REPLACE_FILE_H_
