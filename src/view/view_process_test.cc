// vandrell-view as a process: the bulletin the real vandrell writes, shown
// on a terminal (libvterm) and as text, the pauses on a pseudo-terminal,
// the command line, and files that cannot be read or written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "console/colour.h"
#include "testing/fault_injection.h"
#include "testing/headless_run.h"
#include "testing/planted_link.h"
#include "testing/pty_session.h"
#include "testing/sample_displays.h"
#include "testing/scratch_dir.h"
#include "testing/shell_session.h"
#include "testing/terminal_emulator.h"
#include "view/view_modes.h"

namespace {

// The viewer in the locale given, as a user's shell would start it.
ProgramRun Viewer(const std::vector<std::string>& arguments,
                  const std::string& locale = "C.UTF-8") {
  std::vector<std::string> argv = {"LC_ALL=" + locale, VANDRELL_VIEW_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return {"/usr/bin/env", argv, ""};
}

// Where terminal row y differs from `row` as a window of the terminal's
// width shows it, cut at its edge: its text, the colour of every character
// that shows, and the background (black unless told) in every column.
std::string RowDifferences(const TerminalEmulator& terminal, int y,
                           const Row& row, int background = 0) {
  std::string differences;
  const std::vector<Piece> cells = CellsOf(row);
  const int columns = terminal.Columns();
  std::string text;
  for (int x = 0; x < columns && x < static_cast<int>(cells.size()); ++x) {
    text += cells[static_cast<std::size_t>(x)].text;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  if (terminal.RowText(y) != text) {
    differences +=
        "text \"" + terminal.RowText(y) + "\", expected \"" + text + "\"; ";
  }
  for (int x = 1; x <= columns; ++x) {
    const TerminalCell got = terminal.At(x, y);
    if (ConsoleBackgroundOf(got) != background) {
      differences += "column " + std::to_string(x) + " on background " +
                     std::to_string(ConsoleBackgroundOf(got)) + "; ";
    }
    if (x > static_cast<int>(cells.size())) continue;
    const Piece& want = cells[static_cast<std::size_t>(x - 1)];
    if (want.colour < 0 || want.text == " ") continue;
    if (ConsoleColourOf(got) != want.colour || got.blink != want.blink) {
      differences += "column " + std::to_string(x) + " in colour " +
                     std::to_string(ConsoleColourOf(got)) + ", expected " +
                     std::to_string(want.colour) + "; ";
    }
  }
  return differences;
}

// Expects terminal rows from `y` on to show rows[from] to rows[to - 1].
void ExpectRows(const TerminalEmulator& terminal, int y,
                const std::vector<Row>& rows, std::size_t from,
                std::size_t to) {
  for (std::size_t r = from; r < to; ++r, ++y) {
    EXPECT_EQ(RowDifferences(terminal, y, rows[r]), "") << "terminal row " << y;
  }
}

// Box drawing as ASCII line art, for a terminal that has none.
std::string AsLineArt(const std::string& utf8) {
  static const std::vector<std::pair<std::string, std::string>> kArt = {
      {"─", "-"}, {"│", "|"}, {"┌", "+"}, {"┬", "+"}, {"┐", "+"}, {"├", "+"},
      {"┼", "+"}, {"┤", "+"}, {"└", "+"}, {"┴", "+"}, {"┘", "+"}};
  std::string text = utf8;
  for (const auto& [box, art] : kArt) {
    for (std::size_t at = text.find(box); at != std::string::npos;
         at = text.find(box, at)) {
      text.replace(at, box.size(), art);
    }
  }
  return text;
}

// Bytes that act on a terminal, left after the colour sequences and the
// erase of a row's end (ESC [ K) that the viewer itself sends: none may
// come from the file.
std::string ControlsOtherThanColours(const std::string& output) {
  static const std::regex kSgr("\x1b\\[([0-9;]*m|K)");
  const std::string rest = std::regex_replace(output, kSgr, "");
  std::string controls;
  for (const char c : rest) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\r' && b != '\n') || b == 0x7F) {
      controls += std::to_string(b) + " ";
    }
  }
  return controls;
}

// Bytes of every kind, and the escape sequences a display file could use
// to take over a terminal, in a fixed pseudo-random order.
std::string Garbage() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  bytes +=
      "\x1b]0;owned\x07\x1b[2J\x1b[?1049h\x9b"
      "31m\x1bP+q\x1b\\";
  std::uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    const unsigned pick = (state >> 16) & 0xFF;
    // Now and then a code, so that colours and pages change too.
    if (pick < 8) {
      bytes += pick < 4 ? "@X" : (pick < 6 ? "@PAUSE@" : "@CLS@");
    } else if (pick != 0x1A) {
      bytes += static_cast<char>(pick);
    }
  }
  return bytes;
}

TEST(ViewAnsiTest, TheBulletinShowsEveryCellInItsColourOnBlack) {
  const GeneratedBulletin bulletin;
  const ProcessResult run = RunHeadless(Viewer({bulletin.path()}));
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  const std::vector<Row> rows = ExpectedBulletinRows();
  TerminalEmulator terminal(static_cast<int>(rows.size()) + 2);
  terminal.Write(run.standardOutput);
  // Without a key to wait for, page 2 follows page 1 directly.
  ExpectRows(terminal, 1, rows, 0, rows.size());
  EXPECT_EQ(terminal.CursorY(), static_cast<int>(rows.size()) + 1);
  EXPECT_EQ(NotReadyForTheShell(terminal), "");
}

TEST(ViewAnsiTest, BlinkAndBackgroundsReachTheTerminal) {
  ScratchDir dir{"view-ansi"};
  const ProcessResult run =
      RunHeadless(Viewer({dir.Write("PALETTE.BBS", kPaletteDisplay)}));
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  TerminalEmulator terminal(8);
  terminal.Write(run.standardOutput);
  const std::vector<Row> rows = ExpectedPaletteRows();
  for (int y = 1; y <= kPalettePageOneRows; ++y) {
    if (y == kBackgroundRow) continue;
    EXPECT_EQ(
        RowDifferences(terminal, y, rows[static_cast<std::size_t>(y - 1)]), "")
        << "row " << y;
  }
  for (int c = 0; c < 8; ++c) {
    for (const int x : {2 * c + 1, 2 * c + 2}) {
      EXPECT_EQ(ConsoleBackgroundOf(terminal.At(x, kBackgroundRow)), c);
    }
  }
  // Page 2's text is on blue; the rest of its row is the screen's black.
  const std::string differences = RowDifferences(terminal, 6, rows[5], 1);
  EXPECT_TRUE(differences.starts_with("column 20 on background 0; "))
      << differences;
}

TEST(ViewAnsiTest, WithoutUtf8OnlyPrintableAsciiGoesOutAndTheFrameStays) {
  const GeneratedBulletin bulletin;
  const ProcessResult run = RunHeadless(Viewer({bulletin.path()}, "C"));
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  for (const char c : run.standardOutput) {
    ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "a byte above ASCII";
  }
  const std::vector<Row> rows = ExpectedBulletinRows();
  TerminalEmulator terminal(static_cast<int>(rows.size()) + 1);
  terminal.Write(run.standardOutput);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(terminal.RowText(static_cast<int>(r) + 1),
              AsLineArt(RowText(rows[r])));
  }
}

TEST(ViewAnsiTest, NothingInTheFileReachesTheTerminalAsAControl) {
  ScratchDir dir{"view-garbage"};
  const std::string file = dir.Write("GARBAGE.BBS", Garbage());
  for (const char* locale : {"C.UTF-8", "C"}) {
    const ProcessResult run = RunHeadless(Viewer({file}, locale));
    ASSERT_EQ(run.exitCode, 0) << locale << ": " << run.standardError;
    EXPECT_EQ(ControlsOtherThanColours(run.standardOutput), "") << locale;
    EXPECT_TRUE(run.standardOutput.ends_with("\x1b[0m")) << locale;
  }
}

TEST(ViewAnsiTest, RowsOfNothingCostAFewBytesAndLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory, so a "
                  "limit on the address space cannot be tried under it";
#endif
  // The largest display file there is, all line feeds: four million empty
  // rows, each still shown as 80 columns of black.  A quarter of a
  // gigabyte of address space is plenty; a whole rendering held at once,
  // as 80 blanks a row, would need three times that.
  ScratchDir dir{"view-feeds"};
  const std::string feeds(std::size_t{4} << 20, '\n');
  const std::string file = dir.Write("FEEDS.BBS", feeds);
  const ProcessResult run = RunHeadlessRestricted(
      Viewer({"--ansi", file}), LimitAddressSpace(rlim_t{256} << 20));
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_LE(run.standardOutput.size(), 16 * feeds.size());
  std::size_t rows = 0;
  for (std::size_t at = run.standardOutput.find("\r\n");
       at != std::string::npos; at = run.standardOutput.find("\r\n", at + 2)) {
    ++rows;
  }
  EXPECT_EQ(rows, feeds.size());
  EXPECT_TRUE(run.standardOutput.ends_with("\x1b[0m"));
}

TEST(ViewAnsiTest, PageBreaksCostAFewBytesAndLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory, so a "
                  "limit on the address space cannot be tried under it";
#endif
  // The largest display files there are, of page breaks: screens cleared
  // over and over, a glyph on each (Q, which nothing around the pages
  // holds), or a pause after each.  The terminal and the text read and
  // show them in the quarter of a gigabyte that is plenty for four
  // million rows.
  struct Case {
    const char* what;
    std::string piece;  // repeated to the largest display file
    std::size_t rowsPerPiece;
  };
  const Case cases[] = {
      {"form feeds", "\f", 0},
      {"a glyph and a form feed", "Q\f", 1},
      {"@CLS@ lines", "@CLS@\r\n", 0},
      {"a glyph and @PAUSE@", "Q@PAUSE@", 1},
  };
  ScratchDir dir{"view-breaks"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t pieces = (std::size_t{4} << 20) / c.piece.size();
    std::string bytes;
    bytes.reserve(pieces * c.piece.size());
    for (std::size_t i = 0; i < pieces; ++i) bytes += c.piece;
    const std::string file = dir.Write("BREAKS.BBS", bytes);
    for (const char* mode : {"--ansi", "--text"}) {
      SCOPED_TRACE(mode);
      const ProcessResult run = RunHeadlessRestricted(
          Viewer({mode, file}), LimitAddressSpace(rlim_t{256} << 20));
      EXPECT_EQ(run.exitCode, 0) << run.standardError;
      EXPECT_LE(run.standardOutput.size(), 16 * bytes.size() + 4096);
      const std::size_t glyphs = static_cast<std::size_t>(std::count(
          run.standardOutput.begin(), run.standardOutput.end(), 'Q'));
      EXPECT_EQ(glyphs, pieces * c.rowsPerPiece);
    }
  }
}

TEST(ViewTextTest, TheBulletinAsPlainTextPageByPage) {
  const GeneratedBulletin bulletin;
  const ProcessResult run = RunHeadless(Viewer({"--text", bulletin.path()}));
  EXPECT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput,
            TextOfPages(ExpectedBulletinRows(), kBulletinPageOneRows));
}

// The pager's prompt at a stop, and at the last one, showing lines `top`
// to `end` of `total`.
std::string PagerPrompt(int top, int end, int total) {
  return "SPACE next, B back, / search, Q quit  (lines " + std::to_string(top) +
         "-" + std::to_string(end) + " of " + std::to_string(total) + ")";
}
std::string LastPrompt(int top, int end, int total) {
  return "END: B back, / search, Q quit  (lines " + std::to_string(top) + "-" +
         std::to_string(end) + " of " + std::to_string(total) + ")";
}

// Waits until terminal row y reads `text`, cut at the terminal's width.
bool WaitForRow(PtySession& session, int y, const std::string& text) {
  return session.WaitUntil([&](const TerminalEmulator& t) {
    return RowDifferences(t, y, {{text, -1}}) == "";
  });
}

// At a pause on a terminal: what each key does.
struct PauseCase {
  const char* what;
  const char* keys;
  bool goesOn;
};

const PauseCase kPauseCases[] = {
    {"SPACE goes on", " ", true},
    {"a cursor key goes on, whole", "\x1b[B", true},
    {"Enter goes on", "\r", true},
    {"Q stops", "q", false},
    {"capital Q stops", "Q", false},
    {"ESC stops", "\x1b", false},
};

TEST(ViewPagerTest, APauseAsksForAKeyOnATerminal) {
  const std::vector<Row> rows = ExpectedBulletinRows();
  const int total = static_cast<int>(rows.size());
  const GeneratedBulletin bulletin;
  for (const PauseCase& c : kPauseCases) {
    SCOPED_TRACE(c.what);
    PtySession session;
    const termios before = session.Modes();
    session.Start(Viewer({bulletin.path()}));
    // Page 1 stands from the top, the prompt in white on black in the row
    // below it.
    const std::string prompt = PagerPrompt(1, kBulletinPageOneRows, total);
    ASSERT_TRUE(WaitForRow(session, kBulletinPageOneRows + 1, prompt))
        << session.terminal().Text();
    ExpectRows(session.terminal(), 1, rows, 0, kBulletinPageOneRows);
    EXPECT_EQ(RowDifferences(session.terminal(), kBulletinPageOneRows + 1,
                             {{prompt, colour::kWhite}}),
              "");
    session.Type(c.keys);
    if (c.goesOn) {
      // Page 2 went on in the prompt's row and scrolled page 1 up: the
      // last 24 rows of the display stand in rows 1 to 24, the prompt of
      // the end below them.
      ASSERT_TRUE(WaitForRow(session, 25, LastPrompt(total - 23, total, total)))
          << session.terminal().Text();
      ExpectRows(session.terminal(), 1, rows, rows.size() - 24, rows.size());
      session.Type(" ");
    }
    EXPECT_EQ(session.WaitForExit(), 0);
    const TerminalEmulator& screen = session.terminal();
    EXPECT_FALSE(screen.Contains("SPACE next")) << screen.Text();
    EXPECT_FALSE(screen.Contains("END:")) << screen.Text();
    EXPECT_EQ(screen.CursorX(), 1);
    if (c.goesOn) {
      ExpectRows(screen, 1, rows, rows.size() - 24, rows.size());
      EXPECT_EQ(screen.CursorY(), 25);
    } else {
      ExpectRows(screen, 1, rows, 0, kBulletinPageOneRows);
      EXPECT_EQ(screen.RowText(kBulletinPageOneRows + 1), "");
      EXPECT_EQ(screen.CursorY(), kBulletinPageOneRows + 1);
    }
    EXPECT_TRUE(SameModes(session.Modes(), before));
    EXPECT_EQ(NotReadyForTheShell(screen), "");
  }
}

// A display of `lines` lines of its own, "Line 001" and so on, without a
// pause, the words in `words` added to the lines they are keyed by.
std::string NumberedLines(
    int lines, const std::vector<std::pair<int, std::string>>& words) {
  std::string file;
  for (int n = 1; n <= lines; ++n) {
    std::string line = "Line " +
                       std::string(n < 10    ? "00"
                                   : n < 100 ? "0"
                                             : "") +
                       std::to_string(n);
    for (const auto& [at, word] : words) {
      if (at == n) line += " " + word;
    }
    file += line + "\r\n";
  }
  return file;
}

// The rows of NumberedLines as a caller sees them.
std::vector<Row> NumberedRows(
    int lines, const std::vector<std::pair<int, std::string>>& words) {
  std::vector<Row> rows;
  const std::string text = NumberedLines(lines, words);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    rows.push_back({{text.substr(at, end - at), colour::kLightGrey}});
    at = end + 2;
  }
  return rows;
}

// Expects the terminal to show lines `top` to `end` of `rows` (counted
// from 1) from its first row, and `prompt` in the row below them.
void ExpectLines(const TerminalEmulator& terminal, const std::vector<Row>& rows,
                 int top, int end, const std::string& prompt) {
  ExpectRows(terminal, 1, rows, static_cast<std::size_t>(top - 1),
             static_cast<std::size_t>(end));
  EXPECT_EQ(RowDifferences(terminal, end - top + 2, {{prompt, colour::kWhite}}),
            "");
}

// A page taller than the window is shown a screen at a time, each the
// window's height but the prompt's row; every key that moves comes back
// to the same screens.
TEST(ViewPagerTest, ALongPageGoesForwardAndBackAScreenAtATime) {
  ScratchDir dir{"view-long"};
  const std::string file = dir.Write("LONG.BBS", NumberedLines(300, {}));
  const std::vector<Row> rows = NumberedRows(300, {});
  struct Step {
    const char* keys;
    int top;
    int end;
  };
  const Step steps[] = {
      {"", 1, 24},          {" ", 25, 48},       {"\x1b[6~", 49, 72},
      {"\r", 73, 96},       {"\x1b[B", 97, 120}, {"b", 73, 96},
      {"\x1b[5~", 49, 72},  {"\x1b[A", 25, 48},  {"g", 1, 24},
      {"\x1b[F", 277, 300}, {"B", 265, 288},     {" ", 277, 300},
      {"\x1b[H", 1, 24},    {"G", 277, 300},
  };
  PtySession session;
  const termios before = session.Modes();
  session.Start(Viewer({file}));
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string("after \"") + step.keys + "\"");
    session.Type(step.keys);
    const std::string prompt = step.end == 300
                                   ? LastPrompt(step.top, step.end, 300)
                                   : PagerPrompt(step.top, step.end, 300);
    ASSERT_TRUE(WaitForRow(session, step.end - step.top + 2, prompt))
        << session.terminal().Text();
    ExpectLines(session.terminal(), rows, step.top, step.end, prompt);
  }
  // Going on from the last screen ends the display, which stays.
  session.Type(" ");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectRows(session.terminal(), 1, rows, 276, 300);
  EXPECT_TRUE(SameModes(session.Modes(), before));
  EXPECT_EQ(NotReadyForTheShell(session.terminal()), "");
}

TEST(ViewPagerTest, ASearchGoesToTheScreenOfTheNextMatch) {
  ScratchDir dir{"view-search"};
  const std::vector<std::pair<int, std::string>> words = {{40, "needle"},
                                                          {200, "Needles"}};
  const std::string file = dir.Write("LONG.BBS", NumberedLines(300, words));
  const std::vector<Row> rows = NumberedRows(300, words);
  PtySession session;
  const termios before = session.Modes();
  session.Start(Viewer({file}));
  ASSERT_TRUE(WaitForRow(session, 25, PagerPrompt(1, 24, 300)));

  // What is typed shows in the prompt's row.
  session.Type("/NEEDX\x7f");
  ASSERT_TRUE(WaitForRow(session, 25, "/NEED")) << session.terminal().Text();
  session.Type("LE\r");
  // The screen holding line 40, whose match is drawn black on light grey,
  // found in either case.
  const auto expectScreen = [&](int top, int end, const std::string& prompt) {
    for (int y = 1; y <= end - top + 1; ++y) {
      EXPECT_EQ(session.terminal().RowText(y),
                RowText(rows[static_cast<std::size_t>(top + y - 2)]))
          << "row " << y;
    }
    EXPECT_EQ(session.terminal().RowText(end - top + 2), prompt);
  };
  ASSERT_TRUE(WaitForRow(session, 25, PagerPrompt(25, 48, 300)))
      << session.terminal().Text();
  expectScreen(25, 48, PagerPrompt(25, 48, 300));
  for (int x = 1; x <= 80; ++x) {
    const TerminalCell cell = session.terminal().At(x, 16);
    const bool matched = x >= 10 && x <= 15;
    EXPECT_EQ(ConsoleColourOf(cell),
              matched ? colour::kBlack : colour::kLightGrey)
        << "column " << x;
    EXPECT_EQ(ConsoleBackgroundOf(cell),
              matched ? colour::kLightGrey : colour::kBlack)
        << "column " << x;
  }

  struct Step {
    const char* keys;
    std::string prompt;
    int top;
    int end;
  };
  const Step steps[] = {
      {"n", PagerPrompt(193, 216, 300), 193, 216},
      // After the last match, the first one again.
      {"n", PagerPrompt(25, 48, 300), 25, 48},
      // Enter alone looks for the text before.
      {"/\r", PagerPrompt(193, 216, 300), 193, 216},
      // A prompt too long for the window is cut in its last column.
      {"/haystack\r",
       ("Not found: haystack  " + PagerPrompt(193, 216, 300)).substr(0, 79),
       193, 216},
      // ESC gives up the search and leaves the screen as it was.
      {"/hay\x1b", PagerPrompt(193, 216, 300), 193, 216},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string("after \"") + step.keys + "\"");
    session.Type(step.keys);
    ASSERT_TRUE(WaitForRow(session, 25, step.prompt))
        << session.terminal().Text();
    expectScreen(step.top, step.end, step.prompt);
  }
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_TRUE(SameModes(session.Modes(), before));
  EXPECT_EQ(NotReadyForTheShell(session.terminal()), "");
}

// A window narrower than the display cuts its rows, never wraps them; a
// resize at the prompt draws the screen again at once at the new size,
// and back at 80x25 every cell is as if the window had never shrunk.
TEST(ViewPagerTest, ANarrowWindowCutsTheRowsAndAResizeRedrawsAtOnce) {
  const std::vector<Row> rows = ExpectedBulletinRows();
  const int total = static_cast<int>(rows.size());
  const GeneratedBulletin bulletin;
  PtySession session;
  const termios before = session.Modes();
  session.Resize(12, 40);
  session.Start(Viewer({bulletin.path()}));
  // 11 rows of page 1, each cut at 40 columns, and the prompt cut where
  // the cursor waits, in the last column.
  const auto narrow = [](const std::string& prompt) {
    return prompt.substr(0, 39);
  };
  ASSERT_TRUE(WaitForRow(session, 12, narrow(PagerPrompt(1, 11, total))))
      << session.terminal().Text();
  ExpectLines(session.terminal(), rows, 1, 11,
              narrow(PagerPrompt(1, 11, total)));

  session.Resize(25, 80);
  ASSERT_TRUE(WaitForRow(session, 12, PagerPrompt(1, 11, total)))
      << session.terminal().Text();
  ExpectLines(session.terminal(), rows, 1, 11, PagerPrompt(1, 11, total));
  for (int y = 13; y <= 25; ++y) {
    EXPECT_EQ(RowDifferences(session.terminal(), y, {}), "") << "row " << y;
  }

  session.Type(" ");
  const std::string pageOne = PagerPrompt(1, kBulletinPageOneRows, total);
  ASSERT_TRUE(WaitForRow(session, kBulletinPageOneRows + 1, pageOne))
      << session.terminal().Text();
  session.Resize(12, 40);
  ASSERT_TRUE(WaitForRow(session, 12, narrow(PagerPrompt(12, 22, total))))
      << session.terminal().Text();
  ExpectLines(session.terminal(), rows, 12, 22,
              narrow(PagerPrompt(12, 22, total)));

  session.Resize(25, 80);
  ASSERT_TRUE(WaitForRow(session, kBulletinPageOneRows + 1, pageOne))
      << session.terminal().Text();
  ExpectLines(session.terminal(), rows, 1, kBulletinPageOneRows, pageOne);
  for (int y = kBulletinPageOneRows + 2; y <= 25; ++y) {
    EXPECT_EQ(RowDifferences(session.terminal(), y, {}), "") << "row " << y;
  }
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_TRUE(SameModes(session.Modes(), before));
  EXPECT_EQ(NotReadyForTheShell(session.terminal()), "");
}

TEST(ViewPagerTest, ADisplayOfOneScreenIsDrawnWithoutAPrompt) {
  ScratchDir dir{"view-one"};
  // The long line takes two of the display's 80-column rows, and each is
  // cut at the window's 40.
  const std::string line(100, 'x');
  const std::string file = dir.Write("ONE.BBS", "@X0EHello\r\n" + line);
  PtySession session;
  session.Resize(12, 40);
  session.Start(Viewer({file}));
  EXPECT_EQ(session.WaitForExit(), 0) << session.standardError();
  const TerminalEmulator& screen = session.terminal();
  EXPECT_EQ(RowDifferences(screen, 1, {{"Hello", colour::kYellow}}), "");
  EXPECT_EQ(RowDifferences(screen, 2, {{line, colour::kYellow}}), "");
  EXPECT_EQ(RowDifferences(screen, 3, {{line.substr(80), colour::kYellow}}),
            "");
  EXPECT_EQ(screen.CursorY(), 4);
  EXPECT_EQ(NotReadyForTheShell(screen), "");
}

// The row a short display leaves to the shell is in the terminal's own
// colours, though the display's last row filled the width in blue and
// the line feed after it scrolled in a row of the blue in force.
TEST(ViewPagerTest, AShortDisplayLeavesTheShellARowInItsOwnColours) {
  ScratchDir dir{"view-short-blue"};
  const std::string file =
      dir.Write("BLUE.BBS", "@X1F" + std::string(80, 'x') + "\r\n");
  ShellSession shell(dir.path());
  shell.Type(std::string("seq 30; LC_ALL=C.UTF-8 ") + VANDRELL_VIEW_BINARY +
             " " + file + "\r");
  ASSERT_TRUE(shell.WaitUntil([](const TerminalEmulator& t) {
    return t.RowText(t.CursorY()) == ShellSession::kShellPrompt &&
           t.Contains("xxxx");
  })) << shell.terminal().Text();
  const TerminalEmulator& screen = shell.terminal();
  EXPECT_EQ(
      RowDifferences(screen, screen.CursorY() - 1,
                     {{std::string(80, 'x'), colour::kWhite}}, colour::kBlue),
      "");
  EXPECT_EQ(RowDifferences(screen, screen.CursorY(),
                           {{ShellSession::kShellPrompt, -1}}, -1),
            "");
}

TEST(ViewPagerTest, AClearScreenClearsTheTerminalToBlackAndGoesOnAtTheTop) {
  ScratchDir dir{"view-cls"};
  // The old screen's last row is full, so the page leaves its blue behind.
  const std::string file =
      dir.Write("CLS.BBS", "@X1Eold screen" + std::string(70, '.') +
                               "\r\n@CLS@\r\n@X0Fnew screen\r\n");
  PtySession session;
  session.Start(Viewer({file}));
  // The screen is not cleared before it has been seen.
  ASSERT_TRUE(WaitForRow(session, 2, PagerPrompt(1, 1, 2)))
      << session.terminal().Text();
  EXPECT_TRUE(session.terminal().Contains("old screen"));
  session.Type(" ");
  ASSERT_TRUE(WaitForRow(session, 2, LastPrompt(2, 2, 2)))
      << session.terminal().Text();
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0) << session.standardError();
  const TerminalEmulator& screen = session.terminal();
  EXPECT_FALSE(screen.Contains("old screen")) << screen.Text();
  EXPECT_EQ(RowDifferences(screen, 1, {{"new screen", 15}}), "");
  // The prompt's row is the shell's, in the terminal's own colours.
  EXPECT_EQ(RowDifferences(screen, 2, {}, -1), "");
  for (int y = 3; y <= screen.Rows(); ++y) {
    EXPECT_EQ(RowDifferences(screen, y, {}), "") << "terminal row " << y;
  }
  EXPECT_EQ(screen.CursorY(), 2);
  EXPECT_EQ(NotReadyForTheShell(screen), "");
}

TEST(ViewPagerTest, CtrlCAtAPausePutsTheTerminalBack) {
  const GeneratedBulletin bulletin;
  PtySession session;
  const termios before = session.Modes();
  session.Start(Viewer({bulletin.path()}));
  ASSERT_TRUE(session.WaitForText("SPACE next"));
  session.Signal(SIGINT);
  EXPECT_EQ(session.WaitForExit(), 130);
  EXPECT_FALSE(session.terminal().Contains("SPACE next"));
  EXPECT_TRUE(SameModes(session.Modes(), before));
  EXPECT_EQ(NotReadyForTheShell(session.terminal()), "");
}

TEST(ViewPagerTest, CtrlZAtAPauseGivesTheShellItsTerminalUntilFg) {
  const GeneratedBulletin bulletin;
  const int total = static_cast<int>(ExpectedBulletinRows().size());
  ScratchDir dir{"view-jobs"};
  // Brought back at once with fg, or sent on with bg first: in the
  // background it reads no key, so the shell takes the line typed then.
  for (const bool viaBackground : {false, true}) {
    SCOPED_TRACE(viaBackground ? "Ctrl-Z, bg, fg" : "Ctrl-Z, fg");
    ShellSession shell(dir.path());
    shell.Type(std::string("LC_ALL=C.UTF-8 ") + VANDRELL_VIEW_BINARY + " " +
               bulletin.path() + "\r");
    ASSERT_TRUE(shell.WaitForText("SPACE next"));
    shell.Type("\x1a");
    ASSERT_TRUE(shell.WaitForText("Stopped")) << shell.terminal().Text();
    const TerminalCell pen = shell.terminal().Pen();
    EXPECT_EQ(pen.palette, -1);
    EXPECT_EQ(pen.background, -1);
    if (viaBackground) {
      shell.Type("bg\r");
      shell.Type("echo not-for-the-viewer\r");
      ASSERT_TRUE(shell.WaitUntil([](const TerminalEmulator& t) {
        return t.Text().find("\nnot-for-the-viewer") != std::string::npos;
      })) << shell.terminal().Text();
    }
    // Back in front, the page and its prompt are drawn again on a cleared
    // screen, and a key acts without Enter.
    shell.Type("fg\r");
    const std::string prompt = PagerPrompt(1, kBulletinPageOneRows, total);
    ASSERT_TRUE(shell.WaitUntil([&](const TerminalEmulator& t) {
      return !t.Contains("Stopped") && !t.Contains("fg") &&
             t.RowText(kBulletinPageOneRows + 1) == prompt;
    })) << shell.terminal().Text();
    shell.Type("x");
    ASSERT_TRUE(shell.WaitForText("END:")) << shell.terminal().Text();
    EXPECT_TRUE(shell.terminal().Contains("Megs Downloaded"));
    // Once the prompt has gone, the viewer reads no more keys.
    shell.Type("q");
    ASSERT_TRUE(shell.WaitUntil([](const TerminalEmulator& t) {
      return !t.Contains("END:");
    })) << shell.terminal().Text();
    shell.ExpectStatus("", 0);
  }
}

// Whether process `pid` has ended (a zombie has) within `seconds`.
bool EndsWithin(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField;
    std::string name;
    char state = 0;
    if (!(stat >> pidField >> name >> state) || state == 'Z') return true;
    usleep(50 * 1000);
  }
  return false;
}

// A viewer sent to the background waits for the front, but not for a
// terminal that has gone: its window closed after the shell's exit, or
// under a shell that ignores the hang-up (and passes on no SIGHUP), it
// ends rather than wait on for ever.
TEST(ViewPagerTest, AViewerInTheBackgroundEndsWithItsTerminal) {
  const GeneratedBulletin bulletin;
  ScratchDir dir{"view-gone"};
  struct Case {
    const char* what;
    const char* before;  // typed into the shell before the viewer
    bool shellExits;     // the shell is left with exit before the close
  };
  const Case cases[] = {
      {"the shell left, then its window closed", "", true},
      {"the window closed under a shell ignoring SIGHUP", "trap '' HUP; ",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellSession shell(dir.path());
    shell.Type(std::string(c.before) + "LC_ALL=C.UTF-8 " +
               VANDRELL_VIEW_BINARY + " " + bulletin.path() + "\r");
    ASSERT_TRUE(shell.WaitForText("SPACE next")) << shell.terminal().Text();
    const pid_t viewer = shell.ChildOfTheShell();
    ASSERT_GT(viewer, 0);
    shell.Type("\x1a");
    ASSERT_TRUE(shell.WaitForText("Stopped")) << shell.terminal().Text();
    shell.Type("bg\r");
    ASSERT_TRUE(shell.WaitForText("&")) << shell.terminal().Text();
    if (c.shellExits) {
      shell.Type("exit\r");
      EXPECT_EQ(shell.pty().WaitForExit(), 0);
    }
    shell.pty().HangUp();
    const bool ended = EndsWithin(viewer, 10);
    EXPECT_TRUE(ended);
    if (!ended) kill(viewer, SIGKILL);
  }
}

// A viewer ended while the shell has the terminal (stopped, or sent on
// with bg) leaves alone the line the sysop is typing.
TEST(ViewPagerTest, AViewerEndedInTheBackgroundWritesNothing) {
  const GeneratedBulletin bulletin;
  ScratchDir dir{"view-ended-behind"};
  for (const bool sentOn : {false, true}) {
    SCOPED_TRACE(sentOn ? "running in the background" : "stopped");
    ShellSession shell(dir.path());
    shell.Type(std::string("LC_ALL=C.UTF-8 ") + VANDRELL_VIEW_BINARY + " " +
               bulletin.path() + "\r");
    ASSERT_TRUE(shell.WaitForText("SPACE next")) << shell.terminal().Text();
    const pid_t viewer = shell.ChildOfTheShell();
    ASSERT_GT(viewer, 0);
    shell.Type("\x1a");
    ASSERT_TRUE(shell.WaitForText("Stopped")) << shell.terminal().Text();
    // Keys typed before the shell's prompt is back are echoed ahead of it.
    ASSERT_TRUE(shell.WaitForPrompt()) << shell.terminal().Text();
    if (sentOn) {
      shell.Type("bg\r");
      // The job's line ends with its "&", and the prompt comes below it.
      ASSERT_TRUE(shell.WaitUntil([](const TerminalEmulator& t) {
        return t.RowText(t.CursorY() - 1).ends_with("&") &&
               t.RowText(t.CursorY()) == ShellSession::kShellPrompt;
      })) << shell.terminal().Text();
    }
    shell.Type("echo kept");
    const std::string line =
        std::string(ShellSession::kShellPrompt) + " echo kept";
    ASSERT_TRUE(shell.WaitUntil([&](const TerminalEmulator& t) {
      return t.RowText(t.CursorY()) == line;
    })) << shell.terminal().Text();
    // kill %1 sends a stopped job SIGCONT after the SIGTERM.
    kill(viewer, SIGTERM);
    kill(viewer, SIGCONT);
    ASSERT_TRUE(EndsWithin(viewer, 10));
    // The shell's echo of one more key comes after all the viewer wrote.
    shell.Type("X");
    ASSERT_TRUE(shell.WaitUntil([](const TerminalEmulator& t) {
      return t.RowText(t.CursorY()).ends_with("X");
    })) << shell.terminal().Text();
    EXPECT_EQ(shell.terminal().RowText(shell.terminal().CursorY()), line + "X")
        << shell.terminal().Text();
  }
}

TEST(ViewPagerTest, APictureIsNotSentToTheTerminal) {
  const GeneratedBulletin bulletin;
  PtySession session;
  session.Start(Viewer({"--png", bulletin.path()}));
  EXPECT_EQ(session.WaitForExit(), 1);
  EXPECT_NE(session.standardError().find("give -o FILE"), std::string::npos)
      << session.standardError();
}

// The libraries a process has mapped, as /proc/PID/maps names them.
std::string MappedFiles(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  return std::string(std::istreambuf_iterator<char>(maps), {});
}

// libansilove, and the fifty libraries of images and fonts it brings, are
// loaded for a picture alone: the pager runs without them, and where the
// library is not installed a picture says what to install and the other
// modes are not hindered.
TEST(ViewFilesTest, ThePictureLibraryIsLoadedForAPictureAlone) {
  const GeneratedBulletin bulletin;
  const int total = static_cast<int>(ExpectedBulletinRows().size());
  PtySession session;
  session.Start(Viewer({bulletin.path()}));
  ASSERT_TRUE(WaitForRow(session, kBulletinPageOneRows + 1,
                         PagerPrompt(1, kBulletinPageOneRows, total)))
      << session.terminal().Text();
  const std::string mapped = MappedFiles(session.pid());
  EXPECT_NE(mapped.find("libc.so"), std::string::npos) << mapped;
  EXPECT_EQ(mapped.find("libansilove"), std::string::npos) << mapped;
  EXPECT_EQ(mapped.find("libgd"), std::string::npos) << mapped;
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);

  ScratchDir dir{"view-no-ansilove"};
  FaultInjection faults({.missingLibrary = "libansilove.so.1"});
  const std::string picture = dir.Path("top15.png");
  const ProcessResult png = RunHeadlessRestricted(
      Viewer({"--png", "-o", picture, bulletin.path()}), faults.Restriction());
  EXPECT_EQ(png.exitCode, 2);
  EXPECT_TRUE(png.standardError.starts_with(
      "vandrell-view: " + bulletin.path() +
      ": pictures need libansilove (Debian's libansilove1), which could not "
      "be loaded: "))
      << png.standardError;
  EXPECT_TRUE(EntriesOf(dir.path()).empty());
  const std::string text = dir.Path("top15.txt");
  const ProcessResult page = RunHeadlessRestricted(
      Viewer({"--text", "-o", text, bulletin.path()}), faults.Restriction());
  EXPECT_EQ(page.exitCode, 0) << page.standardError;
  EXPECT_EQ(ReadFile(text),
            TextOfPages(ExpectedBulletinRows(), kBulletinPageOneRows));
}

struct CommandLineCase {
  std::vector<std::string> arguments;
  const char* says;
};

TEST(ViewCommandLineTest, AWrongCommandLineExitsWithOne) {
  const CommandLineCase cases[] = {
      {{}, "no display file given"},
      {{"A.BBS", "B.BBS"}, "one display file at a time"},
      {{"--colour", "A.BBS"}, "unknown option --colour"},
      {{"--html", "--png", "A.BBS"}, "choose one of"},
      {{"A.BBS", "-o"}, "option -o needs a file name"},
      {{"-o", "a", "--output=b", "A.BBS"}, "only one output file"},
      {{"--output=", "A.BBS"}, "the output file name is empty"},
      {{"--title", "Top", "--png", "-o", "a.png", "A.BBS"},
       "--title is for --html"},
      {{"--html", "A.BBS", "--title"}, "option --title needs a text"},
      {{"--html", "--title=a", "--title", "b", "A.BBS"}, "only one title"},
      {{"--html", "--title=J\xF6rg", "A.BBS"}, "the title is not UTF-8 text"},
  };
  for (const CommandLineCase& c : cases) {
    const ProcessResult run = RunHeadless(Viewer(c.arguments));
    EXPECT_EQ(run.exitCode, 1) << c.says;
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_TRUE(
        run.standardError.starts_with(std::string("vandrell-view: ") + c.says))
        << run.standardError;
    EXPECT_NE(run.standardError.find("--help"), std::string::npos);
  }
}

TEST(ViewCommandLineTest, HelpAndVersion) {
  const ProcessResult help = RunHeadless(Viewer({"--help"}));
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.standardOutput.starts_with(
      "Usage: vandrell-view [--ansi | --text | --html | --png] [--title TEXT]\n"
      "                     [-o FILE] DISPLAY-FILE\n"))
      << help.standardOutput;
  // Every mode has its line, and no line is wider than a terminal.
  for (const ViewModeEntry& mode : ViewModes()) {
    EXPECT_NE(help.standardOutput.find("\n  " + std::string(mode.flag) + " "),
              std::string::npos)
        << mode.flag;
  }
  for (std::size_t at = 0, end; at < help.standardOutput.size(); at = end + 1) {
    end = help.standardOutput.find('\n', at);
    EXPECT_LE(end - at, 79u) << help.standardOutput.substr(at, end - at);
  }
  const ProcessResult version = RunHeadless(Viewer({"--version", "X.BBS"}));
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.standardOutput, "vandrell-view v2.0\n");
  // Printing them is all such a run does: a full disk fails it.
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const ProcessResult full = RunHeadlessRestricted(
        Viewer({option}), Redirected(STDOUT_FILENO, "/dev/full", O_WRONLY));
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.standardError,
              "vandrell-view: writing standard output: No space left on "
              "device\n");
  }
}

TEST(ViewFilesTest, AFileThatCannotBeReadExitsWithTwo) {
  ScratchDir dir{"view-files"};
  const std::string missing = dir.Path("NOPE.BBS");
  const std::string large =
      dir.Write("LARGE.BBS", std::string(4 * 1024 * 1024 + 1, 'x'));
  // Controls in a name are shown escaped: C0 and C1, raw or in UTF-8.
  const std::string controls = dir.Path(
      "NOPE\x1B[2J\x9B"
      "31m\xC2\x85\n.BBS");
  const std::pair<std::string, std::string> cases[] = {
      {missing, missing + ": No such file or directory"},
      {controls,
       dir.Path("NOPE^[[2JM-^[31mM-^E^J.BBS") + ": No such file or directory"},
      {dir.path(), dir.path() + ": Is a directory"},
      {large, large + ": larger than 4 MiB, which no display file is"},
  };
  for (const auto& [file, says] : cases) {
    for (const ViewModeEntry& mode : ViewModes()) {
      const ProcessResult run = RunHeadless(
          Viewer({std::string(mode.flag), "-o", dir.Path("out"), file}));
      EXPECT_EQ(run.exitCode, 2) << mode.flag << " " << file;
      EXPECT_EQ(run.standardError, "vandrell-view: " + says + "\n");
      EXPECT_EQ(run.standardOutput, "");
    }
  }
  // Nothing was made for the output.
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"LARGE.BBS"}));
}

TEST(ViewFilesTest, TheOutputIsReplacedWholeAndKeepsItsMode) {
  const GeneratedBulletin bulletin;
  ScratchDir dir{"view-output"};
  const std::string out = dir.Write("top15.txt", std::string(20000, 'x'), 0640);
  const ProcessResult run =
      RunHeadless(Viewer({"--text", "-o", out, bulletin.path()}));
  EXPECT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(ReadFile(out),
            TextOfPages(ExpectedBulletinRows(), kBulletinPageOneRows));
  struct stat info {};
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(EntriesOf(dir.path()), std::vector<std::string>{"top15.txt"});
}

TEST(ViewFilesTest, DevStdoutInAPipeIsStandardOutput) {
  // `vandrell-view --html -o /dev/stdout TOP15.BBS | ...`: the same page as
  // without -o, through /proc's link to the pipe.
  const GeneratedBulletin bulletin;
  const ProcessResult plain = RunHeadless(Viewer({"--html", bulletin.path()}));
  ASSERT_EQ(plain.exitCode, 0) << plain.standardError;
  for (const char* path : {"-", "/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(path);
    const ProcessResult run =
        RunHeadless(Viewer({"--html", "-o", path, bulletin.path()}));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(run.standardOutput, plain.standardOutput);
  }
}

TEST(ViewFilesTest, TheOutputIsNeverTheDisplayFileItself) {
  // However -o names the display file (as written, through a link, by a
  // second name, as standard output redirected to it), it is refused and
  // the display file kept.
  const GeneratedBulletin bulletin;
  ScratchDir dir{"view-self"};
  const std::string in = dir.Write("TOP15.BBS", ReadFile(bulletin.path()));
  const std::string original = ReadFile(in);
  ASSERT_EQ(::symlink(in.c_str(), dir.Path("link.html").c_str()), 0);
  ASSERT_EQ(::link(in.c_str(), dir.Path("second.html").c_str()), 0);
  struct Case {
    std::string output;
    ChildRestriction restriction;
  };
  const Case cases[] = {
      {in, {}},
      {dir.Path("./TOP15.BBS"), {}},
      {dir.Path("link.html"), {}},
      {dir.Path("second.html"), {}},
      {"/dev/stdout", Redirected(1, in, O_WRONLY | O_APPEND)},
      {"-", Redirected(1, in, O_WRONLY | O_APPEND)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const ProgramRun run = Viewer({"--html", "-o", c.output, in});
    const ProcessResult result = c.restriction
                                     ? RunHeadlessRestricted(run, c.restriction)
                                     : RunHeadless(run);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.standardError.starts_with("vandrell-view: writing "))
        << result.standardError;
    EXPECT_TRUE(result.standardError.ends_with(
        ": it is the display file " + in + ", which it cannot replace\n"))
        << result.standardError;
    EXPECT_EQ(ReadFile(in), original);
  }
  EXPECT_EQ(
      EntriesOf(dir.path()),
      (std::vector<std::string>{"TOP15.BBS", "link.html", "second.html"}));
}

TEST(ViewFilesTest, AFailedWriteLeavesTheOldFileAndNothingBeside) {
  const GeneratedBulletin bulletin;
  ScratchDir dir{"view-full"};
  const std::string out = dir.Write("top15.html", "yesterday's page");
  // `ulimit -f` lets only 100 bytes of the page reach the disk.
  const ProcessResult run = RunHeadlessRestricted(
      Viewer({"--html", "-o", out, bulletin.path()}), UlimitFileSize(100));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.standardError,
            "vandrell-view: writing " + out + ": File too large\n");
  EXPECT_EQ(ReadFile(out), "yesterday's page");
  EXPECT_EQ(EntriesOf(dir.path()), std::vector<std::string>{"top15.html"});

  const ProcessResult nowhere = RunHeadless(Viewer(
      {"--html", "-o", dir.Path("no/such/dir/top15.html"), bulletin.path()}));
  EXPECT_EQ(nowhere.exitCode, 2);
  EXPECT_EQ(nowhere.standardError, "vandrell-view: opening the directory " +
                                       dir.Path("no") +
                                       ": No such file or directory\n");
}

TEST(ViewFilesTest, AnotherUsersLinkInASharedDirectoryIsNotWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, beside another user";
  const GeneratedBulletin bulletin;
  // The web directory is one everybody may write, as /tmp; 'nobody' plants
  // a link to another user's file at the page's name.
  ScratchDir shared{"view-shared", 01777, kEveryonesTmp};
  ScratchDir elsewhere{"view-victim", 0755, kEveryonesTmp};
  const std::string victim = elsewhere.Write("victim", "not a web page", 0640);
  ASSERT_EQ(::chown(victim.c_str(), 4321, 4321), 0);
  const std::string page = shared.Path("top15.html");
  ASSERT_NO_FATAL_FAILURE(PlantLinkAsNobody(victim, page));

  const ProcessResult run =
      RunHeadless(Viewer({"--html", "-o", page, bulletin.path()}));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.standardError,
            "vandrell-view: " + page + " is a link of user nobody in " +
                shared.path() +
                ", a sticky directory every user may write: make the link "
                "yours (chown -h) or name the file itself\n");
  EXPECT_EQ(ReadFile(victim), "not a web page");
  EXPECT_EQ(EntriesOf(shared.path()), std::vector<std::string>{"top15.html"});
  EXPECT_EQ(EntriesOf(elsewhere.path()), std::vector<std::string>{"victim"});

  // The runner's own link there leads to the page as it always did.
  ASSERT_EQ(::unlink(page.c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), page.c_str()), 0);
  const ProcessResult own =
      RunHeadless(Viewer({"--text", "-o", page, bulletin.path()}));
  EXPECT_EQ(own.exitCode, 0) << own.standardError;
  EXPECT_NE(ReadFile(victim).find("Top 15 Users"), std::string::npos);
  struct stat info {};
  EXPECT_EQ(::lstat(page.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(ViewFilesTest, AnotherUsersLinkToARootOnlyFileIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, beside another user";
  // nobody's own directory in one everybody may write, and its link there
  // to a display file only root may read: shown as root, it would put
  // root's bytes on the web page.
  ScratchDir shared{"view-read", 01777, kEveryonesTmp};
  ScratchDir root{"view-root", 0700, kEveryonesTmp};
  const std::string secret =
      root.Write("SECRET.BBS", "@X0FROOTSECRET\r\n@MOREON@", 0600);
  ASSERT_NO_FATAL_FAILURE(AsNobody(
      shared.path(), "mkdir SUB && ln -s " + secret + " SUB/TOP15.BBS"));
  const std::string link = shared.Path("SUB/TOP15.BBS");
  for (const ViewModeEntry& mode : ViewModes()) {
    SCOPED_TRACE(mode.flag);
    const ProcessResult run = RunHeadless(
        Viewer({std::string(mode.flag), "-o", shared.Path("SUB/page"), link}));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.standardError,
              "vandrell-view: " + link + ": " + link +
                  " is a link of user nobody to a file of root: make the link "
                  "yours (chown -h) or name the file itself\n");
    EXPECT_EQ(run.standardOutput, "");
  }
  EXPECT_EQ(EntriesOf(shared.Path("SUB")),
            std::vector<std::string>{"TOP15.BBS"});
}

TEST(ViewFilesTest, AFailedFlushAfterTheRenameStillExitsZero) {
  const GeneratedBulletin bulletin;
  ScratchDir dir{"view-flush"};
  const std::string out = dir.Write("top15.txt", "yesterday's page");
  FaultInjection faults({.directoryFlushError = EIO});
  const ProcessResult run = RunHeadlessRestricted(
      Viewer({"--text", "-o", out, bulletin.path()}), faults.Restriction());
  // The new page is what readers see, so the run did its work; it warns
  // of what may still undo it.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFile(out),
            TextOfPages(ExpectedBulletinRows(), kBulletinPageOneRows));
  EXPECT_EQ(run.standardError,
            "vandrell-view: warning: flushing the directory of " + out +
                ": Input/output error; " + out +
                " is in place, but a crash before the disk catches up may "
                "bring the old one back\n");
  EXPECT_EQ(EntriesOf(dir.path()), std::vector<std::string>{"top15.txt"});
}

// Under systemd, whose journal is standard error (JOURNAL_STREAM names
// it), each line carries its priority, so that `journalctl -p warning`
// finds what the viewer says of a unit's ExecStartPost=.
TEST(ViewFilesTest, TheJournalGetsTheErrorAndWarningPriorities) {
  const GeneratedBulletin bulletin;
  ScratchDir dir{"view-journal"};
  const std::string missing = dir.Path("NOPE.BBS");
  const std::string out = dir.Path("top15.html");
  FaultInjection faults({.directoryFlushError = EIO});
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    ChildRestriction then;
    int exitCode;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"a file that cannot be read",
       {"--html", "-o", out, missing},
       {},
       2,
       "<3>vandrell-view: " + missing + ": No such file or directory\n"},
      {"a wrong command line",
       {"--nosuch", missing},
       {},
       1,
       "<3>vandrell-view: unknown option --nosuch\n"
       "<3>vandrell-view: Try 'vandrell-view --help' for more.\n"},
      {"a page in place whose directory was not flushed",
       {"--html", "-o", out, bulletin.path()},
       faults.Restriction(),
       0,
       "<4>vandrell-view: warning: flushing the directory of " + out +
           ": Input/output error; " + out +
           " is in place, but a crash before the disk catches up may bring "
           "the old one back\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult run = RunHeadlessRestricted(
        Viewer(c.arguments), JournalStreamIs(STDERR_FILENO, c.then));
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.standardError, c.says);
  }
}

TEST(ViewFilesTest, GarbageGivesAPictureInEveryMode) {
  ScratchDir dir{"view-garbage"};
  const std::string file = dir.Write("GARBAGE.BBS", Garbage());
  for (const ViewModeEntry& mode : ViewModes()) {
    const std::string flag(mode.flag);
    const std::string out = dir.Path("out" + flag);
    const ProcessResult run = RunHeadless(Viewer({flag, "-o", out, file}));
    EXPECT_EQ(run.exitCode, 0) << flag << ": " << run.standardError;
    EXPECT_FALSE(ReadFile(out).empty()) << flag;
  }
  EXPECT_TRUE(ReadFile(dir.Path("out--png")).starts_with("\x89PNG\r\n\x1a\n"));
}

}  // namespace
