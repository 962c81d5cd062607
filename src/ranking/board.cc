/*
 * Enters one user's six numbers in six independent boards, all under the same name.
 */
#include "ranking/board.h"

#include <algorithm>

void OfferToBoards(RankedBoards& boards, const UserRecord& record,
                   bool useAliases) {
  // Taken whole, a text is copied in one fixed-size move.
  const RecordText& name = useAliases ? record.alias : record.name;
  // A value must exceed its board's last row, so 0 calls never enter a fresh board, whose rows
  // hold 0.
  boards.calls.Offer(name, record.calls);
  boards.messages.Offer(name, record.messages);
  boards.downloads.Offer(name, record.downloads);
  boards.uploads.Offer(name, record.uploads);
  boards.kbUploaded.Offer(name, record.kbUploaded);
  boards.kbDownloaded.Offer(name, record.kbDownloaded);
}
