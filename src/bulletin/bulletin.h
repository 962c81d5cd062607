#ifndef VANDRELL_BULLETIN_BULLETIN_H_
#define VANDRELL_BULLETIN_BULLETIN_H_

#include <memory>
#include <optional>
#include <string>

#include "config/settings.h"
#include "console/console.h"
#include "platform/replace_file.h"
#include "platform/replace_plan.h"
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

/// The bulletin's replacement, planned (ReplacePlan) through the one walk
/// to settings.bulletinPath (a DOS-style name, found ignoring case) that
/// a run makes, when it begins.
ReplacePlan PlanBulletin(const Settings& settings);

/// A file the run writes besides the bulletin: the boards' JSON (--json).
struct BoardsFile {
  /// A Linux path, taken as written, or "-" for standard output.
  std::string path;
  /// Its replacement, planned with the bulletin's (PlanBoardsFile).
  ReplacePlan plan;
  /// Made at the end of the walk.
  std::string bytes;
};

/// The boards' file at `path`, planned through its one walk.
BoardsFile PlanBoardsFile(const std::string& path);

/// The boards' file's path as messages name it: "-" is /dev/stdout.
std::string ShownBoardsPath(const std::string& path);
/// Why the boards' file at `path` cannot be made, from the failure, in
/// words that follow its name: the system's answer where the file itself
/// failed, else what failed where ("opening the directory /var/www: No
/// such file or directory").
std::string BoardsFileFailureWords(const std::string& path,
                                   const ReplaceResult& result);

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
/// no longer ends it.  A stream (a pipe, a device: FileReplacement::
/// writesStream) is written before it, while a stop still ends the run,
/// since it cannot be taken back and its reader may never read it.  Then
/// every file written in place (FileReplacement)
/// gets its room, whose failure stops the run with nothing changed; then
/// the boards' file is committed and the bulletin last, each by its rename
/// or its write in place.  Between the two, a crash, or the bulletin's
/// commit failing, leaves the new boards' file beside the old bulletin;
/// only a file written in place, killed or failing during its own write,
/// is left half-written.  A failure to flush a directory after the renames
/// is shown on the console below "Done." and ends the run with exit code 0
/// and a notice (RunEnd); memory running out once both are in place ends
/// the run with exit code 0 all the same.
///
/// The files go as their plans say, made when the run began
/// (PlanBulletin, PlanBoardsFile); only where what a plan was made from
/// has changed since (ReplacePlan::StillHolds) is it made again.  What the
/// run reads is never replaced: a bulletin that is the configuration file
/// or the user file (`userFile`, its status when it was opened) ends the
/// run as a runtime failure (22) before anything is written, and a
/// boards' file that is one of them or the bulletin, or that cannot be
/// created, ends it with ReportJsonNotCreated.
void WriteBulletin(Console& console, const Settings& settings,
                   const Boards& boards, ReplacePlan bulletinPlan,
                   std::optional<BoardsFile> boardsFile,
                   const std::shared_ptr<const struct stat>& userFile,
                   const WriteCall& write = SystemWrite());
/// The same for the bulletin alone, planned here.
void WriteBulletin(Console& console, const Settings& settings,
                   const Boards& boards,
                   const WriteCall& write = SystemWrite());

/// What `vandrell --check` asks of the bulletin once the walk is done:
/// ends the run (RunEnd) as WriteBulletin would before its point of no
/// return, when the plan cannot be carried out (fatal error 5, or a
/// runtime failure), or when the new bulletin of `boards` cannot be written
/// and given what it takes from the old one, or the old one opened and
/// given the room to be written in place (Preparation::Rehearsal): a full
/// disk, the quota, the file-size limit, an attribute that does not carry
/// over; or when the bulletin is the configuration file or the user file
/// (`userFile`), as WriteBulletin refuses it.  With `boardsFile` (its
/// bytes made) the same for it, after the bulletin, and first the files it
/// must not be, as WriteBulletin has them.  Nothing is shown on `console`
/// otherwise, and nothing is left on the disk.
void RehearseBulletin(Console& console, const Settings& settings,
                      const Boards& boards, ReplacePlan plan,
                      const std::shared_ptr<const struct stat>& userFile,
                      std::optional<BoardsFile> boardsFile = std::nullopt);

#endif  // VANDRELL_BULLETIN_BULLETIN_H_
