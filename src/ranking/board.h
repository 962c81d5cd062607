#ifndef VANDRELL_RANKING_BOARD_H_
#define VANDRELL_RANKING_BOARD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "numbers/real.h"
#include "users/user_record.h"

/// One row of a top-15 board: a display name (CP437, at most 30 characters
/// while ranking, 17 once finished) and its value.
template <typename Value>
struct BoardEntry {
  std::string name;
  Value value{};
  bool operator==(const BoardEntry&) const = default;
};

/// The rows of every board: the top fifteen.
inline constexpr std::size_t kBoardRows = 15;

/// kBoardRows rows, index 0 the best.  Rows without a user have an empty
/// name and the value 0.
template <typename Value>
using Board = std::array<BoardEntry<Value>, kBoardRows>;

/// The six boards of a run.  The counting boards hold whole counts (at 32
/// bits, so that a count above 32767 ranks and prints as itself); the
/// transfer boards hold kilobytes while ranking and megabytes once finished.
struct Boards {
  Board<std::int32_t> calls;
  Board<std::int32_t> messages;
  Board<std::int32_t> uploads;
  Board<std::int32_t> downloads;
  Board<Real> megsUploaded;
  Board<Real> megsDownloaded;
  bool operator==(const Boards&) const = default;
};

/// Offers one user to all six boards by the insertion rule, under the name
/// it shows there: the alias when useAliases is set, else the real name,
/// either cut to 30 characters, with no fallback from one to the other.
void OfferToBoards(Boards& boards, const UserRecord& record, bool useAliases);

/// What a user's numbers must beat to be put on each board: its last row's
/// value, as a whole number.  The transfer boards rank whole kilobytes, so
/// until the boards are finished their values are whole numbers too.
struct LastRows {
  std::int32_t calls = 0;
  std::int32_t messages = 0;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t kbUploaded = 0;
  std::int32_t kbDownloaded = 0;
};

/// The last rows of boards being ranked (before FinishBoards).
LastRows LastRowsOf(const Boards& boards);

/// Whether OfferToBoards would put the user on any board whose last rows
/// are `rows`: whether one of the user's six numbers beats its board's.
/// Looks at the numbers alone.  Every test is made, with no branch between
/// them: most users beat no row, and which test one passes follows no
/// pattern.
inline bool BeatsALastRow(const LastRows& rows, const UserRecord& record) {
  return (record.calls > rows.calls) | (record.messages > rows.messages) |
         (record.uploads > rows.uploads) | (record.downloads > rows.downloads) |
         (record.kbUploaded > rows.kbUploaded) |
         (record.kbDownloaded > rows.kbDownloaded);
}

#endif  // VANDRELL_RANKING_BOARD_H_
