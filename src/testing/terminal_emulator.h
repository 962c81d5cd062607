#ifndef VANDRELL_TESTING_TERMINAL_EMULATOR_H_
#define VANDRELL_TESTING_TERMINAL_EMULATOR_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/screen.h"

/// One cell as the terminal emulator shows it.  `palette` is the index the
/// SGR colour selected, in ANSI order (30-37 give 0-7: black, red, green,
/// yellow, blue, magenta, cyan, white; 90-97 give 8-15), or -1 for the
/// terminal's default colour; `background` likewise (40-47 give 0-7).
struct TerminalCell {
  char32_t ch = U' ';
  int palette = -1;
  bool blink = false;
  int background = -1;
  bool operator==(const TerminalCell&) const = default;
};

/// An xterm-like terminal (libvterm) in memory, 80 columns by 25 rows
/// unless told otherwise, fed with the bytes a program writes.  Columns
/// and rows count from 1, as on the console.
class TerminalEmulator {
 public:
  explicit TerminalEmulator(int rows = 25, int columns = 80);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  void Write(std::string_view bytes);
  /// The window made `rows` rows high and `columns` wide, as a terminal
  /// window is resized.  What no longer fits is lost, as in an xterm.
  void Resize(int rows, int columns = 80);
  /// Called with the bytes the terminal answers with (status reports).
  void SetAnswerHandler(std::function<void(std::string_view)> handler);

  TerminalCell At(int x, int y) const;
  /// The rendition the next glyph would be written in (its `ch` a blank):
  /// what the shell's prompt gets after the program.
  TerminalCell Pen() const;
  int CursorX() const;
  int CursorY() const;
  /// How often the bell has sounded.
  int Bells() const;
  /// True while bracketed paste is on (ESC [ ? 2004 h).
  bool BracketedPaste() const;
  /// False while the cursor is hidden (ESC [ ? 25 l).
  bool CursorVisible() const;
  int Rows() const;
  int Columns() const;
  /// Row y as UTF-8, without trailing blanks.
  std::string RowText(int y) const;
  /// The rows from the first non-blank one to the last, each ended by LF.
  std::string Text() const;
  bool Contains(std::string_view utf8) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

/// Compares the emulator with the console's screen model cell by cell:
/// model row y against terminal row y + rowOffset (for output that began
/// below text already on the terminal), for the rows both have.  Glyphs
/// must match; colour and blink must match for every non-blank glyph (a
/// blank's foreground never shows); every cell the program drew must be on
/// black.  A terminal narrower than the model is compared over the columns
/// it has.  Returns "" when they agree, else a description of the first
/// few differences.
std::string DifferencesFrom(const TerminalEmulator& terminal,
                            const Screen& screen, int rowOffset = 0);

/// How a terminal the program has ended on is not ready for the shell's
/// prompt, or "" when it is: the cursor shown, in column 1 of a blank row,
/// the terminal's own rendition in force (default colours, no blink) and
/// bracketed paste off.
std::string NotReadyForTheShell(const TerminalEmulator& terminal);

/// The console colour (0-15) a cell's palette index shows, or -1 for the
/// terminal's default colour: the ANSI order puts red where the PC has
/// blue, and brown where it has cyan.
int ConsoleColourOf(const TerminalCell& cell);
/// The console colour of the cell's background in the same way, or -1 for
/// the terminal's default background.
int ConsoleBackgroundOf(const TerminalCell& cell);

#endif  // VANDRELL_TESTING_TERMINAL_EMULATOR_H_
