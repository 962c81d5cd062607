// The program as a process: the command line, the two ways it reports
// (terminal or standard output), Ctrl-C and the other stop signals, a
// terminal that hangs up, and the terminal's modes on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/headless_run.h"
#include "testing/lock_holder.h"
#include "testing/pty_session.h"
#include "testing/scratch_dir.h"
#include "testing/user_file_builder.h"

namespace {

using std::chrono::seconds;

const std::string kBadCommandLineReport =
    "Vandrell\n"
    "Error Code 1.\n"
    "Incorrect Syntax.\n"
    "Syntax: VANDRELL <CFG File>\n"
    "Ex.  VANDRELL VANDRELL.CFG\n";

// Command lines without exactly one name.  Options come before the
// configuration's name: after it, "-h" is a second name.
struct BadArguments {
  std::vector<std::string> arguments;
  std::string says;  // on standard error
};
const BadArguments kNoName = {
    {}, "vandrell: no configuration file named; see vandrell --help\n"};
const std::string kTwoNames =
    "vandrell: expected one configuration file, got 2 names; see vandrell "
    "--help\n";
const std::vector<BadArguments> kBadArguments = {
    kNoName,
    {{"one.cfg", "two.cfg"}, kTwoNames},
    {{"one.cfg", "-h"}, kTwoNames},
    {{"--"}, kNoName.says}};

TEST(MainTest, WithoutATerminalABadCommandLineIsReportedOnStandardOutput) {
  for (const BadArguments& bad : kBadArguments) {
    SCOPED_TRACE(bad.arguments.size());
    const ProcessResult result =
        RunHeadless({VANDRELL_BINARY, bad.arguments, ""});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput, kBadCommandLineReport);
    EXPECT_EQ(result.standardError, bad.says);
  }
}

// With standard output redirected the screen is still shown; with
// standard error on the terminal its line comes below the report.
TEST(MainTest, OnATerminalABadCommandLineIsReportedOnTheScreen) {
  for (const bool errorsOnTerminal : {false, true}) {
    for (const BadArguments& bad : kBadArguments) {
      SCOPED_TRACE(bad.arguments.size());
      PtySession session;
      const termios before = session.Modes();
      if (errorsOnTerminal) {
        session.Start({VANDRELL_BINARY, bad.arguments, ""},
                      StandardOutput::Pipe, StandardErrorOnTheTerminal());
      } else {
        session.Start({VANDRELL_BINARY, bad.arguments, ""});
      }
      EXPECT_EQ(session.WaitForExit(), 1);
      const TerminalEmulator& screen = session.terminal();
      // The report starts where the cursor stood, the top row of a fresh
      // terminal, and ends at the start of the next row.
      EXPECT_EQ(screen.Text(),
                kBadCommandLineReport + (errorsOnTerminal ? bad.says : ""));
      EXPECT_EQ(screen.RowText(1), "Vandrell");
      EXPECT_EQ(ConsoleColourOf(screen.At(1, 1)), 1);
      EXPECT_EQ(ConsoleColourOf(screen.At(2, 1)), 9);
      EXPECT_EQ(ConsoleColourOf(screen.At(1, 2)), 12);
      EXPECT_EQ(ConsoleColourOf(screen.At(1, 4)), 7);
      EXPECT_EQ(ConsoleColourOf(screen.At(18, 4)), 15);
      EXPECT_EQ(screen.Bells(), 1);
      EXPECT_EQ(screen.CursorX(), 1);
      EXPECT_EQ(screen.CursorY(), errorsOnTerminal ? 7 : 6);
      // What the report writes is on the PC's black, on a light theme too;
      // the rest of the terminal keeps its own background.
      EXPECT_EQ(screen.At(1, 1).background, 0);
      EXPECT_EQ(screen.At(26, 5).background, 0);
      EXPECT_EQ(screen.At(40, 1).background, -1);
      EXPECT_EQ(screen.At(1, 7).background, -1);
      EXPECT_EQ(NotReadyForTheShell(screen), "");
      EXPECT_EQ(session.standardOutput(), "");
      EXPECT_EQ(session.standardError(), errorsOnTerminal ? "" : bad.says);
      EXPECT_TRUE(SameModes(session.Modes(), before));
    }
  }
}

// The terminal is never asked where its cursor stands: output before the
// screen is cleared goes where the cursor is.  So a terminal that never
// answers such a question costs nothing, and one that answers late leaves
// no answer for the shell to read as typed keys ("1R" on its command line).
TEST(MainTest, ATerminalThatAnswersLateOrNeverCostsNothingAndLeavesNothing) {
  using std::chrono::milliseconds;
  for (const milliseconds delay : {milliseconds(-1), milliseconds(600)}) {
    SCOPED_TRACE(delay.count() < 0 ? "never answers" : "answers 600 ms late");
    PtySession session;
    std::vector<std::thread> answers;
    session.terminal().SetAnswerHandler([&](std::string_view bytes) {
      if (delay.count() < 0) return;
      answers.emplace_back([&session, delay, answer = std::string(bytes)] {
        std::this_thread::sleep_for(delay);
        session.Type(answer);
      });
    });
    // The shell has written nine rows; its cursor is on the tenth.
    for (int row = 1; row <= 9; ++row) {
      session.terminal().Write("$ command " + std::to_string(row) + "\r\n");
    }
    const auto start = std::chrono::steady_clock::now();
    session.Start({VANDRELL_BINARY, {}, ""});
    EXPECT_EQ(session.WaitForExit(), 1);
    EXPECT_LE(std::chrono::steady_clock::now() - start, milliseconds(600));
    for (std::thread& answer : answers) answer.join();
    const TerminalEmulator& screen = session.terminal();
    EXPECT_EQ(screen.RowText(9), "$ command 9");
    EXPECT_EQ(screen.RowText(10), "Vandrell");
    EXPECT_EQ(screen.RowText(11), "Error Code 1.");
    EXPECT_EQ(screen.CursorY(), 15);
    EXPECT_EQ(session.QueuedInput(), 0);
  }
}

// A CP437 letter in a path (0x8E, Ä) goes out as the locale's character
// set has it: as itself in UTF-8, as the nearest character or '?' in an
// ASCII or Latin-1 terminal, one byte that keeps the layout, never a byte
// 0x80-0x9F that such a terminal takes as a control.  The same holds for
// a headless run's standard output.
TEST(MainTest, GlyphsGoOutInTheLocalesCharacterSet) {
  struct Case {
    const char* locale;
    std::string letter;  // how the terminal shows 0x8E
  };
  const std::string argument = "K\x8eSE";
  for (const Case& c : {Case{"C", "?"}, Case{"C.UTF-8", "\xc3\x84"}}) {
    SCOPED_TRACE(c.locale);
    const ProgramRun run{
        "/usr/bin/env",
        {std::string("LC_ALL=") + c.locale, VANDRELL_BINARY, argument},
        ""};
    const std::string shown = "Could not locate K" + c.letter + "SE.CFG.";
    PtySession session;
    session.Start(run);
    EXPECT_EQ(session.WaitForExit(), 3);
    EXPECT_EQ(session.terminal().RowText(3), shown);
    const ProcessResult headless = RunHeadless(run);
    EXPECT_EQ(headless.exitCode, 3);
    EXPECT_NE(headless.standardOutput.find(shown + "\n"), std::string::npos)
        << headless.standardOutput;
    if (c.letter.size() == 1) {
      for (const std::string* bytes :
           {&session.terminalBytes(), &headless.standardOutput}) {
        EXPECT_EQ(std::count_if(bytes->begin(), bytes->end(),
                                [](char b) {
                                  return static_cast<unsigned char>(b) > 0x7F;
                                }),
                  0);
      }
    }
  }
}

TEST(MainTest, HelpAndVersionPrintOnStandardOutput) {
  // --help wins over the other options and over a name after it.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"},
        {"-h"},
        {"--version", "-h"},
        {"--help", "vandrell.cfg"}}) {
    SCOPED_TRACE(arguments[0]);
    const ProcessResult result = RunHeadless({VANDRELL_BINARY, arguments, ""});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.standardOutput.starts_with(
        "Vandrell v2.0 - top-15 bulletin maker for TriBBS\n"
        "\n"
        "Usage: vandrell [OPTION]... CONFIG\n"))
        << result.standardOutput;
    for (const char* line :
         {"\n  -h, --help    show this help and exit\n",
          "\n  --            end of the options: a name beginning with '-' "
          "follows\n",
          "\nExit codes:\n  0      the bulletin was written\n",
          "\n  255    aborted\n"
          "  other  the system's error number of an unexpected failure\n"}) {
      EXPECT_NE(result.standardOutput.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(result.standardError, "");
  }
  const ProcessResult result =
      RunHeadless({VANDRELL_BINARY, {"--version"}, ""});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "Vandrell v2.0\n");
  EXPECT_EQ(result.standardError, "");
}

// What --help, --version and --check print is all they do: a standard
// output that takes none of it (a full disk) is a failure, told on
// standard error with the system's number as the code; a reader that
// stopped reading (`| head`) leaves the code as it was.
TEST(MainTest, PrintingThatStandardOutputRefusesIsAFailure) {
  BbsTree bbs{"full-stdout"};
  bbs.WriteConfig({});
  bbs.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 3}));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"},
        {"--version"},
        {"--check", "vandrell"}}) {
    SCOPED_TRACE(arguments[0]);
    const ProgramRun program{VANDRELL_BINARY, arguments, bbs.dir().path()};
    const ProcessResult full = RunHeadlessRestricted(
        program, Redirected(STDOUT_FILENO, "/dev/full", O_WRONLY));
    EXPECT_EQ(full.exitCode, ENOSPC);
    EXPECT_EQ(full.standardError,
              "vandrell: writing standard output: No space left on "
              "device\n");
    const ProcessResult gone =
        RunHeadlessRestricted(program, StandardOutputToClosedPipe());
    EXPECT_EQ(gone.exitCode, 0);
    EXPECT_EQ(gone.standardError, "");
  }
  EXPECT_FALSE(std::filesystem::exists(bbs.BulletinPath()));
}

// A mistyped option is not taken for a configuration file's name: it is
// named on standard error, nothing is looked for, and the run ends as a
// wrong command line does.
TEST(MainTest, AnUnknownOptionIsNamedOnStandardError) {
  ScratchDir dir{"options"};
  // Were it taken for a name, "--hlep" would find this file.
  dir.Write("--HLEP.CFG", "");
  struct Case {
    std::vector<std::string> arguments;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--hlep"}, "unknown option '--hlep'"},
      {{"--hlep", "vandrell.cfg"}, "unknown option '--hlep'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-"}, "unknown option '-'"},
      {{"--versio"}, "unknown option '--versio'"},
      {{"--help=yes"}, "option '--help' takes no argument"},
      // An empty name is no file's: "" would be taken for the directory
      // vandrell runs in.
      {{"--json=", "vandrell.cfg"}, "option '--json' needs an argument, FILE"},
      {{"--json", "", "vandrell.cfg"},
       "option '--json' needs an argument, FILE"},
      {{"--version", "--", "-h", "--hlep"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const ProcessResult result =
        RunHeadless({VANDRELL_BINARY, c.arguments, dir.path()});
    if (c.says.empty()) {
      // After "--" nothing is an option; --version needs no name.
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(result.standardError, "");
      continue;
    }
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "vandrell: " + c.says +
                                        "\n"
                                        "vandrell: Try 'vandrell --help'.\n");
  }
}

// A small BBS in a directory of its own: the configuration and a user
// file of a few records.
class BbsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs_.WriteConfig({.nameMode = "A"});
    UserFileBuilder users;
    users.AddMany(3, [](int i) {
      return TestUser{.name = "USER " + std::to_string(i),
                      .alias = "ALIAS " + std::to_string(i),
                      .calls = static_cast<std::int16_t>(i)};
    });
    bbs_.WriteUsers(users);
  }

  bool BulletinWritten() const {
    return std::filesystem::exists(bbs_.BulletinPath());
  }

  BbsTree bbs_{"main"};
};

// On a terminal, but with both standard streams redirected (">log 2>&1",
// a pipe): the words go where they were sent, as under cron, and nothing
// is drawn on the terminal or read from it.
TEST_F(BbsRun, WithBothStreamsRedirectedTheRunIsHeadless) {
  const std::string log = bbs_.dir().Path("log");
  const std::function<void()> intoTheLog = [log] {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, 1) != 1 || ::dup2(fd, 2) != 2) _exit(125);
    ::close(fd);
  };
  // A failed run: the log holds the report, then the reason.
  std::filesystem::rename(bbs_.ConfigPath(), bbs_.dir().Path("other.cfg"));
  {
    PtySession session;
    session.Start(bbs_.Run(), StandardOutput::Terminal, intoTheLog);
    EXPECT_EQ(session.WaitForExit(), 3);
    EXPECT_EQ(session.terminalBytes(), "");
    EXPECT_EQ(ReadFile(log),
              "Vandrell\n"
              "Error Code 3.\n"
              "Could not locate VANDRELL.CFG.\n"
              "Make sure that you specify the complete path to your "
              "configuration\n"
              "file if it does not reside in the correct directory.\n"
              "vandrell: cannot find the configuration file vandrell or "
              "vandrell.CFG: " +
                  bbs_.dir().Path("vandrell.CFG") +
                  ": No such file or directory\n");
  }
  // A pipe for each: the screen on standard output, the reason apart.
  {
    PtySession session;
    session.Start(bbs_.Run(), StandardOutput::Pipe);
    EXPECT_EQ(session.WaitForExit(), 3);
    EXPECT_EQ(session.terminalBytes(), "");
    EXPECT_TRUE(session.standardOutput().starts_with("Vandrell\nError Code 3."))
        << session.standardOutput();
    EXPECT_TRUE(session.standardError().starts_with(
        "vandrell: cannot find the configuration file "))
        << session.standardError();
  }
  // A run that succeeds says nothing, and an ESC typed ahead is not read:
  // it is left for the shell.
  std::filesystem::rename(bbs_.dir().Path("other.cfg"), bbs_.ConfigPath());
  {
    PtySession session;
    termios modes = session.Modes();
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    session.SetModes(modes);
    session.Type("\x1b");
    session.Start(bbs_.Run(), StandardOutput::Terminal, intoTheLog);
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(session.terminalBytes(), "");
    EXPECT_EQ(ReadFile(log), "");
    EXPECT_EQ(session.QueuedInput(), 1);
    EXPECT_TRUE(BulletinWritten());
  }
}

TEST_F(BbsRun, AConfigurationNamedWithADashComesAfterTheEndOfTheOptions) {
  std::filesystem::rename(bbs_.ConfigPath(), bbs_.dir().Path("-odd.cfg"));
  const ProcessResult result =
      RunHeadless({VANDRELL_BINARY, {"--", "-odd"}, bbs_.dir().path()});
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  EXPECT_EQ(result.standardError, "");
  EXPECT_TRUE(BulletinWritten());
}

TEST_F(BbsRun, AStopSignalShowsCaretCAndEndsWith255) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    // A BBS node holds the user file, so the run sits waiting for it.
    LockHolder node(bbs_.UsersPath(), LockKind::WholeFileWrite);
    PtySession session;
    const termios before = session.Modes();
    session.Start(bbs_.Run());
    ASSERT_TRUE(session.WaitForText("Waiting for file access..."));
    session.Signal(sig);
    EXPECT_EQ(session.WaitForExit(seconds(10)), 255);
    EXPECT_EQ(session.terminal().RowText(1), "Waiting for file access...^C");
    EXPECT_EQ(session.terminal().CursorY(), 2);
    EXPECT_EQ(session.terminal().CursorX(), 1);
    EXPECT_EQ(session.standardError(), "");
    EXPECT_TRUE(SameModes(session.Modes(), before));
    EXPECT_FALSE(BulletinWritten());
  }
}

// True once process `pid` has `path` open.
bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
  }
  return false;
}

// A configuration through a named pipe waits for the pipe's writer, as any
// reader does, and a stop ends that wait as it ends any other.
TEST_F(BbsRun, AStopEndsTheWaitForAConfigurationPipesWriter) {
  std::filesystem::remove(bbs_.ConfigPath());
  ASSERT_EQ(::mkfifo(bbs_.ConfigPath().c_str(), 0600), 0);
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    PtySession session;
    const termios before = session.Modes();
    session.Start(bbs_.Run());
    ASSERT_TRUE(session.WaitUntil([&](const TerminalEmulator&) {
      return HasOpen(session.pid(), bbs_.ConfigPath());
    }));
    session.Signal(sig);
    EXPECT_EQ(session.WaitForExit(seconds(10)), 255);
    EXPECT_EQ(session.terminal().RowText(1), "^C") << session.terminal().Text();
    EXPECT_EQ(session.standardError(), "");
    EXPECT_TRUE(SameModes(session.Modes(), before));
    EXPECT_EQ(NotReadyForTheShell(session.terminal()), "");
    EXPECT_FALSE(BulletinWritten());
  }
}

TEST_F(BbsRun, ATerminalThatHangsUpDoesNotHoldTheRun) {
  LockHolder node(bbs_.UsersPath(), LockKind::WholeFileWrite);
  PtySession session;
  session.Start(bbs_.Run());
  ASSERT_TRUE(session.WaitForText("Waiting for file access..."));
  session.HangUp();
  // The hang-up is the end of the run, as Ctrl-C is.
  EXPECT_EQ(session.WaitForExit(seconds(10)), 255);
  EXPECT_EQ(session.standardError(), "");
}

// Emacs's shell buffers and some IDE consoles say TERM=dumb: they cannot
// move the cursor and print escape sequences as junk.  There the run sends
// none, draws nothing while it works, takes its keys as ever, and at the
// end shows its final screen as plain lines, whatever the exit code.
TEST_F(BbsRun, ADumbTerminalGetsNoEscapeSequenceAndTheFinalRowsAsLines) {
  struct Case {
    const char* name;
    std::string typedAhead;
    std::vector<std::string> arguments;
    int exitCode;
    std::string lines;
  };
  const Case cases[] = {
      {"normal end",
       "",
       {"vandrell"},
       0,
       "Vandrell v2.0\n"
       "\n"
       "Processing User Number     3 of     3...Done.\n"
       "Processing User Statistics...Done.\n"
       "Creating TEXT\\TOP15.BBS...Done.\n"},
      // The terminal echoes the ESC typed ahead, before the run, as "^[".
      {"ESC typed ahead still aborts",
       "\x1b",
       {"vandrell"},
       255,
       "^[Vandrell v2.0\n"
       "\n"
       "Processing User Number     1 of     3 33.3%\n"
       "User Break Signaled...User Abort.\n"},
      // Standard error is the terminal too: its line follows the report.
      {"a fatal report", "", {}, 1, kBadCommandLineReport + kNoName.says},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::filesystem::remove(bbs_.BulletinPath());
    std::vector<std::string> arguments = {"TERM=dumb", VANDRELL_BINARY};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    PtySession session;
    const termios before = session.Modes();
    session.Type(c.typedAhead);
    session.Start({"/usr/bin/env", arguments, bbs_.dir().path()},
                  StandardOutput::Pipe, StandardErrorOnTheTerminal());
    EXPECT_EQ(session.WaitForExit(), c.exitCode);
    EXPECT_EQ(session.terminalBytes().find('\x1b'), std::string::npos)
        << ::testing::PrintToString(session.terminalBytes());
    EXPECT_EQ(session.terminal().Text(), c.lines);
    EXPECT_EQ(session.standardOutput(), "");
    EXPECT_TRUE(SameModes(session.Modes(), before));
    EXPECT_EQ(BulletinWritten(), c.exitCode == 0);
  }
}

// Every way out puts the terminal's modes back, leaves the cursor at the
// start of a blank row below the run's text and the terminal's own
// rendition in force, so the shell's prompt comes in its own colours on a
// row of its own.
TEST_F(BbsRun, EveryWayOutLeavesTheTerminalAsItWasFound) {
  struct WayOut {
    const char* name;
    std::function<void()> arrange;
    std::string typedAhead;
    int exitCode;
    std::string shown;
    std::string says;  // on standard error
  };
  const std::string dir = bbs_.dir().path();
  const std::vector<WayOut> ways = {
      {"normal end", {}, "", 0, "Done.", ""},
      {"space typed ahead", {}, " ", 0, "Processing User Number     1 of", ""},
      {"escape typed ahead", {}, "\x1b", 255, "User Abort.", ""},
      {"Ctrl-C typed ahead as a key", {}, "\x03", 255, "^C", ""},
      {"timed out",
       {},
       "",
       1,
       "Timed Out!",
       "the user file " + bbs_.UsersPath() +
           " stayed locked by another process through 10 tries in 5 "
           "seconds"},
      {"no user file", [this] { std::filesystem::remove(bbs_.UsersPath()); },
       "", 2, "Error Code 2.",
       "cannot find the user file node1\\MWORK\\USERS.DAT: " +
           bbs_.UsersPath() + ": No such file or directory"},
      {"no configuration file",
       [this] { std::filesystem::remove(bbs_.ConfigPath()); }, "", 3,
       "Error Code 3.",
       "cannot find the configuration file vandrell or vandrell.CFG: " + dir +
           "/vandrell.CFG: No such file or directory"},
      {"line 10 not a number",
       [this] { bbs_.WriteConfig({.threshold = "ten"}); }, "", 4,
       "Error Code 4.",
       bbs_.ConfigPath() +
           " line 10: the security threshold 'ten' is not a whole number of "
           "at most 32 bits"},
      {"bulletin not creatable",
       [this] { bbs_.WriteConfig({.bulletin = "missing\\top15"}); }, "", 2,
       "Error Code 5.",
       "cannot create the bulletin: opening the directory " + dir +
           "/MISSING: No such file or directory"},
      {"malformed colour code",
       [this] { bbs_.WriteConfig({.frameColour = "@X1"}); }, "", 6,
       "Error Code 6.",
       bbs_.ConfigPath() +
           " line 6: the frame colour code '@X1' is not @X0 and one more "
           "character"},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    SetUp();
    std::filesystem::remove(bbs_.BulletinPath());
    if (way.arrange) way.arrange();
    std::optional<LockHolder> node;
    if (way.exitCode == 1) {
      node.emplace(bbs_.UsersPath(), LockKind::WholeFileWrite);
    }
    PtySession session;
    termios modes = session.Modes();
    if (way.typedAhead == "\x03") {
      // With the terminal's signals off the key arrives as a byte.
      modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
      session.SetModes(modes);
    }
    session.Type(way.typedAhead);
    session.Start(bbs_.Run());
    EXPECT_EQ(session.WaitForExit(seconds(20)), way.exitCode);
    const TerminalEmulator& screen = session.terminal();
    EXPECT_TRUE(screen.Contains(way.shown)) << screen.Text();
    EXPECT_TRUE(SameModes(session.Modes(), modes));
    EXPECT_EQ(NotReadyForTheShell(screen), "") << screen.Text();
    EXPECT_EQ(session.standardError(),
              way.says.empty() ? "" : "vandrell: " + way.says + "\n");
    EXPECT_EQ(BulletinWritten(), way.exitCode == 0);
  }
}

}  // namespace
