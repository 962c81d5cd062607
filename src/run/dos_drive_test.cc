// The configuration a BBS under a DOS emulator uses, read unchanged on
// Linux: its drive letters mapped with --drive to the directories the
// emulator mounts, and its paths below them matched as DOS matches them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/headless_run.h"
#include "testing/user_file_builder.h"

namespace {

namespace fs = std::filesystem;

// The DOS side's tree under dos/, in the upper case DOS gives its names:
// dos/TRIBBS/NODE1/MWORK/USERS.DAT and dos/TRIBBS/TEXT/.
class DosDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Dos() + "/TRIBBS/NODE1/MWORK");
    fs::create_directories(Dos() + "/TRIBBS/TEXT");
    ASSERT_TRUE(users_.WriteTo(Dos() + "/TRIBBS/NODE1/MWORK/USERS.DAT"));
  }

  std::string Dos() const { return bbs_.dir().Path("dos"); }
  std::string Bulletin() const { return Dos() + "/TRIBBS/TEXT/TOP15.BBS"; }

  // The program in the tree with `options` before the configuration.
  ProgramRun RunWith(const std::vector<std::string>& options) const {
    ProgramRun run = bbs_.Run();
    run.arguments.insert(run.arguments.begin(), options.begin(), options.end());
    return run;
  }

  // The bulletin the same users give with a configuration of Linux paths.
  std::string LinuxBulletin() const {
    BbsTree linux{"dos-drive-linux"};
    linux.WriteUsers(users_);
    const ProcessResult result = RunHeadless(linux.Run());
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    return ReadFile(linux.BulletinPath());
  }

  const UserFileBuilder users_ =
      UserFileBuilder()
          .Add({.name = "ANNA", .calls = 12, .messages = 3})
          .Add({.name = "BERT", .calls = 7, .uploads = 2});
  BbsTree bbs_{"dos-drive"};
};

TEST_F(DosDriveTest, TheDosConfigurationWorksUnchangedOnAMappedDrive) {
  // The very lines of the DOS side, line 4 in lower case as the file's
  // description has it; the drive's letter in either case, its directory
  // whole or from where vandrell runs, as the units take it from the BBS
  // user's home, which the check says.
  bbs_.WriteConfig(
      {.node1 = "C:\\TRIBBS\\NODE1", .bulletin = "c:\\tribbs\\text\\top15"});
  const std::string expected = LinuxBulletin();
  const std::string fromHere =
      "    (relative paths taken from " + bbs_.dir().path() + ";";
  for (const std::string& drive : {"--drive=C=" + Dos(), "--drive=c=" + Dos(),
                                   std::string("--drive=C=dos")}) {
    SCOPED_TRACE(drive);
    fs::remove(Bulletin());
    const ProcessResult check = RunHeadless(RunWith({"--check", drive}));
    EXPECT_EQ(check.exitCode, 0) << check.standardOutput;
    const std::string& account = check.standardOutput;
    for (const std::string& says :
         {"\nDrive C: is " + Dos() + "\n",
          "the user file is " + Dos() + "/TRIBBS/NODE1/MWORK/USERS.DAT\n",
          "the bulletin " + Bulletin() + ", new;"}) {
      EXPECT_NE(account.find(says), std::string::npos) << says << account;
    }
    EXPECT_EQ(account.find(fromHere) != std::string::npos,
              drive.ends_with("=dos"))
        << account;
    EXPECT_FALSE(fs::exists(Bulletin()));

    const ProcessResult run = RunHeadless(RunWith({drive}));
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(ReadFile(Bulletin()), expected);
  }
}

TEST_F(DosDriveTest, EachFormOfPathIsFoundOrRefusedAsTheSysopMeansIt) {
  const std::string mapped = "--drive=C=" + Dos();
  struct Case {
    const char* what;
    std::string node1;
    std::vector<std::string> options;
    int exitCode;
    std::string says;  // standard error's reason; empty on success
  };
  const std::vector<Case> cases = {
      {"a path from the root is on drive C",
       "\\TRIBBS\\NODE1",
       {mapped},
       0,
       ""},
      {"a relative path stays relative to the working directory",
       "dos\\tribbs\\node1",
       {mapped},
       0,
       ""},
      {"another drive as well",
       "D:\\NODE1",
       {mapped, "--drive", "D=" + Dos() + "/TRIBBS"},
       0,
       ""},
      {"a drive that is not mapped",
       "D:\\TRIBBS\\NODE1",
       {mapped},
       2,
       "cannot find the user file D:\\TRIBBS\\NODE1\\MWORK\\USERS.DAT: drive "
       "D: is not mapped: give --drive D=DIR, DIR the Linux directory that "
       "is D: on the DOS side, or write the Linux path"},
      {"no drive mapped",
       "C:\\TRIBBS\\NODE1",
       {},
       2,
       "cannot find the user file C:\\TRIBBS\\NODE1\\MWORK\\USERS.DAT: drive "
       "C: is not mapped: give --drive C=DIR, DIR the Linux directory that "
       "is C: on the DOS side, or write the Linux path"},
      // The mapped directory is a Linux path: its case is not matched.
      {"the mapped directory in another case",
       "C:\\TRIBBS\\NODE1",
       {"--drive=C=" + bbs_.dir().Path("DOS")},
       2,
       "cannot find the user file C:\\TRIBBS\\NODE1\\MWORK\\USERS.DAT: " +
           bbs_.dir().Path("DOS") + ": No such file or directory"},
      // An emulator's short name exists only on the DOS side.
      {"a short name",
       "C:\\TRIBBS~1\\NODE1",
       {mapped},
       2,
       "cannot find the user file C:\\TRIBBS~1\\NODE1\\MWORK\\USERS.DAT: " +
           Dos() +
           "/TRIBBS~1: No such file or directory; TRIBBS~1 looks like a DOS "
           "short name, which only the DOS side has: map the drive to a "
           "directory whose names below it are 8.3 (at most 8 characters, a "
           "dot and 3), or write the long name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Line 4 relative, found the same way whatever is mapped.
    bbs_.WriteConfig(
        {.node1 = c.node1, .bulletin = "dos\\tribbs\\text\\top15"});
    fs::remove(Bulletin());
    for (const bool check : {true, false}) {
      SCOPED_TRACE(check ? "--check" : "a run");
      std::vector<std::string> options = c.options;
      if (check) options.insert(options.begin(), "--check");
      const ProcessResult result = RunHeadless(RunWith(options));
      EXPECT_EQ(result.exitCode, c.exitCode) << result.standardOutput;
      if (c.says.empty()) {
        EXPECT_EQ(result.standardError, "");
      } else if (check) {
        EXPECT_NE(result.standardOutput.find("\nvandrell: " + c.says + "\n"),
                  std::string::npos)
            << result.standardOutput;
      } else {
        EXPECT_EQ(result.standardError, "vandrell: " + c.says + "\n");
      }
    }
    EXPECT_EQ(fs::exists(Bulletin()), c.exitCode == 0);
  }
}

TEST_F(DosDriveTest, AMalformedDriveIsAWrongCommandLine) {
  for (const std::string& drive :
       {std::string("C"), std::string("C="), std::string("CD=/x"),
        std::string("1=/x"), std::string("=/x")}) {
    SCOPED_TRACE(drive);
    const ProcessResult result = RunHeadless(RunWith({"--drive", drive}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError,
              "vandrell: option '--drive' wants a drive letter and a "
              "directory, as in --drive C=/home/bbs/dos, not '" +
                  drive + "'\nvandrell: Try 'vandrell --help'.\n");
  }
  const ProcessResult twice =
      RunHeadless(RunWith({"--drive=C=/a", "--drive", "c=/b"}));
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_EQ(twice.standardError,
            "vandrell: drive C: is given twice with '--drive'\n"
            "vandrell: Try 'vandrell --help'.\n");
}

}  // namespace
