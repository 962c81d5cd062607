// Faults from outside, each through the real program: the user file or the
// configuration file changing under it during the walk, a disk that fills
// or runs out of files while the bulletin is written, a run killed in the
// middle of it, a directory it may not write, signals and a terminal that
// hangs up.  Each run must end the way the program
// promises, and never at the cost of the bulletin an earlier run left.
//
// "During the walk" is made exact, not timed: the program runs with the
// fault shim, which holds it before it reads a record in the middle of
// its walk; the test changes the world, then lets it go on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/expected_bulletin.h"
#include "testing/fault_injection.h"
#include "testing/headless_run.h"
#include "testing/pty_session.h"
#include "testing/scratch_dir.h"
#include "testing/screen_rows.h"
#include "testing/small_disk.h"
#include "testing/user_file_builder.h"

namespace {

namespace fs = std::filesystem;

// The bulletin of an earlier run, which no failed run may touch.
const std::string kOldBulletin = "@X0FYesterday's top 15\r\n@MOREON@";

// Enough records that the walk is long under a terminal, and the record
// before whose read the program is stopped in it.
constexpr int kManyRecords = 32767;
constexpr int kStopAtRecord = 1000;
const Faults kStopInTheWalk = {.pause = PausePoint::RecordRead,
                               .pauseAtRecord = kStopAtRecord};
// Records a second, for a walk that lasts a second or more after the stop.
constexpr int kSlowWalk = 20000;
constexpr std::size_t kRecordBytes = 256;

constexpr std::string_view kWalkDone = "Processing User Statistics";

// True when `screen` (its rows as lines, without their trailing blanks)
// says `words`, also where they wrap from one full row onto the next: the
// blanks are left out on both sides.
bool Says(std::string screen, std::string words) {
  std::erase_if(screen, [](char c) { return c == '\n' || c == ' '; });
  std::erase(words, ' ');
  return screen.find(words) != std::string::npos;
}

// A BBS tree in a fresh directory, readable by every user, so a run may
// give up root.
class FaultTest : public ::testing::Test {
 protected:
  // kManyRecords users with nothing to show, but for those `place` sets.
  void WriteManyUsers(const std::function<void(int, TestUser&)>& place = {}) {
    UserFileBuilder users;
    users.AddMany(kManyRecords, [&](int i) {
      TestUser user{.name = "USER " + std::to_string(i)};
      if (place) place(i, user);
      return user;
    });
    bbs_.WriteUsers(users);
  }

  // Yesterday's bulletin, and where `secondName`, a second name of it
  // beside it, which has the run write it in place.
  void WriteOldBulletin(bool secondName) const {
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    if (secondName) {
      ASSERT_EQ(::link(bbs_.BulletinPath().c_str(),
                       (bbs_.TextDir() + "/COPY").c_str()),
                0);
    }
  }

  // The names in the bulletin's directory, hidden ones included.
  std::vector<std::string> TextEntries() const {
    return EntriesOf(bbs_.TextDir());
  }

  // Starts the program under `session` and stops it in its walk, before
  // it reads record kStopAtRecord; faults.Resume() lets it go on.
  void StopInTheWalk(PtySession& session, FaultInjection& faults) {
    session.Start(bbs_.Run(), StandardOutput::Terminal, faults.Restriction());
    ASSERT_TRUE(faults.WaitUntilPaused()) << session.terminal().Text();
  }

  BbsTree bbs_{"faults", 0755, kEveryonesTmp};
};

// --- The user file changes during the walk --------------------------------

TEST_F(FaultTest, UserFileShrinkingDuringTheWalkIsRuntimeError100) {
  struct Case {
    const char* what;
    off_t length;  // the user file's length once cut
    int failing;   // the record whose read fails, shown when the run ends;
                   // 0 for the one the walk was stopped at
  };
  const Case cases[] = {
      {"emptied", 0, 0},
      {"its last record cut short",
       off_t{kManyRecords - 1} * off_t{kRecordBytes} + 100, kManyRecords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteManyUsers([](int, TestUser& user) { user.calls = 3; });
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    PtySession session;
    FaultInjection faults(kStopInTheWalk);
    ASSERT_NO_FATAL_FAILURE(StopInTheWalk(session, faults));

    ASSERT_EQ(::truncate(bbs_.UsersPath().c_str(), c.length), 0);
    faults.Resume();
    EXPECT_EQ(session.WaitForExit(), 100);
    EXPECT_TRUE(session.terminal().Contains("Runtime error 100"))
        << session.terminal().Text();
    EXPECT_FALSE(session.terminal().Contains(kWalkDone));
    const int failing = c.failing != 0 ? c.failing : faults.PausedAtRecord();
    EXPECT_EQ(ShownRecordNumber(session.terminal().RowText(20)), failing);
    EXPECT_TRUE(Says(
        session.terminal().Text(),
        "Runtime error 100: reading record " + std::to_string(failing) + " of"))
        << session.terminal().Text();
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
  }
}

TEST_F(FaultTest, AReadFailingInsideABlockIsReportedAtItsOwnRecord) {
  // A bad sector under one record: the read of the block that holds it
  // stops short of it, and the record's own read fails, as reading one
  // record at a time finds it.  EIO is 5, one of the program's own exit
  // codes, so the run ends with 100.
  WriteManyUsers([](int, TestUser& user) { user.calls = 3; });
  for (const int bad : {1, 1000, kManyRecords}) {
    SCOPED_TRACE("record " + std::to_string(bad));
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    FaultInjection faults({.badRecord = bad});
    const ProcessResult result =
        RunHeadlessRestricted(bbs_.Run(), faults.Restriction());
    EXPECT_EQ(result.exitCode, 100);
    const std::string& screen = result.standardOutput;
    EXPECT_NE(
        screen.find("Processing User Number " + FiveColumns(bad) + " of 32767"),
        std::string::npos)
        << screen;
    EXPECT_TRUE(Says(screen, "Runtime error 100: reading record " +
                                 std::to_string(bad) +
                                 " of node1/MWORK/USERS.DAT: Input/output "
                                 "error."))
        << screen;
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
  }
}

TEST_F(FaultTest, RecordsAddedDuringTheWalkAreNotRead) {
  WriteManyUsers([](int i, TestUser& user) {
    if (i == 1) user = {.name = "FIRST CALLER", .calls = 7};
  });
  PtySession session;
  FaultInjection faults(kStopInTheWalk);
  ASSERT_NO_FATAL_FAILURE(StopInTheWalk(session, faults));

  // The last record, not read yet, is rewritten and is read as it now
  // stands; the records added after it would top the board if read.
  {
    std::fstream users(bbs_.UsersPath(),
                       std::ios::binary | std::ios::in | std::ios::out);
    users.seekp(std::streamoff{kManyRecords - 1} *
                std::streamoff{kRecordBytes});
    users << EncodeTestUser({.name = "LAST CALLER", .calls = 9});
    users.seekp(0, std::ios::end);
    for (int i = 1; i <= 20; ++i) {
      users << EncodeTestUser(
          {.name = "LATECOMER " + std::to_string(i), .calls = 999});
    }
    ASSERT_TRUE(users.good());
  }
  faults.Resume();
  ASSERT_EQ(session.WaitForExit(), 0) << session.terminal().Text();
  EXPECT_TRUE(session.terminal().Contains("32767 of 32767"))
      << session.terminal().Text();
  const std::string expected = ExpectedBulletinWithCalls(
      {{"LAST CALLER", "    9"}, {"FIRST CALLER", "    7"}});
  EXPECT_EQ(HexDiff(expected, ReadFile(bbs_.BulletinPath())), "");
}

// --- The configuration file and its exclusion list --------------------------

TEST_F(FaultTest, TheConfigurationChangedDuringTheWalkChangesNothing) {
  // Every user but the last is left out by level, so the walk reaches the
  // exclusion list only at its last record.  The list, read with the
  // settings when the run began, keeps that user off the boards, whatever
  // becomes of the file meanwhile.
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "removed" : "its list emptied");
    bbs_.WriteConfig({.threshold = "100", .list = "USER 32767\r\n"});
    WriteManyUsers([](int i, TestUser& user) {
      user.calls = 5;
      user.securityLevel = i < kManyRecords ? 200 : 10;
    });
    PtySession session;
    FaultInjection faults(kStopInTheWalk);
    ASSERT_NO_FATAL_FAILURE(StopInTheWalk(session, faults));

    if (removed) {
      ASSERT_EQ(::unlink(bbs_.ConfigPath().c_str()), 0);
    } else {
      bbs_.WriteConfig({.threshold = "100"});
    }
    faults.Resume();
    EXPECT_EQ(session.WaitForExit(), 0) << session.terminal().Text();
    EXPECT_EQ(
        HexDiff(Joined(ExpectedEmptyLines()), ReadFile(bbs_.BulletinPath())),
        "");
  }
}

// A configuration given through a pipe is read no further than 16 MiB: a
// read that goes on fails there (File too large).  Met past the settings
// lines, the failure is the exclusion list's, and ends the run at the
// first user the level rule lets through, not before: a run in which the
// rule leaves out everyone never needs the list.
TEST_F(FaultTest, AListThatCannotBeReadEndsTheRunAtTheFirstUserWhoNeedsIt) {
  constexpr int kRecords = 40;
  struct Case {
    const char* what;
    int reaching;      // the first record the level rule lets through, or 0
    const char* done;  // the share of the records shown at its record
    int exitCode;
  };
  const Case cases[] = {
      {"a user half-way reaches the list", 21, "52.5%", 27},
      {"the first user reaches it", 1, "2.5%", 27},
      {"no user reaches it", 0, "", 0},
  };
  WriteFile(bbs_.dir().Path("settings.cfg"),
            ConfigText{.threshold = "100"}.Text());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserFileBuilder users;
    users.AddMany(kRecords, [&](int i) {
      return TestUser{.name = "USER " + std::to_string(i),
                      .securityLevel = static_cast<std::int16_t>(
                          c.reaching != 0 && i >= c.reaching ? 10 : 200),
                      .calls = 5};
    });
    bbs_.WriteUsers(users);
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    const ProgramRun run{"/bin/sh",
                         {"-c",
                          "{ cat settings.cfg; yes \"$(printf 'NOBODY\\r')\" | "
                          "head -c 17000000; } | " +
                              std::string(VANDRELL_BINARY) + " /dev/stdin"},
                         bbs_.dir().path()};
    const ProcessResult result = RunHeadless(run);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardOutput;
    if (c.exitCode == 0) {
      EXPECT_EQ(result.standardError, "");
      continue;
    }
    const std::string progress = "Processing User Number " +
                                 std::to_string(c.reaching) + " of " +
                                 std::to_string(kRecords) + " " + c.done;
    EXPECT_TRUE(Says(result.standardOutput,
                     progress + "Runtime error 27: reading the exclusion "
                                "list from /dev/stdin: File too large."))
        << result.standardOutput;
    EXPECT_EQ(result.standardError,
              "vandrell: reading the exclusion list from /dev/stdin: File too "
              "large\n");
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
  }
}

// --- Writing the bulletin ------------------------------------------------

TEST_F(FaultTest, TheScreenShowsTheBulletinBeingMadeWhileTheDiskIsSlow) {
  // The bulletin's first write waits, as on a slow or stalled disk: the
  // screen must already show the walk done and "Creating", not the walk's
  // last progress line.
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  FaultInjection faults({.pause = PausePoint::FirstFileWrite});
  PtySession session;
  session.Start(bbs_.Run(), StandardOutput::Terminal, faults.Restriction());
  ASSERT_TRUE(faults.WaitUntilPaused());
  EXPECT_TRUE(session.WaitForText("Creating TEXT\\TOP15.BBS...",
                                  std::chrono::seconds(5)))
      << session.terminal().Text();
  const TerminalEmulator& t = session.terminal();
  EXPECT_EQ(t.RowText(20), "Processing User Number     1 of     1...Done.");
  EXPECT_EQ(t.RowText(21), "Processing User Statistics...Done.");
  EXPECT_EQ(t.RowText(22), "Creating TEXT\\TOP15.BBS...");
  faults.Resume();
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(t.RowText(22), "Creating TEXT\\TOP15.BBS...Done.");
}

// The bulletin is planned when the run begins; what has become of the old
// one by the end of the walk is looked at again, and the plan made anew
// where it has changed.
TEST_F(FaultTest, ABulletinChangedDuringTheWalkIsPlannedAgain) {
  const std::string mirror = bbs_.dir().Path("text/MIRROR.BBS");
  struct Case {
    const char* what;
    std::function<void()> change;
    mode_t mode;     // the new bulletin's
    bool bothNames;  // written where it stands, for both its names
  };
  const Case cases[] = {
      {"a second name linked to it",
       [&] {
         ASSERT_EQ(::link(bbs_.BulletinPath().c_str(), mirror.c_str()), 0);
       },
       0644, true},
      {"another file of mode 0600 put in its place",
       [&] {
         WriteFile(mirror, kOldBulletin, 0600);
         ASSERT_EQ(::rename(mirror.c_str(), bbs_.BulletinPath().c_str()), 0);
       },
       0600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(mirror);
    WriteManyUsers();
    WriteFile(bbs_.BulletinPath(), kOldBulletin, 0644);
    PtySession session;
    FaultInjection faults(kStopInTheWalk);
    ASSERT_NO_FATAL_FAILURE(StopInTheWalk(session, faults));
    c.change();
    faults.Resume();
    ASSERT_EQ(session.WaitForExit(), 0) << session.terminal().Text();
    const std::string expected = Joined(ExpectedEmptyLines());
    EXPECT_EQ(HexDiff(expected, ReadFile(bbs_.BulletinPath())), "");
    EXPECT_EQ(fs::status(bbs_.BulletinPath()).permissions(),
              static_cast<fs::perms>(c.mode));
    if (c.bothNames) {
      EXPECT_EQ(HexDiff(expected, ReadFile(mirror)), "");
    }
  }
}

TEST_F(FaultTest, DiskFillingWhileTheBulletinIsWrittenIs101) {
  struct Case {
    const char* what;
    bool oldBulletin;
    rlim_t room;  // bytes any file may grow to
  };
  const Case cases[] = {
      {"cut short half-way", true, 2048},
      {"no room at all", true, 0},
      {"a first bulletin cut short", false, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(bbs_.BulletinPath());
    UserFileBuilder users;
    users.Add({.name = "ANNA", .calls = 12}).Add({.name = "BOB", .calls = 4});
    bbs_.WriteUsers(users);
    if (c.oldBulletin) WriteFile(bbs_.BulletinPath(), kOldBulletin);

    const ProcessResult result =
        RunHeadlessRestricted(bbs_.Run(), UlimitFileSize(c.room));
    EXPECT_EQ(result.exitCode, 101);
    EXPECT_NE(result.standardOutput.find(
                  "Creating TEXT\\TOP15.BBS...Runtime error 101: "),
              std::string::npos)
        << result.standardOutput;
    // No room past the file-size limit: EFBIG.
    EXPECT_EQ(result.standardError, "vandrell: writing " + bbs_.BulletinPath() +
                                        ": File too large\n");
    if (c.oldBulletin) {
      EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
      EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
    } else {
      EXPECT_EQ(TextEntries(), std::vector<std::string>{});
    }
  }
}

TEST_F(FaultTest, ReadOnlyDirectoryRefusesANewBulletinWithFatalError5) {
  // Root may write anywhere, so as root the program runs as 'nobody'.
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    bool oldBulletin;
    mode_t mode;   // of the old bulletin
    int exitCode;  // 2: fatal error 5; 0: replaced where it stands
  };
  const Case cases[] = {
      {"no bulletin yet", false, 0, 2},
      {"a read-only bulletin", true, 0444, 2},
      // A bulletin the program may write is written in place when no
      // temporary file can be made beside it.
      {"a writable bulletin", true, 0644, 0},
  };
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(bbs_.TextDir().c_str(), 0755), 0);
    fs::remove(bbs_.BulletinPath());
    if (c.oldBulletin) {
      WriteFile(bbs_.BulletinPath(), kOldBulletin, c.mode);
      if (root) {
        ASSERT_EQ(::chown(bbs_.BulletinPath().c_str(), kNobody, kNobody), 0);
      }
    }
    ASSERT_EQ(::chmod(bbs_.TextDir().c_str(), 0555), 0);

    const ProcessResult result =
        RunHeadlessRestricted(bbs_.Run(), WithoutPrivileges());
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Written in place, the bulletin is warned of.
    EXPECT_EQ(
        result.standardError,
        c.exitCode == 0
            ? "vandrell: warning: " + bbs_.ConfigPath() +
                  " line 4: the bulletin's directory cannot be written "
                  "(Permission denied): the bulletin is written over the old "
                  "one where it stands, and a run that fails half-way leaves "
                  "it mixed; see vandrell --check\n"
            : "vandrell: cannot create the bulletin: creating " +
                  bbs_.BulletinPath() + ": Permission denied\n");
    if (c.exitCode == 2) {
      EXPECT_TRUE(result.standardOutput.ends_with(kBulletinNotCreatedReport))
          << result.standardOutput;
    }
    if (!c.oldBulletin) {
      EXPECT_EQ(TextEntries(), std::vector<std::string>{});
    } else if (c.exitCode == 2) {
      EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
      EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
    } else {
      EXPECT_EQ(
          HexDiff(Joined(ExpectedEmptyLines()), ReadFile(bbs_.BulletinPath())),
          "");
      EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
    }
  }
}

// --- Nothing lost, nothing left behind -----------------------------------

TEST_F(FaultTest, DiskWithoutFreeInodesIs101AndKeepsTheOldBulletinByteForByte) {
  struct Case {
    const char* what;
    DiskShape shape;
    bool noRoom;    // the blocks are used up as well
    bool twoNames;  // the bulletin has a second name: written in place
    const char* doing;
  };
  const Case cases[] = {
      {"tmpfs, no free inodes",
       {DiskKind::Tmpfs, 64, 16},
       false,
       false,
       "making a new file beside"},
      {"tmpfs, no free inodes nor room",
       {DiskKind::Tmpfs, 64, 16},
       true,
       false,
       "making a new file beside"},
      {"ext4, no free inodes",
       {DiskKind::Ext4, 1024, 16},
       false,
       false,
       "making a new file beside"},
      {"ext4, no free inodes nor room",
       {DiskKind::Ext4, 1024, 16},
       true,
       false,
       "making a new file beside"},
      {"tmpfs full, written in place",
       {DiskKind::Tmpfs, 64, 0},
       true,
       true,
       "making room for"},
      {"ext4 full, written in place",
       {DiskKind::Ext4, 1024, 0},
       true,
       true,
       "making room for"},
  };
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SmallDisk disk(bbs_.TextDir(), 0755, c.shape);
    if (!disk.mounted()) GTEST_SKIP() << "no small disk: " << disk.why();
    ASSERT_NO_FATAL_FAILURE(WriteOldBulletin(c.twoNames));
    if (c.noRoom) disk.Fill("FILLER");
    if (c.shape.inodes > 0) {
      ASSERT_GT(disk.UseUpInodes("F"), 0);
    }
    const std::vector<std::string> before = TextEntries();

    const ProcessResult result = RunHeadlessRestricted(bbs_.Run(), [] {});
    EXPECT_EQ(result.exitCode, 101);
    EXPECT_TRUE(result.standardOutput.ends_with(WrappedRows(
        std::string("Creating TEXT\\TOP15.BBS...Runtime error 101: ") +
        c.doing + " text/TOP15.BBS: No space left on device.")))
        << result.standardOutput;
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_EQ(TextEntries(), before);
  }
}

TEST_F(FaultTest, RunKilledWhileWritingLeavesNothingOnceAnotherRunHasRun) {
  struct Case {
    const char* what;
    bool noUnnamedFiles;
    std::size_t leftBehind;  // files the killed run leaves
  };
  const Case cases[] = {
      {"the new bulletin unnamed while written", false, 0},
      {"the new bulletin named from the start", true, 1},
  };
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    FaultInjection faults({.pause = PausePoint::FirstFileWrite,
                           .noUnnamedFiles = c.noUnnamedFiles});
    HeadlessRun killed(bbs_.Run(), faults.Restriction());
    ASSERT_TRUE(faults.WaitUntilPaused());
    killed.Signal(SIGKILL);
    EXPECT_EQ(killed.Wait().exitCode, 128 + SIGKILL);
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_EQ(TextEntries().size(), 1 + c.leftBehind);

    const ProcessResult next = RunHeadlessRestricted(bbs_.Run(), [] {});
    EXPECT_EQ(next.exitCode, 0) << next.standardOutput;
    EXPECT_EQ(HexDiff(ExpectedBulletinWithCalls({{"ANNA", "   12"}}),
                      ReadFile(bbs_.BulletinPath())),
              "");
    EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
  }
}

TEST_F(FaultTest, TemporaryFileOfARunStillWritingIsLeftToIt) {
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  // The first run's file has its name while it is written.
  FaultInjection faults(
      {.pause = PausePoint::FirstFileWrite, .noUnnamedFiles = true});
  HeadlessRun first(bbs_.Run(), faults.Restriction());
  ASSERT_TRUE(faults.WaitUntilPaused());
  const std::vector<std::string> writing = TextEntries();
  ASSERT_EQ(writing.size(), 2u);

  const ProcessResult second = RunHeadlessRestricted(bbs_.Run(), [] {});
  EXPECT_EQ(second.exitCode, 0) << second.standardOutput;
  EXPECT_EQ(TextEntries(), writing);

  faults.Resume();
  EXPECT_EQ(first.Wait().exitCode, 0);
  EXPECT_EQ(HexDiff(ExpectedBulletinWithCalls({{"ANNA", "   12"}}),
                    ReadFile(bbs_.BulletinPath())),
            "");
  EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(FaultTest, BulletinIsReplacedWhereItsNewFileCannotBeUnnamed) {
  struct Case {
    const char* what;
    Faults faults;
  };
  const Case cases[] = {
      {"no unnamed files", {.noUnnamedFiles = true}},
      {"unnamed files that cannot be named", {.noLinking = true}},
  };
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    FaultInjection faults(c.faults);
    const ProcessResult result =
        RunHeadlessRestricted(bbs_.Run(), faults.Restriction());
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_EQ(HexDiff(ExpectedBulletinWithCalls({{"ANNA", "   12"}}),
                      ReadFile(bbs_.BulletinPath())),
              "");
    EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
  }
}

// A bulletin of two names is written where it stands, its room reserved
// first; where the file system can reserve room only by lengthening the
// file, the run reserves it so, and --check rehearses the same.
TEST_F(FaultTest, ABulletinWrittenInPlaceWhereRoomCannotBeKeptOutOfSight) {
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  const std::string copy = bbs_.TextDir() + "/COPY";
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  ASSERT_EQ(::link(bbs_.BulletinPath().c_str(), copy.c_str()), 0);
  ProgramRun check = bbs_.Run();
  check.arguments.insert(check.arguments.begin(), "--check");
  const ProcessResult usual = RunHeadlessRestricted(check, [] {});
  FaultInjection faults({.noKeepSize = true});
  const ProcessResult checked =
      RunHeadlessRestricted(check, faults.Restriction());
  EXPECT_EQ(checked.exitCode, usual.exitCode) << checked.standardOutput;
  EXPECT_EQ(checked.standardOutput, usual.standardOutput);
  EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);

  const ProcessResult result =
      RunHeadlessRestricted(bbs_.Run(), faults.Restriction());
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  const std::string expected = ExpectedBulletinWithCalls({{"ANNA", "   12"}});
  EXPECT_EQ(HexDiff(expected, ReadFile(bbs_.BulletinPath())), "");
  EXPECT_EQ(HexDiff(expected, ReadFile(copy)), "");
}

// --- Signals and the terminal --------------------------------------------

TEST_F(FaultTest, StopSignalsInTheWalkEndItLikeCtrlBreak) {
  Faults slowWalk = kStopInTheWalk;
  slowWalk.recordsPerSecond = kSlowWalk;
  struct Case {
    const char* what;
    int sig;            // sent by kill, or
    const char* typed;  // typed on the terminal
  };
  const Case cases[] = {
      {"SIGINT", SIGINT, nullptr},
      {"SIGTERM", SIGTERM, nullptr},
      {"SIGHUP", SIGHUP, nullptr},
      {"SIGQUIT", SIGQUIT, nullptr},
      // Raw mode keeps the terminal's signal keys: Ctrl-\ sends SIGQUIT.
      {"Ctrl-\\ typed", 0, "\x1c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteManyUsers([](int, TestUser& user) { user.calls = 3; });
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    PtySession session;
    const termios before = session.Modes();
    FaultInjection faults(slowWalk);
    ASSERT_NO_FATAL_FAILURE(StopInTheWalk(session, faults));

    // The signal comes while the program is held in its walk, and ends the
    // run at its next operation once it goes on.  A key typed reaches the
    // program's signal a moment later; the walk goes on slowly enough to
    // be still under way then.
    if (c.typed != nullptr) {
      session.Type(c.typed);
    } else {
      session.Signal(c.sig);
    }
    faults.Resume();
    EXPECT_EQ(session.WaitForExit(), 255);
    // A signal key typed makes the terminal throw away the output it has
    // not shown yet, which leaves its screen to chance; a signal sent
    // leaves the screen exact.
    if (c.typed == nullptr) {
      const TerminalEmulator& t = session.terminal();
      // The signal may come anywhere in the line's rewriting.
      EXPECT_TRUE(t.RowText(20).starts_with("Processing User Number "));
      EXPECT_NE(t.RowText(20).find("^C"), std::string::npos) << t.Text();
      EXPECT_FALSE(t.Contains(kWalkDone));
      // The shell's prompt comes below the key help, not on it.
      EXPECT_EQ(t.RowText(21),
                "<SPACE> to force screen generation, <ESC> to abort.");
      EXPECT_EQ(t.CursorY(), 22);
      EXPECT_EQ(NotReadyForTheShell(t), "") << t.Text();
    }
    EXPECT_TRUE(SameModes(session.Modes(), before));
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
    EXPECT_EQ(session.standardError(), "");
  }
}

TEST_F(FaultTest, FileSizeLimitIsRuntimeError101WithTheTerminalRestored) {
  // `ulimit -f 2`: SIGXFSZ at its default would kill the program in its
  // write, leaving the terminal raw.  A bulletin written in place may not
  // grow past the limit either: it is refused before a byte of it changes.
  struct Case {
    const char* what;
    bool secondName;  // written in place
    const char* step;
  };
  const Case cases[] = {
      {"a new file renamed over the old one", false, "writing"},
      {"written in place", true, "making room for"},
  };
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(bbs_.TextDir());
    fs::create_directories(bbs_.TextDir());
    ASSERT_NO_FATAL_FAILURE(WriteOldBulletin(c.secondName));
    const std::vector<std::string> entries = TextEntries();
    PtySession session;
    const termios before = session.Modes();
    session.Start(bbs_.Run(), StandardOutput::Terminal, UlimitFileSize(2048));
    EXPECT_EQ(session.WaitForExit(), 101);
    EXPECT_TRUE(session.terminal().Contains(std::string("Runtime error 101: ") +
                                            c.step + " text/TOP15.BBS:"))
        << session.terminal().Text();
    EXPECT_TRUE(SameModes(session.Modes(), before));
    EXPECT_EQ(session.standardError(), "vandrell: " + std::string(c.step) +
                                           " " + bbs_.BulletinPath() +
                                           ": File too large\n");
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_EQ(TextEntries(), entries);
  }
}

TEST_F(FaultTest, ClosedPipeOnStandardOutputLeavesTheExitCodeAlone) {
  // A failing headless run prints its screen; nobody reads it here.
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;
    std::string says;  // on standard error, which is read
  };
  const Case cases[] = {
      {"no configuration file",
       {"missing.cfg"},
       3,
       "cannot find the configuration file missing.cfg or missing.cfg.CFG: " +
           bbs_.dir().Path("missing.cfg.CFG") + ": No such file or directory"},
      {"two arguments",
       {"vandrell", "more"},
       1,
       "expected one configuration file, got 2 names; see vandrell --help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult result =
        RunHeadlessRestricted({VANDRELL_BINARY, c.arguments, bbs_.dir().path()},
                              StandardOutputToClosedPipe());
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.standardError, "vandrell: " + c.says + "\n");
  }
}

TEST_F(FaultTest, OutOfMemoryIsRuntimeError12WithTheTerminalRestored) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory, so a "
                  "limit on the address space cannot be tried under it";
#endif
  // A limit a run over a short list keeps well within, and a list of a
  // million names that does not fit in it.
  constexpr rlim_t kLimit = rlim_t{96} << 20;
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  const ProcessResult small =
      RunHeadlessRestricted(bbs_.Run(), LimitAddressSpace(kLimit));
  ASSERT_EQ(small.exitCode, 0) << small.standardOutput;
  ASSERT_EQ(HexDiff(ExpectedBulletinWithCalls({{"ANNA", "   12"}}),
                    ReadFile(bbs_.BulletinPath())),
            "");

  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  std::string list;
  for (int i = 0; i < 1000000; ++i) {
    list += "EXCLUDED USER NUMBER " + std::to_string(1000000 + i) + "\r\n";
  }
  bbs_.WriteConfig({.list = list});
  PtySession session;
  const termios before = session.Modes();
  session.Start(bbs_.Run(), StandardOutput::Terminal,
                LimitAddressSpace(kLimit));
  EXPECT_EQ(session.WaitForExit(), ENOMEM);
  for (const char* words :
       {"Runtime error 12: no memory left for", "Cannot allocate memory."}) {
    EXPECT_TRUE(session.terminal().Contains(words))
        << session.terminal().Text();
  }
  EXPECT_TRUE(SameModes(session.Modes(), before));
  EXPECT_EQ(session.standardError(),
            "vandrell: no memory left for the run: Cannot allocate memory\n");
  EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
}

TEST_F(FaultTest, MemoryRunningOutAtTheEndIsRuntimeError12OrTheNewBulletin) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the fault shim cannot stand in for AddressSanitizer's "
                  "allocator";
#endif
  // Every allocation fails from a point of the bulletin's writing on, as
  // far as the exit.  Before the rename the old bulletin stays and the run
  // says why it failed; after it the new bulletin is in place and the run
  // has succeeded, whatever it could no longer show.  The name is long
  // enough that every copy of it needs memory.
  struct Case {
    const char* what;
    MemoryRunsOut memory;
    int exitCode;
  };
  const Case cases[] = {
      {"once the new bulletin is flushed", MemoryRunsOut::AfterFileFlush,
       ENOMEM},
      {"once it is in place", MemoryRunsOut::AfterRename, 0},
  };
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  bbs_.WriteConfig({.bulletin = "text\\top15-of-the-whole-year"});
  const std::string name = "TOP15-OF-THE-WHOLE-YEAR.BBS";
  const std::string bulletin = bbs_.TextDir() + "/" + name;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(bulletin, kOldBulletin);
    FaultInjection faults({.memory = c.memory});
    const ProcessResult result =
        RunHeadlessRestricted(bbs_.Run(), faults.Restriction());
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardOutput;
    EXPECT_EQ(result.standardError, "");
    if (c.exitCode == ENOMEM) {
      EXPECT_NE(result.standardOutput.find(
                    "Runtime error 12: no memory left for the run: Cannot "
                    "allocate memory."),
                std::string::npos)
          << result.standardOutput;
      EXPECT_EQ(ReadFile(bulletin), kOldBulletin);
    } else {
      EXPECT_EQ(HexDiff(ExpectedBulletinWithCalls({{"ANNA", "   12"}}),
                        ReadFile(bulletin)),
                "");
    }
    EXPECT_EQ(TextEntries(), std::vector<std::string>{name});
  }

  // On a terminal, too, the modes come back and the line is shown.
  WriteFile(bulletin, kOldBulletin);
  FaultInjection faults({.memory = MemoryRunsOut::AfterFileFlush});
  PtySession session;
  const termios before = session.Modes();
  session.Start(bbs_.Run(), StandardOutput::Terminal, faults.Restriction());
  EXPECT_EQ(session.WaitForExit(), ENOMEM);
  EXPECT_TRUE(session.terminal().Contains("Runtime error 12: no memory left"))
      << session.terminal().Text();
  EXPECT_TRUE(SameModes(session.Modes(), before));
  EXPECT_EQ(ReadFile(bulletin), kOldBulletin);
}

// --- Exit codes that tell the truth --------------------------------------

TEST_F(FaultTest, UserFileThisUserMayNotReadIsFatalError2AtOnce) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to make a file another user may not read";
  }
  // Mode 0600 and root's: no lock, so no waiting for one to go.
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  ASSERT_EQ(::chmod(bbs_.UsersPath().c_str(), 0600), 0);
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  const ProcessResult result =
      RunHeadlessRestricted(bbs_.Run(), RunAsUser(kNobody, kNobody));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.standardOutput.find("Error Code 2.\n"
                                       "Error reading USERS.DAT file\n"),
            std::string::npos)
      << result.standardOutput;
  EXPECT_EQ(result.standardOutput.find("Waiting for file access"),
            std::string::npos);
  EXPECT_EQ(result.standardError, "vandrell: cannot open the user file " +
                                      bbs_.UsersPath() +
                                      ": Permission denied\n");
  EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
}

TEST_F(FaultTest, RenameRefusedWithEpermIs101NotLocked) {
  // A rename the system refuses with EPERM (an append-only directory, a
  // security module), whose number 1 a script would take for "locked, try
  // again".
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  FaultInjection refused({.renameError = EPERM});
  const ProcessResult result =
      RunHeadlessRestricted(bbs_.Run(), refused.Restriction());
  EXPECT_EQ(result.exitCode, 101);
  EXPECT_TRUE(result.standardOutput.ends_with(
      WrappedRows("Creating TEXT\\TOP15.BBS...Runtime error 101: renaming "
                  "text/TOP15.BBS: Operation not permitted.")))
      << result.standardOutput;
  EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
  EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(FaultTest, AStopIsActedOnBeforeTheRenameOrAfterTheSuccess) {
  // The rename is the commit: a stop while the new bulletin is written
  // abandons the run with the old one kept; one after the rename, or once
  // a bulletin has begun to be written in place, no longer stops it.
  struct Case {
    const char* what;
    PausePoint pause;
    int sig;
    bool secondName;  // the bulletin is written in place
    int exitCode;
  };
  const Case cases[] = {
      {"SIGTERM while the new file is written", PausePoint::FirstFileWrite,
       SIGTERM, false, 255},
      {"SIGQUIT while the new file is written", PausePoint::FirstFileWrite,
       SIGQUIT, false, 255},
      {"SIGTERM right after the rename", PausePoint::AfterRename, SIGTERM,
       false, 0},
      {"SIGHUP right after the rename", PausePoint::AfterRename, SIGHUP, false,
       0},
      {"SIGTERM while written in place", PausePoint::FirstFileWrite, SIGTERM,
       true, 0},
  };
  const std::string fresh = ExpectedBulletinWithCalls({{"ANNA", "   12"}});
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(bbs_.TextDir());
    fs::create_directories(bbs_.TextDir());
    ASSERT_NO_FATAL_FAILURE(WriteOldBulletin(c.secondName));
    const std::vector<std::string> entries = TextEntries();
    FaultInjection faults({.pause = c.pause});
    HeadlessRun run(bbs_.Run(), faults.Restriction());
    ASSERT_TRUE(faults.WaitUntilPaused());
    run.Signal(c.sig);
    faults.Resume();
    const ProcessResult result = run.Wait();

    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(HexDiff(c.exitCode == 0 ? fresh : kOldBulletin,
                      ReadFile(bbs_.BulletinPath())),
              "");
    EXPECT_EQ(TextEntries(), entries);
    if (c.exitCode == 0) {
      EXPECT_EQ(result.standardOutput, "");
    } else {
      EXPECT_TRUE(
          result.standardOutput.ends_with("Creating TEXT\\TOP15.BBS...^C\n"))
          << result.standardOutput;
    }
    EXPECT_EQ(result.standardError, "");
  }
}

// A stream's reader: the read end of a pipe, or of the named pipe at
// `fifo`, cut down to a page, so that a bulletin or a JSON fills it.
struct StreamReader {
  int fd = -1;
  int writeEnd = -1;  // of a pipe, to be handed to the run
  ~StreamReader() {
    if (fd >= 0) ::close(fd);
    if (writeEnd >= 0) ::close(writeEnd);
  }
  bool Open(const std::string& fifo) {
    if (fifo.empty()) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return false;
      fd = ends[0];
      writeEnd = ends[1];
    } else {
      fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    return fd >= 0 && ::fcntl(fd, F_SETPIPE_SZ, 4096) >= 0;
  }
  // Waits until the writer has filled the pipe and so waits for room.
  bool WaitUntilFull() const {
    for (int i = 0; i < 10000; ++i) {
      int waiting = 0;
      if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting >= 4096) return true;
      ::usleep(1000);
    }
    return false;
  }
  // Everything the writer writes, up to its close.
  std::string ReadAll() const {
    std::string got;
    char buffer[512];
    for (;;) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 10000) <= 0) return got;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }
};

TEST_F(FaultTest, AStreamWhoseReaderStopsReadingIsEndedByAStop) {
  // A pipe, a named pipe or a device takes the bytes as its reader reads
  // them, and nothing written to it can be taken back.  A reader that
  // opens it and then stops reading must not hold the run for ever: a stop
  // still ends it, with the files on disk as they were.
  struct Case {
    const char* what;
    bool bulletinIsFifo;  // else the JSON is the stream
    bool jsonThroughDescriptor;
  };
  const Case cases[] = {
      {"the bulletin a named pipe", true, false},
      {"the JSON a named pipe", false, false},
      {"the JSON a pipe given as a descriptor", false, true},
  };
  // Full boards: the JSON too is more than the pipe holds.
  UserFileBuilder users;
  users.AddMany(15, [](int i) {
    return TestUser{.name = "USER " + std::to_string(i),
                    .calls = 1,
                    .uploads = i,
                    .downloads = i,
                    .kbUploaded = 1024 * i,
                    .kbDownloaded = 1024 * i,
                    .messages = i};
  });
  bbs_.WriteUsers(users);
  const std::string json = bbs_.dir().Path("top15.json");
  const std::string fifo = bbs_.dir().Path("stream");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(bbs_.TextDir());
    fs::create_directories(bbs_.TextDir());
    fs::remove(fifo);
    std::string jsonArgument = c.jsonThroughDescriptor ? "/dev/fd/3" : fifo;
    if (c.bulletinIsFifo) {
      ASSERT_EQ(::mkfifo(bbs_.BulletinPath().c_str(), 0644), 0);
      WriteFile(json, "{}\n");
      jsonArgument = json;
    } else {
      WriteFile(bbs_.BulletinPath(), kOldBulletin);
      if (!c.jsonThroughDescriptor) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
      }
    }
    StreamReader reader;
    ASSERT_TRUE(reader.Open(c.bulletinIsFifo          ? bbs_.BulletinPath()
                            : c.jsonThroughDescriptor ? std::string()
                                                      : fifo));
    const std::vector<std::string> entries = TextEntries();
    HeadlessRun run({VANDRELL_BINARY,
                     {"--json", jsonArgument, "vandrell"},
                     bbs_.dir().path()},
                    c.jsonThroughDescriptor ? DescriptorAs(reader.writeEnd, 3)
                                            : ChildRestriction([] {}));
    ASSERT_TRUE(reader.WaitUntilFull());
    run.Signal(SIGTERM);
    const ProcessResult result = run.Wait(std::chrono::seconds(10));

    EXPECT_EQ(result.exitCode, 255);
    EXPECT_TRUE(
        result.standardOutput.ends_with("Creating TEXT\\TOP15.BBS...^C\n"))
        << result.standardOutput;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(TextEntries(), entries);
    if (c.bulletinIsFifo) {
      EXPECT_EQ(ReadFile(json), "{}\n");
    } else {
      EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    }
  }
}

TEST_F(FaultTest, AStreamReadSlowlyGetsTheWholeBulletin) {
  // The other side of the same writes: a reader that reads a little at a
  // time gets every byte, however small its pipe.
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  ASSERT_EQ(::mkfifo(bbs_.BulletinPath().c_str(), 0644), 0);
  StreamReader reader;
  ASSERT_TRUE(reader.Open(bbs_.BulletinPath()));
  HeadlessRun run(bbs_.Run(), [] {});
  ASSERT_TRUE(reader.WaitUntilFull());
  const std::string got = reader.ReadAll();
  const ProcessResult result = run.Wait(std::chrono::seconds(10));
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  EXPECT_EQ(HexDiff(ExpectedBulletinWithCalls({{"ANNA", "   12"}}), got), "");
}

TEST_F(FaultTest, FailureAfterTheRenameIsShownAndTheRunStillSucceeds) {
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  FaultInjection faults({.directoryFlushError = EIO});
  const ProcessResult result =
      RunHeadlessRestricted(bbs_.Run(), faults.Restriction());
  // The new bulletin is in place, which exit code 0 says; the screen, which
  // a run without a terminal prints then, says what failed after it.
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(HexDiff(ExpectedBulletinWithCalls({{"ANNA", "   12"}}),
                    ReadFile(bbs_.BulletinPath())),
            "");
  EXPECT_TRUE(result.standardOutput.ends_with(
      "Creating TEXT\\TOP15.BBS...Done.\n"
      "Flushing the directory of text/TOP15.BBS failed: Input/output error.\n"
      "The new bulletin is in place; a crash before the disk catches up may "
      "undo it.\n"))
      << result.standardOutput;
  // Standard error warns, so that a nightly job's mail says it too.
  EXPECT_EQ(result.standardError,
            "vandrell: warning: flushing the directory of " +
                bbs_.BulletinPath() +
                ": Input/output error; the new bulletin is in place, but a "
                "crash before the disk catches up may undo it\n");
  EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(FaultTest, TerminalHangingUpInTheWalkEndsTheRunWithoutARuntimeError) {
  WriteManyUsers([](int, TestUser& user) { user.calls = 3; });
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  PtySession session;
  FaultInjection faults(kStopInTheWalk);
  ASSERT_NO_FATAL_FAILURE(StopInTheWalk(session, faults));

  session.HangUp();
  faults.Resume();
  // SIGHUP ends the run as Ctrl-Break does, and so does the terminal found
  // gone, should the signal be missed.  A failed write to the lost
  // terminal is no runtime failure (which would end with EIO's 5).
  EXPECT_EQ(session.WaitForExit(), 255);
  EXPECT_EQ(session.standardError(), "");
  EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
  EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
}

// A supervisor or a wrapper that ignores SIGHUP leads the terminal's
// session: when the terminal is closed, no SIGHUP reaches the program,
// whose reads and writes of it fail.  That is a hang-up all the same, up
// to the point of no return (while the bulletin is written the terminal
// is neither read nor written), unless the program itself was started to
// outlive its terminal (nohup): then it goes on without one and replaces
// the bulletin.
TEST_F(FaultTest, ATerminalGoneWithoutASignalEndsTheRunUnlessUnderNohup) {
  struct Case {
    const char* what;
    const char* disposition;  // of SIGHUP, for the program
    Faults closedAt;          // where the run waits while the terminal goes
    int exitCode;
  };
  const Faults whileWriting = {.pause = PausePoint::FirstFileWrite};
  const Case cases[] = {
      {"SIGHUP at its default", "--default-signal=HUP", kStopInTheWalk, 255},
      {"SIGHUP at its default, closed while the bulletin is written",
       "--default-signal=HUP", whileWriting, 255},
      {"SIGHUP ignored, as under nohup", "--ignore-signal=HUP", kStopInTheWalk,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteManyUsers([](int, TestUser& user) { user.calls = 3; });
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    FaultInjection faults(c.closedAt);
    std::string command = "trap '' HUP; env ";
    command += c.disposition;
    for (const std::string& word : faults.Environment()) {
      command += " '" + word + "'";
    }
    command += " " + std::string(VANDRELL_BINARY) + " vandrell; exit $?";
    PtySession session;
    session.Start({"/bin/sh", {"-c", command}, bbs_.dir().path()});
    ASSERT_TRUE(faults.WaitUntilPaused()) << session.terminal().Text();

    session.HangUp();
    faults.Resume();
    EXPECT_EQ(session.WaitForExit(), c.exitCode);
    EXPECT_EQ(session.standardError(), "");
    if (c.exitCode == 255) {
      EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    } else {
      EXPECT_TRUE(ReadFile(bbs_.BulletinPath()).ends_with("@MOREON@"));
      EXPECT_NE(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    }
    EXPECT_EQ(TextEntries(), std::vector<std::string>{"TOP15.BBS"});
  }
}

}  // namespace
