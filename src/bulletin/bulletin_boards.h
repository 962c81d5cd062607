#ifndef VANDRELL_BULLETIN_BULLETIN_BOARDS_H_
#define VANDRELL_BULLETIN_BULLETIN_BOARDS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/real.h"
#include "ranking/board.h"

/// Calls `visit(key, heading, member)` for each of the six boards in the
/// bulletin's order: the three columns of page 1, then those of page 2.
/// `heading` is the column's heading in the bulletin, `key` the board's
/// name in the boards' JSON, `member` the board in Boards (a pointer to a
/// member: Board<std::int32_t> or Board<Real>).
template <typename Visit>
void ForEachBulletinBoard(Visit&& visit) {
  visit("calls", "Calls", &Boards::calls);
  visit("uploads", "Uploads", &Boards::uploads);
  visit("downloads", "Downloads", &Boards::downloads);
  visit("messages", "Messages", &Boards::messages);
  visit("megabytesUp", "Megs Uploaded", &Boards::megsUploaded);
  visit("megabytesDown", "Megs Downloaded", &Boards::megsDownloaded);
}

/// The value text of a bulletin cell: a count right-aligned in five
/// columns, or megabytes with one decimal in five columns; a longer text
/// is given whole.
std::string ValueText(std::int32_t count);
std::string ValueText(Real megabytes);

#endif  // VANDRELL_BULLETIN_BULLETIN_BOARDS_H_
