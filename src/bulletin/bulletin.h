#ifndef VANDRELL_BULLETIN_BULLETIN_H_
#define VANDRELL_BULLETIN_BULLETIN_H_

#include <string>

#include "config/settings.h"
#include "console/console.h"
#include "platform/replace_file.h"
#include "ranking/board.h"

/// The whole bulletin, byte for byte: two pages of CP437 tables with the
/// configured colour codes, CR LF after every line but the last.
std::string BuildBulletin(const Settings& settings, const Boards& boards);

/// Announces, writes and reports the bulletin at settings.bulletinPath (a
/// DOS-style name, found ignoring case), replacing an old one only by the
/// complete new one.  Ends the run with fatal error 5 when it cannot be
/// created, or as a runtime failure when a write fails (101 when the disk
/// is full or the new bulletin cannot take the old one's ACL or extended
/// attributes, else the system's error number unless taken).  The rename that
/// puts the new bulletin in place is the run's point of no return
/// (Console::HoldStops): a stop before it ends the run with the old
/// bulletin as it was, one after it no longer ends it.  A failure after it
/// is shown on the console below "Done." and ends the run with exit code 0
/// and a notice (RunEnd); memory running out after it ends the run with
/// exit code 0 all the same.  `write` is the write call the file goes
/// through; tests pass one that fails.
void WriteBulletin(Console& console, const Settings& settings,
                   const Boards& boards,
                   const WriteCall& write = SystemWrite());

#endif  // VANDRELL_BULLETIN_BULLETIN_H_
