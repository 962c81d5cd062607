#include "console/terminal_output.h"

#include <algorithm>
#include <utility>

#include "console/colour.h"
#include "console/cp437.h"
#include "console/sgr.h"

namespace {

// Glyphs that show nothing: every cell the program draws is on the PC's
// black, so a blank looks the same in any foreground.
bool IsBlank(unsigned char ch) { return Cp437ToUnicode(ch) == U' '; }

bool LooksTheSame(const Cell& a, const Cell& b) {
  if (a.ch != b.ch) return false;
  return IsBlank(a.ch) || (a.colour == b.colour && a.blink == b.blink);
}

}  // namespace

TerminalOutput::TerminalOutput(int rows, LocaleGlyphs glyphs)
    : glyphs_(std::move(glyphs)), rows_(std::max(rows, 1)) {}

TerminalOutput TerminalOutput::ScreenOnly() {
  TerminalOutput output(Screen::kRows, LocaleGlyphs("UTF-8"));
  output.terminal_ = false;
  return output;
}

bool TerminalOutput::Visible(int modelRow) const {
  // Relative output reaches every row of the model by line feeds.
  if (relative_) return true;
  const int row = TerminalRow(modelRow);
  return row >= 1 && row <= rows_;
}

std::optional<Cell>& TerminalOutput::Shown(int x, int y) {
  return shown_[static_cast<std::size_t>((y - 1) * Screen::kColumns + x - 1)];
}

void TerminalOutput::PutOnTerminal(unsigned char b) {
  const int x = screen_.CursorX();
  const int y = screen_.CursorY();
  const bool shows = b != 7 && b != 8 && b != 10 && b != 13;
  const Cell cell{b, static_cast<std::uint8_t>(screen_.Colour()),
                  screen_.Blink()};
  screen_.Put(b);
  if (b == 7) bytes_ += '\a';
  if (shows) {
    ShowCell(x, y, cell);
    lowestWritten_ = std::max(lowestWritten_, y);
  }
  const bool scrolled =
      y == Screen::kRows && (b == 10 || (shows && x == Screen::kColumns));
  if (scrolled) Scrolled();
}

void TerminalOutput::ShowCell(int x, int y, const Cell& cell) {
  if (!Visible(y)) return;
  std::optional<Cell>& shown = Shown(x, y);
  if (shown && LooksTheSame(*shown, cell)) return;
  const int row = TerminalRow(y);
  Goto({x, row});
  const Sgr wanted{cell.colour, cell.blink};
  if (IsBlank(cell.ch) ? !sgr_ : sgr_ != wanted) SendSgr(wanted);
  bytes_ += glyphs_.Glyph(cell.ch);
  shown = cell;
  // After column 80 an xterm holds the cursor back until the next glyph;
  // column 81 stands for that place, which every move leaves by a carriage
  // return or a column named.
  cursor_ = TerminalPosition{x + 1, row};
}

void TerminalOutput::EndLine() {
  if (!terminal_) {
    screen_.EndLine();
    return;
  }
  const int y = screen_.CursorY();
  screen_.EndLine();
  if (y == Screen::kRows) Scrolled();
}

// The model has scrolled up one row.  A line feed on the window's bottom
// row does the same on the terminal: it scrolls when the window ends at the
// terminal's bottom row, and otherwise the window slides down one row.  In
// relative output the terminal may have scrolled or not, so the new row's
// cells are not known.
void TerminalOutput::Scrolled() {
  const int bottom = TerminalRow(Screen::kRows);
  Goto({1, bottom});
  // A terminal fills the row it scrolls in with the background in force,
  // which must be the PC's black.
  if (!sgr_) SendSgr({screen_.Colour(), screen_.Blink()});
  bytes_ += '\n';
  std::move(shown_.begin() + Screen::kColumns, shown_.end(), shown_.begin());
  lowestWritten_ = std::max(0, lowestWritten_ - 1);
  std::optional<Cell> newRow;
  if (relative_) {
    cursor_ = TerminalPosition{1, bottom};
  } else if (bottom == rows_) {
    newRow =
        Cell{' ', static_cast<std::uint8_t>(screen_.Colour()), screen_.Blink()};
  } else {
    ++offset_;
    cursor_ = TerminalPosition{1, bottom + 1};
  }
  std::fill(shown_.end() - Screen::kColumns, shown_.end(), newRow);
  for (int y = 1; !Visible(y); ++y) {
    std::fill_n(shown_.begin() + (y - 1) * Screen::kColumns, Screen::kColumns,
                std::nullopt);
  }
}

void TerminalOutput::ClearScreen() {
  if (!terminal_) {
    screen_.Clear();
    return;
  }
  screen_.Clear();
  ClearTerminal();
}

void TerminalOutput::ClearTerminal() {
  relative_ = false;
  offset_ = std::min(0, rows_ - Screen::kRows);
  lowestWritten_ = 0;
  // Terminals that erase in the background in force then fill the screen
  // with the PC's black, which every colour the program sends carries.
  if (!sgr_) SendSgr({screen_.Colour(), screen_.Blink()});
  // From here on positions are absolute; the cursor's is known again.
  bytes_ += "\x1b[2J\x1b[H";
  cursor_ = TerminalPosition{1, 1};
  const Cell blank{' ', static_cast<std::uint8_t>(screen_.Colour()),
                   screen_.Blink()};
  for (int y = 1; y <= Screen::kRows; ++y) {
    for (int x = 1; x <= Screen::kColumns; ++x) {
      Shown(x, y) = Visible(y) ? std::optional<Cell>(blank) : std::nullopt;
    }
  }
}

void TerminalOutput::Goto(TerminalPosition to) {
  if (cursor_ == to) return;
  std::string move;
  if (cursor_.y == to.y) {
    if (to.x == 1) {
      move = "\r";
    } else if (cursor_.x <= Screen::kColumns && to.x == cursor_.x - 1) {
      move = "\b";
    } else {
      move = "\x1b[" + std::to_string(to.x) + "G";
    }
  } else if (to.x == 1 && to.y == cursor_.y + 1) {
    move = "\r\n";
  } else if (relative_) {
    move = RelativeMove(to);
  } else {
    move = "\x1b[" + std::to_string(to.y) + ";" + std::to_string(to.x) + "H";
  }
  bytes_ += move;
  cursor_ = to;
}

// A move to another row that names no row: line feeds downwards, which
// scroll at the terminal's bottom as the model's rows below the cursor
// need, and a step up otherwise.
std::string TerminalOutput::RelativeMove(TerminalPosition to) const {
  std::string move = "\r";
  if (to.y > cursor_.y) {
    move.append(static_cast<std::size_t>(to.y - cursor_.y), '\n');
  } else {
    move += "\x1b[" + std::to_string(cursor_.y - to.y) + "A";
  }
  if (to.x > 1) move += "\x1b[" + std::to_string(to.x) + "G";
  return move;
}

void TerminalOutput::SendSgr(Sgr sgr) {
  bytes_ += SgrForColour(sgr.colour, colour::kBlack, sgr.blink);
  sgr_ = sgr;
}

bool TerminalOutput::Behind() const {
  if (!terminal_) return false;
  if (!bytes_.empty()) return true;
  const int y = screen_.CursorY();
  return !left_ && Visible(y) &&
         cursor_ != TerminalPosition{screen_.CursorX(), TerminalRow(y)};
}

void TerminalOutput::ForgetCells() { shown_.fill(std::nullopt); }

void TerminalOutput::Leave() {
  if (!terminal_) return;
  left_ = true;
  if (lowestWritten_ > 0) {
    const int below = TerminalRow(lowestWritten_ + 1);
    if (relative_ || below <= rows_) {
      Goto({1, below});
    } else {
      // The row below is off the screen: a line feed on the bottom row
      // scrolls it into view, moving every row the terminal shows.  The
      // new row is the shell's, in the terminal's own background.
      Goto({1, below - 1});
      bytes_ += kSgrReset;
      bytes_ += '\n';
      ForgetCells();
    }
  }
  bytes_ += kSgrReset;
  sgr_.reset();
}

void TerminalOutput::Detach() {
  terminal_ = false;
  bytes_.clear();
}

void TerminalOutput::Repaint(int rows) {
  terminal_ = true;
  left_ = false;
  rows_ = std::max(rows, 1);
  bytes_.clear();
  // Whatever the terminal's rendition is now, the clear needs one of ours.
  sgr_.reset();
  ClearTerminal();
  for (int y = 1; y <= Screen::kRows; ++y) {
    for (int x = 1; x <= Screen::kColumns; ++x) {
      const Cell& cell = screen_.At(x, y);
      if (IsBlank(cell.ch)) continue;
      ShowCell(x, y, cell);
      lowestWritten_ = y;
    }
  }
}

std::string TerminalOutput::TakeBytes() {
  if (!terminal_) return std::string();
  const int y = screen_.CursorY();
  if (!left_ && Visible(y)) Goto({screen_.CursorX(), TerminalRow(y)});
  return std::exchange(bytes_, std::string());
}
