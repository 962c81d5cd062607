#include "ranking/board.h"

#include <algorithm>

// The insertion rule, rows 15 up to 1: wherever the value beats what the
// row held before this offer, the row moves down one and the user takes
// it.  The rows never rise from top to bottom, so once a row is not
// beaten no row above it is.  A user takes the place of the name that
// falls off the last row.
void RankedBoard::Offer(std::string_view name, std::int32_t value) {
  if (value <= values_.back()) return;
  const std::uint8_t place = places_.back();
  std::size_t k = kBoardRows - 1;
  for (; k > 0 && value > values_[k - 1]; --k) {
    values_[k] = values_[k - 1];
    places_[k] = places_[k - 1];
  }
  values_[k] = value;
  places_[k] = place;
  names_[place] = name;
}

void OfferToBoards(RankedBoards& boards, const UserRecord& record,
                   bool useAliases) {
  const std::string_view name =
      (useAliases ? record.alias : record.name).view();
  boards.calls.Offer(name, record.calls);
  boards.messages.Offer(name, record.messages);
  boards.downloads.Offer(name, record.downloads);
  boards.uploads.Offer(name, record.uploads);
  boards.kbUploaded.Offer(name, record.kbUploaded);
  boards.kbDownloaded.Offer(name, record.kbDownloaded);
}
