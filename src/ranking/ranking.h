#ifndef VANDRELL_RANKING_RANKING_H_
#define VANDRELL_RANKING_RANKING_H_

#include <cstddef>
#include <cstdint>

#include "config/config_reading.h"
#include "config/settings.h"
#include "console/console.h"
#include "ranking/board.h"
#include "ranking/exclusion.h"
#include "users/user_record.h"

/// Told of every user the exclusion rules leave out, as the ranking judges
/// them: what `vandrell --check` lists.  With one, the ranking judges every
/// user, those no board would take too.
class LeftOutObserver {
 public:
  virtual ~LeftOutObserver() = default;
  /// The user of record `record` is left out `by` the level rule or the
  /// list.  `entries` are the list's entries the user's name matches
  /// (ExclusionList::EntriesOf), for a user left out by level too.
  virtual void LeftOut(std::int32_t record, const UserRecord& user,
                       LeftOutBy by, const ListEntries& entries) = 0;
};

/// The ranking of one walk over the user file: the six boards, the
/// exclusion list made from the configuration's reading (which must
/// outlive it), and the record being judged.  The walk hands it every
/// record in file order (Take); FinishBoards(boards()) gives the
/// bulletin's boards.
class Ranking {
 public:
  Ranking(Console& console, const Settings& settings,
          const ConfigReading& reading, LeftOutObserver* observer = nullptr)
      : console_(console),
        settings_(settings),
        observer_(observer),
        list_(reading) {}

  /// Record `record`'s kUserRecordSize bytes: the user judged by the
  /// exclusion rules and, unless left out, offered to the boards.  The
  /// list's first use may end the run (ExclusionList).
  ///
  /// Only the numbers of most records are decoded: a user who beats no
  /// board's last row would be put on none, and needs neither a name nor
  /// a look in the list, but for the first user the level lets through,
  /// who makes the list, and for every user while an observer is told.
  void Take(std::int32_t record, const unsigned char* bytes) {
    DecodeUserNumbers(bytes, user_);
    ++taken_;
    if (!sawAUser_) sawAUser_ = LooksLikeAUsersRecord(bytes);
    if (BeatsALastRow(boards_, user_) || observer_ != nullptr ||
        !list_.made()) {
      Judge(record, bytes);
    }
  }

  const RankedBoards& boards() const { return boards_; }
  ExclusionList& list() { return list_; }
  /// How many records it has taken, and whether one of them looked like a
  /// user's (LooksLikeAUsersRecord): what UserFileWarnings needs.
  std::int32_t taken() const { return taken_; }
  bool sawAUser() const { return sawAUser_; }

 private:
  void Judge(std::int32_t record, const unsigned char* bytes);

  Console& console_;
  const Settings& settings_;
  LeftOutObserver* observer_;
  ExclusionList list_;
  RankedBoards boards_;
  UserRecord user_;
  std::int32_t taken_ = 0;
  // Looked for only until one is found: a real file's first record.
  bool sawAUser_ = false;
};

#endif  // VANDRELL_RANKING_RANKING_H_
