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
  const bool shows = !Screen::Acts(b);
  const bool scrolls =
      y == Screen::kRows && (b == 10 || (shows && x == Screen::kColumns));
  if (b == 7 || scrolls) {
    // The bell rings after the text before it; the row that scrolls away
    // is shown, and the glyph in its last column, before the model moves.
    SendWritten();
    if (b == 7) bytes_ += '\a';
    if (shows) {
      ShowCell(x, y,
               Cell{b, static_cast<std::uint8_t>(screen_.Colour()),
                    screen_.Blink()});
      lowestWritten_ = std::max(lowestWritten_, y);
    }
  } else if (shows) {
    Written(y, x, x);
  }
  screen_.Put(b);
  if (scrolls) Scrolled();
}

void TerminalOutput::WriteOnTerminal(std::string_view text) {
  // Glyphs that end before column 80 go into the model in one pass, as
  // one span; anything else byte by byte.
  const int x = screen_.CursorX();
  const int y = screen_.CursorY();
  const bool glyphsInTheRow =
      text.size() < static_cast<std::size_t>(Screen::kColumns - x + 1) &&
      std::none_of(text.begin(), text.end(), [](char c) {
        return Screen::Acts(static_cast<unsigned char>(c));
      });
  if (!glyphsInTheRow) {
    for (const char c : text) PutOnTerminal(static_cast<unsigned char>(c));
    return;
  }
  screen_.Write(text);
  if (!text.empty()) Written(y, x, x + static_cast<int>(text.size()) - 1);
}

void TerminalOutput::Written(int y, int first, int last) {
  Span& span = written_[static_cast<std::size_t>(y - 1)];
  span.first = std::min(span.first, first);
  span.last = std::max(span.last, last);
  anyWritten_ = true;
  lowestWritten_ = std::max(lowestWritten_, y);
}

void TerminalOutput::SendWritten() {
  if (!anyWritten_) return;
  for (int y = 1; y <= Screen::kRows; ++y) {
    Span& span = written_[static_cast<std::size_t>(y - 1)];
    if (span.empty()) continue;
    for (int x = span.first; x <= span.last; ++x) {
      ShowCell(x, y, screen_.At(x, y));
    }
    span = Span{};
  }
  anyWritten_ = false;
}

void TerminalOutput::ShowCell(int x, int y, const Cell& cell) {
  if (!Visible(y)) return;
  std::optional<Cell>& shown = Shown(x, y);
  if (shown && LooksTheSame(*shown, cell)) return;
  const int row = TerminalRow(y);
  if (!SendAgainUpTo(x, row)) Goto({x, row});
  const Sgr wanted{cell.colour, cell.blink};
  if (IsBlank(cell.ch) ? !sgr_ : sgr_ != wanted) SendSgr(wanted);
  bytes_ += glyphs_.Glyph(cell.ch);
  shown = cell;
  // After column 80 an xterm holds the cursor back until the next glyph;
  // column 81 stands for that place, which every move leaves by a carriage
  // return or a column named.
  cursor_ = TerminalPosition{x + 1, row};
}

bool TerminalOutput::SendAgainUpTo(int x, int row) {
  // A few cells between the cursor and the next one to change, all known
  // to show what the model has, in the colour in force (or blanks, which
  // show no colour): sending their glyphs moves the cursor too.
  if (relative_ || cursor_.y != row || cursor_.x >= x || !sgr_) return false;
  const int modelRow = row - offset_;
  std::string again;
  for (int at = cursor_.x; at < x; ++at) {
    const std::optional<Cell>& shown = Shown(at, modelRow);
    const Cell& cell = screen_.At(at, modelRow);
    if (!shown || !LooksTheSame(*shown, cell)) return false;
    if (!IsBlank(shown->ch) && Sgr{shown->colour, shown->blink} != *sgr_) {
      return false;
    }
    again += glyphs_.Glyph(shown->ch);
  }
  // A column move is ESC [ n G: four bytes or five.
  const std::size_t moveBytes = x < 10 ? 4 : 5;
  if (again.size() >= moveBytes) return false;
  bytes_ += again;
  cursor_ = TerminalPosition{x, row};
  return true;
}

void TerminalOutput::EndLine() {
  if (!terminal_) {
    screen_.EndLine();
    return;
  }
  const int y = screen_.CursorY();
  if (y == Screen::kRows) SendWritten();
  screen_.EndLine();
  if (y == Screen::kRows) Scrolled();
}

// The model has scrolled up one row, the cells written before having been
// sent, so that what scrolls away was shown.  A line feed on the window's
// bottom row does the same on the terminal: it scrolls when the window ends at
// the terminal's bottom row, and otherwise the window slides down one row.  In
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
  screen_.Clear();
  if (terminal_) ClearTerminal();
}

void TerminalOutput::ClearTerminal() {
  // What was written before the clear is wiped unseen.
  written_.fill(Span{});
  anyWritten_ = false;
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
  if (!bytes_.empty() || anyWritten_) return true;
  const int y = screen_.CursorY();
  return !left_ && Visible(y) &&
         cursor_ != TerminalPosition{screen_.CursorX(), TerminalRow(y)};
}

void TerminalOutput::ForgetCells() { shown_.fill(std::nullopt); }

void TerminalOutput::Leave() {
  if (!terminal_) return;
  SendWritten();
  left_ = true;
  if (lowestWritten_ > 0) {
    // On a terminal shorter than the model the run's rows may all be above
    // its top: every row it shows is then below them, blank since the
    // clear, and the top one is the shell's.
    const int below = std::max(1, TerminalRow(lowestWritten_ + 1));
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
  written_.fill(Span{});
  anyWritten_ = false;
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
      if (!IsBlank(screen_.At(x, y).ch)) Written(y, x, x);
    }
  }
  SendWritten();
}

std::string TerminalOutput::TakeBytes() {
  if (!terminal_) return std::string();
  SendWritten();
  const int y = screen_.CursorY();
  if (!left_ && Visible(y)) Goto({screen_.CursorX(), TerminalRow(y)});
  return std::exchange(bytes_, std::string());
}
