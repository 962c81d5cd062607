#include "ranking/board.h"

#include <string_view>

namespace {

// The display name as a view into the record, so that offering a user
// copies the name only into rows whose storage is already there.
std::string_view NameOnBoards(const UserRecord& record, bool useAliases) {
  return (useAliases ? record.alias : record.name).view();
}

// The insertion rule, k from the last row up to the first: wherever the
// value beats what row k held before this offer, row k moves down one and
// takes the user.  Row k is not yet written when it is tested, since the
// step for row k + 1 writes only rows k + 1 and k + 2.  The rows never
// rise from top to bottom, so once row k is not beaten no row above it
// is.  The caller has seen the last row beaten.  Rare, so kept out of the
// offer that most users stop in.
template <typename Value, typename Greater>
[[gnu::noinline]] void Insert(Board<Value>& board, std::string_view name,
                              Value value, Greater greater) {
  for (std::size_t k = board.size(); k-- > 0;) {
    if (!greater(value, board[k].value)) return;
    if (k + 1 < board.size()) board[k + 1] = board[k];
    board[k].name.assign(name);
    board[k].value = value;
  }
}

// Most users do not beat the last row, and stop at this first test.
template <typename Value, typename Greater>
void Offer(Board<Value>& board, std::string_view name, Value value,
           Greater greater) {
  if (greater(value, board.back().value)) Insert(board, name, value, greater);
}

// Function objects rather than functions, so that each offer is made with
// its comparison inline.
constexpr auto kCountGreater = [](std::int32_t a, std::int32_t b) {
  return a > b;
};
constexpr auto kRealGreater = [](Real a, Real b) { return RealGreater(a, b); };

// A transfer board's value while it is ranked, RealFromInteger of whole
// kilobytes, as those kilobytes again: the magnitude's leading 1 was
// shifted up to bit 39 of the significand, its width is the exponent's
// distance from 128.
std::int32_t WholeKilobytes(Real value) {
  if (RealIsZero(value)) return 0;
  const int width = value.exponent - 128;
  const auto magnitude =
      static_cast<std::int64_t>(value.significand >> (40 - width));
  return static_cast<std::int32_t>(value.negative ? -magnitude : magnitude);
}

}  // namespace

void OfferToBoards(Boards& boards, const UserRecord& record, bool useAliases) {
  const std::string_view name = NameOnBoards(record, useAliases);
  // Calls are a 16-bit field, so every calls value on the board is one as
  // well and the 32-bit comparison is the 16-bit one.
  Offer(boards.calls, name, std::int32_t{record.calls}, kCountGreater);
  Offer(boards.messages, name, record.messages, kCountGreater);
  Offer(boards.downloads, name, record.downloads, kCountGreater);
  Offer(boards.uploads, name, record.uploads, kCountGreater);
  Offer(boards.megsUploaded, name, RealFromInteger(record.kbUploaded),
        kRealGreater);
  Offer(boards.megsDownloaded, name, RealFromInteger(record.kbDownloaded),
        kRealGreater);
}

LastRows LastRowsOf(const Boards& boards) {
  return LastRows{
      .calls = boards.calls.back().value,
      .messages = boards.messages.back().value,
      .uploads = boards.uploads.back().value,
      .downloads = boards.downloads.back().value,
      .kbUploaded = WholeKilobytes(boards.megsUploaded.back().value),
      .kbDownloaded = WholeKilobytes(boards.megsDownloaded.back().value),
  };
}
