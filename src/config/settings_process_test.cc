// The configuration file's fatal reports as the operator sees them, from
// the real program run headless: the final screen on standard output, the
// real reason on standard error and the exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/config_text.h"
#include "testing/headless_run.h"
#include "testing/scratch_dir.h"
#include "testing/screen_rows.h"

namespace {

// A report as the operator reads it, row by row.
std::vector<Row> Report(int code, const std::string& first,
                        const std::string& second, const std::string& third) {
  // The path sits in the third row, as part of `first`, so the tests can tell which spelling of it
  // the program printed.
  return {kProgramName,
          {{"Error Code " + std::to_string(code) + ".", 12}},
          {{first, 12}},
          {{second, 15}},
          {{third, 15}}};
}

// Callers pass the path as the report shows it, upper-cased and with the extension added: the
// argument foo.txt is expected as FOO.TXT.CFG. Spelling it out keeps the program's own conversion
// out of the expected value.
std::vector<Row> NotFound(const std::string& configPath) {
  return Report(
      3, "Could not locate " + configPath + ".",
      "Make sure that you specify the complete path to your configuration",
      "file if it does not reside in the correct directory.");
}
std::vector<Row> Unreadable(const std::string& configPath) {
  return Report(4, "Could not read " + configPath + ".",
                "Please read the documentation for the correct syntax of the",
                "configuration file.");
}
std::vector<Row> BadColour(const std::string& configPath) {
  return Report(6, "Could not read " + configPath + ".",
                "Please read the documentation for the correct syntax of the",
                "Vandrell color codes.");
}

// The cases fill this by position, so a field moved or inserted here shifts the values in each of
// them.
struct Case {
  std::string name;
  std::string argument;
  std::string file;  // written as a file, or made a directory if content
  std::string content;
  bool directory;
  int exitCode;
  std::vector<Row> report;
  std::string says;  // on standard error; "@" stands for the directory
};

std::vector<Case> Cases() {
  return {
      {"not found", "vandrell", "", "", false, 3, NotFound("VANDRELL.CFG"),
       "cannot find the configuration file vandrell or vandrell.CFG: "
       "@/vandrell.CFG: No such file or directory"},
      {"not found, extension", "foo.txt", "", "", false, 3,
       NotFound("FOO.TXT.CFG"),
       "cannot find the configuration file foo.txt or foo.txt.CFG: "
       "@/foo.txt.CFG: No such file or directory"},
      {"a directory on the way", "sub/bbs", "sub", "", false, 3,
       NotFound("SUB/BBS.CFG"),
       "cannot find the configuration file sub/bbs or sub/bbs.CFG: "
       "@/sub/bbs.CFG: Not a directory"},
      {"a directory", "bbs", "bbs.cfg", "", true, 4, Unreadable("BBS.CFG"),
       "cannot open the configuration file @/bbs.cfg: Is a directory"},
      {"line 10 not a number", "Vandrell.Cfg", "vandrell.cfg",
       ConfigText{.threshold = "250,"}.Text(), false, 4,
       Unreadable("VANDRELL.CFG"),
       "@/vandrell.cfg line 10: the security threshold '250,' is not a whole "
       "number of at most 32 bits"},
      {"line 10 empty", "vandrell", "vandrell.cfg",
       ConfigText{.threshold = "", .list = "GUEST USER\r\n"}.Text(), false, 4,
       Unreadable("VANDRELL.CFG"),
       "@/vandrell.cfg line 11: the security threshold 'GUEST' is not a whole "
       "number of at most 32 bits (line 10 holds no word, so the first word "
       "after it counts)"},
      {"bad colour code", "vandrell", "vandrell.cfg",
       ConfigText{.headingColour = "@x0F"}.Text(), false, 6,
       BadColour("VANDRELL.CFG"),
       "@/vandrell.cfg line 7: the heading colour code '@x0F' is not @X0 and "
       "one more character"},
      {"eight lines", "vandrell", "VANDRELL.CFG", ConfigText{}.FirstLines(8),
       false, 6, BadColour("VANDRELL.CFG"),
       "@/VANDRELL.CFG line 9: the value colour code '' is not @X0 and one "
       "more character"},
  };
}

class SettingsProcessTest : public ::testing::Test {
 protected:
  // The cases of one test share the directory, so it is emptied first: a vandrell.cfg left by the
  // case before would change what the next one finds. A case with no file name runs in the empty
  // directory.
  void Prepare(const Case& c) {
    ASSERT_NO_FATAL_FAILURE(dir_.Clear());
    if (c.file.empty()) return;
    if (c.directory) {
      ASSERT_EQ(::mkdir(dir_.Path(c.file).c_str(), 0755), 0);
    } else {
      dir_.Write(c.file, c.content);
    }
  }
  // The arguments are relative and resolve in the scratch directory, which is why the expected
  // reasons begin their paths with "@/".
  ProgramRun Run(const Case& c) const {
    return {VANDRELL_BINARY, {c.argument}, dir_.path()};
  }

  // The reports expected below hold the path on one row: a short one.
  ScratchDir dir_{"run", 0700, kEveryonesTmp};
};

TEST_F(SettingsProcessTest, HeadlessRunPrintsTheReportAndEndsWithItsCode) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Prepare(c);
    const ProcessResult result = RunHeadless(Run(c));
    EXPECT_EQ(result.exitCode, c.exitCode);
    // The whole output is compared, so an extra row fails the test as a missing one does.
    EXPECT_EQ(result.standardOutput, PlainText(c.report));
    std::string says = c.says;
    says.replace(says.find('@'), 1, dir_.path());
    EXPECT_EQ(result.standardError, "vandrell: " + says + "\n");
  }
}

// Upper-casing covers the whole path, the scratch directory's part included, and the added
// extension. The directory "nowhere" is never made, so the run ends with 3.
TEST_F(SettingsProcessTest, AnAbsoluteArgumentIsShownUpperCased) {
  std::string upper = dir_.Path("NOWHERE/VANDRELL.CFG");
  for (char& ch : upper) {
    // Only a to z change; slashes, digits and capitals pass through.
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  const ProcessResult result =
      RunHeadless({VANDRELL_BINARY, {dir_.Path("nowhere/vandrell")}, ""});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.standardOutput, PlainText(NotFound(upper)));
}

}  // namespace
