// The rows a terminal shows, held against the rows expected: the part of
// screen_rows.h that needs the terminal emulator, in the terminal kit.
#include <gtest/gtest.h>

#include <algorithm>

#include "testing/screen_rows.h"

void ExpectRow(const TerminalEmulator& terminal, int y, const Row& row) {
  SCOPED_TRACE("row " + std::to_string(y));
  const int columns = std::min(terminal.Columns(), Screen::kColumns);
  int x = 1;
  for (const Piece& piece : row) {
    for (char c : piece.text) {
      // This leaves only the inner loop, but x stays past the edge, so each later piece stops at
      // its first character too.
      if (x > columns) break;
      const TerminalCell cell = terminal.At(x, y);
      // Each byte is compared as a whole code point, so the pieces given here must be ASCII, not
      // UTF-8 sequences.
      EXPECT_EQ(cell.ch, static_cast<char32_t>(c))
          << "column " << x << " of \"" << piece.text << "\"";
      if (c != ' ') {
        const int colour = ConsoleColourOf(cell);
        EXPECT_TRUE(colour == piece.colour ||
                    (piece.colour == 7 && cell.palette == -1))
            << "column " << x << ": colour " << colour << ", not "
            << piece.colour;
        EXPECT_EQ(cell.blink, piece.blink) << "column " << x;
      }
      ++x;
    }
  }
  // Runs to the terminal's real width, not to `columns`, so on a terminal wider than the screen
  // model the extra cells must be blank as well.
  for (; x <= terminal.Columns(); ++x) {
    EXPECT_EQ(terminal.At(x, y).ch, U' ') << "column " << x;
  }
}

void ExpectScreen(const TerminalEmulator& terminal, int first,
                  const std::vector<Row>& rows) {
  for (int y = 1; y <= terminal.Rows(); ++y) {
    // With first = 3 and two rows, y = 3 and 4 take rows 0 and 1, while y = 2 and 5 give -1 and 2
    // and expect an empty row. Rows that would fall below the terminal are not compared.
    const int i = y - first;
    ExpectRow(terminal, y,
              i >= 0 && i < static_cast<int>(rows.size())
                  ? rows[static_cast<std::size_t>(i)]
                  : Row{});
  }
}
