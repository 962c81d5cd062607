// Frames played into a real terminal emulator (libvterm) must leave it
// showing what the screen model shows: every glyph, colour and blink, the
// cursor and the bells, on the PC's black wherever the program drew.
#include "console/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "testing/terminal_emulator.h"

namespace {

// Console operations applied to a screen model, whose frames feed the
// emulator when the test says so.  The terminal's cursor starts at column
// 1 of `startRow`, where the model's row 1 is until the screen is first
// cleared.
class Both {
 public:
  // `eager`: a frame after every operation and every character, as frames
  // may go out between any two.
  Both(int rows, int startRow, bool eager = false,
       LocaleGlyphs glyphs = LocaleGlyphs("UTF-8"), int columns = 80)
      : glyphs_(std::move(glyphs)),
        shows_(TerminalScreen::AtStart(rows, columns)),
        terminal_(rows, columns),
        eager_(eager) {
    terminal_.Write("\x1b[" + std::to_string(startRow) + ";1H");
  }

  void SetColour(int v) {
    model_.SetColour(v);
    Step();
  }
  void Write(std::string_view text) {
    for (char c : text) {
      model_.Put(static_cast<unsigned char>(c));
      Step();
    }
  }
  void EndLine() {
    model_.EndLine();
    Step();
  }
  void Clear() {
    model_.Clear();
    Step();
  }
  void Move(int x, int y) {
    model_.MoveCursor(x, y);
    Step();
  }
  // A frame to the terminal; returns its bytes.
  std::string Send() { return Take(MakeFrame(shows_, model_, glyphs_)); }
  // The last frame, as on the way out.
  std::string Leave() { return Take(MakeLastFrame(shows_, model_, glyphs_)); }
  // The terminal's screen is no longer known, as after a stop, on a
  // terminal of `rows` rows.
  void Forget(int rows) { shows_ = shows_.Unknown(rows, 80); }
  // The terminal's window resized, as the program learns it.
  void Resize(int rows, int columns) {
    terminal_.Resize(rows, columns);
    shows_ = shows_.Resized(rows, columns);
  }
  // Every byte handed to the terminal so far.
  const std::string& sent() const { return sent_; }

  const Screen& model() const { return model_; }
  TerminalEmulator& terminal() { return terminal_; }

 private:
  void Step() {
    if (eager_) Send();
  }
  std::string Take(Frame frame) {
    shows_ = std::move(frame.shows);
    terminal_.Write(frame.bytes);
    sent_ += frame.bytes;
    return frame.bytes;
  }

  LocaleGlyphs glyphs_;
  Screen model_;
  TerminalScreen shows_;
  TerminalEmulator terminal_;
  bool eager_;
  std::string sent_;
};

// On a terminal narrower than the model its cells and cursor are the
// model's, cut at its width.
void ExpectSameScreen(Both& both, int rowOffset = 0) {
  both.Send();
  EXPECT_EQ(DifferencesFrom(both.terminal(), both.model(), rowOffset), "");
  EXPECT_EQ(both.terminal().CursorX(),
            std::min(both.model().CursorX(), both.terminal().Columns()));
  EXPECT_EQ(both.terminal().CursorY(), both.model().CursorY() + rowOffset);
  EXPECT_EQ(both.terminal().Bells(), both.model().Bells());
}

std::string Repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

struct Case {
  const char* name;
  std::function<void(Both&)> run;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"every colour, plain and blinking",
       [](Both& b) {
         b.Clear();
         for (int v : {0,  1,  2,  3,  4,  5,  6,  7,  8,   9,  10,
                       11, 12, 13, 14, 15, 16, 27, 31, 141, 255}) {
           b.SetColour(v);
           b.Write("Ab");
         }
       }},
      {"80 characters, then a line end leaves one row",
       [](Both& b) {
         b.Clear();
         b.SetColour(15);
         b.Write(Repeat('x', 80));
         b.EndLine();
         b.SetColour(12);
         b.Write("after the blank row");
       }},
      {"an 80-character report line followed by the next line",
       [](Both& b) {
         b.Move(1, 10);
         b.SetColour(12);
         b.Write("Could not locate " + Repeat('P', 62) + ".");
         b.EndLine();
         b.SetColour(15);
         b.Write("Make sure that you specify the complete path");
       }},
      {"a long text wraps straight on",
       [](Both& b) {
         b.Move(70, 3);
         b.SetColour(14);
         b.Write(Repeat('w', 30));
         b.SetColour(7);
         b.Write(Repeat('v', 160));
       }},
      {"scrolling at row 25 by line end, line feed and wrap",
       [](Both& b) {
         b.Clear();
         for (int row = 1; row <= 25; ++row) {
           b.SetColour(row % 16);
           b.Move(1, row);
           b.Write("row " + std::to_string(row));
         }
         b.EndLine();
         b.Write("after a line end");
         b.Write("\n");
         b.Write("after a line feed");
         b.Move(1, 25);
         b.SetColour(11);
         b.Write(Repeat('z', 80));
         b.Write("wrapped below");
       }},
      {"every byte with a glyph",
       [](Both& b) {
         b.Clear();
         b.SetColour(10);
         for (int ch = 0; ch < 256; ++ch) {
           if (ch == 7 || ch == 8 || ch == 10 || ch == 13) continue;
           b.Write(std::string(1, static_cast<char>(ch)));
         }
       }},
      {"bell, backspace, carriage return",
       [](Both& b) {
         b.Move(1, 5);
         b.SetColour(7);
         b.Write("one\a\atwo\b\bX\rY\b\bZ");
         b.Write("\r\n\a");
       }},
      {"cursor moves, off the screen ignored",
       [](Both& b) {
         b.Clear();
         b.SetColour(9);
         b.Move(80, 25);
         b.Write("!");
         b.Move(40, 12);
         b.Move(0, 3);
         b.Move(81, 3);
         b.Move(5, 26);
         b.Write("centre");
         b.Move(39, 12);
         b.Write("C");
       }},
      {"the same glyph in another colour is sent again",
       [](Both& b) {
         b.Clear();
         b.SetColour(2);
         b.Write("same");
         b.Send();
         b.Move(1, 1);
         b.SetColour(18);
         b.Write("same");
         b.Move(1, 1);
         b.SetColour(2);
         b.Write("sa");
       }},
      {"clearing in another colour, after scrolling",
       [](Both& b) {
         b.Move(1, 25);
         b.SetColour(4);
         b.Write("old");
         b.EndLine();
         b.EndLine();
         b.SetColour(15);
         b.Clear();
         b.Write("new");
       }},
  };
  return cases;
}

TEST(FrameTest, TheTerminalShowsWhatTheModelShows) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Both both(25, 1);
    c.run(both);
    ExpectSameScreen(both);
  }
}

TEST(FrameTest, TheTerminalAgreesWhenTheBytesLeaveAtAnyMoment) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Both both(25, 1, /*eager=*/true);
    c.run(both);
    ExpectSameScreen(both);
  }
}

TEST(FrameTest, ANarrowTerminalShowsTheModelsRowsCutAtItsWidth) {
  // Nothing is written past the last column, so nothing wraps onto the
  // next row, however the frames fall.
  for (const int columns : {79, 40, 2}) {
    for (const bool eager : {false, true}) {
      for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(columns) +
                     " columns" + (eager ? ", eager" : ""));
        Both both(25, 1, eager, LocaleGlyphs("UTF-8"), columns);
        c.run(both);
        ExpectSameScreen(both);
      }
    }
  }
}

TEST(FrameTest, TheLastColumnOfANarrowTerminalIsWrittenAgainWithoutAWrap) {
  // The percentage from column 39 on a 40-column terminal, its frames
  // leaving the cursor held after the last column: the next frame that
  // changes that column must not wrap onto the row below.
  Both both(25, 1, false, LocaleGlyphs("UTF-8"), 40);
  both.SetColour(15);
  both.Clear();
  both.Move(1, 21);
  both.Write("below");
  for (const char* percent : {"9.8", "9.9", "10.0", "11.0", "12.0"}) {
    SCOPED_TRACE(percent);
    both.Move(39, 20);
    both.SetColour(9);
    both.Write(percent);
    both.SetColour(14);
    both.Write("%");
    ExpectSameScreen(both);
    EXPECT_EQ(both.terminal().RowText(21), "below");
  }
}

// Rows 1 to 25 of a cleared screen, each full of glyphs in colours of its
// own, the cursor in the middle of row 20.
void FillTheScreen(Both& b) {
  b.SetColour(15);
  b.Clear();
  for (int y = 1; y <= 25; ++y) {
    b.Move(1, y);
    for (int x = 1; x <= 80; ++x) {
      b.SetColour((x + y) % 15 + 1 + (x % 7 == 0 ? 16 : 0));
      b.Write(std::string(1, static_cast<char>('A' + (x + 2 * y) % 26)));
    }
  }
  b.Move(40, 20);
}

TEST(FrameTest, AResizedTerminalIsDrawnWholeAtEachNewSize) {
  struct Size {
    int rows;
    int columns;
    int rowOffset;  // terminal row minus model row
  };
  const std::vector<std::vector<Size>> resizes = {
      {{12, 40, -13}, {25, 80, 0}},
      {{25, 40, 0}, {30, 100, 0}, {25, 80, 0}},
      {{24, 80, -1}, {25, 2, 0}, {25, 80, 0}},
  };
  for (const std::vector<Size>& sizes : resizes) {
    Both both(25, 1);
    FillTheScreen(both);
    both.Send();
    for (const Size size : sizes) {
      SCOPED_TRACE(std::to_string(size.rows) + "x" +
                   std::to_string(size.columns));
      both.Resize(size.rows, size.columns);
      // Drawn on the page, the model changes meanwhile.
      both.Move(1, 25);
      both.SetColour(14);
      both.Write(std::to_string(size.columns));
      both.Move(40, 20);
      ExpectSameScreen(both, size.rowOffset);
    }
    // Back at 80x25 every cell is as if the window had never changed.
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        ASSERT_EQ(both.terminal().At(x, y).background, 0)
            << "(" << x << "," << y << ")";
      }
    }
  }
}

// True when the bytes move the cursor to a row they name (CSI row;col H),
// which output before the first clear must never do.
bool NamesARow(const std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() &&
           (std::isdigit(bytes[end]) || bytes[end] == ';'))
      ++end;
    if (end < bytes.size() && (bytes[end] == 'H' || bytes[end] == 'f'))
      return true;
  }
  return false;
}

TEST(FrameTest, BeforeAClearAResizeKeepsTheShellsTextAndRedrawsWhatWasCut) {
  Both both(25, 5);
  both.terminal().Write("\x1b[4;1H$ vandrell bbs\r\n");
  both.SetColour(15);
  both.Write("Waiting for file access...");
  both.Send();
  both.Resize(25, 10);
  both.Send();
  EXPECT_EQ(both.terminal().RowText(5), "Waiting fo");
  both.Resize(25, 80);
  both.Send();
  EXPECT_EQ(both.terminal().RowText(4), "$ vandrell");
  EXPECT_EQ(both.terminal().RowText(5), "Waiting for file access...");
  EXPECT_EQ(DifferencesFrom(both.terminal(), both.model(), 4), "");
  EXPECT_EQ(both.sent().find("\x1b[2J"), std::string::npos);
  EXPECT_FALSE(NamesARow(both.sent()));
}

// A window made narrower moves a cursor past its edge to its last column,
// and one made wider again leaves it there: the next frame cannot step
// from where the cursor was, even when no frame came at the narrow size.
TEST(FrameTest, BeforeAClearTheCursorIsFoundAgainAfterTheWidthChanged) {
  for (const bool frameWhileNarrow : {false, true}) {
    SCOPED_TRACE(frameWhileNarrow ? "a frame at 20 columns" : "no frame");
    Both both(25, 5);
    both.SetColour(15);
    both.Write("Waiting for file access...");
    both.Send();
    both.Resize(25, 20);
    if (frameWhileNarrow) both.Send();
    both.Resize(25, 80);
    both.SetColour(27);
    both.Write("Timed Out!");
    both.SetColour(7);
    both.Write(" ");
    both.EndLine();
    both.Leave();
    EXPECT_EQ(both.terminal().RowText(5),
              "Waiting for file access...Timed Out!");
    EXPECT_EQ(DifferencesFrom(both.terminal(), both.model(), 4), "");
  }
}

TEST(FrameTest, StartsWhereTheShellLeftTheCursor) {
  // A report written after the shell's own text scrolls it up like any
  // other output, and nothing the program did not write is touched.
  Both both(25, 4);
  both.terminal().Write("\x1b[Hone\r\ntwo\r\n$ run\r\n");
  std::vector<std::string> rows = {"one", "two", "$ run", "Vandrell v2.0"};
  both.SetColour(1);
  both.Write("Vandrell v2.0");
  for (int i = 1; i <= 30; ++i) {
    both.EndLine();
    both.SetColour(i % 16);
    both.Write("report line " + std::to_string(i));
    rows.push_back("report line " + std::to_string(i));
  }
  both.EndLine();
  both.Send();
  std::string expected;
  for (std::size_t i = rows.size() - 24; i < rows.size(); ++i) {
    expected += rows[i] + "\n";
  }
  EXPECT_EQ(both.terminal().Text(), expected);
  EXPECT_EQ(DifferencesFrom(both.terminal(), both.model()), "");
  EXPECT_EQ(both.terminal().CursorY(), 25);
  EXPECT_EQ(both.terminal().CursorX(), 1);
  EXPECT_FALSE(NamesARow(both.sent()));
}

TEST(FrameTest, BeforeAClearNothingButTheCursorsRowIsWritten) {
  // Where the shell left the cursor is never asked; the output goes there
  // and moves by line ends alone, whatever row it is.
  for (const int start : {2, 13, 25}) {
    SCOPED_TRACE(start);
    Both both(25, 1);
    both.terminal().Write("$ shell text\x1b[" + std::to_string(start) + ";1H");
    both.SetColour(15);
    both.Write("abc");
    both.EndLine();
    both.SetColour(12);
    both.Write("de\bf");
    both.Send();
    const int first = start == 25 ? 24 : start;
    EXPECT_EQ(both.terminal().RowText(first), "abc");
    EXPECT_EQ(both.terminal().RowText(first + 1), "df");
    // On the bottom row the line end scrolls the shell's text away.
    EXPECT_EQ(both.terminal().RowText(1), start == 25 ? "" : "$ shell text");
    EXPECT_EQ(both.terminal().CursorX(), 3);
    EXPECT_EQ(both.terminal().CursorY(), first + 1);
    EXPECT_EQ(DifferencesFrom(both.terminal(), both.model(), first - 1), "");
    EXPECT_FALSE(NamesARow(both.sent()));
  }
}

TEST(FrameTest, TallerAndShorterTerminalsShowTheModelsRows) {
  struct Size {
    int rows;
    int startRow;
    int rowOffset;         // terminal row minus model row, once output settles
    int offsetAfterClear;  // the same after a clear and one scroll
  };
  for (const Size size : {Size{30, 28, 5, 1}, Size{30, 4, 5, 1},
                          Size{24, 24, -1, -1}, Size{24, 2, -1, -1}}) {
    SCOPED_TRACE(size.rows);
    SCOPED_TRACE(size.startRow);
    Both both(size.rows, size.startRow);
    for (int i = 1; i <= 40; ++i) {
      both.SetColour(i % 16);
      both.Write("line " + std::to_string(i));
      both.EndLine();
    }
    ExpectSameScreen(both, size.rowOffset);
    // A cleared screen begins at the terminal's top row, or as near to it
    // as the model's 25 rows allow.
    both.SetColour(14);
    both.Clear();
    for (int row = 1; row <= 25; ++row) {
      both.Move(row, row);
      both.Write("r" + std::to_string(row));
    }
    both.Move(1, 25);
    both.EndLine();
    both.Write("scrolled");
    ExpectSameScreen(both, size.offsetAfterClear);
  }
}

// Drawn again before the model's first clear (back from a stop), a
// shorter terminal shows the model's rows from the top, where its text is,
// and keeps to the model when the text scrolls past the model's bottom.
TEST(FrameTest, AShorterTerminalDrawnAgainBeforeAClearShowsTheTextItHas) {
  for (const int rows : {24, 12}) {
    SCOPED_TRACE(rows);
    Both both(rows, 1);
    both.SetColour(15);
    both.Write("Waiting for file access...");
    both.Send();
    both.Forget(rows);
    ExpectSameScreen(both);
    EXPECT_EQ(both.terminal().RowText(1), "Waiting for file access...");
    for (int i = 1; i <= 30; ++i) {
      both.Write("line " + std::to_string(i));
      both.EndLine();
      if (i % 4 == 0) both.Send();
    }
    both.Send();
    EXPECT_EQ(DifferencesFrom(both.terminal(), both.model()), "");
  }
}

TEST(FrameTest, AnUnchangedColourIsNotSentAgain) {
  Both both(25, 1);
  both.SetColour(11);
  both.Write("a");
  both.Send();
  both.SetColour(11);
  both.Write("b");
  both.SetColour(12);
  both.SetColour(11);
  both.Write("c");
  both.SetColour(27);
  both.Write(" ");
  EXPECT_EQ(both.Send(), "bc ");
}

TEST(FrameTest, LeavingPutsTheCursorBelowTheRunInTheTerminalsColour) {
  struct Ending {
    const char* name;
    int rows;
    int startRow;
    std::function<void(Both&)> run;
    TerminalPosition cursor;  // where the shell's prompt is to come
  };
  const auto screenRows = [](Both& b, int first, int last) {
    b.SetColour(15);
    b.Clear();
    for (int y = first; y <= last; ++y) {
      b.Move(1, y);
      b.SetColour(y % 15 + 1);
      b.Write("row " + std::to_string(y));
    }
  };
  const Ending endings[] = {
      {"a normal end: on the row of the closing blank, right below the text",
       25,
       1,
       [&](Both& b) {
         screenRows(b, 18, 22);
         b.EndLine();
         b.SetColour(7);
         b.Write(" ");
         b.EndLine();
       },
       {1, 23}},
      {"Ctrl-C in the walk: below the key help, not on it",
       25,
       1,
       [&](Both& b) {
         screenRows(b, 18, 21);
         b.Move(45, 20);
         b.SetColour(27);
         b.Write("^C");
         b.EndLine();
       },
       {1, 22}},
      {"text on the bottom row scrolls the screen once",
       25,
       1,
       [&](Both& b) {
         screenRows(b, 24, 25);
         b.Move(10, 24);
         b.Send();
         EXPECT_EQ(b.terminal().RowText(25), "row 25");
       },
       {1, 25}},
      {"below the model's rows on a taller terminal",
       30,
       1,
       [&](Both& b) {
         screenRows(b, 20, 25);
         b.Move(3, 3);
       },
       {1, 26}},
      {"Ctrl-C right after the clear, on a terminal whose top row is below "
       "the run's rows",
       20,
       1,
       [&](Both& b) {
         b.SetColour(15);
         b.Clear();
         b.Write("^C");
         b.EndLine();
       },
       {1, 1}},
      {"a report before any clear, where the shell left the cursor",
       25,
       6,
       [&](Both& b) {
         b.SetColour(12);
         b.Write("Error Code 2.");
         b.EndLine();
         b.SetColour(15);
         b.Write("of TriBBS.");
       },
       {1, 8}},
      {"nothing written: the cursor stays",
       25,
       9,
       [&](Both& b) { b.SetColour(14); },
       {1, 9}},
  };
  for (const Ending& c : endings) {
    SCOPED_TRACE(c.name);
    Both both(c.rows, c.startRow);
    c.run(both);
    both.Send();
    const std::string before = both.terminal().Text();
    const std::string last = both.Leave();
    EXPECT_TRUE(last.ends_with("\x1b[0m"));
    EXPECT_EQ(both.terminal().CursorX(), c.cursor.x);
    EXPECT_EQ(both.terminal().CursorY(), c.cursor.y);
    // Nothing else changes, though the bottom row's text may scroll up.
    EXPECT_EQ(both.terminal().Text(), before);
    // The shell's text comes in the terminal's own colour, on a blank row.
    EXPECT_EQ(both.terminal().RowText(c.cursor.y), "");
    both.terminal().Write("$");
    const TerminalCell prompt = both.terminal().At(c.cursor.x, c.cursor.y);
    EXPECT_EQ(prompt.palette, -1);
    EXPECT_FALSE(prompt.blink);
  }
}

TEST(FrameTest, ARepaintShowsTheWholeModelWhateverTheTerminalShows) {
  // Stopped, the run left the terminal to the shell, which wrote over it;
  // back in front, the whole model is drawn again, cleared first.  In the
  // background nothing is produced meanwhile.
  for (const bool cleared : {true, false}) {
    for (const int rows : {25, 30}) {
      SCOPED_TRACE(std::string(cleared ? "after a clear, " : "before one, ") +
                   std::to_string(rows) + " rows");
      Both both(rows, 4);
      if (cleared) both.Clear();
      for (int i = 1; i <= 6; ++i) {
        both.SetColour(i + 8);
        both.Write("line " + std::to_string(i));
        both.EndLine();
      }
      both.Leave();
      both.terminal().Write("\x1b[0m[1]+  Stopped\r\n$ bg\r\n$ fg\r\n");
      // Away, no frame goes out; back, the screen is not known.
      both.SetColour(14);
      both.Write("while away");
      both.Forget(rows);
      ExpectSameScreen(both);
      EXPECT_FALSE(both.terminal().Contains("Stopped"));
    }
  }
}

TEST(FrameTest, EveryCellTheRunDrawsIsOnThePcsBlack) {
  // Cleared, written, blanked and scrolled in: on black, in the colour
  // the model has.  Before any clear only what is written is the run's;
  // the rest keeps the terminal's own background.
  Both both(25, 20);
  both.SetColour(15);
  both.Write("Waiting for file access...");
  both.EndLine();
  both.Send();
  EXPECT_EQ(both.terminal().At(1, 20).background, 0);
  EXPECT_EQ(both.terminal().At(26, 20).background, 0);
  EXPECT_EQ(both.terminal().At(27, 20).background, -1);
  EXPECT_EQ(both.terminal().At(1, 19).background, -1);
  both.Clear();
  for (int row = 1; row <= 25; ++row) {
    both.Move(1, row);
    both.SetColour(row % 16);
    both.Write("row " + std::to_string(row) + Repeat(' ', row));
  }
  both.Move(1, 25);
  both.EndLine();
  both.SetColour(27);
  both.Write("scrolled in");
  ExpectSameScreen(both);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(both.terminal().At(x, y).background, 0)
          << "(" << x << "," << y << ")";
    }
  }
}

TEST(FrameTest, ASingleByteCharacterSetGetsOneShowableByteAGlyph) {
  // Every CP437 byte written to a terminal whose set is ASCII or Latin-1:
  // one byte a glyph, so the columns stay, and none a control (C0, DEL,
  // or the C1 range an ISO 8859 terminal acts on).
  for (const char* codeset : {"ANSI_X3.4-1968", "ISO-8859-1"}) {
    SCOPED_TRACE(codeset);
    Both both(25, 1, false, LocaleGlyphs(codeset));
    both.Clear();
    both.Send();
    std::string glyphs;
    for (int b = 0; b < 256; ++b) {
      if (b == 7 || b == 8 || b == 10 || b == 13) continue;
      // Over another glyph, so that a blank has to go out too.
      both.Move(1, 1);
      both.Write(b == 'X' ? "Y" : "X");
      both.Move(1, 1);
      both.Send();
      both.Write(std::string(1, static_cast<char>(b)));
      std::string bytes = both.Send();
      // What is left once the colour and the cursor move are taken out.
      while (bytes.starts_with("\x1b[")) {
        std::size_t end = 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) {
          ++end;
        }
        bytes.erase(0, end + 1);
      }
      ASSERT_EQ(bytes.size(), 1u) << "byte " << b;
      const auto shown = static_cast<unsigned char>(bytes[0]);
      EXPECT_TRUE(shown >= 0x20 && shown != 0x7F &&
                  !(shown >= 0x80 && shown <= 0x9F))
          << "byte " << b << " goes out as " << int{shown};
      if (codeset[0] == 'A') {
        EXPECT_LT(shown, 0x80) << "byte " << b;
      }
      glyphs += bytes;
    }
    // The letters that both sets have, as themselves; Latin-1 has Ä.
    EXPECT_NE(glyphs.find("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    EXPECT_NE(glyphs.find("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    if (codeset[0] == 'I') {
      EXPECT_NE(glyphs.find('\xC4'), std::string::npos);
    }
  }
}

TEST(FrameTest, TheProgressLineCostsAFewBytesARecord) {
  // The progress screen's line as each record rewrites it: the record
  // number in width 5, the percentage with one decimal and a percent sign.
  // The bytes leave on a clock, every twenty records or so.
  constexpr int kCount = 5000;
  Both both(25, 1);
  both.SetColour(15);
  both.Clear();
  both.Move(1, 20);
  both.Write("Processing User Number       of ");
  both.SetColour(11);
  both.Write(" 5000");
  const auto record = [&](int n) {
    std::string number = std::to_string(n);
    number.insert(0, 5 - number.size(), ' ');
    const int tenths = (2000 * n + kCount) / (2 * kCount);
    both.Move(24, 20);
    both.SetColour(11);
    both.Write(number);
    both.SetColour(9);
    both.Move(39, 20);
    both.Write(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
    both.SetColour(14);
    both.Write("%");
  };
  record(1);
  both.Send();
  std::size_t bytes = 0;
  for (int n = 2; n <= kCount; ++n) {
    record(n);
    if (n % 20 == 0) bytes += both.Send().size();
  }
  bytes += both.Send().size();
  EXPECT_LE(bytes / (kCount - 1), 16u);
  ExpectSameScreen(both);
  EXPECT_EQ(both.terminal().RowText(20),
            "Processing User Number  5000 of  5000 100.0%");
}

// The progress line as a frame left it: the count, record 1 and 0.3%, the
// cursor after the percent sign (43, 20) and light blue in force (the
// clear's yellow went first).
void DrawProgressLine(Both& b) {
  b.SetColour(15);
  b.Clear();
  b.Move(1, 20);
  b.Write("Processing User Number       of ");
  b.SetColour(11);
  b.Write("  300");
  b.Move(24, 20);
  b.Write("    1");
  b.SetColour(9);
  b.Move(39, 20);
  b.Write("0.3");
  b.SetColour(14);
  b.Write("%");
  b.Send();
}

TEST(FrameTest, AFrameSendsTheCellsThatDifferWithTheCheapestMoves) {
  const std::string cyan = "\x1b[0;96;40m";
  const std::string blue = "\x1b[0;94;40m";
  struct Change {
    const char* name;
    std::function<void(Both&)> change;
    std::string bytes;
  };
  const Change cases[] = {
      {"nothing changed", [](Both&) {}, ""},
      {"the same cells written again",
       [](Both& b) {
         b.Move(24, 20);
         b.SetColour(11);
         b.Write("    1");
         b.SetColour(9);
         b.Move(39, 20);
         b.Write("0.3");
         b.SetColour(14);
         b.Write("%");
       },
       ""},
      {"a digit in another colour, and the cursor back",
       [](Both& b) {
         b.Move(28, 20);
         b.SetColour(11);
         b.Write("2");
         b.Move(43, 20);
       },
       "\x1b[28G" + cyan + "2\x1b[43G"},
      {"two cells side by side",
       [](Both& b) {
         b.Move(27, 20);
         b.SetColour(11);
         b.Write("12");
         b.Move(43, 20);
       },
       "\x1b[27G" + cyan + "12\x1b[43G"},
      {"one column back, in the colour in force",
       [](Both& b) {
         b.Move(42, 20);
         b.SetColour(9);
         b.Write("!");
       },
       "\b!"},
      {"a blank over a glyph needs no colour of its own",
       [](Both& b) {
         b.Move(42, 20);
         b.SetColour(11);
         b.Write(" ");
       },
       "\b "},
      {"the start of the next row",
       [](Both& b) {
         b.Move(1, 21);
         b.SetColour(9);
         b.Write("x");
       },
       "\r\nx"},
      {"a row far off, and the top left corner",
       [](Both& b) {
         b.SetColour(9);
         b.Move(5, 3);
         b.Write("y");
         b.Move(1, 1);
         b.Write("z");
       },
       "\x1b[Hz\x1b[3;5Hy\x1b[1;2H"},
      {"column 80, and the wrap after it",
       [](Both& b) {
         b.SetColour(9);
         b.Move(80, 5);
         b.Write("z");
       },
       "\x1b[5;80Hz\r\n"},
      {"one row scrolled up",
       [](Both& b) {
         b.Move(1, 25);
         b.EndLine();
       },
       "\x1b[25;1H\n"},
      {"cleared, in the colour in force",
       [](Both& b) {
         b.Move(7, 7);
         b.SetColour(11);
         b.Clear();
       },
       "\x1b[2J\x1b[H"},
      {"the bell after the text",
       [](Both& b) {
         b.SetColour(9);
         b.Move(1, 1);
         b.Write("a\a");
       },
       "\x1b[Ha\a"},
      {"two colours, the one in force first",
       [](Both& b) {
         b.Move(28, 20);
         b.SetColour(11);
         b.Write("2");
         b.SetColour(9);
         b.Move(41, 20);
         b.Write("6");
         b.SetColour(14);
         b.Move(43, 20);
       },
       "\x1b[2D6\x1b[28G" + cyan + "2\x1b[43G"},
  };
  for (const Change& c : cases) {
    SCOPED_TRACE(c.name);
    Both both(25, 1);
    DrawProgressLine(both);
    c.change(both);
    EXPECT_EQ(both.Send(), c.bytes);
    EXPECT_EQ(DifferencesFrom(both.terminal(), both.model()), "");
    EXPECT_EQ(both.terminal().CursorX(), both.model().CursorX());
    EXPECT_EQ(both.terminal().CursorY(), both.model().CursorY());
    EXPECT_EQ(both.terminal().Bells(), both.model().Bells());
  }
}

TEST(FrameTest, AFrameBeginsWithTheColourTheLastOneEndedIn) {
  // Two frames that each change the record number (light cyan) and the
  // percentage (light blue): each begins in the colour the one before
  // ended in, and changes colour once.
  Both both(25, 1);
  DrawProgressLine(both);
  const auto record = [&](const char* digit, const char* tenth) {
    both.Move(28, 20);
    both.SetColour(11);
    both.Write(digit);
    both.SetColour(9);
    both.Move(41, 20);
    both.Write(tenth);
    both.SetColour(14);
    both.Move(43, 20);
  };
  record("2", "6");
  EXPECT_EQ(both.Send(), "\x1b[2D6\x1b[28G\x1b[0;96;40m2\x1b[43G");
  record("3", "9");
  EXPECT_EQ(both.Send(), "\x1b[28G3\x1b[41G\x1b[0;94;40m9\x1b[C");
  EXPECT_EQ(DifferencesFrom(both.terminal(), both.model()), "");
}

}  // namespace
