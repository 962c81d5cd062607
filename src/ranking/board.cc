#include "ranking/board.h"

#include <algorithm>

// The insertion rule, rows 15 up to 1: wherever the value beats what the
// row held before this offer, the row moves down one and the user takes
// it.  The rows never rise from top to bottom, so the user's row is the
// first one from the top that the value beats, and the rows below it move
// down in one copy.  A user takes the place of the name that falls off
// the last row.
void RankedBoard::Offer(const RecordText& name, std::int32_t value) {
  if (value <= rows_.back().value) return;
  std::size_t k = 0;
  while (rows_[k].value >= value) ++k;  // the last row's value is beaten
  const std::uint32_t place = rows_.back().place;
  std::copy_backward(rows_.begin() + k, rows_.end() - 1, rows_.end());
  rows_[k] = {value, place};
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
