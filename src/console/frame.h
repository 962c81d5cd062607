#ifndef VANDRELL_CONSOLE_FRAME_H_
#define VANDRELL_CONSOLE_FRAME_H_

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "console/locale_glyphs.h"
#include "console/screen.h"

/// Where a terminal's cursor stands, column and row counted from 1.  The
/// column after the last one shown (81 on an 80-column terminal) is the
/// place where an xterm holds the wrap back until the next glyph.
struct TerminalPosition {
  int x = 1;
  int y = 1;
  bool operator==(const TerminalPosition&) const = default;
};

/// A rendition the program sends: a PC colour on the PC's black, steady or
/// blinking.
struct Rendition {
  int colour = 0;
  bool blink = false;
  bool operator==(const Rendition&) const = default;
};

/// What a terminal shows, as far as the program knows it: the cells of the
/// screen model's window on it, its cursor and rendition, and the model's
/// scrolls, clears and bells it has followed.
///
/// A terminal narrower than the model shows the left part of its rows,
/// cut at its width and never wrapped; a wider one shows the model's 80
/// columns and nothing to their right.
///
/// Until the terminal is first cleared its positions are relative: the
/// model's row 1 is the row where the shell left the cursor, and the
/// terminal is reached by line ends, carriage returns and row steps alone.
/// After a clear the model's 25 rows are a window on the terminal's rows:
/// on a taller terminal the window slides down as the model scrolls until
/// it reaches the bottom, on a shorter one its top rows are off the screen
/// (the model's rows below its cursor, for a model not cleared yet).
struct TerminalScreen {
  /// A terminal of `height` rows and `width` columns that shows what it
  /// showed before the run, its cursor where the shell left it.
  static TerminalScreen AtStart(int height, int width);
  /// This terminal, `height` rows by `width` columns now, with its screen
  /// and settings unknown (back from a stop): the next frame clears it and
  /// draws the whole model.
  TerminalScreen Unknown(int height, int width) const;
  /// This terminal after its window was resized to `height` rows by `width`
  /// columns.  Once cleared it is Unknown, and drawn again whole at its new
  /// size; before that only its size is taken, the cells past its new
  /// width count as lost, as a narrower xterm loses them, and after a
  /// change of width the cursor's column counts as unknown.
  TerminalScreen Resized(int height, int width) const;
  /// The model's columns the terminal shows: its width, 80 at most.
  int ShownColumns() const { return std::min(columns, Screen::kColumns); }

  int rows = Screen::kRows;
  int columns = Screen::kColumns;
  bool relative = true;
  /// Terminal row = model row + offset, once absolute.
  int offset = 0;
  /// The cells of the model's window, by model row.
  std::array<Cell, Screen::kColumns * Screen::kRows> cells;
  /// In terminal rows (model rows while relative).
  TerminalPosition cursor;
  /// The rendition in force; none while it is the terminal's own.
  std::optional<Rendition> rendition;
  /// The model's counts that this screen has followed.
  int clears = 0;
  int scrolls = 0;
  int bells = 0;
  /// The screen must be cleared and drawn whole.
  bool unknown = false;
  /// Bracketed paste is on: pasted text comes marked, not as keys.
  bool bracketedPaste = false;
  /// The cursor is hidden, as it is while the cleared screen is up.
  bool cursorHidden = false;
};

/// The bytes of one frame and what the terminal shows once it has them.
struct Frame {
  std::string bytes;
  TerminalScreen shows;
};

/// The bytes that make a terminal showing `shown` show `model`, with the
/// glyphs as `glyphs` encodes them: the cells that differ, the cheapest
/// cursor moves between them and a rendition only where it changes, the
/// model's scrolls as line feeds and its bells after the text; then the
/// cursor where the model has it.  Renditions are absolute, on the PC's
/// black (SgrForColour), so every cell drawn is black whatever the
/// terminal's colours.  The first frame turns bracketed paste on; the one
/// that clears the screen hides the cursor.  Only the columns the terminal
/// has are written.  Pure.
Frame MakeFrame(const TerminalScreen& shown, const Screen& model,
                const LocaleGlyphs& glyphs);

/// The last frame before the terminal goes back to the shell at the end of
/// the run: MakeFrame, then the cursor to column 1 of the row below the
/// last row that shows text (scrolling when that is below the screen), and
/// MakeRestore's bytes.  With no text the cursor stays where the model has
/// it.
Frame MakeLastFrame(const TerminalScreen& shown, const Screen& model,
                    const LocaleGlyphs& glyphs);

/// The bytes that give a terminal showing `shown` its own settings back,
/// drawing nothing and moving nothing: bracketed paste off, the cursor
/// shown, and the terminal's own rendition (SGR 0) last.  All a stop
/// sends, since the shell may be writing its prompt by then.
Frame MakeRestore(const TerminalScreen& shown);

#endif  // VANDRELL_CONSOLE_FRAME_H_
