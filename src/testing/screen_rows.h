#ifndef VANDRELL_TESTING_SCREEN_ROWS_H_
#define VANDRELL_TESTING_SCREEN_ROWS_H_

#include <string>
#include <vector>

#include "console/screen.h"
#include "testing/terminal_emulator.h"

// Screen rows as the operator reads them, built from their coloured pieces
// and compared with the screen model or with a terminal cell by cell.

/// A piece of a screen row: text in one console colour (0-15), maybe
/// blinking.
struct Piece {
  std::string text;
  int colour;
  bool blink = false;
};

/// A row from column 1: its pieces in order, every cell after them blank.
using Row = std::vector<Piece>;

/// "Vandrell " as every report and the banner begin: "V" in blue, "a" in
/// light blue, "ndrell " in dark grey.
extern const Row kProgramName;
/// The progress screen's banner: the program's name, then "v2.0" in light
/// grey.
extern const Row kBanner;

/// `n` right-aligned in five columns, as the progress line shows a record
/// number or count and the bulletin a count of up to 99,999.
std::string FiveColumns(int n);

/// The record number a progress line (row 20 of the progress screen, as
/// text) shows.
int ShownRecordNumber(const std::string& progressRow);

/// Expects row y of the screen model to hold `pieces` from column x on,
/// every character in its colour and blink; the rest of the row is not
/// looked at.
void ExpectPieces(const Screen& screen, int x, int y, const Row& pieces);

/// Expects row y of the screen model to read `row` from column 1, every
/// character in its colour and blink, and every cell after it blank.
void ExpectRow(const Screen& screen, int y, const Row& row);

/// Expects row y of the terminal to read `row` from column 1, every cell
/// after it blank; a terminal narrower than the row shows it cut at its
/// width.  A blank's colour never shows and is not compared; light grey
/// may also be the terminal's own default colour.
void ExpectRow(const TerminalEmulator& terminal, int y, const Row& row);

/// Expects the whole terminal: `rows` from row `first` on, and every other
/// row blank.
void ExpectScreen(const TerminalEmulator& terminal, int first,
                  const std::vector<Row>& rows);

/// The rows as plain text, each without trailing blanks and ended by LF:
/// how a headless run prints the screen it ended on.
std::string PlainText(const std::vector<Row>& rows);

/// A line of text written from column 1 as a headless run prints it: in
/// rows of 80 columns, each without trailing blanks and ended by LF.
std::string WrappedRows(const std::string& line);

/// Rows y to y + count - 1 of the screen model as one line, as a line
/// longer than 80 columns wraps onto them, without trailing blanks.
std::string ScreenLine(const Screen& screen, int y, int count);

#endif  // VANDRELL_TESTING_SCREEN_ROWS_H_
