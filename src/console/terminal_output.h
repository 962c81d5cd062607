#ifndef VANDRELL_CONSOLE_TERMINAL_OUTPUT_H_
#define VANDRELL_CONSOLE_TERMINAL_OUTPUT_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/locale_glyphs.h"
#include "console/screen.h"

/// Where a terminal's cursor stands, column and row counted from 1.
struct TerminalPosition {
  int x = 1;
  int y = 1;
  bool operator==(const TerminalPosition&) const = default;
};

/// The console's screen model together with the bytes that make an
/// xterm-like terminal show it.  Every console operation is applied to the
/// model at once; the terminal is brought along when the caller takes the
/// bytes (TakeBytes()), with the least that makes it show the model as it
/// is then, not the history of how the model got there.  Pure: no I/O.
///
/// What the terminal shows is kept explicitly: the cells known to show a
/// glyph in a colour, its cursor and its colour.  A cell is only known once
/// written or cleared, since the terminal keeps text the program never
/// drew.  The cells written since the bytes were last taken are noted, a
/// span a row; when the bytes are taken, those that the terminal does not
/// already show as the model has them are sent, row by row, with the
/// cheapest cursor moves (or a few cells sent again instead of a move) and
/// a colour only where it changes.  So the progress line, rewritten every
/// record, costs the digits that changed since the last time the bytes
/// left, however many records came in between.  Scrolling, a bell and a
/// clear are events rather than states: before a scroll or a bell the
/// cells noted so far are sent, so that what scrolls away has been shown
/// and the bell rings after the text before it, while a clear drops them
/// unseen.  Colours go out as absolute SGR on the PC's black background
/// (SgrForColour), so that every cell drawn, cleared or scrolled in is on
/// black as on the PC, whatever the terminal's own colours; Leave() resets
/// the rendition.
///
/// Until the screen is first cleared the output is relative: it starts
/// where the shell left the cursor, taken to be column 1 of model row 1,
/// and moves only by line ends, carriage returns and relative row steps,
/// so it needs to know no absolute position.  After a clear the model's 25
/// rows are a window on the terminal's rows: on a taller terminal the
/// window slides down as the model scrolls until it reaches the bottom, on
/// a shorter one its top rows are off the screen.
class TerminalOutput {
 public:
  /// A terminal of `rows` rows, at least 80 columns wide, that shows the
  /// glyphs as `glyphs` encodes them (the locale's character set).
  TerminalOutput(int rows, LocaleGlyphs glyphs);
  /// The screen model alone, for a process without a terminal: the
  /// operations change the model and nothing else, no byte is ever
  /// produced and the terminal is never behind.
  static TerminalOutput ScreenOnly();

  void SetColour(int v) { screen_.SetColour(v); }
  /// One CP437 byte; 7, 8, 10 and 13 act as on the model.
  void Put(unsigned char b) {
    if (!terminal_) {
      screen_.Put(b);
      return;
    }
    PutOnTerminal(b);
  }
  /// Put for each byte of `text`.
  void Write(std::string_view text) {
    if (!terminal_) {
      screen_.Write(text);
      return;
    }
    WriteOnTerminal(text);
  }
  void EndLine();
  void ClearScreen();
  void MoveCursor(int x, int y) { screen_.MoveCursor(x, y); }

  /// True when the terminal lags behind the model: bytes wait, or its
  /// cursor is not where the model's is.
  bool Behind() const;
  /// Brings the terminal's cursor to the model's, unless it has been left
  /// (Leave), and hands over every byte produced so far.
  std::string TakeBytes();
  /// The last bytes before the terminal is handed back to the shell: the
  /// cursor to column 1 of the row below the lowest row the run wrote on
  /// (scrolling when that is below the screen), so that the prompt gets a
  /// row of its own, then the terminal's own rendition (SGR 0).  The model
  /// is not changed.  With nothing written the cursor stays where it is.
  void Leave();

  /// The terminal is no longer shown to (a job in the background): from
  /// now on only the model changes, as with ScreenOnly().
  void Detach();
  /// Shows the whole model again on a terminal of `rows` rows whose screen
  /// is not known (after a stop, or back from the background): the screen
  /// is cleared and every row drawn, as after a clear, and the rows are
  /// known from then on.
  void Repaint(int rows);

  const Screen& screen() const { return screen_; }

 private:
  struct Sgr {
    int colour;
    bool blink;
    bool operator==(const Sgr&) const = default;
  };

  // The cells of a row written since the bytes were last taken: columns
  // from `first` to `last`; none when first > last.
  struct Span {
    int first = Screen::kColumns + 1;
    int last = 0;
    bool empty() const { return first > last; }
  };

  void PutOnTerminal(unsigned char b);
  void WriteOnTerminal(std::string_view text);
  // Notes that glyphs were written in columns first to last of model row
  // y.
  void Written(int y, int first, int last);
  // Sends every noted cell the terminal does not already show.
  void SendWritten();
  int TerminalRow(int modelRow) const { return modelRow + offset_; }
  bool Visible(int modelRow) const;
  void ShowCell(int x, int y, const Cell& cell);
  // Sends the cells from the cursor's column up to column x of the
  // cursor's row again, in place of a move, when they show what they
  // should already and cost fewer bytes than the move; false otherwise.
  bool SendAgainUpTo(int x, int y);
  void Scrolled();
  // The terminal's side of a clear: its screen erased in a colour of ours
  // and every position absolute from now on.
  void ClearTerminal();
  void Goto(TerminalPosition to);
  std::string RelativeMove(TerminalPosition to) const;
  void SendSgr(Sgr sgr);
  void ForgetCells();
  std::optional<Cell>& Shown(int x, int y);

  Screen screen_;
  LocaleGlyphs glyphs_;
  // False for the screen model alone, which skips all the rest.
  bool terminal_ = true;
  int rows_;
  // No clear yet: positions are relative to where the run started.
  bool relative_ = true;
  // Terminal row = model row + offset_.
  int offset_ = 0;
  // The lowest model row a glyph was written on since the last clear; 0
  // for none.
  int lowestWritten_ = 0;
  // Leave() has placed the cursor for the shell.
  bool left_ = false;
  // What each cell of the model's window shows on the terminal, when known.
  std::array<std::optional<Cell>, Screen::kColumns * Screen::kRows> shown_;
  // The cells written since the bytes were last taken, a span each model
  // row, and whether there are any.
  std::array<Span, Screen::kRows> written_;
  bool anyWritten_ = false;
  // Where the terminal's cursor stands, in terminal rows (model rows in
  // relative output).  Column 81 stands for the place after the last
  // column, where an xterm holds the wrap back until the next character.
  TerminalPosition cursor_;
  // The rendition the terminal is in; unknown until the program sets one.
  std::optional<Sgr> sgr_;
  std::string bytes_;
};

#endif  // VANDRELL_CONSOLE_TERMINAL_OUTPUT_H_
