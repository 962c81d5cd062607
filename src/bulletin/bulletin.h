#ifndef VANDRELL_BULLETIN_BULLETIN_H_
#define VANDRELL_BULLETIN_BULLETIN_H_

#include <optional>
#include <string>

#include "config/settings.h"
#include "console/console.h"
#include "platform/replace_file.h"
#include "ranking/board.h"

/// The whole bulletin, byte for byte: two pages of CP437 tables with the
/// configured colour codes, CR LF after every line but the last.
std::string BuildBulletin(const Settings& settings, const Boards& boards);

/// What failed and why, for standard error: "creating
/// /home/bbs/text/TOP15.BBS: Read-only file system".
std::string FailureWords(const ReplaceResult& result);
/// What keeps the bulletin of `settings` from being made, from the
/// failure: FailureWords, or for a bulletin path that can name nothing on
/// Linux (a drive letter), why not.
std::string BulletinFailureWords(const Settings& settings,
                                 const ReplaceResult& result);
/// Fatal error 5's reason for standard error, from the failure.
std::string NotCreatedReason(const Settings& settings,
                             const ReplaceResult& result);

/// A file the run writes besides the bulletin: the boards' JSON (--json).
struct BoardsFile {
  /// A Linux path, taken as written, or "-" for standard output.
  std::string path;
  std::string bytes;
};

/// Announces, writes and reports the bulletin at settings.bulletinPath (a
/// DOS-style name, found ignoring case), replacing an old one only by the
/// complete new one, and with `boardsFile` that file too.  Ends the run
/// with fatal error 5 when the bulletin cannot be created, or as a runtime
/// failure when a write fails (101 when the disk is full or a new file
/// cannot take the old one's ACL or extended attributes, else the system's
/// error number unless taken).  `write` is the write call the files go
/// through; tests pass one that fails.
///
/// The two files are committed together.  Both are written to new files
/// beside the old ones and flushed before either is put in place, so any
/// failure up to then leaves both old files as they were and no new file
/// behind.  The point of no return comes next (Console::HoldStops): a stop
/// before it ends the run with both old files as they were, one after it
/// no longer ends it.  Then every file written in place (FileReplacement)
/// gets its room, whose failure stops the run with nothing changed; then
/// the boards' file is committed and the bulletin last, each by its rename
/// or its write in place.  Between the two, a crash, or the bulletin's
/// commit failing, leaves the new boards' file beside the old bulletin;
/// only a file written in place, killed or failing during its own write,
/// is left half-written.  A failure to flush a directory after the renames
/// is shown on the console below "Done." and ends the run with exit code 0
/// and a notice (RunEnd); memory running out once both are in place ends
/// the run with exit code 0 all the same.
void WriteBulletin(Console& console, const Settings& settings,
                   const Boards& boards,
                   const std::optional<BoardsFile>& boardsFile = std::nullopt,
                   const WriteCall& write = SystemWrite());

#endif  // VANDRELL_BULLETIN_BULLETIN_H_
