#ifndef VANDRELL_VIEW_PAGER_WALK_H_
#define VANDRELL_VIEW_PAGER_WALK_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "view/display.h"

/// Where a pager stands in a display: the rows it shows end just above row
/// `end` (a row of the display, counted over all its pages), the last of
/// them in page `page`.
struct PagerPlace {
  std::size_t page = 0;
  std::size_t end = 0;
  bool operator==(const PagerPlace&) const = default;
};

/// The screens a pager shows of a display, as a caller's screen of
/// `lines` rows would show it at each stop.  The display's rows go on
/// from page to page on one screen, which only a clear screen (@CLS@, a
/// form feed) starts afresh; a screen shows the last `lines` rows written
/// since then.  The pager stops at the end of every page that has rows,
/// and within a page taller than the screen after every `lines` rows,
/// counted from the page's top, so that going forward and then back comes
/// to the same screens.  Pages without rows are passed, and a clear with
/// nothing after it is never shown.  The stops follow any `lines` (a
/// window resized), a place found at one height serving at another.
class PagerWalk {
 public:
  explicit PagerWalk(const Display& display);

  /// The first stop.
  PagerPlace First(std::size_t lines) const;
  /// The last stop: the end of the display.
  PagerPlace Last() const;
  /// The stop after `at`, or none at the end of the display.
  std::optional<PagerPlace> Next(PagerPlace at, std::size_t lines) const;
  /// The stop before `at`, or none at the first.
  std::optional<PagerPlace> Previous(PagerPlace at, std::size_t lines) const;
  /// The stop whose screen shows row `row` (one of the display's rows).
  PagerPlace Showing(std::size_t row, std::size_t lines) const;
  bool IsLast(PagerPlace at) const { return at == Last(); }

  /// The first row the screen at `at` shows.
  std::size_t Top(PagerPlace at, std::size_t lines) const;
  /// True when the screen at `at` was cleared before its rows: the
  /// display's screen is cleared on the way to it.
  bool Cleared(PagerPlace at) const;
  /// True when the screen is cleared on the way from `from` to a later
  /// stop `to`, which then does not follow on from the screen at `from`.
  bool ClearedBetween(PagerPlace from, PagerPlace to) const;
  /// How many rows the display has in all.
  std::size_t RowCount() const { return rowCount_; }

 private:
  std::size_t FirstRow(std::size_t page) const;
  std::size_t EndRow(std::size_t page) const;
  // The stop `lines` rows at most below row `from` of a page with rows,
  // on the page's grid of `lines` rows from its top.
  PagerPlace GridStop(std::size_t page, std::size_t from,
                      std::size_t lines) const;

  const Display& display_;
  std::size_t rowCount_ = 0;
  // The pages that have rows, in order.
  std::vector<std::uint32_t> shown_;
  // For each page, the first page of its screen: the page after the last
  // clear before it, or 0.
  std::vector<std::uint32_t> screenStart_;
};

#endif  // VANDRELL_VIEW_PAGER_WALK_H_
