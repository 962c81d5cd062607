/*
 * Turns the ranked boards into the ones the bulletin prints. FinishBoards sends all six through
 * one template, which keeps every row at its index, while the converter passed in either leaves
 * the value alone or makes megabytes of it.
 */
#include "ranking/finishing.h"

namespace {

// The bulletin's name column is this wide.
constexpr std::size_t kFinishedNameChars = 17;

template <typename Value, typename Convert>
Board<Value> Finished(const RankedBoard& ranked, Convert convert) {
  Board<Value> board;
  for (std::size_t k = 0; k < kBoardRows; ++k) {
    board[k].name = ranked[k].name.substr(0, kFinishedNameChars);
    board[k].value = convert(ranked[k].value);
  }
  return board;
}

std::int32_t Count(std::int32_t count) { return count; }

Real Megabytes(std::int32_t kilobytes) {
  return KilobytesToMegabytes(RealFromInteger(kilobytes));
}

}  // namespace

Boards FinishBoards(const RankedBoards& ranked) {
  return Boards{
      .calls = Finished<std::int32_t>(ranked.calls, Count),
      .messages = Finished<std::int32_t>(ranked.messages, Count),
      .uploads = Finished<std::int32_t>(ranked.uploads, Count),
      .downloads = Finished<std::int32_t>(ranked.downloads, Count),
      .megsUploaded = Finished<Real>(ranked.kbUploaded, Megabytes),
      .megsDownloaded = Finished<Real>(ranked.kbDownloaded, Megabytes),
  };
}

Real KilobytesToMegabytes(Real kilobytes) {
  // Multiplying first leaves one rounding, in the division: 2147483647 x 1000 needs 41 bits but
  // ends in three zero bits, so it fits the 40-bit significand.
  return RealDivide(RealMultiply(kilobytes, RealFromInteger(1000)),
                    RealFromInteger(1000000));
}
