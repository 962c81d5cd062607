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

/// Whether OfferToBoards would put the user on any board: whether one of
/// the user's six numbers beats its board's last row.  Looks at the numbers
/// alone.
bool BeatsALastRow(const Boards& boards, const UserRecord& record);

#endif  // VANDRELL_RANKING_BOARD_H_
