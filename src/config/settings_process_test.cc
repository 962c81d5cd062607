// The configuration file's fatal reports as the operator sees them, from
// the real program: headless (the final screen on standard output) and on
// a terminal (text, colours, bell and exit code).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/pty_session.h"
#include "testing/scratch_dir.h"

namespace {

const std::string kGoodLines =
    "node1\r\n\r\n\r\ntop15\r\nA\r\n@X0B\r\n@X0F\r\n@X0A\r\n@X0E\r\n";

// A report as the operator reads it: one piece of text per colour, and the
// rows the pieces make.  Colours are console colours 0-15.
struct Piece {
  std::string text;
  int colour;
};
using Row = std::vector<Piece>;

const Row kBanner = {{"V", 1}, {"a", 9}, {"ndrell ", 8}};

std::vector<Row> Report(int code, const std::string& first,
                        const std::string& second, const std::string& third) {
  return {kBanner,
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

std::string PlainText(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) {
    for (const Piece& piece : row) text += piece.text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += '\n';
  }
  return text;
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
       kGoodLines + "250,\r\n", false, 4, Unreadable("VANDRELL.CFG")},
      {"bad colour code", "vandrell", "vandrell.cfg",
       "node1\r\n\r\n\r\ntop15\r\nA\r\n@X0B\r\n@x0F\r\n@X0A\r\n@X0E\r\n0\r\n",
       false, 6, BadColour("VANDRELL.CFG")},
      {"eight lines", "vandrell", "VANDRELL.CFG",
       "node1\r\n\r\n\r\ntop15\r\nA\r\n@X0B\r\n@X0F\r\n@X0A\r\n", false, 6,
       BadColour("VANDRELL.CFG")},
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
