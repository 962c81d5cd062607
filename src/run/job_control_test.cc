// Job control as a sysop meets it: the program run from an interactive
// bash on a pseudo-terminal, stopped with Ctrl-Z and brought back with fg
// or sent on with bg.  The shell's own words tell what happened ("Stopped",
// the exit status it echoes); the terminal emulator shows what the sysop
// sees.
//
// The program is stopped in its walk at a place the test names: the fault
// shim holds it before it reads a record, Ctrl-Z is typed, the program
// let go, and it stops at its next operation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/expected_bulletin.h"
#include "testing/fault_injection.h"
#include "testing/lock_holder.h"
#include "testing/pty_session.h"
#include "testing/scratch_dir.h"
#include "testing/screen_rows.h"
#include "testing/shell_session.h"
#include "testing/user_file_builder.h"

namespace {

using std::chrono::seconds;

constexpr int kCount = 32767;
constexpr const char* kPrompt = ShellSession::kShellPrompt;
constexpr char kKeyHelp[] =
    "<SPACE> to force screen generation, <ESC> to abort.";

class JobControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserFileBuilder users;
    users.AddMany(kCount, [](int i) {
      return TestUser{.name = "USER " + std::to_string(i),
                      .calls = static_cast<std::int16_t>(i)};
    });
    bbs_.WriteUsers(users);
  }

  const TerminalEmulator& terminal() const { return shell_.terminal(); }
  void Type(const std::string& keys) { shell_.Type(keys); }
  bool WaitUntil(const std::function<bool(const TerminalEmulator&)>& shown) {
    return shell_.WaitUntil(shown);
  }
  pid_t ChildOfTheShell() const { return shell_.ChildOfTheShell(); }
  void ExpectStatus(const std::string& waitFor, int status) {
    shell_.ExpectStatus(waitFor, status);
  }

  // Runs the program from the shell and stops it with Ctrl-Z in its walk.
  // Returns the record the progress screen shows then.
  int StartAndStopInTheWalk() {
    // The shim's settings go in a script of their own, so that the shell's
    // words about the job stay on one row.
    std::string script = "#!/bin/sh\nexec env";
    for (const std::string& word : walk_.Environment()) {
      script += " '" + word + "'";
    }
    WriteFile(bbs_.dir().Path("held"),
              script + " " + VANDRELL_BINARY + " \"$@\"\n", 0700);
    Type("./held vandrell\r");
    EXPECT_TRUE(walk_.WaitUntilPaused()) << terminal().Text();
    // A stop draws nothing, so the progress screen must be on the terminal
    // before the key: under load its frame can still be on its way.
    EXPECT_TRUE(WaitUntil([](const TerminalEmulator& t) {
      return !t.CursorVisible() &&
             t.RowText(20).starts_with("Processing User Number ");
    })) << terminal().Text();
    Type("\x1a");
    walk_.Resume();
    EXPECT_TRUE(shell_.WaitForText("Stopped")) << terminal().Text();
    return ShownRecordNumber(terminal().RowText(20));
  }

  BbsTree bbs_{"jobs", 0700};
  // An interactive bash in the BBS's directory.
  ShellSession shell_{bbs_.dir().path()};
  // The walk held before record 1000 is read, and slowed from there on, so
  // that it is still under way when the key's signal reaches the program.
  FaultInjection walk_{{.pause = PausePoint::RecordRead,
                        .pauseAtRecord = 1000,
                        .recordsPerSecond = 20000}};
};

TEST_F(JobControlTest, StoppedTheScreenStandsAndTheShellWritesBelowTheCursor) {
  const int stopped = StartAndStopInTheWalk();
  const TerminalEmulator& t = terminal();
  EXPECT_GE(stopped, 1);
  EXPECT_LT(stopped, kCount);
  EXPECT_EQ(t.RowText(18), "Vandrell v2.0");
  EXPECT_TRUE(t.RowText(20).starts_with("Processing User Number "));
  // A stop draws nothing and moves nothing: the shell's words begin on the
  // row below the progress line, where the cursor stood, and its prompt
  // follows them in its own colours, the cursor shown.
  ASSERT_TRUE(WaitUntil([](const TerminalEmulator& shown) {
    return shown.RowText(22) == kPrompt;
  })) << t.Text();
  EXPECT_TRUE(t.RowText(21).starts_with("[1]+  Stopped")) << t.Text();
  EXPECT_EQ(t.CursorY(), 22);
  EXPECT_TRUE(t.CursorVisible());
  const TerminalCell pen = t.Pen();
  EXPECT_EQ(pen.palette, -1);
  EXPECT_EQ(pen.background, -1);
  EXPECT_FALSE(pen.blink);
}

// The program's own process, when `pid` is the script that runs it.
pid_t ChildOf(pid_t pid) {
  const std::string id = std::to_string(pid);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

// True once the process has stopped (Ctrl-Z's own action).
bool HasStopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() &&
         text[end + 2] == 'T';
}

// Under a wrapper script (the README's "In a script") Ctrl-Z stops the
// script's shell at once, and the interactive shell writes its prompt
// while the program is still on its way to its stop.  Made exact here:
// the program is held until the prompt is up.  All it may send then is
// the restore of the terminal's settings, with no frame and no move; the
// modes the shell set for its prompt stay.
TEST_F(JobControlTest,
       UnderAWrapperScriptAStopSendsOnlyTheRestoreAfterThePrompt) {
  std::string script = "#!/bin/bash\nenv";
  for (const std::string& word : walk_.Environment()) {
    script += " '" + word + "'";
  }
  WriteFile(bbs_.dir().Path("nightly"),
            script + " " + VANDRELL_BINARY +
                " \"$@\"\necho \"nightly: vandrell ended with $?\"\n",
            0700);
  Type("./nightly vandrell\r");
  ASSERT_TRUE(walk_.WaitUntilPaused()) << terminal().Text();
  const pid_t wrapper = ChildOfTheShell();
  const pid_t program = ChildOf(wrapper);
  ASSERT_GT(program, 0);
  ASSERT_TRUE(WaitUntil([](const TerminalEmulator& t) {
    return !t.CursorVisible() && t.Contains("Processing User Number");
  })) << terminal().Text();
  Type("\x1a");
  ASSERT_TRUE(WaitUntil([](const TerminalEmulator& t) {
    return t.Contains("Stopped") && t.RowText(t.CursorY()) == kPrompt;
  })) << terminal().Text();
  const std::string atThePrompt = terminal().Text();
  const int promptRow = terminal().CursorY();
  const int promptColumn = terminal().CursorX();
  const termios shellModes = shell_.pty().Modes();
  const std::size_t sentBefore = shell_.pty().terminalBytes().size();

  walk_.Resume();
  ASSERT_TRUE(WaitUntil([&](const TerminalEmulator& t) {
    return HasStopped(program) && t.CursorVisible();
  })) << terminal().Text();
  EXPECT_EQ(shell_.pty().terminalBytes().substr(sentBefore),
            "\x1b[?2004l\x1b[?25h\x1b[0m");
  EXPECT_EQ(terminal().Text(), atThePrompt);
  EXPECT_EQ(terminal().CursorY(), promptRow);
  EXPECT_EQ(terminal().CursorX(), promptColumn);
  EXPECT_TRUE(SameModes(shell_.pty().Modes(), shellModes));

  // Brought back, it draws its screen again and goes on as ever.
  Type("fg\r");
  ASSERT_TRUE(WaitUntil([](const TerminalEmulator& t) {
    return !t.Contains("Stopped") && t.RowText(21) == kKeyHelp;
  })) << terminal().Text();
  Type(" ");
  ASSERT_TRUE(shell_.WaitForText("nightly: vandrell ended with 0"))
      << terminal().Text();
  const int last = ShownRecordNumber(terminal().RowText(20));
  EXPECT_EQ(HexDiff(ExpectedCallsBulletin(last), ReadFile(bbs_.BulletinPath())),
            "");
}

TEST_F(JobControlTest, BackInTheForegroundKeysActAtOnceOnARepaintedScreen) {
  const int stopped = StartAndStopInTheWalk();
  // SPACE right behind fg, with no Enter: it waits for the program, which
  // must read it as a key, not as part of a line.
  Type("fg\r ");
  // The repaint clears the shell's lines away.
  ASSERT_TRUE(WaitUntil([](const TerminalEmulator& t) {
    return !t.Contains("Stopped") && t.Contains("Vandrell v2.0");
  })) << terminal().Text();
  ASSERT_TRUE(shell_.WaitForText("Creating")) << terminal().Text();
  ASSERT_TRUE(WaitUntil([](const TerminalEmulator& t) {
    return t.RowText(23) == kPrompt;
  })) << terminal().Text();
  const TerminalEmulator& t = terminal();
  const int last = ShownRecordNumber(t.RowText(20));
  EXPECT_GE(last, stopped);
  EXPECT_LT(last, kCount) << "SPACE was not taken";
  ExpectScreen(
      t, 18,
      {kBanner,
       {},
       {{"Processing User Number ", 15},
        {FiveColumns(last), 11},
        {" of ", 15},
        {FiveColumns(kCount), 11},
        {"...", 15},
        {"Done.", 13}},
       {{"Processing User Statistics...", 15}, {"Done.", 13}},
       {{"Creating ", 15}, {"TEXT\\TOP15.BBS", 11}, {"...", 15}, {"Done.", 13}},
       {{kPrompt, 7}}});
  EXPECT_EQ(HexDiff(ExpectedCallsBulletin(last), ReadFile(bbs_.BulletinPath())),
            "");
  ExpectStatus("", 0);
}

TEST_F(JobControlTest, SentToTheBackgroundTheRunEndsWithoutTouchingTheScreen) {
  StartAndStopInTheWalk();
  const std::string atTheStop = terminal().Text();
  const std::string runRows =
      atTheStop.substr(atTheStop.find("Vandrell v2.0"),
                       atTheStop.find(kKeyHelp) + sizeof kKeyHelp - 1 -
                           atTheStop.find("Vandrell v2.0"));
  // Without keys read in the background nothing stops it for tty input.
  Type("bg\r");
  ExpectStatus("wait %1; ", 0);
  const TerminalEmulator& t = terminal();
  EXPECT_FALSE(t.Contains("tty input")) << t.Text();
  // The run's rows stand as they were, scrolled up by the shell's lines;
  // nothing of the walk's end was drawn.
  EXPECT_NE(t.Text().find(runRows), std::string::npos) << t.Text() << "---\n"
                                                       << runRows;
  EXPECT_FALSE(t.Contains("Done.")) << t.Text();
  EXPECT_EQ(
      HexDiff(ExpectedCallsBulletin(kCount), ReadFile(bbs_.BulletinPath())),
      "");
}

// True once `pid` has the controlling terminal open: its console is made.
bool HasItsTerminalOpen(pid_t pid) {
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    if (std::filesystem::read_symlink(fd.path(), error) == "/dev/tty") {
      return true;
    }
  }
  return false;
}

TEST_F(JobControlTest, BroughtBackFromTheBackgroundTheRunTakesTheScreenAgain) {
  // A BBS node holds the user file, so the run waits for it, before its
  // progress screen, long enough to be sent to the background and brought
  // back: stopped and sent on with bg, or started there with &.  Drawn
  // again, the wait's line is on the screen, also in a window of 24 rows,
  // where the progress screen later shows its model's bottom rows.
  struct Case {
    const char* what;
    bool startedInTheBackground;
    int rows;
  };
  const Case cases[] = {
      {"Ctrl-Z, bg", false, 25},
      {"started with &", true, 25},
      {"Ctrl-Z, bg, in 24 rows", false, 24},
  };
  for (const auto& [what, startedInTheBackground, rows] : cases) {
    SCOPED_TRACE(what);
    shell_.pty().Resize(rows);
    LockHolder node(bbs_.UsersPath(), LockKind::WholeFileWrite);
    if (startedInTheBackground) {
      Type(std::string(VANDRELL_BINARY) + " vandrell &\r");
      ASSERT_TRUE(WaitUntil([&](const TerminalEmulator&) {
        const pid_t program = ChildOfTheShell();
        return program > 0 && HasItsTerminalOpen(program);
      }));
      // In the background it drew nothing.
      EXPECT_FALSE(terminal().Contains("Waiting for file access..."));
    } else {
      Type(std::string(VANDRELL_BINARY) + " vandrell\r");
      ASSERT_TRUE(shell_.WaitForText("Waiting for file access..."));
      Type("\x1a");
      ASSERT_TRUE(shell_.WaitForText("Stopped")) << terminal().Text();
      Type("bg\r");
      ASSERT_TRUE(shell_.WaitForText("vandrell &")) << terminal().Text();
    }
    // fg on a job that runs sends it no signal: the program finds out that
    // it is in front again by itself.
    Type("fg\r");
    ASSERT_TRUE(WaitUntil([](const TerminalEmulator& t) {
      return !t.Contains("Stopped") && !t.Contains(kPrompt) &&
             t.RowText(1) == "Waiting for file access...";
    })) << terminal().Text();
    node.Release();
    ASSERT_TRUE(shell_.WaitForText("Creating")) << terminal().Text();
    ExpectStatus("", 0);
    EXPECT_EQ(
        HexDiff(ExpectedCallsBulletin(kCount), ReadFile(bbs_.BulletinPath())),
        "");
    std::filesystem::remove(bbs_.BulletinPath());
    Type("clear\r");
    ASSERT_TRUE(WaitUntil(
        [](const TerminalEmulator& t) { return !t.Contains("Creating"); }));
  }
}

}  // namespace
