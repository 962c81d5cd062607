/*
 * Changes finished ranking boards in place: transfer totals are divided down to megabytes first,
 * then long names are cut, so a second pass would divide the totals again.
 */
#include "ranking/finishing.h"

namespace {

// The bulletin's name column is this wide.
constexpr std::size_t kFinishedNameChars = 17;

void ToMegabytes(Board<Real>& board) {
  for (BoardEntry<Real>& entry : board) {
    entry.value = KilobytesToMegabytes(entry.value);
  }
}

template <typename Value>
void CutNames(Board<Value>& board) {
  for (BoardEntry<Value>& entry : board) {
    // Without this test, resize would pad shorter names with NUL characters.
    if (entry.name.size() > kFinishedNameChars) {
      entry.name.resize(kFinishedNameChars);
    }
  }
}

}  // namespace

void FinishBoards(Boards& boards) {
  ToMegabytes(boards.megsUploaded);
  ToMegabytes(boards.megsDownloaded);
  CutNames(boards.calls);
  CutNames(boards.downloads);
  CutNames(boards.uploads);
  CutNames(boards.messages);
  CutNames(boards.megsUploaded);
  CutNames(boards.megsDownloaded);
}

Real KilobytesToMegabytes(Real kilobytes) {
  // 2500 KB becomes 2500000, then 2.5.
  return RealDivide(RealMultiply(kilobytes, RealFromInteger(1000)),
                    RealFromInteger(1000000));
}
