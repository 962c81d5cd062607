#ifndef VANDRELL_RANKING_USER_WALK_H_
#define VANDRELL_RANKING_USER_WALK_H_

#include <cstddef>
#include <cstdint>

#include "config/settings.h"
#include "console/console.h"
#include "ranking/board.h"
#include "ranking/exclusion.h"
#include "users/user_file.h"
#include "users/user_record.h"

/// Why the exclusion rules leave a user off the boards.
enum class LeftOutBy { Level, Name };

/// Told of every user the exclusion rules leave out, as the walk judges
/// them: what `vandrell --check` lists.  With one, the walk judges every
/// user, those no board would take too.
class LeftOutObserver {
 public:
  virtual ~LeftOutObserver() = default;
  /// The user of record `record` is left out `by` the level rule or the
  /// list.  `entry` is the list's entry the user's name matches
  /// (ExclusionList::EntryOf), for a user left out by level too.
  virtual void LeftOut(std::int32_t record, const UserRecord& user,
                       LeftOutBy by, std::size_t entry) = 0;
};

/// What the walk over the user file leaves: the boards as ranked (whole
/// names, kilobytes) and how many records it read.
struct Walk {
  Boards boards;
  std::int32_t recordsRead = 0;
};

/// Judges the user of record `record` by the exclusion rules, as
/// ApplyExclusionRules does, and tells the observer of one left out: true
/// then.
bool JudgeEveryUser(Console& console, const Settings& settings,
                    ExclusionList& list, std::int32_t record,
                    const UserRecord& user, LeftOutObserver& observer);

/// The walk over the user file, one pass per record in file order, until
/// the last record or until `pass` ends it: `pass.Before(n)` (the run
/// shows the record's progress), the record read, judged by the exclusion
/// rules and offered to the boards, then `pass.After()`, true to make this
/// pass the last (the operator's SPACE).  A file without a whole record
/// makes no pass and leaves the boards empty.  Reading a record, and the
/// list's first use, may end the run.
///
/// Without an observer a user no board would take needs no name and no
/// lookup in the list: only the numbers of most records are decoded.  The
/// list is still made at the first user the level rule does not leave out.
/// With one, every user is judged whole and told of.
template <typename Pass>
Walk WalkUserFile(Console& console, const Settings& settings,
                  ExclusionList& list, UserFile& userFile, Pass& pass,
                  LeftOutObserver* observer = nullptr) {
  Walk walk;
  Boards& boards = walk.boards;
  UserRecord record;  // its texts' storage serves every record
  LastRows lastRows = LastRowsOf(boards);
  // Counted in 64 bits, so that the step past the last record cannot
  // overflow, however many records there are.
  for (std::int64_t n = 1; n <= userFile.recordCount; ++n) {
    const auto recordNumber = static_cast<std::int32_t>(n);
    pass.Before(recordNumber);
    const unsigned char* bytes =
        ReadUserRecordBytes(console, userFile, recordNumber);
    walk.recordsRead = recordNumber;
    DecodeUserNumbers(bytes, record);
    // A user who beats no board's last row is offered to none: no board
    // would take them.
    if (observer != nullptr) {
      DecodeUserTexts(bytes, record);
      if (!JudgeEveryUser(console, settings, list, recordNumber, record,
                          *observer) &&
          BeatsALastRow(lastRows, record)) {
        OfferToBoards(boards, record, settings.useAliases);
        lastRows = LastRowsOf(boards);
      }
    } else if (!list.made() || BeatsALastRow(lastRows, record)) {
      DecodeUserTexts(bytes, record);
      if (!ApplyExclusionRules(console, record, settings, list)) {
        OfferToBoards(boards, record, settings.useAliases);
        lastRows = LastRowsOf(boards);
      }
    }
    if (pass.After()) break;
  }
  return walk;
}

#endif  // VANDRELL_RANKING_USER_WALK_H_
