#ifndef VANDRELL_VIEW_DISPLAY_H_
#define VANDRELL_VIEW_DISPLAY_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console/colour.h"

/// One character cell of a display as a caller's screen shows it: a CP437
/// byte in one of the PC's sixteen colours on one of its eight backgrounds,
/// steady or blinking.
struct DisplayCell {
  unsigned char ch = ' ';
  std::uint8_t foreground = colour::kLightGrey;  // 0-15
  std::uint8_t background = colour::kBlack;      // 0-7
  bool blink = false;
  bool operator==(const DisplayCell&) const = default;
};

/// How a page of a display ends.
enum class PageEnd {
  Pause,  // @PAUSE@: the caller presses a key, then the display goes on
  Clear,  // @CLS@ or a form feed: the screen is cleared for what follows
  End,    // the end of the file
};

/// One page of a display: its rows, top to bottom, are `RowCount()` rows
/// of the display from its row `firstRow` on (Display::Row).  A page costs
/// the same few bytes however little it holds, so that a file of page
/// breaks costs a few bytes a break.
struct DisplayPage {
  static constexpr std::size_t kColumns = 80;

  std::uint32_t firstRow = 0;
  std::uint32_t rowCount = 0;
  PageEnd end = PageEnd::End;

  std::size_t RowCount() const { return rowCount; }
};

/// A whole display file, page by page: at least one page, the last one
/// ending with End.  Pages may be empty (a file that starts with @CLS@).
/// Each row holds the cells up to the last one written, at most 80; the
/// rest of the row shows nothing, on black.  The cells of all rows lie in
/// one array, so that a file of empty lines costs a few bytes a row.
struct Display {
  std::vector<DisplayCell> cells;
  /// Where each row's cells start in `cells`; a row ends where the next
  /// one starts.
  std::vector<std::uint32_t> rowStarts;
  std::vector<DisplayPage> pages;

  /// The cells of the row `r` (counted from 0) of `page`.
  std::span<const DisplayCell> Row(const DisplayPage& page,
                                   std::size_t r) const {
    return Row(page.firstRow + r);
  }
  /// The cells of the display's row `row`, counted over all its pages.
  std::span<const DisplayCell> Row(std::size_t row) const {
    const std::size_t from = rowStarts[row];
    const std::size_t to =
        row + 1 < rowStarts.size() ? rowStarts[row + 1] : cells.size();
    return std::span<const DisplayCell>(cells).subspan(from, to - from);
  }
};

/// The largest display file the viewer reads: far more than any display
/// file holds (a bulletin has 4.5 KB), and small enough that the reading
/// and every rendering of it stay within some tens of megabytes.
inline constexpr std::size_t kMaxDisplayBytes = 4 * 1024 * 1024;

/// Reads a TriBBS display file, given as its bytes (at most
/// kMaxDisplayBytes), as a caller's 80-column ANSI screen would show it.
///
/// The file is CP437 text.  The display starts in light grey on black.
/// - "@X" and two hex digits (either case) sets the colour: background,
///   then foreground, in the PC's order; a background of 8-F is the
///   background 0-7 with the foreground blinking.  An "@X" without two hex
///   digits after it is text.
/// - "@PAUSE@" (the caller presses a key) and "@CLS@" (clear screen) end a
///   page; a line end right after either belongs to it, so that a code alone
///   on its line leaves no blank row.  "@MOREON@", "@MOREOFF@", "@BREAKON@"
///   and "@BREAKOFF@" switch the BBS's own prompts and show nothing.  Any
///   other text between @ signs is shown as it stands.  The colour goes on
///   across pages.
/// - CR LF ends a line, and so does a lone LF.  A lone CR goes back to the
///   start of the row, BS one column left, TAB to the next multiple of 8;
///   a form feed clears the screen like "@CLS@"; BEL shows nothing; SUB
///   (0x1A, DOS's end-of-file mark) ends the display.  Every other byte,
///   control bytes and ESC included, shows as its CP437 glyph.
/// - A line longer than 80 columns goes on in the next row; a line of
///   exactly 80 columns takes one row, as on a terminal that holds the wrap
///   back until the next character.
///
/// Any bytes give a display; the work is linear in their number.
Display ReadDisplay(std::string_view bytes);

#endif  // VANDRELL_VIEW_DISPLAY_H_
