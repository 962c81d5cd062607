// vandrell --check through the real program: what it says a run would do,
// the exit code it ends with, and that it changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "console/utf8.h"
#include "testing/bbs_tree.h"
#include "testing/headless_run.h"
#include "testing/lock_holder.h"
#include "testing/scratch_dir.h"
#include "testing/screen_rows.h"
#include "testing/small_disk.h"
#include "testing/user_file_builder.h"

namespace {

namespace fs = std::filesystem;

// --check with `arguments` in `bbs`, in a UTF-8 locale.
ProgramRun Check(const BbsTree& bbs,
                 std::vector<std::string> names = {"vandrell"}) {
  std::vector<std::string> arguments = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                        VANDRELL_BINARY, "--check"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  return {"/usr/bin/env", arguments, bbs.dir().path()};
}

// Every name in the tree, so that a check can be seen to change nothing.
std::vector<std::string> TreeOf(const BbsTree& bbs) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(bbs.dir().path())) {
    names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ConfigCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs_.WriteConfig({.nameMode = "A",
                      .threshold = "100",
                      .list = "GUEST USER\r\nNOBODY\r\n"});
    bbs_.WriteUsers(UserFileBuilder()
                        .Add({.name = "SYSOP", .securityLevel = 255})
                        .Add({.name = "GUEST USER", .securityLevel = 10})
                        .Add({.name = "J\x9ARGEN", .securityLevel = 20}));
  }

  // Open to every user: some checks give up root.
  BbsTree bbs_{"check", 0755, kEveryonesTmp};
};

TEST_F(ConfigCheckTest, SaysWhatARunWouldDoAndChangesNothing) {
  const std::vector<std::string> before = TreeOf(bbs_);
  const ProcessResult result = RunHeadless(Check(bbs_));
  const std::string dir = bbs_.dir().path();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput,
            "Configuration file " + dir +
                "/VANDRELL.CFG, lines ending in CR LF\n"
                "\n"
                " 1  \"node1\"^M^J\n"
                "    the node-1 directory; the user file is " +
                dir +
                "/node1/MWORK/USERS.DAT\n"
                " 2  \"\"^M^J\n"
                "    not used\n"
                " 3  \"\"^M^J\n"
                "    not used\n"
                " 4  \"TEXT\\top15\"^M^J\n"
                "    the bulletin " +
                dir +
                "/text/TOP15.BBS, new; its directory can be written\n"
                " 5  \"A\"^M^J\n"
                "    the boards show aliases\n"
                " 6  \"@X0B\"^M^J\n"
                "    frame colour: light cyan\n"
                " 7  \"@X0F\"^M^J\n"
                "    heading colour: white\n"
                " 8  \"@X0A\"^M^J\n"
                "    name colour: light green\n"
                " 9  \"@X0E\"^M^J\n"
                "    value colour: yellow\n"
                "10  \"100\"^M^J\n"
                "    security threshold 100: users of level 100 and above "
                "are left out\n"
                "\n"
                "Exclusion list: 2 lines (lines 11 to 12)\n"
                "    line 12 matches no user: \"NOBODY\"\n"
                "\n"
                "Users: 3 records\n"
                "    left out by level: 1 user\n"
                "      record 1: \"SYSOP\" (level 255)\n"
                "    left out by name: 1 user\n"
                "      record 2: \"GUEST USER\" (line 11)\n"
                "\n"
                "For systemd, the paths as they are on disk:\n"
                "    in vandrell@NAME.service (sudo systemctl edit "
                "vandrell@NAME.service):\n"
                "        ReadWritePaths=" +
                dir +
                "/text\n"
                "    in vandrell@NAME.path (sudo systemctl edit "
                "vandrell@NAME.path):\n"
                "        PathChanged=" +
                dir +
                "/node1/MWORK/USERS.DAT\n"
                "    (relative paths taken from " +
                dir +
                "; the units start in the BBS user's home directory, or the "
                "drop-in's WorkingDirectory=)\n"
                "\n"
                "A run would succeed (exit status 0).\n");
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(TreeOf(bbs_), before);
}

// The drop-ins' lines name each path as it is on disk, which systemd
// takes as written: a tree copied from DOS has its capitals, a link is
// the file it leads to, and a blank, a quote or a "%" is written as a
// unit file needs it.
TEST_F(ConfigCheckTest, GivesTheSystemdLinesForThePathsAsTheyAreOnDisk) {
  const std::string dir = bbs_.dir().path();
  const std::string text = dir + "/Top 100%";
  const std::string web = dir + "/web \"pub\"";
  fs::create_directories(text + "/TEXT");
  fs::create_directories(web);
  fs::create_directories(dir + "/real");
  fs::rename(bbs_.UsersPath(), dir + "/real/users.dat");
  fs::create_symlink(dir + "/real/users.dat", bbs_.UsersPath());
  // Whole paths: nothing depends on where the check runs.
  bbs_.WriteConfig(
      {.node1 = dir + "/node1", .bulletin = dir + "/top 100%\\text\\top15"});
  const ProcessResult result =
      RunHeadless(Check(bbs_, {"--json", web + "/top15.json", "vandrell"}));
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  const std::string expected =
      "\nFor systemd, the paths as they are on disk:\n"
      "    in vandrell@NAME.service (sudo systemctl edit "
      "vandrell@NAME.service):\n"
      "        ReadWritePaths=\"" +
      dir +
      "/Top 100%%/TEXT\"\n"
      "        ReadWritePaths=\"" +
      dir +
      "/web \\\"pub\\\"\"\n"
      "    in vandrell@NAME.path (sudo systemctl edit vandrell@NAME.path):\n"
      "        PathChanged=" +
      dir +
      "/real/users.dat\n"
      "\nA run would succeed (exit status 0).\n";
  EXPECT_TRUE(result.standardOutput.ends_with(expected))
      << result.standardOutput;
}

// systemd ignores a path in a unit file that holds "." or ".." ("not
// normalized") or that is not UTF-8: the lines give each directory
// without them, reached through a relative link or a ".." of the
// configuration, and name a path no unit file can hold instead of a line
// systemd would drop.  Nor do they show the terminal a C1 control (U+009B
// is CSI), which every other path the check shows has escaped.
TEST_F(ConfigCheckTest, SystemdLinesAreNeverOnesSystemdIgnores) {
  const std::string dir = bbs_.dir().path();
  const std::string cp437 = dir + "/M\x9ALLER";  // MÜLLER, as DOS named it
  const std::string c1 = dir + "/C1\xC2\x9B";
  fs::create_directories(dir + "/pub");
  fs::create_directories(cp437);
  fs::create_directories(c1);
  // A relative link to the bulletin, as `ln -s ../pub/TOP15.BBS` makes it.
  WriteFile(dir + "/pub/TOP15.BBS", "old");
  fs::create_symlink("../pub/TOP15.BBS", dir + "/text/TOP15.BBS");
  bbs_.WriteConfig(
      {.node1 = dir + "/text/./..\\node1", .bulletin = dir + "/text\\top15"});
  struct Case {
    std::vector<std::string> options;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {{"vandrell"},
       "        ReadWritePaths=" + dir +
           "/pub\n"
           "    in vandrell@NAME.path (sudo systemctl edit "
           "vandrell@NAME.path):\n"
           "        PathChanged=" +
           dir + "/node1/MWORK/USERS.DAT\n"},
      {{"--json", cp437 + "/top15.json", "vandrell"},
       "        ReadWritePaths=" + dir +
           "/pub\n"
           "        (" +
           dir +
           "/MM-^ZLLER is not UTF-8, which a unit file cannot hold: rename "
           "it)\n"},
      {{"--json", c1 + "/top15.json", "vandrell"},
       "        ReadWritePaths=" + dir + "/pub\n        (" + dir +
           "/C1M-^[ holds a control character, which a terminal would act "
           "on: rename it)\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = RunHeadless(Check(bbs_, c.options));
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_NE(result.standardOutput.find(
                  "    in vandrell@NAME.service (sudo systemctl edit "
                  "vandrell@NAME.service):\n" +
                  c.lines),
              std::string::npos)
        << result.standardOutput;
  }
}

// However many users the rules leave out, the first 50 of each kind are
// listed and the rest counted.
TEST_F(ConfigCheckTest, UsersLeftOutAreListedToFiftyOfEachKind) {
  UserFileBuilder users;
  users.AddMany(120, [](int i) {
    return i % 2 == 1 ? TestUser{.name = "SYSOP", .securityLevel = 200}
                      : TestUser{.name = "GUEST USER", .securityLevel = 10};
  });
  bbs_.WriteUsers(users);
  const ProcessResult result = RunHeadless(Check(bbs_));
  EXPECT_EQ(result.exitCode, 0);
  const std::string& out = result.standardOutput;
  for (const auto& [heading, first, why] :
       {std::tuple{"left out by level", 1, " (level 200)"},
        std::tuple{"left out by name", 2, " (line 11)"}}) {
    std::string expected = "    " + std::string(heading) + ": 60 users\n";
    for (int k = 0; k < 50; ++k) {
      expected += "      record " + std::to_string(first + 2 * k) + ": \"" +
                  (first == 1 ? "SYSOP" : "GUEST USER") + "\"" + why + "\n";
    }
    expected += "      and 10 more\n";
    EXPECT_NE(out.find(expected), std::string::npos) << expected << out;
  }
}

TEST_F(ConfigCheckTest, LinesShowTheirBlanksTabsAndControlCharacters) {
  bbs_.WriteConfig({.line2 = "\tTAB" + std::string(300, '-'),
                    .line3 = "A\x01Z \x7F",
                    .threshold = "70000  250",
                    .list = "J\xC3\x9CRGEN\r\n"});
  const ProcessResult result = RunHeadless(Check(bbs_));
  for (const std::string& line : std::vector<std::string>{
           // The first 255 characters, as a run reads them.
           " 2  \"^ITAB" + std::string(251, '-') +
               "\" and 49 more characters^M^J\n",
           " 3  \"A^AZ ^?\"^M^J\n",
           "10  \"70000  250\"^M^J\n"
           "    security threshold 70000, as a 16-bit value 4464: users of "
           "level 4464 and above are left out\n",
           // The UTF-8 line matches the user it spells: a note.
           "      record 3: \"J\xC3\x9CRGEN\" (line 11)\n",
           "\nNotes:\n    line 11: written in UTF-8: it matches the CP437 "
           "name it spells, in either case\n\nA run would succeed, with 1 "
           "note (exit status 0).\n"}) {
    EXPECT_NE(result.standardOutput.find(line), std::string::npos)
        << line << "\n"
        << result.standardOutput;
  }
  EXPECT_EQ(result.exitCode, 0);
}

// A list line in UTF-8 is shown as the sysop typed it, and matches the
// user it spells in either case: it is no line that matches no user, and
// the note on it is no warning.
TEST_F(ConfigCheckTest, Utf8LinesAreShownAsTypedAndMatchInEitherCase) {
  bbs_.WriteConfig({.list = "Jos\xC3\xA9 M\xC3\xBCller\r\nRen\xC3\xA9"
                            "e\r\n"});
  bbs_.WriteUsers(UserFileBuilder()
                      .Add({.name = "ANNA", .calls = 3})
                      .Add({.name = "JOS\x90 M\x9ALLER", .calls = 5}));
  const ProcessResult result = RunHeadless(Check(bbs_));
  EXPECT_EQ(result.exitCode, 0);
  const std::string& out = result.standardOutput;
  const std::string note =
      ": written in UTF-8: it matches the CP437 name it spells, in either "
      "case\n";
  EXPECT_NE(out.find("Exclusion list: 2 lines (lines 11 to 12)\n"
                     "    line 12 matches no user: \"Ren\xC3\xA9"
                     "e\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(
      out.find("      record 2: \"JOS\xC3\x89 M\xC3\x9CLLER\" (line 11)\n"),
      std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with("\nNotes:\n    line 11" + note + "    line 12" +
                            note +
                            "\nA run would succeed, with 2 notes (exit "
                            "status 0).\n"))
      << out;
  EXPECT_EQ(out.find("Warnings:"), std::string::npos) << out;
  // The run leaves the user off the boards and says nothing.
  const ProcessResult run = RunHeadless(bbs_.Run());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.standardError, "");
}

// A list of any length is told in a few lines: the first 50 lines that
// match no user, then a count; a line read again and again (empty lines,
// a name listed twice) once, with how often.
TEST_F(ConfigCheckTest, ListLinesThatMatchNoUserAreListedToFifty) {
  std::string list = std::string(100000, '\r');
  for (int i = 0; i < 120; ++i) list += "NAME " + std::to_string(i) + "\r\n";
  list += "GUEST USER\r\n";
  bbs_.WriteConfig({.list = list});
  const ProcessResult result = RunHeadless(Check(bbs_));
  EXPECT_EQ(result.exitCode, 0);
  const std::string& out = result.standardOutput;
  std::string expected =
      "Exclusion list: 100121 lines (lines 11 to 100131)\n"
      "    line 11 matches no user: \"\" (and 99999 later lines that read "
      "the same)\n";
  for (int i = 0; i < 49; ++i) {
    expected += "    line " + std::to_string(100011 + i) +
                " matches no user: \"NAME " + std::to_string(i) + "\"\n";
  }
  expected += "    and 71 more lines match no user\n\nUsers: 3 records\n";
  EXPECT_NE(out.find(expected), std::string::npos) << expected << out;
  EXPECT_LT(out.size(), 10000u);
}

// True when `text` holds a control character other than a line end: C0,
// DEL, or C1 (U+0080-U+009F), or bytes that are not UTF-8, among which a
// raw C1 control could hide.
bool HoldsAControl(std::string_view text) {
  while (!text.empty()) {
    const Utf8Char c = DecodeUtf8(text);
    if (c.state != Utf8Char::kValid) return true;
    if ((c.value < 0x20 && c.value != '\n') ||
        (c.value >= 0x7F && c.value <= 0x9F)) {
      return true;
    }
    text.remove_prefix(c.length);
  }
  return false;
}

// The paths, and the sentences that hold them, are shown as standard error
// shows them: controls escaped, C1 ones too, raw or in UTF-8.  The file's
// lines and the users' names are CP437 text, whose 0x80-0x9F are letters.
TEST_F(ConfigCheckTest, NoControlFromAFileOrAPathReachesTheTerminal) {
  const std::string dir = bbs_.dir().path();
  // A raw CSI and a NEL in UTF-8.
  const std::string name =
      "cfg\x9B"
      "2J\xC2\x85";
  const std::string shownName = "cfgM-^[2JM-^E";
  WriteFile(bbs_.dir().Path(name),
            ConfigText{.bulletin = "TEXT\\top\x9B\xC2\x85 ",
                       .list = "NAME\x9B\xC2\x85\r\n"}
                .Text());
  const ProcessResult result = RunHeadless(Check(bbs_, {name}));
  EXPECT_EQ(result.exitCode, 7);
  for (const std::string& line : {
           "Configuration file " + dir + "/" + shownName +
               ", lines ending in CR LF\n",
           // ¢ ┬ à: the CP437 letters of 0x9B, 0xC2 and 0x85.
           std::string(" 4  \"TEXT\\top\u00A2\u252C\u00E0 \"^M^J\n"),
           "    the bulletin " + dir +
               "/text/TOPM-^[M-^E .BBS, new; its directory can be written\n",
           std::string(
               "    line 11 matches no user: \"NAME\u00A2\u252C\u00E0\"\n"),
           std::string("    line 4: the bulletin's name ends in a blank, which "
                       "is part of it: it is written as 'TOPM-^[M-^E .BBS'\n"),
       }) {
    EXPECT_NE(result.standardOutput.find(line), std::string::npos)
        << line << "\n"
        << result.standardOutput;
  }
  EXPECT_FALSE(HoldsAControl(result.standardOutput)) << result.standardOutput;

  // A run tells the same on standard error.
  ProgramRun run = bbs_.Run();
  run.arguments = {name};
  const ProcessResult ran = RunHeadless(run);
  EXPECT_EQ(ran.exitCode, 0);
  EXPECT_EQ(ran.standardError,
            "vandrell: warning: " + dir + "/" + shownName +
                " line 4: the bulletin's name ends in a blank, which is part "
                "of it: it is written as 'TOPM-^[M-^E .BBS'; see vandrell "
                "--check\n");
}

// A file that ends before line 10 still has every setting: the lines it
// lacks are read as empty, and the check says what each then means.
TEST_F(ConfigCheckTest, LinesAfterTheEndOfTheFileAreToldAsEmpty) {
  WriteFile(bbs_.ConfigPath(), ConfigText{}.FirstLines(9));
  const ProcessResult result = RunHeadless(Check(bbs_));
  EXPECT_NE(result.standardOutput.find(
                " 9  \"@X0E\"^M^J\n"
                "    value colour: yellow\n"
                "10  (not in the file: read as empty)\n"
                "    security threshold 0: no one is left out by level\n"
                "\n"
                "Exclusion list: empty\n"),
            std::string::npos)
      << result.standardOutput;
  EXPECT_EQ(result.exitCode, 0);
}

// Each way a run would fail: the check ends with the run's exit code and
// shows its report and its reason, and the run ends the same way.
TEST_F(ConfigCheckTest, AFailingRunsCodeReportAndReason) {
  const std::string dir = bbs_.dir().path();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> names;
    int exitCode;
    std::string report;  // its first lines
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no name",
       {},
       {},
       1,
       "Vandrell\nError Code 1.\nIncorrect Syntax.\n",
       "no configuration file named; see vandrell --help"},
      {"two names",
       {},
       {"vandrell", "more"},
       1,
       "Vandrell\nError Code 1.\n",
       "expected one configuration file, got 2 names; see vandrell --help"},
      {"no configuration file",
       [&] { fs::remove(bbs_.ConfigPath()); },
       {"vandrell"},
       3,
       "Vandrell\nError Code 3.\nCould not locate VANDRELL.CFG.\n",
       "cannot find the configuration file vandrell or vandrell.CFG: " + dir +
           "/vandrell.CFG: No such file or directory"},
      {"line 10 not a number",
       [&] { bbs_.WriteConfig({.threshold = "ten"}); },
       {"vandrell"},
       4,
       "Vandrell\nError Code 4.\nCould not read VANDRELL.CFG.\n",
       bbs_.ConfigPath() +
           " line 10: the security threshold 'ten' is not a whole number of "
           "at most 32 bits"},
      {"a bad colour code",
       [&] { bbs_.WriteConfig({.valueColour = "@X0"}); },
       {"vandrell"},
       6,
       "Vandrell\nError Code 6.\nCould not read VANDRELL.CFG.\n",
       bbs_.ConfigPath() +
           " line 9: the value colour code '@X0' is not @X0 and one more "
           "character"},
      {"no user file",
       [&] { fs::remove(bbs_.UsersPath()); },
       {"vandrell"},
       2,
       "Vandrell\nError Code 2.\nError reading USERS.DAT file\n",
       "cannot find the user file node1\\MWORK\\USERS.DAT: " +
           bbs_.UsersPath() + ": No such file or directory"},
      {"no bulletin directory",
       [&] { fs::remove_all(bbs_.TextDir()); },
       {"vandrell"},
       2,
       "Vandrell\nError Code 5.\nError creating TEXT\\TOP15.BBS.\n",
       "cannot create the bulletin: opening the directory " + dir +
           "/TEXT: No such file or directory"},
      {"a drive letter on line 4",
       [&] { bbs_.WriteConfig({.bulletin = "C:\\TRIBBS\\TEXT\\TOP15"}); },
       {"vandrell"},
       2,
       "Vandrell\nError Code 5.\nError creating C:\\TRIBBS\\TEXT\\TOP15.BBS.\n",
       "cannot create the bulletin: C:\\TRIBBS\\TEXT\\TOP15.BBS: drive C: "
       "is not mapped: give --drive C=DIR, DIR the Linux directory that is "
       "C: on the DOS side, or write the Linux path"},
      {"a bulletin that is a directory",
       [&] { fs::create_directories(bbs_.BulletinPath()); },
       {"vandrell"},
       2,
       "Vandrell\nError Code 5.\n",
       "cannot create the bulletin: creating " + bbs_.BulletinPath() +
           ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    fs::remove_all(bbs_.TextDir());
    fs::create_directories(bbs_.TextDir());
    if (c.arrange) c.arrange();
    const std::vector<std::string> before = TreeOf(bbs_);
    const ProcessResult check = RunHeadless(Check(bbs_, c.names));
    EXPECT_EQ(check.exitCode, c.exitCode);
    const std::string verdict = "\nA run would end with exit status " +
                                std::to_string(c.exitCode) + ":\n\n" + c.report;
    EXPECT_NE(check.standardOutput.find(verdict), std::string::npos)
        << check.standardOutput;
    EXPECT_TRUE(
        check.standardOutput.ends_with("\nvandrell: " + c.reason + "\n"))
        << check.standardOutput;
    EXPECT_EQ(TreeOf(bbs_), before);

    const ProcessResult run =
        RunHeadless({VANDRELL_BINARY, c.names, bbs_.dir().path()});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.standardError, "vandrell: " + c.reason + "\n");
  }
}

// Directories whose mode bits would let root make a file, where none can be
// made: the check finds it as the run does, by making one.
TEST_F(ConfigCheckTest, WhereNoFileCanBeMadeTheCheckSaysSoAsTheRunFails) {
  for (const char* dir : {"/proc", "/sys", "/dev/pts"}) {
    SCOPED_TRACE(dir);
    bbs_.WriteConfig({.bulletin = std::string(dir) + "/top15"});
    const ProcessResult run = RunHeadless(bbs_.Run());
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_TRUE(run.standardError.starts_with(
        "vandrell: cannot create the bulletin: creating " + std::string(dir) +
        "/TOP15.BBS: "))
        << run.standardError;
    const ProcessResult check = RunHeadless(Check(bbs_));
    EXPECT_EQ(check.exitCode, run.exitCode);
    EXPECT_TRUE(check.standardOutput.ends_with(run.standardError))
        << check.standardOutput;
    EXPECT_NE(check.standardOutput.find("    the bulletin cannot be made: "),
              std::string::npos)
        << check.standardOutput;
  }
}

TEST_F(ConfigCheckTest, AUserFileLockedThroughoutIsWaitedForAsARunWaits) {
  LockHolder node(bbs_.UsersPath(), LockKind::WholeFileWrite);
  const ProcessResult check = RunHeadless(Check(bbs_));
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.standardOutput.find("A run would end with exit status 1:\n"
                                      "\n"
                                      "Waiting for file access...Timed Out!\n"),
            std::string::npos)
      << check.standardOutput;
}

// Whether the bulletin's directory may be written decides between a new
// file, one written in place and none: the check says what the run then
// does.
TEST_F(ConfigCheckTest, ABulletinDirectoryThatCannotBeWritten) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to make a directory nobody may write";
  }
  const std::string warning =
      "    line 4: the bulletin's directory cannot be written (Permission "
      "denied): the bulletin is written over the old one where it stands, "
      "and a run that fails half-way leaves it mixed\n";
  struct Case {
    const char* what;
    bool oldBulletin;
    int checkCode;
    int runCode;
  };
  const Case cases[] = {
      {"an old bulletin nobody may write", true, 7, 0},
      {"no bulletin yet", false, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(bbs_.TextDir().c_str(), 0755), 0);
    fs::remove(bbs_.BulletinPath());
    if (c.oldBulletin) WriteFile(bbs_.BulletinPath(), "old", 0666);
    ASSERT_EQ(::chmod(bbs_.TextDir().c_str(), 0555), 0);
    const ProcessResult check =
        RunHeadlessRestricted(Check(bbs_), RunAsUser(kNobody, kNobody));
    EXPECT_EQ(check.exitCode, c.checkCode) << check.standardOutput;
    EXPECT_EQ(check.standardOutput.find(warning) != std::string::npos,
              c.checkCode == 7)
        << check.standardOutput;
    if (c.oldBulletin) {
      EXPECT_EQ(ReadFile(bbs_.BulletinPath()), "old");
    }
    const ProcessResult run =
        RunHeadlessRestricted(bbs_.Run(), RunAsUser(kNobody, kNobody));
    EXPECT_EQ(run.exitCode, c.runCode);
    // The run warns of it too.
    EXPECT_EQ(run.standardError.starts_with(
                  "vandrell: warning: " + bbs_.ConfigPath() +
                  " line 4: the bulletin's directory cannot be written"),
              c.checkCode == 7)
        << run.standardError;
  }
  ASSERT_EQ(::chmod(bbs_.TextDir().c_str(), 0755), 0);
}

// A JSON whose directory cannot be written, the file itself writable (as
// a web directory where only the one file was given to the BBS's user),
// is written in place: warned of as the bulletin is, by the check and the
// run alike.
TEST_F(ConfigCheckTest, AJsonWrittenInPlaceIsWarnedOfAsTheBulletinIs) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to make a directory nobody may write";
  }
  const std::string web = bbs_.dir().Path("web");
  fs::create_directories(web);
  WriteFile(web + "/top15.json", "old", 0666);
  ASSERT_EQ(::chmod(web.c_str(), 0555), 0);
  ASSERT_EQ(::chown(bbs_.TextDir().c_str(), kNobody, kNobody), 0);
  const std::vector<std::string> json = {"--json", web + "/top15.json"};
  const std::string why =
      "the JSON file's directory cannot be written (Permission denied): the "
      "JSON file is written over the old one where it stands, and a run "
      "that fails half-way leaves it mixed";
  std::vector<std::string> names = json;
  names.push_back("vandrell");
  const ProcessResult check =
      RunHeadlessRestricted(Check(bbs_, names), RunAsUser(kNobody, kNobody));
  EXPECT_EQ(check.exitCode, 7) << check.standardOutput;
  EXPECT_NE(check.standardOutput.find("Warnings:\n    --json: " + why + "\n"),
            std::string::npos)
      << check.standardOutput;
  EXPECT_EQ(ReadFile(web + "/top15.json"), "old");
  ProgramRun run = bbs_.Run();
  run.arguments.insert(run.arguments.begin(), json.begin(), json.end());
  const ProcessResult ran =
      RunHeadlessRestricted(run, RunAsUser(kNobody, kNobody));
  EXPECT_EQ(ran.exitCode, 0) << ran.standardOutput;
  EXPECT_EQ(ran.standardError, "vandrell: warning: " + web + "/top15.json: " +
                                   why + "; see vandrell --check\n");
  EXPECT_TRUE(ReadFile(web + "/top15.json").starts_with("{"));
}

TEST_F(ConfigCheckTest, ABulletinOnAReadOnlyFileSystemWouldNotBeMade) {
  SmallDisk disk(bbs_.TextDir(), 0755);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  WriteFile(bbs_.BulletinPath(), "old");
  ASSERT_TRUE(disk.MakeReadOnly());
  const ProcessResult check = RunHeadless(Check(bbs_));
  EXPECT_EQ(check.exitCode, 2);
  EXPECT_TRUE(check.standardOutput.ends_with(
      "vandrell: cannot create the bulletin: creating " + bbs_.BulletinPath() +
      ": Read-only file system\n"))
      << check.standardOutput;
  EXPECT_EQ(RunHeadless(bbs_.Run()).exitCode, 2);
}

// A disk with too little room, or no file left, for the new bulletin: the
// run fails when it writes, and the check says so with the run's notice
// and reason.  A disk filled until it took no more may keep a little room,
// less than the bulletin needs; the blocks an ext4 disk keeps back are no
// room for a file.
TEST_F(ConfigCheckTest, ABulletinOnAFullDiskWouldNotBeWritten) {
  struct Case {
    const char* what;
    DiskShape shape;
    mode_t mode;
    bool asNobody;
    bool noFiles;       // inodes used up, else the room
    const char* doing;  // the step the notice names
  };
  const Case cases[] = {
      {"tmpfs with no room",
       {DiskKind::Tmpfs, 64, 0},
       0755,
       false,
       false,
       "writing"},
      {"tmpfs with no file left",
       {DiskKind::Tmpfs, 64, 16},
       0755,
       false,
       true,
       "making a new file beside"},
      {"ext4 filled by root",
       {DiskKind::Ext4, 1024, 0},
       0755,
       false,
       false,
       "writing"},
      {"ext4 with only root's reserve left, for another user",
       {DiskKind::Ext4, 1024, 0},
       0777,
       true,
       false,
       "writing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SmallDisk disk(bbs_.TextDir(), c.mode, c.shape);
    if (!disk.mounted()) GTEST_SKIP() << "no small disk: " << disk.why();
    if (c.noFiles) {
      ASSERT_GT(disk.UseUpInodes("F"), 0);
    } else {
      disk.Fill("FILLER");
    }
    const ChildRestriction as =
        c.asNobody ? RunAsUser(kNobody, kNobody) : ChildRestriction([] {});
    const std::string reason = std::string(c.doing) + " " +
                               bbs_.BulletinPath() +
                               ": No space left on device";
    const ProcessResult check = RunHeadlessRestricted(Check(bbs_), as);
    EXPECT_EQ(check.exitCode, 101);
    EXPECT_TRUE(check.standardOutput.ends_with(
        "A run would end with exit status 101:\n\n" +
        WrappedRows(std::string("Runtime error 101: ") + c.doing +
                    " text/TOP15.BBS: No space left on device.") +
        "vandrell: " + reason + "\n"))
        << check.standardOutput;
    const ProcessResult run = RunHeadlessRestricted(bbs_.Run(), as);
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_EQ(run.standardError, "vandrell: " + reason + "\n");
  }
}

}  // namespace
