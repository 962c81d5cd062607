// The program as a process: the command line, the two ways it reports
// (terminal or standard output), Ctrl-C and the other stop signals, a
// terminal that hangs up, and the terminal's modes on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/headless_run.h"
#include "testing/lock_holder.h"
#include "testing/pty_session.h"
#include "testing/user_file_builder.h"

namespace {

using std::chrono::seconds;

const std::string kBadCommandLineReport =
    "Vandrell\n"
    "Error Code 1.\n"
    "Incorrect Syntax.\n"
    "Syntax: VANDRELL <CFG File>\n"
    "Ex.  VANDRELL VANDRELL.CFG\n";

// The colour the terminal is left in: that of whatever comes after the
// program, such as the shell's prompt.
TerminalCell ColourLeftBehind(TerminalEmulator& screen) {
  const int x = screen.CursorX();
  const int y = screen.CursorY();
  screen.Write("$");
  return screen.At(x, y);
}

const std::vector<std::vector<std::string>> kBadArguments = {
    {}, {"one.cfg", "two.cfg"}, {"--help", "--version"}};

TEST(MainTest, WithoutATerminalABadCommandLineIsReportedOnStandardOutput) {
  for (const auto& arguments : kBadArguments) {
    SCOPED_TRACE(arguments.size());
    const ProcessResult result = RunHeadless({VANDRELL_BINARY, arguments, ""});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput, kBadCommandLineReport);
    EXPECT_EQ(result.standardError, "");
  }
}

TEST(MainTest, OnATerminalABadCommandLineIsReportedOnTheScreenOnly) {
  for (const StandardOutput output :
       {StandardOutput::kTerminal, StandardOutput::kPipe}) {
    for (const auto& arguments : kBadArguments) {
      SCOPED_TRACE(arguments.size());
      PtySession session;
      const termios before = session.Modes();
      session.Start({VANDRELL_BINARY, arguments, ""}, output);
      EXPECT_EQ(session.WaitForExit(), 1);
      const TerminalEmulator& screen = session.terminal();
      // The report starts where the cursor stood, the top row of a fresh
      // terminal, and ends at the start of the next row.
      EXPECT_EQ(screen.Text(), kBadCommandLineReport);
      EXPECT_EQ(screen.RowText(1), "Vandrell");
      EXPECT_EQ(ConsoleColourOf(screen.At(1, 1)), 1);
      EXPECT_EQ(ConsoleColourOf(screen.At(2, 1)), 9);
      EXPECT_EQ(ConsoleColourOf(screen.At(1, 2)), 12);
      EXPECT_EQ(ConsoleColourOf(screen.At(1, 4)), 7);
      EXPECT_EQ(ConsoleColourOf(screen.At(18, 4)), 15);
      EXPECT_EQ(screen.Bells(), 1);
      EXPECT_EQ(screen.CursorX(), 1);
      EXPECT_EQ(screen.CursorY(), 6);
      const TerminalCell after = ColourLeftBehind(session.terminal());
      EXPECT_EQ(ConsoleColourOf(after), 7);
      EXPECT_FALSE(after.blink);
      EXPECT_EQ(session.standardOutput(), "");
      EXPECT_EQ(session.standardError(), "");
      EXPECT_TRUE(SameModes(session.Modes(), before));
    }
  }
}

TEST(MainTest, HelpAndVersionPrintOnStandardOutput) {
  for (const std::string option : {"--help", "-h"}) {
    const ProcessResult result = RunHeadless({VANDRELL_BINARY, {option}, ""});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.standardOutput.find("Syntax: VANDRELL <CFG File>\n"
                                         "Ex.  VANDRELL VANDRELL.CFG\n"),
              std::string::npos);
    EXPECT_EQ(result.standardError, "");
  }
  const ProcessResult result =
      RunHeadless({VANDRELL_BINARY, {"--version"}, ""});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "Vandrell v2.0\n");
  EXPECT_EQ(result.standardError, "");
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

TEST_F(BbsRun, AStopSignalShowsCaretCAndEndsWith255) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    // A BBS node holds the user file, so the run sits waiting for it.
    LockHolder node(bbs_.UsersPath(), LockKind::kWholeFileWrite);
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

TEST_F(BbsRun, ATerminalThatHangsUpDoesNotHoldTheRun) {
  LockHolder node(bbs_.UsersPath(), LockKind::kWholeFileWrite);
  PtySession session;
  session.Start(bbs_.Run());
  ASSERT_TRUE(session.WaitForText("Waiting for file access..."));
  session.HangUp();
  // The hang-up is the end of the run, as Ctrl-C is.
  EXPECT_EQ(session.WaitForExit(seconds(10)), 255);
  EXPECT_EQ(session.standardError(), "");
}

TEST_F(BbsRun, TheTerminalsModesComeBackOnEveryWayOut) {
  struct WayOut {
    const char* name;
    std::string typedAhead;
    bool locked;
    int exitCode;
    std::string shown;
  };
  const std::vector<WayOut> ways = {
      {"normal end", "", false, 0, "Done."},
      {"space typed ahead", " ", false, 0, "Processing User Number     1 of"},
      {"escape typed ahead", "\x1b", false, 255, "User Abort."},
      {"Ctrl-C typed ahead as a key", "\x03", false, 255, "^C"},
      {"timed out", "", true, 1, "Timed Out!"},
  };
  // Every way out but Ctrl-C ends in light grey, and the terminal is left
  // in it rather than in the colour of the last text it showed.
  const auto endsInLightGrey = [](const WayOut& way) {
    return way.shown != "^C";
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    std::filesystem::remove(bbs_.BulletinPath());
    std::optional<LockHolder> node;
    if (way.locked) node.emplace(bbs_.UsersPath(), LockKind::kWholeFileWrite);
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
    EXPECT_TRUE(session.terminal().Contains(way.shown))
        << session.terminal().Text();
    EXPECT_TRUE(SameModes(session.Modes(), modes));
    EXPECT_EQ(session.standardError(), "");
    EXPECT_EQ(BulletinWritten(), way.exitCode == 0);
    if (endsInLightGrey(way)) {
      const TerminalCell after = ColourLeftBehind(session.terminal());
      EXPECT_EQ(ConsoleColourOf(after), 7);
      EXPECT_FALSE(after.blink);
    }
  }
}

}  // namespace
