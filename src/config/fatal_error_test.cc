/*
 * Checks the fatal reports on a model console by comparing rows, colours, bells and the cursor
 * with what the operator should see. A helper turns the report's exception into an exit code, so
 * that a test can go on to look at the screen. One table-driven test covers the six codes; two
 * more cover a report begun in mid-line and a path longer than a row.
 */
#include "config/fatal_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model_console.h"
#include "testing/run_end_of.h"
#include "testing/screen_rows.h"

namespace {

// The report's exit code.
int Report(ModelConsole& console, FatalError code, const Settings& settings) {
  // The report ends by throwing, so its RunEnd has to be caught before the screen can be examined;
  // -1 stands for a call that came back without one.
  const int exitCode =
      RunEndOf([&] { ReportFatalError(console, code, settings); });
  EXPECT_NE(exitCode, -1) << "the report returned";
  return exitCode;
}

TEST(FatalErrorTest, EveryReportAsTheOperatorSeesIt) {
  Settings settings;
  settings.configPath = "/BBS/VANDRELL.CFG";
  settings.bulletinPath = "/BBS/TOP15.BBS";
  struct Case {
    FatalError code;
    int exitCode;
    std::vector<Row> rows;  // after the banner and the code line
  };
  // The numbers beside the texts are colours: 12 is light red, 7 light grey and 15 white.
  // BulletinNotCreated expects exit code 2, though its code line shows 5.
  const std::vector<Case> cases = {
      {FatalError::BadCommandLine,
       1,
       {{{"Incorrect Syntax.", 12}},
        {{"Syntax: VANDRELL ", 7}, {"<CFG File>", 15}},
        {{"Ex.  VANDRELL VANDRELL.CFG", 15}}}},
      {FatalError::UserFileError,
       2,
       {{{"Error reading USERS.DAT file", 12}},
        {{"Please make sure that Line 1 of your configuration file", 15}},
        {{"specifies the correct path to your NODE 1 subdirectory", 15}},
        {{"of TriBBS.", 15}}}},
      {FatalError::ConfigNotFound,
       3,
       {{{"Could not locate /BBS/VANDRELL.CFG.", 12}},
        {{"Make sure that you specify the complete path to your "
          "configuration",
          15}},
        {{"file if it does not reside in the correct directory.", 15}}}},
      {FatalError::ConfigUnreadable,
       4,
       {{{"Could not read /BBS/VANDRELL.CFG.", 12}},
        {{"Please read the documentation for the correct syntax of the", 15}},
        {{"configuration file.", 15}}}},
      {FatalError::BulletinNotCreated,
       2,
       {{{"Error creating /BBS/TOP15.BBS.", 12}},
        {{"Please make sure that Line 4 of your configuration file", 15}},
        {{"specifies the correct path to the bullet you would like", 15}},
        {{"to make.", 15}}}},
      {FatalError::BadColourCode,
       6,
       {{{"Could not read /BBS/VANDRELL.CFG.", 12}},
        {{"Please read the documentation for the correct syntax of the", 15}},
        {{"Vandrell color codes.", 15}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    ModelConsole console;
    EXPECT_EQ(Report(console, c.code, settings), c.exitCode);
    const Screen& s = console.screen();
    ExpectRow(s, 1, kProgramName);
    ExpectRow(
        s, 2,
        {{"Error Code " + std::to_string(static_cast<int>(c.code)) + ".", 12}});
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      ExpectRow(s, static_cast<int>(i) + 3, c.rows[i]);
    }
    // The bell ends the last line in light grey; the cursor is on a fresh row.
    EXPECT_EQ(s.Bells(), 1);
    EXPECT_EQ(s.Colour(), 7);
    EXPECT_FALSE(s.Blink());
    EXPECT_EQ(s.CursorX(), 1);
    // The banner and the code line take rows 1 and 2, so four report lines fill rows 3 to 6 and
    // leave the cursor on row 7.
    EXPECT_EQ(s.CursorY(), static_cast<int>(c.rows.size()) + 3);
  }
}

TEST(FatalErrorTest, ReportContinuesTheLineWhereTheCursorStands) {
  Settings settings;
  settings.bulletinPath = "/X.BBS";
  ModelConsole console;
  console.WriteText("Creating /X.BBS...");
  Report(console, FatalError::BulletinNotCreated, settings);
  // The progress text is 18 characters long, so the banner starts at column 19, and its first 9
  // characters bring the compared part to 27.
  EXPECT_EQ(console.screen().RowBytes(1).substr(0, 27),
            "Creating /X.BBS...Vandrell ");
  EXPECT_EQ(console.screen().At(19, 1).colour, 1);
}

TEST(FatalErrorTest, LongPathWrapsAndIsNeverCut) {
  Settings settings;
  settings.configPath = std::string(90, 'P');
  ModelConsole console;
  Report(console, FatalError::ConfigUnreadable, settings);
  const Screen& s = console.screen();
  // "Could not read " takes 15 of the 80 columns and leaves 65 for the path. The other 25
  // characters and the full stop go to row 4, which moves the next line to row 5.
  EXPECT_EQ(s.RowBytes(3), "Could not read " + std::string(65, 'P'));
  EXPECT_EQ(s.RowBytes(4).substr(0, 26), std::string(25, 'P') + ".");
  EXPECT_EQ(s.RowBytes(5).substr(0, 12), "Please read ");
}

}  // namespace
