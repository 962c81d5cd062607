/*
 * Looks for a pattern by trying it at each cell of a row, one row at a time, so text that runs on
 * into the next row is not found.
 */
#include "view/display_search.h"

namespace {

unsigned char Folded(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool MatchesAt(std::span<const DisplayCell> row, std::string_view pattern,
               std::size_t x) {
  // Needs x <= row.size(), as both callers' loops ensure: a larger x would wrap the unsigned
  // difference and let the loop read past the row.
  if (row.size() - x < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (Folded(row[x + i].ch) !=
        Folded(static_cast<unsigned char>(pattern[i]))) {
      return false;
    }
  }
  return true;
}

bool RowHolds(std::span<const DisplayCell> row, std::string_view pattern) {
  for (std::size_t x = 0; x < row.size(); ++x) {
    if (MatchesAt(row, pattern, x)) return true;
  }
  return false;
}

}  // namespace

std::vector<bool> MatchedCells(std::span<const DisplayCell> row,
                               std::string_view pattern) {
  std::vector<bool> matched(row.size(), false);
  if (pattern.empty()) return matched;
  // Stepping by one even after a match marks overlapping matches too: "aa" in "aaa" marks cells
  // 0-1, then 1-2.
  for (std::size_t x = 0; x < row.size(); ++x) {
    if (!MatchesAt(row, pattern, x)) continue;
    for (std::size_t i = 0; i < pattern.size(); ++i) matched[x + i] = true;
  }
  return matched;
}

std::optional<std::size_t> FindRow(const Display& display,
                                   std::string_view pattern, std::size_t from) {
  const std::size_t rows = display.rowStarts.size();
  if (pattern.empty() || rows == 0) return std::nullopt;
  for (std::size_t i = 0; i < rows; ++i) {
    // With 5 rows and `from` 3 the order is 3, 4, 0, 1, 2; the check for zero rows above keeps
    // this division valid.
    const std::size_t r = (from + i) % rows;
    if (RowHolds(display.Row(r), pattern)) return r;
  }
  return std::nullopt;
}
