/*
 * Turns the pages of a display into the stops of a pager. The constructor walks the pages once and
 * notes which have rows and where each screen begins; the other methods work from those tables and
 * the display itself, which must therefore outlive the walk unchanged. Heights are not stored:
 * `lines` comes with the call and, being a divisor, must not be zero.
 */
#include "view/pager_walk.h"

#include <algorithm>

PagerWalk::PagerWalk(const Display& display) : display_(display) {
  screenStart_.reserve(display.pages.size());
  std::uint32_t start = 0;
  for (std::size_t p = 0; p < display.pages.size(); ++p) {
    const DisplayPage& page = display.pages[p];
    screenStart_.push_back(start);
    if (page.RowCount() > 0) shown_.push_back(static_cast<std::uint32_t>(p));
    // Moved on only after the page is entered, so a page ending in a clear still belongs to the
    // screen before it: if only page 0 of three clears, the starts are 0, 1, 1.
    if (page.end == PageEnd::Clear) start = static_cast<std::uint32_t>(p + 1);
    rowCount_ = page.firstRow + page.RowCount();
  }
}

std::size_t PagerWalk::FirstRow(std::size_t page) const {
  return display_.pages[page].firstRow;
}

std::size_t PagerWalk::EndRow(std::size_t page) const {
  return FirstRow(page) + display_.pages[page].RowCount();
}

PagerPlace PagerWalk::GridStop(std::size_t page, std::size_t from,
                               std::size_t lines) const {
  const std::size_t top = FirstRow(page);
  // With top 0 and 24 lines, row 0 gives stop 24 and row 24 gives 48; on a page of 60 rows, row 48
  // gives 72, cut to 60.
  const std::size_t steps = (from - top) / lines + 1;
  return {page, std::min(top + steps * lines, EndRow(page))};
}

PagerPlace PagerWalk::First(std::size_t lines) const {
  if (shown_.empty()) return Last();
  return GridStop(shown_.front(), FirstRow(shown_.front()), lines);
}

PagerPlace PagerWalk::Last() const {
  // A display without rows still has its last page, whose screen may
  // have been cleared.
  const std::size_t page =
      shown_.empty() ? display_.pages.size() - 1 : shown_.back();
  return {page, EndRow(page)};
}

std::optional<PagerPlace> PagerWalk::Next(PagerPlace at,
                                          std::size_t lines) const {
  if (at.end < EndRow(at.page)) return GridStop(at.page, at.end, lines);
  const auto later = std::upper_bound(shown_.begin(), shown_.end(), at.page);
  if (later == shown_.end()) return std::nullopt;
  return GridStop(*later, FirstRow(*later), lines);
}

std::optional<PagerPlace> PagerWalk::Previous(PagerPlace at,
                                              std::size_t lines) const {
  const std::size_t top = FirstRow(at.page);
  if (at.end > top) {
    // The grid's last stop above `at`, if the page has one.
    const std::size_t steps = (at.end - top - 1) / lines;
    // The 1 taken off above makes a place on the grid step back: from 48 with 24 lines to 24, and
    // from 24 to the page before.
    if (steps > 0) return PagerPlace{at.page, top + steps * lines};
  }
  const auto earlier = std::lower_bound(shown_.begin(), shown_.end(), at.page);
  if (earlier == shown_.begin()) return std::nullopt;
  const std::size_t page = *(earlier - 1);
  return PagerPlace{page, EndRow(page)};
}

PagerPlace PagerWalk::Showing(std::size_t row, std::size_t lines) const {
  if (shown_.empty()) return Last();
  // The last page with rows that starts at or above the row.
  auto page = std::upper_bound(
      shown_.begin(), shown_.end(), row,
      [this](std::size_t r, std::uint32_t p) { return r < FirstRow(p); });
  if (page != shown_.begin()) --page;
  // Pages in `shown_` have a row, so the subtraction cannot wrap.
  return GridStop(*page, std::min(row, EndRow(*page) - 1), lines);
}

std::size_t PagerWalk::Top(PagerPlace at, std::size_t lines) const {
  const std::size_t screenTop = FirstRow(screenStart_[at.page]);
  // Compared by adding, since `at.end - lines` would wrap on a short screen.
  return at.end > screenTop + lines ? at.end - lines : screenTop;
}

bool PagerWalk::Cleared(PagerPlace at) const {
  return screenStart_[at.page] > 0;
}

bool PagerWalk::ClearedBetween(PagerPlace from, PagerPlace to) const {
  return screenStart_[from.page] != screenStart_[to.page];
}
