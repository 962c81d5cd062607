// The configuration traps: what finds them, and each one as a small BBS
// run by the real program, which warns on standard error and makes the
// bulletin the file's words ask for; and the user file that looks wrong.
#include "config/config_traps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/config_reading.h"
#include "ranking/exclusion.h"
#include "testing/bbs_tree.h"
#include "testing/config_text.h"
#include "testing/expected_bulletin.h"
#include "testing/headless_run.h"
#include "testing/scratch_dir.h"
#include "testing/user_file_builder.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// What a warning says, by trap.
const std::string kLoneLineFeed =
    "a line feed without a carriage return, which is part of the line, not "
    "its end";
const std::string kByteOrderMark =
    "the file begins with a UTF-8 byte-order mark, which is passed over";
const std::string kBlankAfterName =
    "the name ends in a blank, so it matches only a user whose name ends in "
    "one";
const std::string kTabInName =
    "the name holds a tab, so it matches only a user whose name has a tab "
    "there";
const std::string kUtf8Name =
    "written in UTF-8: it matches the CP437 name it spells, in either case";
const std::string kLongLine =
    "longer than 255 characters: only the first 255 count";
const std::string kBlankAfterNode =
    "the node-1 directory ends in a blank, which is part of its name";

// The notes among the traps, which only --check tells.
const ConfigTrap kByteOrderMarkNote{1, kByteOrderMark, Told::Note};
// Told::Note is given outright, here and in kByteOrderMarkNote; the traps written with two values
// leave `told` at its default.
ConfigTrap Utf8Note(int line) { return {line, kUtf8Name, Told::Note}; }

std::string ExtensionAgain(const std::string& name) {
  return "the bulletin's name ends in .BBS already, and .BBS is added all "
         "the same: it is written as '" +
         name + "'; leave the extension out";
}

// The blank ends up inside the file name, before the extension added to it: "TEXT\top15 " is
// written as "TOP15 .BBS".
std::string BlankAfterBulletin(const std::string& name) {
  return "the bulletin's name ends in a blank, which is part of it: it is "
         "written as '" +
         name + "'";
}

// Runs the finders on bytes in memory, with no file and no program, so that a wrong line number or
// wording shows here apart from the runs below. The traps are compared by position, so their order
// counts too.
TEST(FindConfigTrapsTest, EachTrapOnItsLine) {
  const ConfigText settings;
  struct Case {
    const char* what;
    std::string content;
    std::vector<ConfigTrap> traps;
  };
  // 25 names that end in a blank: 20 are told each, the rest in one.
  std::string blanks;
  // The number in each name keeps the lines different. Lines that read the same would be told as
  // one trap, as in the case of the repeated line, and the limit of 20 would not be reached.
  std::vector<ConfigTrap> blankTraps;
  for (int i = 0; i < 25; ++i) {
    blanks += "NAME" + std::to_string(i) + " \r\n";
    if (i < 20) blankTraps.push_back({11 + i, kBlankAfterName});
  }
  // The trap that sums up the rest carries the line of the last name, 11 + 24 = 35, and counts 25
  // - 20 = 5 names.
  blankTraps.push_back(
      {35, "and 5 more lines up to this one the same: " + kBlankAfterName});
  const std::vector<Case> cases = {
      {"many names that end in a blank", settings.Text() + blanks, blankTraps},
      {"none", settings.Text() + "GUEST USER\r\nJOHN DOE  the sysop\r\n", {}},
      {"a name appended by echo to a DOS file",
       settings.Text() + "GUEST USER\r\nSTEVE GRANT\n",
       {{12, kLoneLineFeed}}},
      // Without any carriage return, line feeds end the lines.
      {"a file saved by a Linux editor",
       "node1\n\n\nTEXT\\top15\nR\n@X0B\n@X0F\n@X0A\n@X0E\n0\nGUEST\n",
       {}},
      {"a byte-order mark",
       std::string(kBom) + settings.Text(),
       {kByteOrderMarkNote}},
      {"blanks after the paths",
       ConfigText{.node1 = "node1\t", .bulletin = "TEXT\\top15 "}.Text(),
       {{1, kBlankAfterNode}, {4, BlankAfterBulletin("TOP15 .BBS")}}},
      {"overlong paths",
       ConfigText{.node1 = "node1" + std::string(251, '/'),
                  .bulletin = std::string(256, 'x')}
           .Text(),
       {{1, kLongLine}, {4, kLongLine}}},
      // One blank stays in the name; two begin a comment.
      {"list names",
       settings.Text() + "GUEST \r\nGUEST  a comment \r\nSTEVE\tGRANT\r\n",
       {{11, kBlankAfterName}, {13, kTabInName}}},
      {"a 31st character that is a blank",
       settings.Text() + std::string(29, 'N') + " X\r\n",
       {{11, kBlankAfterName}}},
      {"UTF-8 names",
       settings.Text() + "FRAN\xC3\x87OIS\r\n\xC5\x81UKASZ\r\nJ\x81RGEN\r\n",
       {Utf8Note(11),
        {12,
         "UTF-8 text with a letter CP437 does not have: it matches only a "
         "name of the same bytes"}}},
      {"a list line repeated",
       settings.Text() + "GUEST \r\nANNA\r\nGUEST \r\nGUEST \r\n",
       {{11, kBlankAfterName + " (and 2 later lines that read the same)"}}},
      {"the extension on line 4, in any case",
       ConfigText{.bulletin = "TEXT\\top15.Bbs"}.Text(),
       {{4, ExtensionAgain("TOP15.BBS.BBS")}}},
      {"a name appended after a DOS Ctrl-Z",
       settings.Text() + "GUEST USER\r\n\x1A" + "STEVE GRANT\n",
       {{12,
         "a Ctrl-Z ends the file's content here, and the text after it is "
         "no part of it: line 12 \"STEVE GRANT\" is not read; remove the "
         "Ctrl-Z to have it read"}}},
      {"lines after a Ctrl-Z",
       settings.Text() + "\x1A\r\nANNA\r\n\r\n  BOB\r\n",
       {{11,
         "a Ctrl-Z ends the file's content here, and the text after it is "
         "no part of it: lines 12 to 14 are not read (2 with text, the "
         "first \"ANNA\"); remove the Ctrl-Z to have them read"}}},
      // A DOS editor fills the last sector with Ctrl-Z bytes or blanks.
      {"a last sector filled",
       settings.Text() + "GUEST\r\n\x1A\x1A\x1A  \t\r\n\x1A\x1A",
       {}},
      // Lines 2, 3 and 5 to 10 are no names and no paths.
      {"the other settings lines",
       ConfigText{.line2 = "A \n", .line3 = "B\t", .nameMode = "A "}.Text(),
       {{2, kLoneLineFeed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ConfigReading reading = ReadConfigBytes(c.content);
    // RunVandrell gets its warnings from the same two calls, through ConfigWarnings, which then
    // drops the notes.
    const std::vector<ConfigTrap> traps =
        FindConfigTraps(reading, FindListTraps(reading));
    // The loop below indexes both lists by one counter, so a difference in length has to end the
    // test here; the cases after it are then not tried.
    ASSERT_EQ(traps.size(), c.traps.size());
    for (std::size_t i = 0; i < traps.size(); ++i) {
      EXPECT_EQ(traps[i].line, c.traps[i].line);
      EXPECT_EQ(traps[i].says, c.traps[i].says);
      EXPECT_EQ(traps[i].told, c.traps[i].told);
    }
  }
}

// A small BBS for each trap: its configuration, its users, and what the
// run must make of them.
struct TrapRun {
  const char* what;
  // The file's bytes as they are, since line ends, Ctrl-Z and the byte-order mark are what is
  // being tested.
  std::string config;
  std::vector<TestUser> users;
  // The rows stand in the board's order, most calls first, and each count is padded to five
  // characters.
  std::vector<ExpectedCell> calls;  // the bulletin's Calls board
  // Warnings and notes together, in the order they are told; each test sorts out the ones it
  // expects to see.
  std::vector<ConfigTrap> traps;
  // Taken from the root of the BBS tree. It is read only when the run succeeds, so the failing
  // case leaves it empty.
  std::string bulletin = "text/TOP15.BBS";
  // What a run ends with. The check must end with the same code when it is not 0.
  int exitCode = 0;
};

// Both tests below go through this one table, so what a run does and what --check foretells are
// held to the same expectations.
std::vector<TrapRun> TrapRuns() {
  const ConfigText settings;
  // ANNA is on no list, so she appears in each bulletin that is made. A second user has 7 calls
  // against her 3: if the listed name fails to match, that user stands above her, and if it
  // matches, ANNA stands alone.
  const TestUser anna{.name = "ANNA", .calls = 3};
  return {
      {"a name appended by echo to a DOS file: no one left out",
       settings.Text() + "GUEST USER\r\nSTEVE GRANT\n",
       {{.name = "STEVE GRANT", .calls = 7}, anna},
       {{"STEVE GRANT", "    7"}, {"ANNA", "    3"}},
       {{12, kLoneLineFeed}}},
      {"a name in UTF-8 leaves out the CP437 user it spells",
       settings.Text() + "FRAN\xC3\x87OIS\r\n",
       {{.name = "FRAN\x80OIS", .calls = 7}, anna},
       {{"ANNA", "    3"}},
       {Utf8Note(11)}},
      {"a name in UTF-8 in mixed case leaves out the user in capitals",
       settings.Text() + "Jos\xC3\xA9 M\xC3\xBCller\r\n",
       {{.name = "JOS\x90 M\x9ALLER", .calls = 7}, anna},
       {{"ANNA", "    3"}},
       {Utf8Note(11)}},
      {"a name appended after a DOS Ctrl-Z: no one left out",
       settings.Text() + "GUEST USER\r\n\x1A" + "STEVE GRANT\n",
       {{.name = "STEVE GRANT", .calls = 7}, anna},
       {{"STEVE GRANT", "    7"}, {"ANNA", "    3"}},
       {{12,
         "a Ctrl-Z ends the file's content here, and the text after it is "
         "no part of it: line 12 \"STEVE GRANT\" is not read; remove the "
         "Ctrl-Z to have it read"}}},
      {"the extension on line 4 is doubled",
       ConfigText{.bulletin = "TEXT\\top15.bbs"}.Text(),
       {anna},
       {{"ANNA", "    3"}},
       {{4, ExtensionAgain("TOP15.BBS.BBS")}},
       "text/TOP15.BBS.BBS"},
      {"a blank after a listed name: no one left out",
       settings.Text() + "GUEST \r\n",
       {{.name = "GUEST", .calls = 7}, anna},
       {{"GUEST", "    7"}, {"ANNA", "    3"}},
       {{11, kBlankAfterName}}},
      {"a tab in a listed name: no one left out",
       settings.Text() + "STEVE\tGRANT\r\n",
       {{.name = "STEVE GRANT", .calls = 7}, anna},
       {{"STEVE GRANT", "    7"}, {"ANNA", "    3"}},
       {{11, kTabInName}}},
      {"a byte-order mark is passed over",
       std::string(kBom) + settings.Text() + "GUEST\r\n",
       {{.name = "GUEST", .calls = 7}, anna},
       {{"ANNA", "    3"}},
       {kByteOrderMarkNote}},
      {"a blank after the bulletin's name goes into the file's name",
       ConfigText{.bulletin = "TEXT\\top15 "}.Text(),
       {anna},
       {{"ANNA", "    3"}},
       {{4, BlankAfterBulletin("TOP15 .BBS")}},
       "text/TOP15 .BBS"},
      {"an overlong line 1 that still names the node",
       ConfigText{.node1 = "node1" + std::string(300, '/')}.Text(),
       {anna},
       {{"ANNA", "    3"}},
       {{1, kLongLine}}},
      {"a blank after the node-1 directory: no user file there",
       ConfigText{.node1 = "node1 "}.Text(),
       {anna},
       {},
       {{1, kBlankAfterNode}},
       "",
       2},
  };
}

// Puts the case's configuration and user file into a fresh tree. It must come before the program
// is started, which reads both.
void WriteTrapRun(const BbsTree& bbs, const TrapRun& c) {
  WriteFile(bbs.ConfigPath(), c.config);
  UserFileBuilder users;
  for (const TestUser& user : c.users) users.Add(user);
  bbs.WriteUsers(users);
}

TEST(ConfigTrapsRunTest, ARunWarnsOnStandardErrorAndKeepsToTheFilesWords) {
  for (const TrapRun& c : TrapRuns()) {
    SCOPED_TRACE(c.what);
    // A new tree for each case, so that no bulletin of an earlier one can be taken for this one's.
    BbsTree bbs{"traps"};
    WriteTrapRun(bbs, c);
    const ProcessResult result = RunHeadless(bbs.Run());
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardOutput;
    // The notes are --check's alone.
    std::string warnings;
    for (const ConfigTrap& trap : c.traps) {
      if (trap.told == Told::Note) continue;
      // The same line that WarningLine builds, with the program's prefix and the line end.
      // WarningLine makes the path absolute, so ConfigPath() has to be absolute as well.
      warnings += "vandrell: warning: " + bbs.ConfigPath() + " line " +
                  std::to_string(trap.line) + ": " + trap.says +
                  "; see vandrell --check\n";
    }
    if (c.exitCode == 0) {
      // All three outputs are compared whole: a warning too many fails the test just as a missing
      // one does.
      EXPECT_EQ(result.standardOutput, "");
      EXPECT_EQ(result.standardError, warnings);
      // HexDiff gives an empty text for equal bytes; otherwise its result shows in the failure
      // message where the two bulletins differ.
      EXPECT_EQ(HexDiff(ExpectedBulletinWithCalls(c.calls),
                        ReadFile(bbs.dir().Path(c.bulletin))),
                "");
    } else {
      // The warnings come first, then the failure's own reason.
      EXPECT_TRUE(result.standardError.starts_with(warnings + "vandrell: "))
          << result.standardError;
      // The directory must be quite empty: a failed run leaves neither a bulletin nor a partly
      // written file.
      EXPECT_TRUE(EntriesOf(bbs.TextDir()).empty());
    }
  }
}

TEST(ConfigTrapsRunTest, TheCheckTellsEachAndEndsAsARunWould) {
  for (const TrapRun& c : TrapRuns()) {
    SCOPED_TRACE(c.what);
    BbsTree bbs{"traps"};
    WriteTrapRun(bbs, c);
    // The program starts in the tree's root, so the configuration file can be given by its bare
    // name.
    const ProcessResult result = RunHeadless(
        {VANDRELL_BINARY, {"--check", "vandrell"}, bbs.dir().path()});
    // A run that would succeed does so with warnings, if any, which end
    // the check with 7; notes alone leave it 0.
    std::string warnings;
    // Kept apart from the warnings because --check prints them under a heading of their own, and
    // because they must not change the exit code.
    std::string notes;
    for (const ConfigTrap& trap : c.traps) {
      (trap.told == Told::Note ? notes : warnings) +=
          "    line " + std::to_string(trap.line) + ": " + trap.says + "\n";
    }
    // The failure's code goes before the 7: the blank after the node-1 directory is a warning, yet
    // the check ends with 2.
    EXPECT_EQ(result.exitCode,
              c.exitCode != 0 ? c.exitCode : (warnings.empty() ? 0 : 7));
    const std::string told =
        (warnings.empty() ? "" : "\nWarnings:\n" + warnings) +
        (notes.empty() ? "" : "\nNotes:\n" + notes) + "\nA run would ";
    EXPECT_NE(result.standardOutput.find(told), std::string::npos)
        << result.standardOutput;
    // Holds for the cases that would succeed too, since the check writes nothing.
    EXPECT_TRUE(EntriesOf(bbs.TextDir()).empty());
  }
}

// A user file that is empty, cut short or no user file at all: a run
// warns of it and makes the bulletin all the same, --check warns and ends
// with 7.
TEST(UserFileTrapsTest, ARunAndTheCheckWarnOfAUserFileThatLooksWrong) {
  const TestUser anna{.name = "ANNA", .securityLevel = 10, .calls = 3};
  // Two whole records of 256 bytes, 512 in all; the cases cut this text or add to it.
  const std::string two = UserFileBuilder().Add(anna).Add(anna).Bytes();
  // The seed is fixed, and the standard fixes the numbers mt19937 gives for it, so the noise is
  // the same everywhere. That matters because none of its records may happen to look like a
  // user's.
  std::mt19937 random(1);
  std::string noise(1000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string text;
  while (text.size() < 600) text += "ANNA;10;3\r\nBOB;20;7\r\n";
  // The two lines are 21 bytes together, so the loop stops at 609 and the text is cut to exactly
  // 600: two records and the 88 bytes that the warning names.
  text.resize(600);
  const std::string notAUserFile =
      "the user file does not look like a TriBBS user file: none of its ";
  // The number of whole records goes between the two halves of the message: 3 for 1000 bytes, as 3
  // * 256 = 768 leaves 232, and 2 for 600.
  const std::string asked =
      " records holds a name that is not empty, ends in a NUL before byte "
      "133 and holds no control character, and a security level of 0 or "
      "more";
  // The length and the content are judged separately. Noise and text fail both and get two
  // warnings, the length first; 512 zero bytes are whole records and get only the second; 612
  // bytes hold two good records and get only the first. A file with no whole record gets one
  // warning, as there is nothing to judge.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> warnings;
  } cases[] = {
      {"a user file TriBBS keeps", two, {}},
      {"an empty file", "", {"the user file is empty: the boards are empty"}},
      {"a file cut short in its first record",
       two.substr(0, 100),
       {"the user file is 100 bytes, less than one record of 256: no user "
        "is read, and the boards are empty"}},
      {"a copy cut short",
       two + two.substr(0, 100),
       {"the user file is 612 bytes, no whole number of records of 256: "
        "its last 100 bytes are not read (a copy cut short, or not a user "
        "file)"}},
      {"1,000 random bytes",
       noise,
       {"the user file is 1000 bytes, no whole number of records of 256: "
        "its last 232 bytes are not read (a copy cut short, or not a user "
        "file)",
        notAUserFile + "3" + asked}},
      {"lines of text",
       text,
       {"the user file is 600 bytes, no whole number of records of 256: its "
        "last 88 bytes are not read (a copy cut short, or not a user file)",
        notAUserFile + "2" + asked}},
      {"records of zeros",
       std::string(512, '\0'),
       {notAUserFile + "2" + asked}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree bbs{"user-traps"};
    // Written as raw bytes, since most of these cases are not what a UserFileBuilder makes.
    WriteFile(bbs.UsersPath(), c.bytes);
    const ProcessResult run = RunHeadless(bbs.Run());
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    std::string stderrLines;
    std::string checkLines;
    for (const std::string& warning : c.warnings) {
      // A run names the user file itself and gives no line, unlike the configuration's warnings.
      stderrLines += "vandrell: warning: " + bbs.UsersPath() + ": " + warning +
                     "; see vandrell --check\n";
      checkLines += "    line 1: " + warning + "\n";
    }
    EXPECT_EQ(run.standardError, stderrLines);
    // The run comes before the check, so the bulletin is already there when --check starts; the
    // test therefore does not ask for an empty directory afterwards.
    EXPECT_TRUE(std::filesystem::exists(bbs.BulletinPath()));
    const ProcessResult check = RunHeadless(
        {VANDRELL_BINARY, {"--check", "vandrell"}, bbs.dir().path()});
    EXPECT_EQ(check.exitCode, c.warnings.empty() ? 0 : 7);
    if (!c.warnings.empty()) {
      // The verdict must follow the warnings directly, so no notes may stand between, and it must
      // be that the run would succeed although the check ends with 7.
      EXPECT_NE(check.standardOutput.find("\nWarnings:\n" + checkLines +
                                          "\nA run would succeed"),
                std::string::npos)
          << check.standardOutput;
    }
  }
}

}  // namespace
