// Job control as a sysop meets it: the program run from an interactive
// bash on a pseudo-terminal, stopped with Ctrl-Z and brought back with fg
// or sent on with bg.  The shell's own words tell what happened ("Stopped",
// the exit status it echoes); the terminal emulator shows what the sysop
// sees.
//
// The program is stopped in its walk at a place the test names: once the
// progress screen is up, the terminal's output is held, so its next write
// blocks; Ctrl-Z is typed, the output let go, and the program stops at its
// next operation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/expected_bulletin.h"
#include "testing/held_terminal_output.h"
#include "testing/lock_holder.h"
#include "testing/pty_session.h"
#include "testing/scratch_dir.h"
#include "testing/screen_rows.h"
#include "testing/user_file_builder.h"

namespace {

using std::chrono::seconds;

constexpr int kCount = 32767;
// The shell's prompt, as a row shows it (its trailing blank is no text).
constexpr char kPrompt[] = "sysop$";
constexpr char kKeyHelp[] =
    "<SPACE> to force screen generation, <ESC> to abort.";

std::string Field(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%5d", n);
  return text;
}

// The bulletin after the walk ended at record `last`: users are given as
// many calls as their record number, so the Calls board holds the fifteen
// records up to `last`, best first.
std::string BulletinUpTo(int last) {
  std::vector<std::string> lines = ExpectedEmptyLines();
  for (int k = 0; k < 15; ++k) {
    lines[static_cast<std::size_t>(5 + k)] =
        ExpectedBoardRow({"USER " + std::to_string(last - k), Field(last - k)},
                         {"", "    0"}, {"", "    0"});
  }
  return Joined(lines);
}

// The number of the record row 20 of a progress screen shows.
int RecordShown(const std::string& progressRow) {
  return std::stoi(progressRow.substr(23, 5));
}

class JobControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserFileBuilder users;
    users.AddMany(kCount, [](int i) {
      return TestUser{.name = "USER " + std::to_string(i),
                      .calls = static_cast<std::int16_t>(i)};
    });
    bbs_.WriteUsers(users);
    // An interactive bash, with job control, in the BBS's directory; its
    // prompt and echo (its standard error) on the terminal, its history
    // nowhere.
    session_.Start(
        {"/bin/sh",
         {"-c", std::string("exec 2>&1 env TERM=xterm PS1='") + kPrompt +
                    " ' HISTFILE=/dev/null /bin/bash --norc "
                    "--noprofile -i"},
         bbs_.dir().path()});
    ASSERT_TRUE(session_.WaitForText(kPrompt)) << terminal().Text();
  }

  const TerminalEmulator& terminal() const { return session_.terminal(); }
  void TearDown() override {
    // A run the test left stopped goes with the shell.
    if (const pid_t program = ChildOfTheShell(); program > 0) {
      ::kill(program, SIGKILL);
    }
  }

  void Type(const std::string& keys) { session_.Type(keys); }

  // Waits until `shown` holds for the terminal; false after 20 seconds.
  bool WaitUntil(const std::function<bool(const TerminalEmulator&)>& shown) {
    const auto end = std::chrono::steady_clock::now() + seconds(20);
    while (!shown(terminal())) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Takes in the terminal's output for a moment.
      session_.WaitForText("\x01", std::chrono::milliseconds(10));
    }
    return true;
  }

  // The process the shell runs in the foreground, its child.
  pid_t ChildOfTheShell() const {
    const std::string pid = std::to_string(session_.pid());
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    pid_t child = -1;
    children >> child;
    return child;
  }

  // Runs the program from the shell and stops it with Ctrl-Z in its walk.
  // Returns the record the progress screen shows then.
  int StartAndStopInTheWalk() {
    Type(std::string(VANDRELL_BINARY) + " vandrell\r");
    EXPECT_TRUE(session_.WaitForText("Processing User Number"));
    const pid_t program = ChildOfTheShell();
    EXPECT_GT(program, 0);
    HeldTerminalOutput held(program);
    EXPECT_TRUE(WaitUntilBlockedOnTerminal(program));
    Type("\x1a");
    held.Resume();
    EXPECT_TRUE(session_.WaitForText("Stopped")) << terminal().Text();
    return RecordShown(terminal().RowText(20));
  }

  // The exit status of the shell's last job, as it echoes it.
  void ExpectStatus(const std::string& waitFor, int status) {
    Type(waitFor + "echo status=$?\r");
    EXPECT_TRUE(session_.WaitForText("status=" + std::to_string(status)))
        << terminal().Text();
  }

  BbsTree bbs_{"jobs", 0700};
  PtySession session_;
};

TEST_F(JobControlTest, StoppedTheTerminalIsTheShellsBelowTheProgressScreen) {
  const int stopped = StartAndStopInTheWalk();
  const TerminalEmulator& t = terminal();
  EXPECT_GE(stopped, 1);
  EXPECT_LT(stopped, kCount);
  EXPECT_EQ(t.RowText(18), "Vandrell v2.0");
  EXPECT_TRUE(t.RowText(20).starts_with("Processing User Number "));
  EXPECT_EQ(t.RowText(21), kKeyHelp);
  // The shell's words come below the run's rows, in its own colours.
  EXPECT_TRUE(t.RowText(22).find("Stopped") != std::string::npos ||
              t.RowText(23).find("Stopped") != std::string::npos)
      << t.Text();
  const TerminalCell pen = t.Pen();
  EXPECT_EQ(pen.palette, -1);
  EXPECT_EQ(pen.background, -1);
  EXPECT_FALSE(pen.blink);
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
  ASSERT_TRUE(session_.WaitForText("Creating")) << terminal().Text();
  ASSERT_TRUE(WaitUntil([](const TerminalEmulator& t) {
    return t.RowText(24) == kPrompt;
  })) << terminal().Text();
  const TerminalEmulator& t = terminal();
  const int last = RecordShown(t.RowText(20));
  EXPECT_GE(last, stopped);
  EXPECT_LT(last, kCount) << "SPACE was not taken";
  ExpectScreen(
      t, 18,
      {kBanner,
       {},
       {{"Processing User Number ", 15},
        {Field(last), 11},
        {" of ", 15},
        {Field(kCount), 11},
        {"...", 15},
        {"Done.", 13}},
       {{"Processing User Statistics...", 15}, {"Done.", 13}},
       {{"Creating ", 15}, {"TEXT\\TOP15.BBS", 11}, {"...", 15}, {"Done.", 13}},
       {},
       {{kPrompt, 7}}});
  EXPECT_EQ(HexDiff(BulletinUpTo(last), ReadFile(bbs_.BulletinPath())), "");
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
  EXPECT_EQ(HexDiff(BulletinUpTo(kCount), ReadFile(bbs_.BulletinPath())), "");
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
  // back: stopped and sent on with bg, or started there with &.
  for (const bool startedInTheBackground : {false, true}) {
    SCOPED_TRACE(startedInTheBackground ? "started with &" : "Ctrl-Z, bg");
    LockHolder node(bbs_.UsersPath(), LockKind::kWholeFileWrite);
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
      ASSERT_TRUE(session_.WaitForText("Waiting for file access..."));
      Type("\x1a");
      ASSERT_TRUE(session_.WaitForText("Stopped")) << terminal().Text();
      Type("bg\r");
      ASSERT_TRUE(session_.WaitForText("vandrell &")) << terminal().Text();
    }
    // fg on a job that runs sends it no signal: the program finds out that
    // it is in front again by itself.
    Type("fg\r");
    ASSERT_TRUE(WaitUntil([](const TerminalEmulator& t) {
      return !t.Contains("Stopped") && !t.Contains(kPrompt) &&
             t.RowText(1) == "Waiting for file access...";
    })) << terminal().Text();
    node.Release();
    ASSERT_TRUE(session_.WaitForText("Creating")) << terminal().Text();
    ExpectStatus("", 0);
    EXPECT_EQ(HexDiff(BulletinUpTo(kCount), ReadFile(bbs_.BulletinPath())), "");
    std::filesystem::remove(bbs_.BulletinPath());
    Type("clear\r");
    ASSERT_TRUE(WaitUntil(
        [](const TerminalEmulator& t) { return !t.Contains("Creating"); }));
  }
}

}  // namespace
