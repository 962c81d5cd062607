// vandrell-view as a process: the bulletin the real vandrell writes, shown
// on a terminal (libvterm) and as text, the pauses on a pseudo-terminal,
// the command line, and files that cannot be read or written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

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

// Where terminal row y differs from `row`: its text, the colour of every
// character that shows, and the background (black unless told) in all 80
// columns.
std::string RowDifferences(const TerminalEmulator& terminal, int y,
                           const Row& row, int background = 0) {
  std::string differences;
  if (terminal.RowText(y) != RowText(row)) {
    differences += "text \"" + terminal.RowText(y) + "\", expected \"" +
                   RowText(row) + "\"; ";
  }
  const std::vector<Piece> cells = CellsOf(row);
  for (int x = 1; x <= 80; ++x) {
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
  const GeneratedBulletin bulletin;
  for (const PauseCase& c : kPauseCases) {
    SCOPED_TRACE(c.what);
    PtySession session;
    const termios before = session.Modes();
    session.Start(Viewer({bulletin.path()}));
    ASSERT_TRUE(session.WaitForText("Press any key to continue"));
    // Page 1 stands from the top, the prompt in the row below it.
    ExpectRows(session.terminal(), 1, rows, 0, kBulletinPageOneRows);
    session.Type(c.keys);
    EXPECT_EQ(session.WaitForExit(), 0);
    const TerminalEmulator& screen = session.terminal();
    EXPECT_FALSE(screen.Contains("Press any key"));
    EXPECT_EQ(screen.CursorX(), 1);
    if (c.goesOn) {
      // Page 2 went on in the prompt's row and scrolled page 1 up: the
      // last 24 rows of the display stand in rows 1 to 24.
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

TEST(ViewPagerTest, AClearScreenClearsTheTerminalToBlackAndGoesOnAtTheTop) {
  ScratchDir dir{"view-cls"};
  // The old screen's last row is full, so the page leaves its blue behind.
  const std::string file =
      dir.Write("CLS.BBS", "@X1Eold screen" + std::string(70, '.') +
                               "\r\n@CLS@\r\n@X0Fnew screen\r\n");
  PtySession session;
  session.Start(Viewer({file}));
  EXPECT_EQ(session.WaitForExit(), 0) << session.standardError();
  const TerminalEmulator& screen = session.terminal();
  EXPECT_FALSE(screen.Contains("old screen")) << screen.Text();
  EXPECT_EQ(RowDifferences(screen, 1, {{"new screen", 15}}), "");
  for (int y = 2; y <= screen.Rows(); ++y) {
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
  ASSERT_TRUE(session.WaitForText("Press any key to continue"));
  session.Signal(SIGINT);
  EXPECT_EQ(session.WaitForExit(), 130);
  EXPECT_FALSE(session.terminal().Contains("Press any key"));
  EXPECT_TRUE(SameModes(session.Modes(), before));
  EXPECT_EQ(NotReadyForTheShell(session.terminal()), "");
}

TEST(ViewPagerTest, CtrlZAtAPauseGivesTheShellItsTerminalUntilFg) {
  const GeneratedBulletin bulletin;
  ScratchDir dir{"view-jobs"};
  // Brought back at once with fg, or sent on with bg first: in the
  // background it reads no key, so the shell takes the line typed then.
  for (const bool viaBackground : {false, true}) {
    SCOPED_TRACE(viaBackground ? "Ctrl-Z, bg, fg" : "Ctrl-Z, fg");
    ShellSession shell(dir.path());
    shell.Type(std::string("LC_ALL=C.UTF-8 ") + VANDRELL_VIEW_BINARY + " " +
               bulletin.path() + "\r");
    ASSERT_TRUE(shell.WaitForText("Press any key to continue"));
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
    ASSERT_TRUE(shell.WaitUntil([](const TerminalEmulator& t) {
      return !t.Contains("Stopped") && !t.Contains("fg") &&
             t.RowText(kBulletinPageOneRows + 1) ==
                 "Press any key to continue (Q or ESC stops)";
    })) << shell.terminal().Text();
    shell.Type("x");
    ASSERT_TRUE(shell.WaitForText("Megs Downloaded"))
        << shell.terminal().Text();
    shell.ExpectStatus("", 0);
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
  for (const char* path : {"/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(path);
    const ProcessResult run =
        RunHeadless(Viewer({"--html", "-o", path, bulletin.path()}));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(run.standardOutput, plain.standardOutput);
  }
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
  EXPECT_EQ(run.standardError, "vandrell-view: following another user's link " +
                                   page + ": Permission denied\n");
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

TEST(ViewFilesTest, AFailedFlushAfterTheRenameStillExitsZero) {
  const GeneratedBulletin bulletin;
  ScratchDir dir{"view-flush"};
  const std::string out = dir.Write("top15.txt", "yesterday's page");
  FaultInjection faults({.directoryFlushError = EIO});
  const ProcessResult run = RunHeadlessRestricted(
      Viewer({"--text", "-o", out, bulletin.path()}), faults.Restriction());
  // The new page is what readers see, so the run did its work; it says
  // what may still undo it.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFile(out),
            TextOfPages(ExpectedBulletinRows(), kBulletinPageOneRows));
  EXPECT_NE(run.standardError.find(": Input/output error\n"), std::string::npos)
      << run.standardError;
  EXPECT_NE(run.standardError.find(out + " is in place; a crash"),
            std::string::npos)
      << run.standardError;
  EXPECT_EQ(EntriesOf(dir.path()), std::vector<std::string>{"top15.txt"});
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
