// What a failed run says on standard error, beside its screen: the real
// reason, with the whole path as found on disk and the system's words, and
// the journal's priority when standard error is the journal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/fault_injection.h"
#include "testing/headless_run.h"
#include "testing/small_disk.h"
#include "testing/user_file_builder.h"

namespace {

namespace fs = std::filesystem;

// The lines of `text` that do not begin with `prefix`.
std::string LinesWithout(std::string_view prefix, std::string_view text) {
  std::string lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1);
    const std::string_view line = text.substr(0, end + 1);
    if (!line.starts_with(prefix)) lines += line;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// GoogleTest builds a new fixture, and so a new tree, for each test: a test may remove or damage
// files without putting them back for the next one.
class StandardErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  }

  // Open to every user: some runs give up root.
  BbsTree bbs_{"stderr", 0755, kEveryonesTmp};
};

TEST_F(StandardErrorTest, EachCauseIsNamedWithThePathAsFoundOnDisk) {
  const bool root = ::geteuid() == 0;
  const std::string dir = bbs_.dir().path();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool asNobody;  // root would not be refused
    int exitCode;
    std::string says;
    const char* argument = "vandrell";
  };
  const std::vector<Case> cases = {
      {"the user file is a directory",
       [&] {
         fs::remove(bbs_.UsersPath());
         fs::create_directory(bbs_.UsersPath());
       },
       false, 2,
       "cannot open the user file " + bbs_.UsersPath() + ": Is a directory"},
      {"the user file is a pipe",
       [&] {
         fs::remove(bbs_.UsersPath());
         ASSERT_EQ(::mkfifo(bbs_.UsersPath().c_str(), 0644), 0);
       },
       false, 2,
       "cannot open the user file " + bbs_.UsersPath() +
           ": not a regular file"},
      {"the node's directory is missing",
       [&] { fs::remove_all(dir + "/node1"); }, false, 2,
       "cannot find the user file node1\\MWORK\\USERS.DAT: " + dir +
           "/node1: No such file or directory"},
      {"the node's directory is a file",
       [&] {
         fs::remove_all(dir + "/node1");
         WriteFile(dir + "/node1", "");
       },
       false, 2,
       "cannot find the user file node1\\MWORK\\USERS.DAT: " + dir +
           "/node1/MWORK: Not a directory"},
      {"a drive letter", [&] { bbs_.WriteConfig({.node1 = "C:\\TRIBBS"}); },
       false, 2,
       "cannot find the user file C:\\TRIBBS\\MWORK\\USERS.DAT: drive C: "
       "is not mapped: give --drive C=DIR, DIR the Linux directory that is "
       "C: on the DOS side, or write the Linux path"},
      {"the node's directory is another user's, mode 0700",
       [&] { ASSERT_EQ(::chmod((dir + "/node1").c_str(), 0700), 0); }, true, 2,
       "cannot find the user file node1\\MWORK\\USERS.DAT: " + dir +
           "/node1/MWORK: Permission denied"},
      {"the node's directory may be searched but not listed, and MWORK is "
       "in lower case",
       [&] {
         fs::rename(dir + "/node1/MWORK", dir + "/node1/mwork");
         ASSERT_EQ(::chmod((dir + "/node1").c_str(), 0711), 0);
       },
       true, 2,
       "cannot find the user file node1\\MWORK\\USERS.DAT: " + dir +
           "/node1/MWORK: No such file or directory; " + dir +
           "/node1 cannot be listed to look for it in another letter case: "
           "Permission denied"},
      {"the configuration file's directory is another user's, mode 0700",
       [&] {
         fs::create_directory(dir + "/etc");
         fs::rename(bbs_.ConfigPath(), dir + "/etc/vandrell.cfg");
         ASSERT_EQ(::chmod((dir + "/etc").c_str(), 0700), 0);
       },
       true, 3,
       "cannot find the configuration file etc/vandrell.cfg or "
       "etc/vandrell.cfg.CFG: " +
           dir + "/etc/vandrell.cfg.CFG: Permission denied",
       "etc/vandrell.cfg"},
      {"the configuration file is another user's, mode 0600",
       [&] { ASSERT_EQ(::chmod(bbs_.ConfigPath().c_str(), 0600), 0); }, true, 4,
       "cannot open the configuration file " + bbs_.ConfigPath() +
           ": Permission denied"},
      {"the bulletin's directory is another user's",
       [&] { ASSERT_EQ(::chmod(bbs_.TextDir().c_str(), 0555), 0); }, true, 2,
       "cannot create the bulletin: creating " + bbs_.BulletinPath() +
           ": Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asNobody && !root) continue;  // the files are this user's own
    SetUp();
    c.arrange();
    ProgramRun run = bbs_.Run();
    run.arguments = {c.argument};
    const ProcessResult result = RunHeadlessRestricted(
        run, c.asNobody ? RunAsUser(kNobody, kNobody) : [] {});
    EXPECT_EQ(result.exitCode, c.exitCode);
    // The screen's report is there as ever, and the reason below it.
    EXPECT_NE(result.standardOutput.find("Error Code "), std::string::npos)
        << result.standardOutput;
    EXPECT_EQ(result.standardError, "vandrell: " + c.says + "\n");
    fs::remove_all(dir + "/node1");
    fs::remove_all(dir + "/etc");
    fs::create_directories(dir + "/node1/MWORK");
    ::chmod(bbs_.TextDir().c_str(), 0755);
    bbs_.WriteConfig({});
  }
}

// A read-only file system refuses root as well, so this run needs no change of user, unlike the
// case of the directory with mode 0555.
TEST_F(StandardErrorTest, ABulletinOnAReadOnlyFileSystemSaysSo) {
  SmallDisk disk(bbs_.TextDir(), 0755);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ASSERT_TRUE(disk.MakeReadOnly());
  const ProcessResult result = RunHeadless(bbs_.Run());
  EXPECT_EQ(result.exitCode, 2);
  // The code on the screen and the exit code are separate numbers: 5 here, with exit code 2.
  EXPECT_TRUE(result.standardOutput.find("Error Code 5.") != std::string::npos)
      << result.standardOutput;
  EXPECT_EQ(result.standardError,
            "vandrell: cannot create the bulletin: creating " +
                bbs_.BulletinPath() + ": Read-only file system\n");
}

TEST_F(StandardErrorTest, TheJournalGetsTheErrorAndWarningPriorities) {
  // An error, then a warning: the bulletin is in place but its directory
  // could not be flushed.
  std::filesystem::remove(bbs_.ConfigPath());
  // Without its configuration file the run ends with exit code 3, which gives an error to look at.
  // Standard error matches JOURNAL_STREAM here, so the line begins with <3>, the syslog priority
  // for errors.
  const ProcessResult error =
      RunHeadlessRestricted(bbs_.Run(), JournalStreamIs(STDERR_FILENO));
  EXPECT_EQ(error.exitCode, 3);
  EXPECT_TRUE(error.standardError.starts_with(
      "<3>vandrell: cannot find the configuration file vandrell or "))
      << error.standardError;

  // The configuration has to be back, or the run would end before it reached the bulletin.
  bbs_.WriteConfig({});
  FaultInjection faults({.directoryFlushError = EIO});
  // Both restrictions apply to one child: the variable is set first, then the fault is installed.
  // The failed flush leaves the exit code at 0 and shows only as a warning, priority <4>.
  const ProcessResult warning = RunHeadlessRestricted(
      bbs_.Run(), JournalStreamIs(STDERR_FILENO, faults.Restriction()));
  EXPECT_EQ(warning.exitCode, 0);
  EXPECT_TRUE(warning.standardError.starts_with(
      "<4>vandrell: warning: flushing the directory of "))
      << warning.standardError;

  // Inherited by a run whose standard error goes elsewhere, the variable
  // names another file: no priorities then.
  std::filesystem::remove(bbs_.ConfigPath());
  // The variable now holds the device and inode of standard input, which differ from those of
  // standard error. The same error as in the first run must then begin with "vandrell:" and no
  // <3>.
  const ProcessResult elsewhere =
      RunHeadlessRestricted(bbs_.Run(), JournalStreamIs(STDIN_FILENO));
  EXPECT_EQ(elsewhere.exitCode, 3);
  EXPECT_TRUE(elsewhere.standardError.starts_with(
      "vandrell: cannot find the configuration file "))
      << elsewhere.standardError;
}

}  // namespace

// Text from a path or a file is shown so that none of it acts on the
// terminal: control characters, C0 and C1, raw or in UTF-8, are escaped;
// printable UTF-8 and other bytes stand as typed.
TEST_F(StandardErrorTest, NoControlFromAPathReachesTheTerminal) {
  const std::string dir = bbs_.dir().path();
  const std::pair<std::string, std::string> cases[] = {
      {"cfg\x1B]0;title\x07", "cfg^[]0;title^G"},
      {"cfg\x9B"
       "2J",
       "cfgM-^[2J"},
      {"cfg\xC2\x9B"
       "2J\xC2\x85",
       "cfgM-^[2JM-^E"},
      {"cfg\xC2\x80\xC2\x9F\x80\x9F", "cfgM-^@M-^_M-^@M-^_"},
      // 0x94 and 0x80 within a UTF-8 character are no controls.
      {"J\xC3\xBCrgen\xE2\x94\x80", "J\xC3\xBCrgen\xE2\x94\x80"},
      // A character cut short: its lead byte stands, 0x94 alone is one.
      {"cfg\xE2\x94"
       "2J",
       "cfg\xE2M-^T2J"},
      {"cfg\xC0\x9B\xA0\xFF", "cfg\xC0M-^[\xA0\xFF"},
  };
  for (const auto& [name, shown] : cases) {
    SCOPED_TRACE(shown);
    ProgramRun run = bbs_.Run();
    run.arguments = {name};
    const ProcessResult result = RunHeadless(run);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardError,
              "vandrell: cannot find the configuration file " + shown + " or " +
                  shown + ".CFG: " + dir + "/" + shown +
                  ".CFG: No such file or directory\n");
  }
}

// Under systemd, standard output is the journal as well, which reads a
// line that begins "<N>" as one of priority N: no line a configuration's
// text begins may name one.  Line 4 holds a line feed and backspaces that
// put "<0>" at the start of the screen's rows.
TEST_F(StandardErrorTest, NoTextFromAFileGivesTheJournalAPriority) {
  bbs_.WriteConfig(
      {.bulletin = "nodir\\top15\n" + std::string(40, '\b') + "<0>FORGED"});
  const std::string report =
      "<6>Creating NODIR\\TOP15\n"
      "<6><0>FORGED.BBS...Vandrell\n"
      "<6>Error Code 5.\n"
      "<6>Error creating NODIR\\TOP15\n"
      "<6><0>FORGED.BBS.\n"
      "<6>Please make sure that Line 4 of your configuration file\n"
      "<6>specifies the correct path to the bullet you would like\n"
      "<6>to make.\n";
  const std::string warning =
      "vandrell: warning: " + bbs_.ConfigPath() +
      " line 4: a line feed without a carriage return, which is part of the "
      "line, not its end; see vandrell --check\n";
  const std::string reason =
      "vandrell: cannot create the bulletin: opening the directory " +
      bbs_.dir().Path("NODIR") + ": No such file or directory\n";

  // Standard output alone is the journal.
  const ProcessResult out =
      RunHeadlessRestricted(bbs_.Run(), JournalStreamIs(STDOUT_FILENO));
  EXPECT_EQ(out.exitCode, 2);
  EXPECT_TRUE(out.standardOutput.ends_with(report)) << out.standardOutput;
  EXPECT_EQ(LinesWithout("<6>", out.standardOutput), "");
  EXPECT_EQ(out.standardError, warning + reason);

  // Both are, on one stream, as systemd starts a service.
  const ProcessResult both =
      RunHeadlessRestricted(bbs_.Run(), JournalStreamIs(STDOUT_FILENO, [] {
                              if (::dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
                                _exit(kRestrictionFailed);
                            }));
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_EQ(both.standardOutput,
            out.standardOutput + "<4>" + warning + "<3>" + reason);

  // --check's account, whose copy of the run's report has the same rows.
  ProgramRun check = bbs_.Run();
  check.arguments = {"--check", "vandrell"};
  const ProcessResult account =
      RunHeadlessRestricted(check, JournalStreamIs(STDOUT_FILENO));
  EXPECT_EQ(account.exitCode, 2);
  EXPECT_NE(account.standardOutput.find("\n<6><0>FORGED.BBS.\n"),
            std::string::npos)
      << account.standardOutput;
  EXPECT_EQ(LinesWithout("<6>", account.standardOutput), "");

  // The boards' JSON on standard output is the file's bytes alone.
  bbs_.WriteConfig({});
  ProgramRun json = bbs_.Run();
  json.arguments = {"--json", "/dev/stdout", "vandrell"};
  const ProcessResult written =
      RunHeadlessRestricted(json, JournalStreamIs(STDOUT_FILENO));
  EXPECT_EQ(written.exitCode, 0);
  EXPECT_TRUE(written.standardOutput.starts_with("{"))
      << written.standardOutput;
  EXPECT_EQ(written.standardOutput.find("<6>"), std::string::npos)
      << written.standardOutput;
}
