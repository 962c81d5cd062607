#include "ranking/finishing.h"

namespace {

// The bulletin's name column is this wide.
constexpr std::size_t kFinishedNameChars = 17;

// Kilobytes to megabytes of 1000 KB, by way of bytes: two rounded steps,
// of which the first is always exact for a whole number of kilobytes.
void ToMegabytes(Board<Real>& board) {
  const Real thousand = RealFromInteger(1000);
  const Real million = RealFromInteger(1000000);
  for (BoardEntry<Real>& entry : board) {
    entry.value = RealDivide(RealMultiply(entry.value, thousand), million);
  }
}

template <typename Value>
void CutNames(Board<Value>& board) {
  for (BoardEntry<Value>& entry : board) {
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
