#ifndef VANDRELL_BULLETIN_BULLETIN_BOARDS_H_
#define VANDRELL_BULLETIN_BULLETIN_BOARDS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/real.h"
#include "ranking/board.h"

/// Calls `visit(key, heading, member, ranked)` for each of the six boards
/// in the bulletin's order: the three columns of page 1, then those of
/// page 2.  `heading` is the column's heading in the bulletin, `key` the
/// board's name in the boards' JSON, `member` the board in Boards (a
/// pointer to a member: Board<std::int32_t> or Board<Real>) and `ranked`
/// the same board in RankedBoards.
template <typename Visit>
void ForEachBulletinBoard(Visit&& visit) {
  visit("calls", "Calls", &Boards::calls, &RankedBoards::calls);
  visit("uploads", "Uploads", &Boards::uploads, &RankedBoards::uploads);
  visit("downloads", "Downloads", &Boards::downloads, &RankedBoards::downloads);
  visit("messages", "Messages", &Boards::messages, &RankedBoards::messages);
  visit("megabytesUp", "Megs Uploaded", &Boards::megsUploaded,
        &RankedBoards::kbUploaded);
  visit("megabytesDown", "Megs Downloaded", &Boards::megsDownloaded,
        &RankedBoards::kbDownloaded);
}

/// The value text of a bulletin cell: a count right-aligned in five
/// columns, or megabytes with one decimal in five columns; a longer text
/// is given whole.
std::string ValueText(std::int32_t count);
std::string ValueText(Real megabytes);

#endif  // VANDRELL_BULLETIN_BULLETIN_BOARDS_H_
