// Whole runs of the real program over small BBS trees: the bulletin it
// leaves, the exit code, and what the operator is shown.  Headless runs
// show their final screen on standard output when they fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/config_text.h"
#include "testing/expected_bulletin.h"
#include "testing/fault_injection.h"
#include "testing/headless_run.h"
#include "testing/lock_holder.h"
#include "testing/pty_session.h"
#include "testing/scratch_dir.h"
#include "testing/screen_rows.h"
#include "testing/small_disk.h"
#include "testing/user_file_builder.h"
#include "users/user_file.h"

namespace {

namespace fs = std::filesystem;

// The progress screen after a walk over `count` records that ended
// normally, as plain text from its banner to the statistics line.
std::string FinishedProgressText(int count) {
  char progress[64];
  std::snprintf(progress, sizeof progress,
                "Processing User Number %5d of %5d...Done.", count, count);
  return std::string("Vandrell v2.0\n\n") + progress +
         "\nProcessing User Statistics...Done.\n";
}

const std::string kOldBulletin = "@X0Fyesterday's bulletin\r\n@MOREON@";

// A BBS tree of its own for each test, with its bulletin at
// text/TOP15.BBS.
class RunProcessTest : public ::testing::Test {
 protected:
  // Open to every user: some runs drop their privileges.
  BbsTree bbs_{"bulletin", 0755, kEveryonesTmp};
};

// The one user of the one-record file, and the bulletin that shows it.
const TestUser kOnlyUser{.name = "ANNA-KATHARINA BERGMANN",
                         .alias = "Night Owl",
                         .securityLevel = 20,
                         .calls = 7,
                         .uploads = 2,
                         .downloads = 3,
                         .kbUploaded = 2500,
                         .kbDownloaded = 1050,
                         .messages = 12};

std::string OnlyUserBulletin() {
  // Real names, cut to their first 17 characters.
  const std::string name = "ANNA-KATHARINA BE";
  std::vector<std::string> lines = ExpectedEmptyLines();
  lines[5] =
      ExpectedBoardRow({name, "    7"}, {name, "    2"}, {name, "    3"});
  lines[27] =
      ExpectedBoardRow({name, "   12"}, {name, "  2.5"}, {name, "  1.0"});
  return Joined(lines);
}

TEST_F(RunProcessTest, OneRecordGivesTheExactBulletinAndNothingOnTheOutput) {
  bbs_.WriteUsers(UserFileBuilder().Add(kOnlyUser));
  const ProcessResult result = RunHeadless(bbs_.Run());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(HexDiff(OnlyUserBulletin(), ReadFile(bbs_.BulletinPath())), "");
  EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(RunProcessTest, OldBulletinIsReplacedWholeAndKeepsItsMode) {
  bbs_.WriteUsers(UserFileBuilder().Add(kOnlyUser));
  // Longer than the new one, so that nothing of it may be left at the end.
  WriteFile(bbs_.BulletinPath(), std::string(9000, 'x'));
  ASSERT_EQ(::chmod(bbs_.BulletinPath().c_str(), 0640), 0);
  const ProcessResult result = RunHeadless(bbs_.Run());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(HexDiff(OnlyUserBulletin(), ReadFile(bbs_.BulletinPath())), "");
  struct stat info {};
  ASSERT_EQ(::stat(bbs_.BulletinPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(RunProcessTest, ConfigurationSavedByALinuxEditorIsReadByItsLines) {
  // LF alone ends every line, also in the exclusion list; the first user
  // is left off by name.
  WriteFile(bbs_.ConfigPath(),
            "node1\nskipped\nTest BBS\nTEXT\\top15\nR\n@X0B\n@X0F\n@X0A\n"
            "@X0E\n0\nanna-katharina bergmann\nNOBODY ELSE\n");
  TestUser second = kOnlyUser;
  second.name = "BOB";
  bbs_.WriteUsers(UserFileBuilder().Add(kOnlyUser).Add(second));
  const ProcessResult result = RunHeadless(bbs_.Run());
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  std::string expected = OnlyUserBulletin();
  for (std::size_t at = expected.find("ANNA-KATHARINA BE");
       at != std::string::npos; at = expected.find("ANNA-KATHARINA BE")) {
    expected.replace(at, 17, "BOB" + std::string(14, ' '));
  }
  EXPECT_EQ(HexDiff(expected, ReadFile(bbs_.BulletinPath())), "");
}

// The final screen after fatal error 5 for the bulletin path `shown`: the
// report follows "Creating ", the path and "..." on the same row.
std::string NotCreatedScreen(const std::string& shown) {
  return FinishedProgressText(1) + "Creating " + shown +
         "...Vandrell\n"
         "Error Code 5.\n"
         "Error creating " +
         shown +
         ".\n"
         "Please make sure that Line 4 of your configuration file\n"
         "specifies the correct path to the bullet you would like\n"
         "to make.\n";
}

TEST_F(RunProcessTest, BulletinThatCannotBeCreatedIsFatalErrorFive) {
  struct Case {
    std::string what;
    std::string bulletinLine;
    std::string shown;
    // On standard error: what failed, then the path below the tree's.
    std::string step;
    std::string says;
  };
  const Case cases[] = {
      {"no such directory", "missing\\top15", "MISSING\\TOP15.BBS",
       "opening the directory", "/MISSING: No such file or directory"},
      {"a read-only bulletin, even to root", "text\\top15", "TEXT\\TOP15.BBS",
       "creating", "/text/TOP15.BBS: Permission denied"},
      {"a directory of that name", "text\\old", "TEXT\\OLD.BBS", "creating",
       "/text/OLD.BBS: Is a directory"},
  };
  bbs_.WriteUsers(UserFileBuilder().Add(kOnlyUser));
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  ASSERT_EQ(::chmod(bbs_.BulletinPath().c_str(), 0444), 0);
  fs::create_directory(bbs_.dir().Path("text/OLD.BBS"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bbs_.WriteConfig({.bulletin = c.bulletinLine});
    const ProcessResult result = RunHeadless(bbs_.Run());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardOutput, NotCreatedScreen(c.shown));
    EXPECT_EQ(result.standardError,
              "vandrell: cannot create the bulletin: " + c.step + " " +
                  bbs_.dir().path() + c.says + "\n");
  }
  EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
  EXPECT_EQ(EntriesOf(bbs_.TextDir()),
            (std::vector<std::string>{"OLD.BBS", "TOP15.BBS"}));
  EXPECT_TRUE(fs::is_empty(bbs_.dir().Path("text/OLD.BBS")));
  EXPECT_EQ(EntriesOf(bbs_.dir().path()),
            (std::vector<std::string>{"VANDRELL.CFG", "node1", "text"}));
}

// A line 4 that names a file the run only reads, through a link or a
// configuration named like a bulletin, ends the run before anything is
// written, and --check says so; neither file loses a byte.
TEST_F(RunProcessTest, ABulletinThatIsAFileTheRunReadsIsRefused) {
  struct Case {
    const char* what;
    std::string bulletinLine;
    std::string argument;        // names the configuration
    std::string configFile;      // where it is, in the tree
    std::function<void()> link;  // makes the bulletin's name lead there
    std::string bulletin;        // where its walk ends, in the tree
    std::string which;
  };
  const std::string tree = bbs_.dir().path();
  const Case cases[] = {
      {"a configuration named like the bulletin", "top15", "top15.bbs",
       "TOP15.BBS", [] {}, "TOP15.BBS", "the configuration file"},
      {"a hard link to the configuration", "TEXT\\top15", "vandrell",
       "VANDRELL.CFG",
       [&] { fs::create_hard_link(bbs_.ConfigPath(), bbs_.BulletinPath()); },
       "text/TOP15.BBS", "the configuration file"},
      {"a symbolic link to the user file", "TEXT\\top15", "vandrell",
       "VANDRELL.CFG",
       [&] {
         fs::create_symlink("../node1/MWORK/USERS.DAT", bbs_.BulletinPath());
       },
       "text/../node1/MWORK/USERS.DAT", "the user file"},
  };
  const UserFileBuilder users = UserFileBuilder().Add(kOnlyUser);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(bbs_.BulletinPath());
    fs::remove(bbs_.ConfigPath());
    bbs_.WriteUsers(users);
    WriteFile(bbs_.dir().Path(c.configFile),
              ConfigText{.bulletin = c.bulletinLine}.Text());
    c.link();
    const std::string config = ReadFile(bbs_.dir().Path(c.configFile));
    const std::string userFile = ReadFile(bbs_.UsersPath());
    const std::string reason = "vandrell: writing " + tree + "/" + c.bulletin +
                               ": it is " + c.which +
                               ", which it cannot replace\n";
    const ProcessResult run =
        RunHeadless({VANDRELL_BINARY, {c.argument}, bbs_.dir().path()});
    EXPECT_EQ(run.exitCode, 22) << run.standardOutput;
    EXPECT_EQ(run.standardError, reason);
    const ProcessResult check = RunHeadless(
        {VANDRELL_BINARY, {"--check", c.argument}, bbs_.dir().path()});
    EXPECT_EQ(check.exitCode, 22) << check.standardOutput;
    EXPECT_TRUE(check.standardOutput.ends_with(reason)) << check.standardOutput;
    EXPECT_EQ(ReadFile(bbs_.dir().Path(c.configFile)), config);
    EXPECT_EQ(ReadFile(bbs_.UsersPath()), userFile);
    fs::remove(bbs_.dir().Path(c.configFile));
  }
  EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{"TOP15.BBS"});
}

// True when a user who is neither owner nor group may run the program:
// the file and every directory above it let others search and execute.
bool OthersMayRun(const fs::path& program) {
  for (fs::path p = program; p != p.root_path(); p = p.parent_path()) {
    struct stat info {};
    if (::stat(p.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
      return false;
    }
  }
  return true;
}

TEST_F(RunProcessTest, ReadOnlyDirectoryTakesNoNewBulletinButAWritableOne) {
  if (::geteuid() == 0 && !OthersMayRun(VANDRELL_BINARY)) {
    GTEST_SKIP() << "nobody may not run " << VANDRELL_BINARY;
  }
  bbs_.WriteUsers(UserFileBuilder().Add(kOnlyUser));
  ASSERT_EQ(::chmod(bbs_.TextDir().c_str(), 0555), 0);

  // No bulletin yet: nothing can be created there.
  const ProcessResult refused =
      RunHeadlessRestricted(bbs_.Run(), WithoutPrivileges());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.standardOutput, NotCreatedScreen("TEXT\\TOP15.BBS"));
  EXPECT_EQ(refused.standardError,
            "vandrell: cannot create the bulletin: creating " +
                bbs_.BulletinPath() + ": Permission denied\n");
  EXPECT_TRUE(fs::is_empty(bbs_.TextDir()));

  // A bulletin anyone may write: no temporary file can be made beside it,
  // so it is written in place.
  ASSERT_EQ(::chmod(bbs_.TextDir().c_str(), 0755), 0);
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  ASSERT_EQ(::chmod(bbs_.BulletinPath().c_str(), 0666), 0);
  ASSERT_EQ(::chmod(bbs_.TextDir().c_str(), 0555), 0);
  const ProcessResult replaced =
      RunHeadlessRestricted(bbs_.Run(), WithoutPrivileges());
  EXPECT_EQ(replaced.exitCode, 0);
  EXPECT_EQ(replaced.standardOutput, "");
  EXPECT_EQ(replaced.standardError,
            "vandrell: warning: " + bbs_.ConfigPath() +
                " line 4: the bulletin's directory cannot be written "
                "(Permission denied): the bulletin is written over the old "
                "one where it stands, and a run that fails half-way leaves "
                "it mixed; see vandrell --check\n");
  EXPECT_EQ(HexDiff(OnlyUserBulletin(), ReadFile(bbs_.BulletinPath())), "");
  EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(RunProcessTest, FullDiskIsRuntimeFailure101AndKeepsTheOldBulletin) {
  // The bulletin's directory on a full disk, which the program inherits.
  const SmallDisk disk(bbs_.TextDir(), 0755);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small disk here";
  bbs_.WriteUsers(UserFileBuilder().Add(kOnlyUser));
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  disk.Fill("FILLER");
  const ProcessResult result = RunHeadless(bbs_.Run());
  const std::string left = ReadFile(bbs_.BulletinPath());
  const std::vector<std::string> entries = EntriesOf(bbs_.TextDir());

  EXPECT_EQ(result.exitCode, 101);
  EXPECT_EQ(left, kOldBulletin);
  EXPECT_EQ(entries, (std::vector<std::string>{"FILLER", "TOP15.BBS"}));
  EXPECT_EQ(
      result.standardOutput,
      FinishedProgressText(1) +
          WrappedRows("Creating TEXT\\TOP15.BBS...Runtime error 101: "
                      "writing text/TOP15.BBS: No space left on device."));
  EXPECT_EQ(result.standardError, "vandrell: writing " + bbs_.BulletinPath() +
                                      ": No space left on device\n");
}

// A whole run over the demo BBS: every user read, the sysop and the guest
// left out, and every value within its field, so the file has the size of
// a bulletin without overlong values.
TEST_F(RunProcessTest, DemoBbsGivesAFullBulletin) {
  const std::string demoUsers =
      fs::path(VANDRELL_BINARY).parent_path().string() +
      "/demo/node1/MWORK/USERS.DAT";
  ASSERT_TRUE(fs::exists(demoUsers)) << "the demo_bbs target makes it";
  fs::copy_file(demoUsers, bbs_.UsersPath());
  fs::copy_file(std::string(VANDRELL_SOURCE_DIR) + "/examples/demo.cfg",
                bbs_.dir().Path("demo.cfg"));
  const ProcessResult result =
      RunHeadless({VANDRELL_BINARY, {"DEMO"}, bbs_.dir().path()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "");
  const std::string bulletin = ReadFile(bbs_.dir().Path("TOP15.BBS"));
  EXPECT_EQ(bulletin.size(), 4481u);
  for (const std::string left : {"The Sysop", "Guest"}) {
    EXPECT_EQ(bulletin.find(left), std::string::npos) << left;
  }
}

// ---- Runs on a terminal -------------------------------------------------

// Row 20 once the walk has ended after record `number` of `count`.
Row ReadingDoneRow(int number, int count) {
  return {{"Processing User Number ", 15},
          {FiveColumns(number), 11},
          {" of ", 15},
          {FiveColumns(count), 11},
          {"...", 15},
          {"Done.", 13}};
}

constexpr std::string_view kKeyHelp =
    "<SPACE> to force screen generation, <ESC> to abort.";

const Row kStatisticsDone = {{"Processing User Statistics...", 15},
                             {"Done.", 13}};

// Users 1 to n, each with ten calls a record more than the one before.
UserFileBuilder CallingUsers(int n) {
  UserFileBuilder users;
  users.AddMany(n, [](int i) {
    return TestUser{.name = "USER " + std::to_string(i),
                    .calls = static_cast<std::int16_t>(10 * i)};
  });
  return users;
}

// The bulletin of CallingUsers after its first k records: the Calls board
// holds them best first, every other board is empty.
std::string CallsBulletin(int k) {
  std::vector<std::string> lines = ExpectedEmptyLines();
  for (int i = k; i >= 1; --i) {
    lines[static_cast<std::size_t>(5 + k - i)] =
        ExpectedBoardRow({"USER " + std::to_string(i), FiveColumns(10 * i)},
                         {"", "    0"}, {"", "    0"});
  }
  return Joined(lines);
}

TEST_F(RunProcessTest, AnExclusionListOfAnyLengthIsReadToItsEnd) {
  // More than 16 MiB of names, and the one that matters last.
  bbs_.WriteUsers(CallingUsers(3));
  std::string list;
  for (int i = 0; list.size() <= (std::size_t{17} << 20); ++i) {
    list += "NOBODY ON THIS BBS " + std::to_string(i) + "\r\n";
  }
  list += "USER 3\r\n";
  bbs_.WriteConfig({.list = list});
  const ProcessResult result = RunHeadless(bbs_.Run());
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(HexDiff(CallsBulletin(2), ReadFile(bbs_.BulletinPath())), "");
}

// A configuration that comes through a pipe or a named pipe is read once,
// like a file: its exclusion list keeps the listed user off the boards,
// and the check tells its lines as they are.
TEST_F(RunProcessTest, AConfigurationThroughAPipeIsReadLikeAFile) {
  bbs_.WriteConfig({.list = "USER 3\r\n"});
  bbs_.WriteUsers(CallingUsers(3));
  const std::string vandrell = VANDRELL_BINARY;
  struct Case {
    const char* what;
    std::string command;
  };
  const Case cases[] = {
      {"standard input", "cat VANDRELL.CFG | " + vandrell + " /dev/stdin"},
      {"a named pipe",
       "mkfifo pipe.cfg && { cat VANDRELL.CFG > pipe.cfg & } "
       "&& " +
           vandrell +
           " pipe.cfg; code=$?; rm pipe.cfg; "
           "exit $code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(bbs_.BulletinPath());
    const ProcessResult result =
        RunHeadless({"/bin/sh", {"-c", c.command}, bbs_.dir().path()});
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(HexDiff(CallsBulletin(2), ReadFile(bbs_.BulletinPath())), "");
  }
  const ProcessResult check = RunHeadless(
      {"/bin/sh",
       {"-c", "cat VANDRELL.CFG | " + vandrell + " --check /dev/stdin"},
       bbs_.dir().path()});
  EXPECT_EQ(check.exitCode, 0) << check.standardOutput;
  for (const char* line : {" 1  \"node1\"^M^J\n", "10  \"0\"^M^J\n",
                           "Exclusion list: 1 line (line 11)\n",
                           "    left out by name: 1 user\n"
                           "      record 3: \"USER 3\" (line 11)\n"}) {
    EXPECT_NE(check.standardOutput.find(line), std::string::npos)
        << line << "\n"
        << check.standardOutput;
  }
}

TEST_F(RunProcessTest, TerminalShowsTheFinishedRunRowByRow) {
  bbs_.WriteUsers(CallingUsers(3));
  PtySession session;
  session.Start(bbs_.Run());
  ASSERT_EQ(session.WaitForExit(), 0);
  const TerminalEmulator& t = session.terminal();
  ExpectScreen(
      t, 18,
      {kBanner,
       {},
       ReadingDoneRow(3, 3),
       kStatisticsDone,
       {{"Creating ", 15}, {"TEXT\\TOP15.BBS", 11}, {"...", 15}, {"Done.", 13}},
       {}});
  // The shell's prompt comes right below the last line of text.
  EXPECT_EQ(t.CursorX(), 1);
  EXPECT_EQ(t.CursorY(), 23);
  EXPECT_EQ(t.Bells(), 0);
  // The cleared screen and all on it are on the PC's black, so that a
  // light theme shows the light text.
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(t.At(x, y).background, 0) << "(" << x << "," << y << ")";
    }
  }
  EXPECT_EQ(HexDiff(CallsBulletin(3), ReadFile(bbs_.BulletinPath())), "");
}

TEST_F(RunProcessTest, TerminalShowsFatalErrorFiveOnTheCreatingLine) {
  bbs_.WriteUsers(CallingUsers(3));
  bbs_.WriteConfig({.bulletin = "missing\\top15"});
  PtySession session;
  session.Start(bbs_.Run());
  ASSERT_EQ(session.WaitForExit(), 2);
  const TerminalEmulator& t = session.terminal();
  // The report's five lines scroll the screen up by three rows.
  ExpectScreen(
      t, 15,
      {kBanner,
       {},
       ReadingDoneRow(3, 3),
       kStatisticsDone,
       {{"Creating ", 15},
        {"MISSING\\TOP15.BBS", 11},
        {"...", 15},
        {"V", 1},
        {"a", 9},
        {"ndrell ", 8}},
       {{"Error Code 5.", 12}},
       {{"Error creating MISSING\\TOP15.BBS.", 12}},
       {{"Please make sure that Line 4 of your configuration file", 15}},
       {{"specifies the correct path to the bullet you would like", 15}},
       {{"to make.", 15}}});
  EXPECT_EQ(t.CursorX(), 1);
  EXPECT_EQ(t.CursorY(), 25);
  EXPECT_EQ(t.Bells(), 1);
  EXPECT_FALSE(fs::exists(bbs_.dir().Path("missing")));
}

// Keys typed before the run are taken one per record, in order: every key
// but SPACE and ESC is consumed without effect, and a key without a
// character gives two codes over two records.
TEST_F(RunProcessTest, TypedAheadSpaceEndsTheWalkAfterItsRecord) {
  struct Case {
    std::string what;
    std::string keys;
    int last;  // the record whose key poll takes the SPACE
  };
  const Case cases[] = {
      {"SPACE at once", " ", 1},
      {"three letters, then SPACE", "abc ", 4},
      {"Enter and a digit, then SPACE", "\r7 ", 3},
      {"a cursor key takes two records", "\x1b[A ", 3},
      {"Alt+D gives 0 and then 32, which is SPACE",
       "\x1b"
       "d",
       2},
      // Ctrl+@, and Ctrl+Space on most terminals, sends a NUL: 0 and then
      // the scan code 3, which is no Ctrl-C.
      {"Ctrl+@ gives 0 and then 3, and changes nothing", std::string("\0 ", 2),
       3},
      {"SPACE on the last record changes nothing", "abcdefg ", 8},
      // Text pasted while the screen is up comes marked (bracketed paste,
      // which the run turns on and off again): none of it is a key, nor
      // takes a record, whatever it holds.
      {"a paste of a space, ESC and letters",
       "\x1b[200~ a \x1b b\x1b[A\x1b[201~", 8},
      {"SPACE typed after a paste acts on the first record",
       "\x1b[200~xyz \x1b[201~ ", 1},
      {"a key between two pastes takes one record",
       "\x1b[200~ \x1b[201~k\x1b[200~\x1b\x1b[201~ ", 2},
  };
  bbs_.WriteUsers(CallingUsers(8));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(bbs_.BulletinPath());
    PtySession session;
    session.Type(c.keys);
    session.Start(bbs_.Run());
    ASSERT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(HexDiff(CallsBulletin(c.last), ReadFile(bbs_.BulletinPath())),
              "");
    ExpectRow(session.terminal(), 20, ReadingDoneRow(c.last, 8));
    // Bracketed paste on before the screen is cleared (the keys' echo
    // comes first), and the cursor hidden with the clear; both back on the
    // way out, and the colours reset after them.
    const std::string& sent = session.terminalBytes();
    EXPECT_LT(sent.find("\x1b[?2004h"), sent.find("\x1b[2J"));
    EXPECT_LT(sent.find("\x1b[?25l"), sent.find("\x1b[2J"));
    EXPECT_TRUE(sent.ends_with("\x1b[?2004l\x1b[?25h\x1b[0m"));
  }
}

TEST_F(RunProcessTest, TypedAheadEscapeAbortsAndKeepsTheOldBulletin) {
  // Two letters go on records 1 and 2; ESC comes on record 3, which may be
  // the last one: the key is taken before the walk ends.
  struct Case {
    int count;
    std::string percent;  // of record 3
  };
  for (const Case& c : {Case{8, "37.5"}, Case{3, "100.0"}}) {
    SCOPED_TRACE("record 3 of " + std::to_string(c.count));
    bbs_.WriteUsers(CallingUsers(c.count));
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    PtySession session;
    session.Type("ab\x1b");
    session.Start(bbs_.Run());
    ASSERT_EQ(session.WaitForExit(), 255);
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{"TOP15.BBS"});
    const TerminalEmulator& t = session.terminal();
    ExpectScreen(t, 18,
                 {kBanner,
                  {},
                  {{"Processing User Number ", 15},
                   {FiveColumns(3), 11},
                   {" of ", 15},
                   {FiveColumns(c.count), 11},
                   {" ", 15},
                   {c.percent, 9},
                   {"%", 14}},
                  {{"User Break Signaled...", 15},
                   {"User Abort", 13, true},
                   {".", 15}}});
    EXPECT_EQ(t.CursorX(), 1);
    EXPECT_EQ(t.CursorY(), 22);
  }
}

// Keys pressed while the run waits for a node to let go of the user file
// come before the walk, however far apart: they wait for it and count one
// per record, in the order typed, as keys typed before the run does.
TEST_F(RunProcessTest, KeysTypedWhileTheUserFileIsWaitedForCountOneEach) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // typed one after the other
    int exitCode;
    int last;  // the record whose key poll takes the last key
  };
  const Case cases[] = {
      {"a letter, then ESC", {"x", "\x1b"}, 255, 2},
      {"two letters, then SPACE", {"a", "b", " "}, 0, 3},
  };
  bbs_.WriteUsers(CallingUsers(8));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    LockHolder node(bbs_.UsersPath(), LockKind::WholeFileWrite);
    PtySession session;
    session.Start(bbs_.Run());
    ASSERT_TRUE(session.WaitForText("Waiting for file access..."));
    for (const std::string& key : c.keys) session.Type(key);
    node.Release();
    ASSERT_EQ(session.WaitForExit(), c.exitCode) << session.terminal().Text();
    const TerminalEmulator& t = session.terminal();
    if (c.exitCode == 255) {
      EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
      EXPECT_TRUE(t.RowText(20).starts_with("Processing User Number     " +
                                            std::to_string(c.last) + " of"))
          << t.Text();
      EXPECT_TRUE(
          t.RowText(21).starts_with("User Break Signaled...User Abort."))
          << t.Text();
    } else {
      EXPECT_EQ(HexDiff(CallsBulletin(c.last), ReadFile(bbs_.BulletinPath())),
                "");
      ExpectRow(t, 20, ReadingDoneRow(c.last, 8));
    }
    EXPECT_EQ(NotReadyForTheShell(t), "") << t.Text();
  }
}

// Keys typed while the walk is under way, not before it.  The program is
// held in the middle of a long walk (by the fault shim, before it reads
// record 1000 or the block that holds it), the key is typed, and the walk
// goes on, slowly enough to be still under way when the key comes: the
// key acts a record or so after the one the walk was held at.  Row 20 keeps the
// record whose poll took the SPACE, and the bulletin holds the users up to that
// record and none after it.
TEST_F(RunProcessTest, KeysTypedDuringTheWalkActWithinIt) {
  constexpr int kCount = 32767;
  constexpr int kTypedAt = 1000;
  UserFileBuilder users;
  users.AddMany(kCount, [](int i) {
    return TestUser{.name = "USER " + std::to_string(i),
                    .calls = static_cast<std::int16_t>(i)};
  });
  bbs_.WriteUsers(users);
  // Over a slow link a key's sequence comes in pieces: an ESC whose rest
  // follows 25 ms later is that key (Up, two codes ignored), not Escape.
  // Keys that come all at once are text pasted by a terminal that marks no
  // paste (GNU screen): no keys at all, unless they are one key repeated.
  enum class Outcome { Abort, FinishNow, WholeWalk };
  struct Keys {
    const char* name;
    std::string typed;
    std::string later;  // typed 25 ms after the program has read `typed`
    Outcome outcome;
  };
  const Keys cases[] = {
      {"SPACE", " ", "", Outcome::FinishNow},
      {"ESC", "\x1b", "", Outcome::Abort},
      {"ESC twice", "\x1b\x1b", "", Outcome::Abort},
      {"SPACE three times", "   ", "", Outcome::FinishNow},
      {"Up in two pieces, then SPACE", "\x1b", "[A ", Outcome::FinishNow},
      {"a command line pasted", "ls -l; echo hello world", "",
       Outcome::WholeWalk},
      {"a paste ending in ESC", "cd /bbs \x1b", "", Outcome::WholeWalk},
  };
  // The program waits this long after an ESC for the rest of a key.  A
  // machine too busy to type the rest within it, as the session tells,
  // makes a run that shows nothing of the case, which is run again.
  constexpr auto kSequenceWait = std::chrono::milliseconds(50);
  constexpr int kAttempts = 20;
  for (const Keys& keys : cases) {
    SCOPED_TRACE(keys.name);
    for (int attempt = 1;; ++attempt) {
      WriteFile(bbs_.BulletinPath(), kOldBulletin);
      PtySession session;
      FaultInjection walk({.pause = PausePoint::RecordRead,
                           .pauseAtRecord = kTypedAt,
                           .recordsPerSecond = 20000});
      session.Start(bbs_.Run(), StandardOutput::Terminal, walk.Restriction());
      ASSERT_TRUE(walk.WaitUntilPaused());
      session.Type(keys.typed);
      walk.Resume();
      if (!keys.later.empty()) {
        ASSERT_TRUE(session.WaitUntilTypedIsRead());
        const auto read = session.LastKnownUnread();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        const auto came = session.TypeAndSeeThemCome(keys.later);
        if (!came || *came - read >= kSequenceWait) {
          ASSERT_LT(attempt, kAttempts)
              << "the rest never came within the program's wait";
          session.WaitForExit();
          continue;
        }
      }
      const TerminalEmulator& t = session.terminal();
      if (keys.outcome == Outcome::Abort) {
        EXPECT_EQ(session.WaitForExit(), 255);
        EXPECT_TRUE(t.Contains("User Break Signaled...User Abort."))
            << t.Text();
        EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
        break;
      }
      ASSERT_EQ(session.WaitForExit(), 0) << t.Text();
      const int last = ShownRecordNumber(t.RowText(20));
      ASSERT_GE(last, walk.PausedAtRecord());
      if (keys.outcome == Outcome::WholeWalk) {
        EXPECT_EQ(last, kCount);
      } else {
        EXPECT_LT(last, kCount);
      }
      ExpectRow(t, 20, ReadingDoneRow(last, kCount));
      EXPECT_EQ(
          HexDiff(ExpectedCallsBulletin(last), ReadFile(bbs_.BulletinPath())),
          "");
      // Nothing of a key is left for the shell.
      EXPECT_EQ(session.QueuedInput(), 0);
      break;
    }
  }
}

// Users 1 to n with a few calls each.
UserFileBuilder FewCallUsers(int n) {
  UserFileBuilder users;
  users.AddMany(n, [](int i) {
    return TestUser{.name = "USER " + std::to_string(i),
                    .calls = static_cast<std::int16_t>(i % 1000)};
  });
  return users;
}

TEST_F(RunProcessTest, ASlowTerminalIsSentFramesAtItsPaceAndTheEndOnTime) {
  // A terminal that takes 960 bytes a second (a serial line at 9600
  // baud), and a user file read at 3,000 records a second: a walk of three
  // seconds.  The terminal is sent at most a few frames a second, not the
  // history of the progress line, and takes the final screen within half
  // a second of the program's end: 480 bytes at its pace.
  constexpr int kCount = 9000;
  bbs_.WriteUsers(FewCallUsers(kCount));
  FaultInjection slowDisk({.recordsPerSecond = 3000});
  PtySession session;
  session.DrainAt(960);
  session.Start(bbs_.Run(), StandardOutput::Terminal, slowDisk.Restriction());
  ASSERT_EQ(session.WaitForExit(std::chrono::seconds(60)), 0);
  const std::size_t sent = session.terminalBytes().size();
  EXPECT_LE(sent, 4096u);
  EXPECT_LE(sent - session.terminalBytesAtExit(), 480u);
  const TerminalEmulator& t = session.terminal();
  ExpectScreen(
      t, 18,
      {kBanner,
       {},
       ReadingDoneRow(kCount, kCount),
       kStatisticsDone,
       {{"Creating ", 15}, {"TEXT\\TOP15.BBS", 11}, {"...", 15}, {"Done.", 13}},
       {}});
  EXPECT_EQ(t.CursorY(), 23);
}

TEST_F(RunProcessTest, AFastTerminalSeesEveryRecordThatLastsAFrame) {
  // A disk that hands out two blocks of records a second: the first
  // record of each block stands on the screen while the block after it is
  // read, longer than a frame, and the terminal shows every one of them.
  constexpr int kBlock = RecordsAhead::kBlockRecords;
  constexpr int kCount = 4 * kBlock;
  bbs_.WriteUsers(FewCallUsers(kCount));
  FaultInjection slowDisk({.recordsPerSecond = 2 * kBlock});
  PtySession session;
  session.Start(bbs_.Run(), StandardOutput::Terminal, slowDisk.Restriction());
  ASSERT_EQ(session.WaitForExit(), 0);
  // The bytes played again one by one: every record number row 20 shows
  // at any moment.
  TerminalEmulator replay;
  std::set<int> shown;
  for (const char c : session.terminalBytes()) {
    replay.Write(std::string_view(&c, 1));
    const std::string row = replay.RowText(20);
    if (row.starts_with("Processing User Number ") && row.size() >= 28 &&
        row.substr(23, 5).find_first_not_of(' ') != std::string::npos) {
      shown.insert(ShownRecordNumber(row));
    }
  }
  for (int n = 1; n <= kCount; n += kBlock) {
    EXPECT_TRUE(shown.contains(n)) << "record " << n << " was never shown";
  }
}

// True when every cell of the terminal is on the PC's black.
bool AllBlack(const TerminalEmulator& t) {
  for (int y = 1; y <= t.Rows(); ++y) {
    for (int x = 1; x <= 80; ++x) {
      if (t.At(x, y).background != 0) return false;
    }
  }
  return true;
}

TEST_F(RunProcessTest, AResizedTerminalIsDrawnAgainAtItsNewSize) {
  // The window is made smaller, then as it was, then taller, while the
  // walk goes on: each time the screen is drawn again, the model's 25 rows
  // a window on the terminal's rows.
  bbs_.WriteUsers(FewCallUsers(32767));
  FaultInjection walk({.pause = PausePoint::RecordRead,
                       .pauseAtRecord = 1000,
                       .recordsPerSecond = 5000});
  PtySession session;
  session.Start(bbs_.Run(), StandardOutput::Terminal, walk.Restriction());
  ASSERT_TRUE(walk.WaitUntilPaused());
  session.Resize(16);
  walk.Resume();
  // 16 rows show model rows 10 to 25: the help row, 21, is row 12.
  ASSERT_TRUE(session.WaitUntil([](const TerminalEmulator& t) {
    return t.RowText(12) == kKeyHelp && t.RowText(9) == "Vandrell v2.0";
  })) << session.terminal().Text();
  session.Resize(25);
  ASSERT_TRUE(session.WaitUntil([](const TerminalEmulator& t) {
    return t.RowText(21) == kKeyHelp && t.RowText(18) == "Vandrell v2.0" &&
           t.RowText(20).starts_with("Processing User Number ") && AllBlack(t);
  })) << session.terminal().Text();
  session.Resize(40);
  ASSERT_TRUE(session.WaitUntil([](const TerminalEmulator& t) {
    return t.RowText(21) == kKeyHelp && AllBlack(t);
  })) << session.terminal().Text();
  session.Type("\x1b");
  EXPECT_EQ(session.WaitForExit(), 255);
  const TerminalEmulator& t = session.terminal();
  EXPECT_TRUE(t.RowText(21).starts_with("User Break Signaled...User Abort."))
      << t.Text();
  EXPECT_EQ(t.CursorY(), 22);
  EXPECT_EQ(NotReadyForTheShell(t), "") << t.Text();
}

TEST_F(RunProcessTest, ANarrowWindowShowsTheRowsCutAndGrownBackEveryCellAgain) {
  // 40 columns by 12 rows in the middle of the walk: model rows 14 to 25,
  // each cut at column 40, never wrapped onto the row below, the cursor
  // hidden; then 80 by 25 again, and the final screen exact in every cell.
  bbs_.WriteUsers(FewCallUsers(32767));
  FaultInjection walk({.pause = PausePoint::RecordRead,
                       .pauseAtRecord = 1000,
                       .recordsPerSecond = 5000});
  PtySession session;
  session.Start(bbs_.Run(), StandardOutput::Terminal, walk.Restriction());
  ASSERT_TRUE(walk.WaitUntilPaused());
  session.Resize(12, 40);
  walk.Resume();
  const std::string keyHelpCut(kKeyHelp.substr(0, 40));
  ASSERT_TRUE(session.WaitUntil([&](const TerminalEmulator& t) {
    return t.RowText(5) == "Vandrell v2.0" && t.RowText(8) == keyHelpCut &&
           t.RowText(7).size() >= 28 &&
           ShownRecordNumber(t.RowText(7)) > walk.PausedAtRecord();
  })) << session.terminal().Text();
  {
    const TerminalEmulator& t = session.terminal();
    const int shown = ShownRecordNumber(t.RowText(7));
    char line[64];
    std::snprintf(line, sizeof line, "Processing User Number %5d of 32767 ",
                  shown);
    EXPECT_TRUE(t.RowText(7).starts_with(line)) << t.RowText(7);
    EXPECT_EQ(t.RowText(7).size(), 40u) << t.RowText(7);
    for (const int y : {1, 2, 3, 4, 6, 9, 10, 11, 12}) {
      EXPECT_EQ(t.RowText(y), "") << "row " << y << "\n" << t.Text();
    }
    ExpectRow(t, 5, kBanner);
    EXPECT_FALSE(t.CursorVisible());
  }
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitUntil([](const TerminalEmulator& t) {
    return t.RowText(21) == kKeyHelp && t.RowText(18) == "Vandrell v2.0";
  })) << session.terminal().Text();
  session.Type(" ");
  ASSERT_EQ(session.WaitForExit(), 0);
  const TerminalEmulator& t = session.terminal();
  const int last = ShownRecordNumber(t.RowText(20));
  ExpectScreen(
      t, 18,
      {kBanner,
       {},
       ReadingDoneRow(last, 32767),
       kStatisticsDone,
       {{"Creating ", 15}, {"TEXT\\TOP15.BBS", 11}, {"...", 15}, {"Done.", 13}},
       {}});
  EXPECT_TRUE(AllBlack(t)) << t.Text();
  EXPECT_EQ(t.CursorX(), 1);
  EXPECT_EQ(t.CursorY(), 23);
  EXPECT_EQ(NotReadyForTheShell(t), "") << t.Text();
}

}  // namespace
