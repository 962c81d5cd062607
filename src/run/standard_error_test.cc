// What a failed run says on standard error, beside its screen: the real
// reason, with the whole path as found on disk and the system's words, and
// the journal's priority when standard error is the journal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/fault_injection.h"
#include "testing/headless_run.h"
#include "testing/small_disk.h"
#include "testing/user_file_builder.h"

namespace {

namespace fs = std::filesystem;

// Sets JOURNAL_STREAM in the child to the device and inode of its file
// descriptor `fd`, as systemd does for a service's standard error.
ChildRestriction JournalStreamIs(int fd, ChildRestriction then = {}) {
  // Both values are captured by copy, because the lambda runs in the child after this function has
  // returned.
  return [fd, then] {
    // The lookup has to happen in the child, where `fd` already stands for the stream that the run
    // will use.
    struct stat info {};
    if (::fstat(fd, &info) != 0) _exit(kRestrictionFailed);
    // Device 12 and inode 3456 give "12:3456".
    const std::string value =
        std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    if (::setenv("JOURNAL_STREAM", value.c_str(), 1) != 0) {
      _exit(kRestrictionFailed);
    }
    // The variable is set before `then` runs, so a further restriction cannot get in its way; an
    // empty `then` is skipped.
    if (then) then();
  };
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

// All cases share one tree. Each pass writes the user file, lets the case spoil one thing, runs
// the program, compares exit code, screen and standard error, and then rebuilds what a case may
// have changed.
TEST_F(StandardErrorTest, EachCauseIsNamedWithThePathAsFoundOnDisk) {
  const bool root = ::geteuid() == 0;
  const std::string dir = bbs_.dir().path();
  struct Case {
    const char* what;
    // Called after SetUp and before the run, still as the test's own user, so it can change files
    // that the run itself may not touch.
    std::function<void()> arrange;
    bool asNobody;  // root would not be refused
    int exitCode;
    // The expected message without the leading "vandrell: " and the closing newline, which the
    // comparison adds.
    std::string says;
    const char* argument = "vandrell";
  };
  const std::vector<Case> cases = {
      {"the user file is a directory",
       [&] {
         // The regular file has to go first, since a directory cannot be created at a name that is
         // already taken.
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
       "cannot find the user file C:\\TRIBBS\\MWORK\\USERS.DAT: a drive "
       "letter means nothing on Linux; write the Linux path"},
      {"the node's directory is another user's, mode 0700",
       [&] { ASSERT_EQ(::chmod((dir + "/node1").c_str(), 0700), 0); }, true, 2,
       "cannot find the user file node1\\MWORK\\USERS.DAT: " + dir +
           "/node1/MWORK: Permission denied"},
      {"the node's directory may be searched but not listed, and MWORK is "
       "in lower case",
       [&] {
         // With mode 0711 'nobody' can look up a name but not list the directory. MWORK in
         // capitals is therefore simply not found, and the search for mwork fails on the listing,
         // which is why the message carries two reasons.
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
         // The argument is tried as given and with .CFG added. The message names both, but gives
         // the whole path and the system's reason for the second only.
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
    // Called again by hand because the previous pass leaves node1/MWORK empty; for the first case
    // it merely repeats what GoogleTest has done.
    SetUp();
    c.arrange();
    ProgramRun run = bbs_.Run();
    run.arguments = {c.argument};
    // The empty lambda restricts nothing, so such a case runs as the user running the test.
    const ProcessResult result = RunHeadlessRestricted(
        run, c.asNobody ? RunAsUser(kNobody, kNobody) : [] {});
    EXPECT_EQ(result.exitCode, c.exitCode);
    // The screen's report is there as ever, and the reason below it.
    EXPECT_NE(result.standardOutput.find("Error Code "), std::string::npos)
        << result.standardOutput;
    // The whole text is compared, so an extra warning or a second line would fail the case too.
    EXPECT_EQ(result.standardError, "vandrell: " + c.says + "\n");
    // node1 may be missing, a plain file or a directory with a changed mode by now. remove_all
    // copes with each of these, and creating it afresh also drops the modes 0700 and 0711.
    fs::remove_all(dir + "/node1");
    fs::remove_all(dir + "/etc");
    fs::create_directories(dir + "/node1/MWORK");
    ::chmod(bbs_.TextDir().c_str(), 0755);
    // Brings back the default configuration after the case that wrote a drive letter and the one
    // that moved the file to etc.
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
