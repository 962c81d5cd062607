#ifndef VANDRELL_CONSOLE_SCREEN_H_
#define VANDRELL_CONSOLE_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/colour.h"
#include "console/locale_glyphs.h"

/// One character cell of the text screen.
struct Cell {
  unsigned char ch = ' ';
  std::uint8_t colour = colour::kLightGrey;  // foreground 0-15
  bool blink = false;
  /// False for a cell the program has not drawn since it started: until the
  /// first clear the terminal shows there whatever was there before.
  bool drawn = true;
  bool operator==(const Cell&) const = default;
};

/// The 80x25 text screen as the program believes it to be: cells, cursor and
/// current colour, and the scrolls, clears and bells that happened to it,
/// counted.  Pure state with no I/O; every console writes through one of
/// these, so tests can read exactly what the operator sees, and a terminal
/// is brought to show it by comparing what it shows with this.
class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  /// Every cell a blank the program has not drawn; cursor at (1,1).
  Screen() { cells_.fill(Cell{.drawn = false}); }

  void SetColour(int v) {
    colour_ = v % 16;
    blink_ = v > 15;
  }
  /// True for the bytes that act on the screen instead of showing a glyph:
  /// 7 (bell), 8 (backspace), 10 (line feed) and 13 (carriage return).
  static constexpr bool ActsInsteadOfShowing(unsigned char b) {
    constexpr unsigned kActing = 1u << 7 | 1u << 8 | 1u << 10 | 1u << 13;
    return b < 14 && (kActing >> b & 1) != 0;
  }

  /// Writes one CP437 byte at the cursor, or does what it stands for when
  /// it ActsInsteadOfShowing().
  void Put(unsigned char b);
  /// Put for each byte of `text`.
  void Write(std::string_view text);
  void EndLine();
  void Clear();
  /// Returns false (and changes nothing) when (x, y) is off the screen.
  bool MoveCursor(int x, int y) {
    if (x < 1 || x > kColumns || y < 1 || y > kRows) return false;
    x_ = x;
    y_ = y;
    return true;
  }

  const Cell& At(int x, int y) const { return cells_[Index(x, y)]; }
  int CursorX() const { return x_; }
  int CursorY() const { return y_; }
  int Colour() const { return colour_; }
  bool Blink() const { return blink_; }
  /// Bells rung since the start.
  int Bells() const { return bells_; }
  /// Clears since the start.
  int Clears() const { return clears_; }
  /// Rows scrolled up since the last clear (or the start).
  int Scrolls() const { return scrolls_; }

  /// Row y's characters as raw CP437 bytes, all 80 of them.
  std::string RowBytes(int y) const;
  /// The screen as plain UTF-8 text: the rows from the first non-blank row to
  /// the last, each without trailing blanks, every row ended by LF.  Empty
  /// when the whole screen is blank.
  std::string Text() const;
  /// Text() with each glyph as `glyphs` encodes it.
  std::string Text(const LocaleGlyphs& glyphs) const;

  bool operator==(const Screen&) const = default;

 private:
  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>((y - 1) * kColumns + (x - 1));
  }
  void LineFeed();

  std::array<Cell, kColumns * kRows> cells_;
  int x_ = 1;
  int y_ = 1;
  int colour_ = colour::kLightGrey;
  bool blink_ = false;
  int bells_ = 0;
  int clears_ = 0;
  int scrolls_ = 0;
};

#endif  // VANDRELL_CONSOLE_SCREEN_H_
