#include "ranking/ranking.h"

#include <optional>

void Ranking::Judge(std::int32_t record, const unsigned char* bytes) {
  // A user the level leaves out needs no name, unless an observer asks.
  if (observer_ == nullptr &&
      LevelExcludes(user_.securityLevel, settings_.securityThreshold)) {
    return;
  }
  DecodeUserTexts(bytes, user_);
  ListEntries entries;
  const std::optional<LeftOutBy> by =
      ExclusionOf(console_, user_, settings_, list_,
                  observer_ != nullptr ? &entries : nullptr);
  if (!by) {
    OfferToBoards(boards_, user_, settings_.useAliases);
  } else if (observer_ != nullptr) {
    observer_->LeftOut(record, user_, *by, entries);
  }
}
