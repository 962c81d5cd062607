#ifndef VANDRELL_RANKING_BOARD_H_
#define VANDRELL_RANKING_BOARD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "numbers/real.h"
#include "users/user_record.h"

/// The rows of every board: the top fifteen.
inline constexpr std::size_t kBoardRows = 15;

/// A row of a board being ranked: a display name of at most
/// kUsedTextChars characters (CP437) and a whole number.
struct RankedRow {
  std::string_view name;
  std::int32_t value = 0;
  bool operator==(const RankedRow&) const = default;
};

/// A board while the walk ranks it: kBoardRows rows, index 0 the best.
/// Rows without a user have an empty name and the value 0.  The names
/// stay where they were written, each row holding the place of its own:
/// a user who enters the board moves the values and places of the rows
/// below down, and takes the place of the name that falls off.
class RankedBoard {
 public:
  RankedRow operator[](std::size_t k) const {
    return {names_[rows_[k].place].view(), rows_[k].value};
  }
  static constexpr std::size_t size() { return kBoardRows; }
  /// The last row's value: what a user must beat to enter.
  std::int32_t last() const { return rows_[kBoardRows - 1].value; }

  /// Offers `value` under `name` by the insertion rule.
  void Offer(const RecordText& name, std::int32_t value) {
    // The insertion rule, rows 15 up to 1: wherever the value beats what
    // the row held before this offer, the row moves down one and the user
    // takes it.  The rows never rise from top to bottom, so the user's row
    // is the first one from the top that the value beats.  A user takes
    // the place of the name that falls off the last row.  Inline, the six
    // offers of a user share one call's saving of registers.
    if (value <= last()) return;
    std::size_t k = 0;
    while (rows_[k].value >= value) ++k;  // the last row's value is beaten
    const std::uint32_t place = rows_[kBoardRows - 1].place;
    // The rows from k on move down one in a copy of one size whatever k
    // is, a few vector moves: what passes the last row lands in the spare
    // rows after it, and is never read.
    Row below[kBoardRows - 1];
    std::memcpy(below, &rows_[k], sizeof below);
    std::memcpy(&rows_[k + 1], below, sizeof below);
    rows_[k] = {value, place};
    names_[place] = name;
  }
  /// Row k as given, whatever the rows around it hold.
  void Set(std::size_t k, std::string_view name, std::int32_t value) {
    rows_[k].value = value;
    names_[rows_[k].place] = name;
  }

  bool operator==(const RankedBoard& other) const {
    for (std::size_t k = 0; k < kBoardRows; ++k) {
      if ((*this)[k] != other[k]) return false;
    }
    return true;
  }

 private:
  // A row's value and the place of its name, side by side, so that the
  // rows below an entering user move down in one copy.
  struct Row {
    std::int32_t value = 0;
    std::uint32_t place = 0;
  };
  // The board's rows, and room after them for an offer's fixed-size move.
  using Rows = std::array<Row, 2 * kBoardRows - 1>;
  static constexpr Rows FirstRows() {
    Rows rows{};
    for (std::uint32_t k = 0; k < kBoardRows; ++k) rows[k].place = k;
    return rows;
  }

  Rows rows_ = FirstRows();
  std::array<RecordText, kBoardRows> names_;
};

/// The six boards while the walk ranks them, every value a whole number:
/// the counts at 32 bits (so that a count above 32767 ranks and prints as
/// itself), and the transfers in kilobytes, which rank as the exact Reals
/// of them would.  FinishBoards (finishing.h) makes the bulletin's boards
/// of them.
struct RankedBoards {
  RankedBoard calls;
  RankedBoard messages;
  RankedBoard uploads;
  RankedBoard downloads;
  RankedBoard kbUploaded;
  RankedBoard kbDownloaded;
  bool operator==(const RankedBoards&) const = default;
};

/// Offers one user to all six boards by the insertion rule, under the name
/// it shows there: the alias when useAliases is set, else the real name,
/// either cut to 30 characters, with no fallback from one to the other.
void OfferToBoards(RankedBoards& boards, const UserRecord& record,
                   bool useAliases);

/// Whether OfferToBoards would put the user on any board: whether one of
/// the user's six numbers beats its board's last row.  Looks at the
/// numbers alone.
inline bool BeatsALastRow(const RankedBoards& boards, const UserRecord& user) {
  return user.calls > boards.calls.last() ||
         user.messages > boards.messages.last() ||
         user.uploads > boards.uploads.last() ||
         user.downloads > boards.downloads.last() ||
         user.kbUploaded > boards.kbUploaded.last() ||
         user.kbDownloaded > boards.kbDownloaded.last();
}

/// One row of a finished board, as the bulletin prints it: a display name
/// of at most 17 characters and its value.
template <typename Value>
struct BoardEntry {
  std::string name;
  Value value{};
  bool operator==(const BoardEntry&) const = default;
};

/// A finished board: kBoardRows rows, index 0 the best.
template <typename Value>
using Board = std::array<BoardEntry<Value>, kBoardRows>;

/// The six boards as the bulletin prints them: the counts as ranked, the
/// transfers in megabytes.
struct Boards {
  Board<std::int32_t> calls;
  Board<std::int32_t> messages;
  Board<std::int32_t> uploads;
  Board<std::int32_t> downloads;
  Board<Real> megsUploaded;
  Board<Real> megsDownloaded;
  bool operator==(const Boards&) const = default;
};

#endif  // VANDRELL_RANKING_BOARD_H_
