#ifndef VANDRELL_PLATFORM_REPLACE_FILE_H_
#define VANDRELL_PLATFORM_REPLACE_FILE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/replace_result.h"
#include "platform/replace_target.h"
#include "platform/temporary_file.h"

/// The write call the replacement goes through, as write(2): the number of
/// bytes taken, or -1 with errno set.  Tests pass one that fails like a
/// full disk.
using WriteCall =
    std::function<std::ptrdiff_t(int fd, const void* data, std::size_t size)>;

/// write(2) itself.
WriteCall SystemWrite();

/// Asked once, at the point of no return: just before the rename that puts
/// the new file in place, or before a file written in place is opened.
/// True lets the replacement go on; false abandons it with nothing changed.
using CommitCheck = std::function<bool()>;

/// One file's replacement in two steps, so that several files can be made
/// ready before any of them is put in place:
///
///   FileReplacement page(FindReplaceTarget(path), bytes);
///   if (page.ready().outcome != ReplaceOutcome::Replaced) ... page.ready()
///   const ReplaceResult result = page.Commit();
///
/// The constructor does everything that leaves the old file as it was: it
/// removes the leftovers of runs that died, writes the new bytes to a new
/// file beside the old one (unnamed while it is written, where the file
/// system allows), gives it the old file's owner, group and mode bits
/// (where the process may set them), and flushes it.  Commit() renames it
/// over the old file and flushes the directory.  A new file gets mode 0644
/// less the umask.  A replacement never committed leaves no new file.
///
/// The bytes are written over the file in place instead where no new file
/// can be made beside it by design: the directory refuses us new names, or
/// its sticky bit the renaming over another user's file, the file is not a
/// regular file (a device, a pipe), or it has more than one name (hard
/// links), so that every name sees the new content.  All of that
/// happens in Commit(): room for the new bytes is reserved first, and a
/// failure to get it leaves the file as it was; a write that fails after
/// that leaves the new bytes written so far over the start of the old ones.
///
/// `bytes` must stay alive and unchanged until Commit() has returned.
class FileReplacement {
 public:
  FileReplacement(ReplaceTarget target, std::string_view bytes,
                  const WriteCall& write = SystemWrite());
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  /// How the preparation went: outcome Replaced while the new bytes wait
  /// for Commit(); any other outcome is the replacement's end, and the old
  /// file is as it was.
  const ReplaceResult& ready() const { return result_; }
  /// Puts the new bytes in place, once, after ready() said Replaced.
  ReplaceResult Commit();
  /// Whether Commit() writes over the old file where it stands rather than
  /// renaming a new one over it (known once ready() says Replaced).
  bool writesInPlace() const { return inPlace_; }

 private:
  ReplaceResult Prepare();
  ReplaceResult PrepareRename(bool unnamed, bool& cannotName);
  ReplaceResult WriteInPlace();

  ReplaceTarget target_;
  std::string_view bytes_;
  WriteCall write_;
  bool inPlace_ = false;
  // Declared after target_, whose directory it names its file in.
  TemporaryFile temporary_;
  ReplaceResult result_;
};

/// Replaces the file `target` names with `bytes` in one go (see
/// FileReplacement), so that readers see the old file or the complete new
/// one and a failure leaves the old one as it was.  A target that was not
/// found gives its failure.  `mayCommit`, when given, is asked at the point
/// of no return (see CommitCheck); everything before it leaves the old file
/// as it was.
ReplaceResult ReplaceFile(ReplaceTarget target, std::string_view bytes,
                          const WriteCall& write = SystemWrite(),
                          const CommitCheck& mayCommit = {});

/// ReplaceFile for the file at the Linux path `path` (FindReplaceTarget).
ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes,
                          const WriteCall& write = SystemWrite(),
                          const CommitCheck& mayCommit = {});

#endif  // VANDRELL_PLATFORM_REPLACE_FILE_H_
