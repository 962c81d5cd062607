#include "ranking/board.h"

#include <algorithm>

// The insertion rule, rows 15 up to 1: wherever the value beats what the
// row held before this offer, the row moves down one and the user takes
// it.  The rows never rise from top to bottom, so the user's row is the
// first one from the top that the value beats, and the rows below it move
// down in one copy.  A user takes the place of the name that falls off
// the last row.
void RankedBoard::Offer(const RecordText& name, std::int32_t value) {
  if (value <= values_.back()) return;
  std::size_t k = 0;
  while (values_[k] >= value) ++k;  // the last row's value is beaten
  const std::uint8_t place = places_.back();
  std::copy_backward(values_.begin() + k, values_.end() - 1, values_.end());
  std::copy_backward(places_.begin() + k, places_.end() - 1, places_.end());
  values_[k] = value;
  places_[k] = place;
  names_[place] = name;
}

void OfferToBoards(RankedBoards& boards, const UserRecord& record,
                   bool useAliases) {
  // Taken whole, a text is copied in one fixed-size move.
  const RecordText& name = useAliases ? record.alias : record.name;
  boards.calls.Offer(name, record.calls);
  boards.messages.Offer(name, record.messages);
  boards.downloads.Offer(name, record.downloads);
  boards.uploads.Offer(name, record.uploads);
  boards.kbUploaded.Offer(name, record.kbUploaded);
  boards.kbDownloaded.Offer(name, record.kbDownloaded);
}
