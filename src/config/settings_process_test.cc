// The configuration file's fatal reports as the operator sees them, from
// the real program run headless: the final screen on standard output and
// the exit code.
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
  return {kProgramName,
          {{"Error Code " + std::to_string(code) + ".", 12}},
          {{first, 12}},
          {{second, 15}},
          {{third, 15}}};
}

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

struct Case {
  std::string name;
  std::string argument;
  std::string file;  // written as a file, or made a directory if content
  std::string content;
  bool directory;
  int exitCode;
  std::vector<Row> report;
};

std::vector<Case> Cases() {
  return {
      {"not found", "vandrell", "", "", false, 3, NotFound("VANDRELL.CFG")},
      {"not found, extension", "foo.txt", "", "", false, 3,
       NotFound("FOO.TXT.CFG")},
      {"a directory", "bbs", "bbs.cfg", "", true, 4, Unreadable("BBS.CFG")},
      {"line 10 not a number", "Vandrell.Cfg", "vandrell.cfg",
       ConfigText{.threshold = "250,"}.Text(), false, 4,
       Unreadable("VANDRELL.CFG")},
      {"bad colour code", "vandrell", "vandrell.cfg",
       ConfigText{.headingColour = "@x0F"}.Text(), false, 6,
       BadColour("VANDRELL.CFG")},
      {"eight lines", "vandrell", "VANDRELL.CFG", ConfigText{}.FirstLines(8),
       false, 6, BadColour("VANDRELL.CFG")},
  };
}

class SettingsProcessTest : public ::testing::Test {
 protected:
  void Prepare(const Case& c) {
    ASSERT_NO_FATAL_FAILURE(dir_.Clear());
    if (c.file.empty()) return;
    if (c.directory) {
      ASSERT_EQ(::mkdir(dir_.Path(c.file).c_str(), 0755), 0);
    } else {
      dir_.Write(c.file, c.content);
    }
  }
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
    EXPECT_EQ(result.standardOutput, PlainText(c.report));
    EXPECT_EQ(result.standardError, "");
  }
}

TEST_F(SettingsProcessTest, AnAbsoluteArgumentIsShownUpperCased) {
  std::string upper = dir_.Path("NOWHERE/VANDRELL.CFG");
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  const ProcessResult result =
      RunHeadless({VANDRELL_BINARY, {dir_.Path("nowhere/vandrell")}, ""});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.standardOutput, PlainText(NotFound(upper)));
}

}  // namespace
