#ifndef VANDRELL_PLATFORM_REPLACE_FILE_H_
#define VANDRELL_PLATFORM_REPLACE_FILE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/path_walk.h"
#include "platform/replace_plan.h"
#include "platform/replace_result.h"
#include "platform/temporary_file.h"
#include "platform/while_waiting.h"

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

/// How far a FileReplacement goes before its commit.
enum class Preparation {
  /// All the way: the new file written, given what it takes from the old
  /// one, flushed and named, ready to be renamed over it.
  Full,
  /// As far as `vandrell --check` goes, to find what a run would meet: the
  /// new file written and given what it takes from the old one, but
  /// neither flushed nor named, no leftovers removed, never committed.
  /// Nothing is left of it.  A regular file written in place is opened as
  /// Reserve() opens it and held to the file-size limit, and the room its
  /// new bytes need past its end is taken in a new file beside it (where
  /// the directory takes one) and given back: nothing of it changes, its
  /// times and its blocks included.
  Rehearsal,
};

/// One file's replacement in steps, carried out as its plan
/// (ReplacePlan, replace_plan.h) says, so that several files can be made
/// ready before any of them is put in place:
///
///   FileReplacement page(PlanReplacement(WalkPath(path, PathSyntax::Linux,
///                                                 PathUse::Replace)),
///                        bytes);
///   if (page.ready().outcome != ReplaceOutcome::Replaced) ... page.ready()
///   ReplaceResult result = page.Reserve();
///   if (result.outcome == ReplaceOutcome::Replaced) result = page.Commit();
///
/// The constructor does everything that leaves the old file as it was: it
/// removes the leftovers of runs that died, writes the new bytes to the
/// plan's new file beside the old one (unnamed while it is written, where
/// the file system allows), gives it the old file's owner, group and mode
/// bits (where the process may set them), ACL and extended attributes,
/// and flushes it.  Commit() renames it over the old file and flushes the
/// directory.  A replacement never committed leaves no new file.
///
/// Where the plan writes the bytes over the old file in place, Reserve()
/// opens it and reserves the room for the new bytes without changing what
/// readers see, where the file system can (a failure to get it leaves the
/// file as it was), checking that the file opened is the one planned for;
/// Commit() then writes the new bytes over the start of the old ones and
/// cuts the file to their length.  A write that fails there leaves the new
/// bytes written so far over the old ones.  A descriptor of this process
/// (/dev/stdout) is written as it stands: at its offset, or at the end
/// where it appends, and never cut or closed.
///
/// `bytes` must stay alive and unchanged until Commit() has returned.
class FileReplacement {
 public:
  FileReplacement(ReplacePlan plan, std::string_view bytes,
                  const WriteCall& write = SystemWrite(),
                  Preparation preparation = Preparation::Full);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  /// How the preparation went: outcome Replaced while the new bytes wait
  /// for Commit(); any other outcome is the replacement's end, and the old
  /// file is as it was.
  const ReplaceResult& ready() const { return result_; }
  /// Past the point of no return, before any file is committed: opens a
  /// file written in place and makes room for its new bytes.  Nothing for
  /// a file renamed into place.  Outcome Replaced, or the failure, which
  /// leaves the file as it was.  Commit() calls it when it has not been.
  ReplaceResult Reserve();
  /// Puts the new bytes in place, once, after ready() said Replaced.  A
  /// stream's writes never wait in the system, where a signal would not
  /// end them: they wait for room with `waiting` called meanwhile.
  ReplaceResult Commit(const WhileWaiting& waiting = {});
  /// Whether Commit() writes over the old file where it stands rather than
  /// renaming a new one over it (known once ready() says Replaced).
  bool writesInPlace() const { return inPlace_; }
  /// Whether Commit() writes to a stream, which cannot be taken back once
  /// written: a pipe, a socket or a device, where it stands or as this
  /// process's descriptor (known once ready() says Replaced).
  bool writesStream() const { return stream_; }
  /// The file, as the walk found it.
  const WalkedPath& target() const { return plan_.target; }

 private:
  ReplaceResult Prepare();
  ReplaceResult FillNewFile(bool& cannotName);
  ReplaceResult OpenInPlace(FileHandle& handle) const;
  ReplaceResult RehearseInPlace() const;
  ReplaceResult WriteInPlace(const WhileWaiting& waiting);
  ReplaceResult WriteToDescriptor(const WhileWaiting& waiting);

  ReplacePlan plan_;
  std::string_view bytes_;
  WriteCall write_;
  Preparation preparation_;
  bool inPlace_ = false;
  bool stream_ = false;
  // The file written in place, open once Reserve() has run, and whether
  // its room is reserved already.
  FileHandle handle_;
  bool reserved_ = false;
  bool roomKept_ = false;
  // Declared after plan_, whose directory it names its file in.
  TemporaryFile temporary_;
  ReplaceResult result_;
};

/// Replaces the file `target` names with `bytes` in one go, as
/// PlanReplacement plans it (see FileReplacement), so that readers see the
/// old file or the complete new one and a failure leaves the old one as it
/// was.  A walk that stopped gives its failure.  `mayCommit`, when given,
/// is asked at the point of no return (see CommitCheck); everything before
/// it leaves the old file as it was.
ReplaceResult ReplaceFile(WalkedPath target, std::string_view bytes,
                          const WriteCall& write = SystemWrite(),
                          const CommitCheck& mayCommit = {});

#endif  // VANDRELL_PLATFORM_REPLACE_FILE_H_
