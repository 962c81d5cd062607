#ifndef VANDRELL_VIEW_DISPLAY_SEARCH_H_
#define VANDRELL_VIEW_DISPLAY_SEARCH_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "view/display.h"

/// Whether each cell of `row` is part of a match of `pattern` (CP437
/// bytes, compared with the cells' glyphs, ASCII letters in either case);
/// all false for an empty pattern.
std::vector<bool> MatchedCells(std::span<const DisplayCell> row,
                               std::string_view pattern);

/// The first row from row `from` on (counted over all pages) that holds
/// `pattern` as MatchedCells finds it, going on from the display's first
/// row after its last; none when no row does.
std::optional<std::size_t> FindRow(const Display& display,
                                   std::string_view pattern, std::size_t from);

#endif  // VANDRELL_VIEW_DISPLAY_SEARCH_H_
