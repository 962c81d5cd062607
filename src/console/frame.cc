#include "console/frame.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "console/colour.h"
#include "console/cp437.h"
#include "console/sgr.h"

namespace {

constexpr int kColumns = Screen::kColumns;
constexpr int kRows = Screen::kRows;

// Bracketed paste: a terminal that knows it marks pasted text, which the
// key decoder then drops; one that does not ignores these.
constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";
// The cursor would only flicker over the progress line: it is hidden while
// the cleared screen is up, as full-screen programs hide it.
constexpr std::string_view kCursorOff = "\x1b[?25l";
constexpr std::string_view kCursorOn = "\x1b[?25h";

// Glyphs that show nothing: every cell the program draws is on the PC's
// black, so a blank looks the same in any foreground.
bool IsBlank(unsigned char ch) { return Cp437ToUnicode(ch) == U' '; }

// True when a cell that shows `shown` shows what `wanted` asks.  A blank
// the program drew must be on its black; one it never drew may show the
// terminal's own background.
bool LooksTheSame(const Cell& shown, const Cell& wanted) {
  if (IsBlank(wanted.ch)) {
    return IsBlank(shown.ch) && (shown.drawn || !wanted.drawn);
  }
  return shown.ch == wanted.ch && shown.colour == wanted.colour &&
         shown.blink == wanted.blink;
}

std::size_t Index(int x, int y) {
  return static_cast<std::size_t>((y - 1) * kColumns + (x - 1));
}

std::string Csi(int n, char final) {
  return "\x1b[" + std::to_string(n) + final;
}

// Gives the terminal its own settings back, the rendition last.
void AppendRestore(std::string& bytes, TerminalScreen& t) {
  if (t.bracketedPaste) {
    bytes += kPasteOff;
    t.bracketedPaste = false;
  }
  if (t.cursorHidden) {
    bytes += kCursorOn;
    t.cursorHidden = false;
  }
  bytes += kSgrReset;
  t.rendition.reset();
}

// Makes one frame: the steps below, in this order, each bringing the
// terminal a step nearer the model and noting what it shows then.
class FrameMaker {
 public:
  FrameMaker(const TerminalScreen& shown, const Screen& model,
             const LocaleGlyphs& glyphs)
      : t_(shown), model_(model), glyphs_(glyphs) {}

  void Draw() {
    if (!t_.bracketedPaste) {
      bytes_ += kPasteOn;
      t_.bracketedPaste = true;
    }
    ClearWhenCleared();
    Scroll();
    Cells();
    Bells();
  }
  // A cursor past a narrow terminal's width stands in its last column.
  void PlaceCursor() {
    const int y = model_.CursorY();
    if (Visible(y)) {
      Goto({std::min(model_.CursorX(), t_.ShownColumns()), TerminalRow(y)});
    }
  }
  // After Draw: the cursor below the text, the terminal's own rendition.
  void Leave();
  Frame Done() { return Frame{std::move(bytes_), std::move(t_)}; }

 private:
  int TerminalRow(int modelRow) const {
    return t_.relative ? modelRow : modelRow + t_.offset;
  }
  // Relative output reaches every row of the model by line feeds.
  bool Visible(int modelRow) const {
    const int row = TerminalRow(modelRow);
    return t_.relative || (row >= 1 && row <= t_.rows);
  }
  Cell BlankOfOurs() const {
    return Cell{' ', static_cast<std::uint8_t>(model_.Colour()),
                model_.Blink()};
  }
  void ClearWhenCleared();
  void Scroll();
  void Cells();
  void Show(int x, int y, const Cell& cell);
  void Bells() {
    bytes_.append(static_cast<std::size_t>(model_.Bells() - t_.bells), '\a');
    t_.bells = model_.Bells();
  }
  void Goto(TerminalPosition to);
  std::string ColumnMove(int from, int to) const;
  std::string RelativeMove(TerminalPosition to) const;
  void SetRendition(Rendition r) {
    bytes_ += SgrForColour(r.colour, colour::kBlack, r.blink);
    t_.rendition = r;
  }
  void ResetRendition() {
    bytes_ += kSgrReset;
    t_.rendition.reset();
  }
  // Past the last column shown the cursor may wait for a wrap.
  bool AfterLastColumn(int x) const { return x > t_.ShownColumns(); }

  TerminalScreen t_;
  const Screen& model_;
  const LocaleGlyphs& glyphs_;
  std::string bytes_;
};

void FrameMaker::ClearWhenCleared() {
  const bool cleared = model_.Clears() != t_.clears;
  if (!cleared && !t_.unknown) return;
  // The scrolls since the model's clear slide the window down as they did
  // the model's rows; a screen drawn again starts from the model as it is.
  t_.scrolls = cleared ? 0 : model_.Scrolls();
  t_.clears = model_.Clears();
  t_.unknown = false;
  t_.relative = false;
  // A shorter terminal shows the model's bottom rows, where the progress
  // screen is; before the model's first clear its text runs from its top
  // down to the cursor.
  const int bottom = model_.Clears() == 0 ? model_.CursorY() : kRows;
  t_.offset = std::min(0, t_.rows - bottom);
  // Terminals erase in the background in force: ours, the PC's black.
  if (!t_.rendition) SetRendition({model_.Colour(), model_.Blink()});
  if (!t_.cursorHidden) {
    bytes_ += kCursorOff;
    t_.cursorHidden = true;
  }
  bytes_ += "\x1b[2J\x1b[H";
  t_.cursor = {1, 1};
  t_.cells.fill(BlankOfOurs());
}

// The model has scrolled up since the terminal last followed it: a line
// feed on the window's bottom row does the same on the terminal.  It
// scrolls when the window ends at the terminal's bottom row; on a taller
// terminal the window first slides down onto rows the clear blanked.
void FrameMaker::Scroll() {
  const int n = model_.Scrolls() - t_.scrolls;
  t_.scrolls = model_.Scrolls();
  if (n <= 0) return;
  // A window that runs past a shorter terminal's last row (a model not
  // cleared yet, shown from its top) scrolls with the terminal's.
  const int bottom =
      t_.relative ? TerminalRow(kRows) : std::min(TerminalRow(kRows), t_.rows);
  const int slide = t_.relative ? 0 : std::clamp(t_.rows - bottom, 0, n);
  // Past 25 rows every row is new, however many more scrolled by.
  const int rows = std::min(n, kRows);
  Goto({1, bottom});
  // The rows scrolled in take the rendition in force: ours, on black.
  if (!t_.rendition) SetRendition({model_.Colour(), model_.Blink()});
  bytes_.append(static_cast<std::size_t>(slide + std::min(n - slide, kRows)),
                '\n');
  std::move(t_.cells.begin() + rows * kColumns, t_.cells.end(),
            t_.cells.begin());
  // Before the first clear the rows brought in are the terminal's: a taller
  // one may slide onto rows that show anything.
  std::fill(t_.cells.end() - rows * kColumns, t_.cells.end(),
            t_.relative ? Cell{.drawn = false} : BlankOfOurs());
  t_.offset += slide;
  t_.cursor = {1, bottom + slide};
}

void FrameMaker::Cells() {
  std::vector<int> changed;
  // Nothing is written past the terminal's last column, where it would
  // wrap onto the next row.
  const int columns = t_.ShownColumns();
  for (int y = 1; y <= kRows; ++y) {
    if (!Visible(y)) continue;
    for (int x = 1; x <= columns; ++x) {
      if (!LooksTheSame(t_.cells[Index(x, y)], model_.At(x, y))) {
        changed.push_back((y - 1) * kColumns + (x - 1));
      }
    }
  }
  // First the cells the rendition in force shows, then the rest in order:
  // when two frames change the same two fields, each begins in the colour
  // the one before ended in, and changes colour once.
  const auto fits = [&](const Cell& cell) {
    return t_.rendition &&
           (IsBlank(cell.ch) ||
            *t_.rendition == Rendition{cell.colour, cell.blink});
  };
  std::vector<bool> done(changed.size());
  for (const bool firstPass : {true, false}) {
    for (std::size_t i = 0; i < changed.size(); ++i) {
      const int x = changed[i] % kColumns + 1;
      const int y = changed[i] / kColumns + 1;
      if (done[i] || (firstPass && !fits(model_.At(x, y)))) continue;
      Show(x, y, model_.At(x, y));
      done[i] = true;
    }
  }
}

void FrameMaker::Show(int x, int y, const Cell& cell) {
  const int row = TerminalRow(y);
  Goto({x, row});
  const Rendition wanted{cell.colour, cell.blink};
  if (IsBlank(cell.ch) ? !t_.rendition : t_.rendition != wanted) {
    SetRendition(wanted);
  }
  bytes_ += glyphs_.Glyph(cell.ch);
  t_.cells[Index(x, y)] = Cell{cell.ch, cell.colour, cell.blink};
  // After its last column an xterm holds the cursor back until the next
  // glyph; the column after it stands for that place, which every move
  // leaves by a carriage return or a column named.
  t_.cursor = {x + 1, row};
}

void FrameMaker::Goto(TerminalPosition to) {
  const TerminalPosition from = t_.cursor;
  if (from == to) return;
  if (from.y == to.y) {
    bytes_ += to.x == 1 ? "\r"
              : !AfterLastColumn(from.x) && to.x == from.x - 1
                  ? "\b"
                  : ColumnMove(from.x, to.x);
  } else if (to.x == 1 && to.y == from.y + 1) {
    bytes_ += "\r\n";
  } else if (t_.relative) {
    bytes_ += RelativeMove(to);
  } else if (to == TerminalPosition{1, 1}) {
    bytes_ += "\x1b[H";
  } else {
    bytes_ += "\x1b[" + std::to_string(to.y) + ";" + std::to_string(to.x) + "H";
  }
  t_.cursor = to;
}

// The shorter of a column named and a step right or left; no step from
// after the last column, where terminals differ on where a step starts.
std::string FrameMaker::ColumnMove(int from, int to) const {
  const std::string named = Csi(to, 'G');
  if (AfterLastColumn(from)) return named;
  const std::string step =
      to > from ? (to == from + 1 ? std::string("\x1b[C") : Csi(to - from, 'C'))
                : Csi(from - to, 'D');
  return step.size() < named.size() ? step : named;
}

// A move to another row that names no row: line feeds downwards, which
// scroll at the terminal's bottom as the model's rows below the cursor
// need, and a step up otherwise.
std::string FrameMaker::RelativeMove(TerminalPosition to) const {
  std::string move = "\r";
  if (to.y > t_.cursor.y) {
    move.append(static_cast<std::size_t>(to.y - t_.cursor.y), '\n');
  } else {
    move += Csi(t_.cursor.y - to.y, 'A');
  }
  if (to.x > 1) move += Csi(to.x, 'G');
  return move;
}

void FrameMaker::Leave() {
  // The last row that shows text; with none the cursor stays the model's.
  int last = 0;
  for (int y = kRows; y >= 1 && last == 0; --y) {
    for (int x = 1; x <= kColumns; ++x) {
      if (!IsBlank(model_.At(x, y).ch)) {
        last = y;
        break;
      }
    }
  }
  if (last == 0) PlaceCursor();
  if (last > 0) {
    // On a terminal shorter than the model the run's rows may all be
    // above its top: every row it shows is then below them, and the top
    // one is the shell's.
    const int below =
        t_.relative ? last + 1 : std::max(1, TerminalRow(last + 1));
    if (t_.relative || below <= t_.rows) {
      // Rows a line feed brings in take the terminal's own background.
      if (t_.relative && below > t_.cursor.y) ResetRendition();
      Goto({1, below});
    } else {
      // The row below is off the screen: a line feed on the bottom row
      // scrolls it into view, in the terminal's own background.
      Goto({1, below - 1});
      ResetRendition();
      bytes_ += '\n';
      t_.cursor = {1, below - 1};
      t_.unknown = true;
    }
  }
  AppendRestore(bytes_, t_);
}

}  // namespace

TerminalScreen TerminalScreen::AtStart(int height, int width) {
  TerminalScreen screen;
  screen.rows = std::max(height, 1);
  screen.columns = std::max(width, 1);
  screen.cells.fill(Cell{.drawn = false});
  return screen;
}

TerminalScreen TerminalScreen::Unknown(int height, int width) const {
  TerminalScreen screen = *this;
  screen.rows = std::max(height, 1);
  screen.columns = std::max(width, 1);
  screen.unknown = true;
  screen.rendition.reset();
  screen.bracketedPaste = false;
  screen.cursorHidden = false;
  return screen;
}

TerminalScreen TerminalScreen::Resized(int height, int width) const {
  if (!relative) return Unknown(height, width);
  // Before the first clear the screen holds the shell's text too, which a
  // clear would wipe: the rows stay, and what a narrower window cut off is
  // drawn again once it shows.
  TerminalScreen screen = *this;
  screen.rows = std::max(height, 1);
  screen.columns = std::max(width, 1);
  // A narrower window moves a cursor past its edge to its last column, and
  // a wider one keeps it there: from past every column shown each move
  // names its column or begins with a carriage return.
  if (screen.columns != columns) screen.cursor.x = kColumns + 1;
  for (int y = 1; y <= kRows; ++y) {
    for (int x = screen.ShownColumns() + 1; x <= kColumns; ++x) {
      screen.cells[Index(x, y)] = Cell{.drawn = false};
    }
  }
  return screen;
}

Frame MakeFrame(const TerminalScreen& shown, const Screen& model,
                const LocaleGlyphs& glyphs) {
  FrameMaker maker(shown, model, glyphs);
  maker.Draw();
  maker.PlaceCursor();
  return maker.Done();
}

Frame MakeLastFrame(const TerminalScreen& shown, const Screen& model,
                    const LocaleGlyphs& glyphs) {
  FrameMaker maker(shown, model, glyphs);
  maker.Draw();
  maker.Leave();
  return maker.Done();
}

Frame MakeRestore(const TerminalScreen& shown) {
  Frame frame{"", shown};
  AppendRestore(frame.bytes, frame.shows);
  return frame;
}
