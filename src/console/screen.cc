#include "console/screen.h"

#include <algorithm>

void Screen::LineFeed() {
  if (y_ < kRows) {
    ++y_;
    return;
  }
  // Below the last row the screen scrolls up; the new row is blank in the
  // current colour.  Until the first clear it is the terminal's, in
  // whatever background the terminal fills it with.
  ++scrolls_;
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  const Cell blank{' ', static_cast<std::uint8_t>(colour_), blink_,
                   clears_ > 0};
  std::fill(cells_.end() - kColumns, cells_.end(), blank);
}

void Screen::Put(unsigned char b) {
  switch (b) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (x_ > 1) --x_;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      x_ = 1;
      return;
    default:
      break;
  }
  cells_[Index(x_, y_)] = Cell{b, static_cast<std::uint8_t>(colour_), blink_};
  if (x_ < kColumns) {
    ++x_;
    return;
  }
  // A character in column 80 moves the cursor on to the next row at once.
  x_ = 1;
  LineFeed();
}

void Screen::Write(std::string_view text) {
  for (const char c : text) Put(static_cast<unsigned char>(c));
}

void Screen::EndLine() {
  x_ = 1;
  LineFeed();
}

void Screen::Clear() {
  ++clears_;
  scrolls_ = 0;
  cells_.fill(Cell{' ', static_cast<std::uint8_t>(colour_), blink_});
  x_ = 1;
  y_ = 1;
}

std::string Screen::RowBytes(int y) const {
  std::string row;
  for (int x = 1; x <= kColumns; ++x) row += static_cast<char>(At(x, y).ch);
  return row;
}

std::string Screen::Text() const {
  static const LocaleGlyphs utf8("UTF-8");
  return Text(utf8);
}

std::string Screen::Text(const LocaleGlyphs& glyphs) const {
  std::string rows[kRows];
  int first = 0;
  int last = -1;
  for (int y = 1; y <= kRows; ++y) {
    std::string row = RowBytes(y);
    // NUL shows as a blank, so it is trimmed like one.
    const auto end = row.find_last_not_of(std::string(" \0", 2));
    row.erase(end == std::string::npos ? 0 : end + 1);
    if (!row.empty()) {
      if (last < 0) first = y - 1;
      last = y - 1;
    }
    rows[y - 1] = glyphs.Encode(row);
  }
  std::string text;
  for (int i = first; i <= last; ++i) text += rows[i] + "\n";
  return text;
}
