#include "ranking/exclusion.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/model_console.h"
#include "platform/ascii_case.h"
#include "testing/bbs_tree.h"
#include "testing/config_text.h"
#include "testing/headless_run.h"
#include "testing/run_end_of.h"
#include "testing/scratch_dir.h"
#include "testing/screen_rows.h"
#include "testing/user_file_builder.h"

namespace {

namespace fs = std::filesystem;

// Lines 1 to 10 of a configuration file; the list follows them.  Lines 2
// and 3 hold a name to show that the settings lines are never list lines.
const ConfigText kSettings{.line2 = "JOHN DOE", .line3 = "JOHN DOE"};

UserRecord User(const std::string& name, std::int16_t level = 0,
                const std::string& alias = "") {
  UserRecord record;
  record.name = name;
  record.securityLevel = level;
  record.alias = alias;
  return record;
}

class ExclusionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.configPath = "VANDRELL.CFG";
    settings_.configFile = dir_.Path("VANDRELL.CFG");
  }

  void WriteConfig(const std::string& content) {
    WriteFile(settings_.configFile, content);
  }
  void WriteList(const std::string& list) {
    ConfigText config = kSettings;
    config.list = list;
    WriteConfig(config.Text());
  }
  // The list as a run makes it from the configuration file as it is now,
  // read once.
  ExclusionList ListNow() {
    WalkedPath walked =
        WalkPath(settings_.configFile, PathSyntax::Linux, PathUse::Read);
    readings_.push_back(std::make_unique<ConfigReading>(ReadConfig(walked)));
    return ExclusionList(*readings_.back());
  }
  // The list of `content` read from a medium that fails with `failure`
  // past its end.
  ExclusionList ListOf(const std::string& content, int failure) {
    readings_.push_back(
        std::make_unique<ConfigReading>(ReadConfigBytes(content, failure)));
    return ExclusionList(*readings_.back());
  }
  // The decision for one user, with a list of its own.
  bool Excluded(const UserRecord& record) {
    ExclusionList list = ListNow();
    return Decide(record, list);
  }
  bool Decide(const UserRecord& record, ExclusionList& list) {
    return ApplyExclusionRules(console_, record, settings_, list);
  }
  // The exit code the decision ends the run with, or -1 when it does not.
  int RunEndOfDeciding(const UserRecord& record, ExclusionList& list) {
    return RunEndOf([&] { Decide(record, list); });
  }

  ScratchDir dir_{"exclusion"};
  Settings settings_;
  ModelConsole console_;
  std::vector<std::unique_ptr<ConfigReading>> readings_;
};

TEST(MakeMatchTextTest, FirstThirtyCutAtTheFirstDoubleSpaceUpperCased) {
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  struct Case {
    std::string text;
    std::string match;
  };
  const Case cases[] = {
      {"john doe", "JOHN DOE"},
      {"John Doe", "JOHN DOE"},
      {"JOHN DOE  the sysop's brother", "JOHN DOE"},
      {"JOHN DOE   ", "JOHN DOE"},
      {"JOHN DOE ", "JOHN DOE "},
      {" JOHN DOE", " JOHN DOE"},
      {"JOHN  DOE", "JOHN"},
      {"  JOHN", ""},
      {"", ""},
      {"  ", ""},
      {" ", " "},
      // Only spaces cut, and only a-z change.
      {"a\t\tb", "A\t\tB"},
      {"az{`@[ \x81\x9A\xE1\xFF", "AZ{`@[ \x81\x9A\xE1\xFF"},
      {"abcdefghijklmnopqrstuvwxyz0123456789",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
      // The cut looks at the first 30 characters only: a double space
      // that starts at the 30th is not in them.
      {std::string(29, 'x') + "  y", std::string(29, 'X') + " "},
      {std::string(28, 'x') + "  y", std::string(28, 'X')},
      {thirty, thirty},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeMatchText(c.text), c.match)
        << ::testing::PrintToString(c.text);
  }
}

// The match text worked out the plain way.
std::string MatchTextByRule(std::string_view text) {
  text = text.substr(0, 30);
  return AsciiUpperCase(text.substr(0, text.find("  ")));
}

// The letters that CP437 has in both cases, as Unicode names them: the
// capital of each small one, and a few small ones whose capital CP437 has
// not, which stay.
TEST(MakeMatchTextTest, ASpelledNameUpperCasesTheLettersCp437HasInBothCases) {
  const std::pair<char32_t, char32_t> pairs[] = {
      {U'\u00FC', U'\u00DC'}, {U'\u00E9', U'\u00C9'}, {U'\u00E4', U'\u00C4'},
      {U'\u00E5', U'\u00C5'}, {U'\u00E7', U'\u00C7'}, {U'\u00E6', U'\u00C6'},
      {U'\u00F6', U'\u00D6'}, {U'\u00F1', U'\u00D1'}, {U'\u03C3', U'\u03A3'},
      {U'\u03C6', U'\u03A6'}, {U'a', U'A'},           {U'z', U'Z'}};
  for (const auto& [small, capital] : pairs) {
    const std::string lower(1, static_cast<char>(UnicodeToCp437(small)));
    const std::string upper(1, static_cast<char>(UnicodeToCp437(capital)));
    EXPECT_EQ(SpelledMatchTextOf(lower).view(), upper);
    EXPECT_EQ(SpelledMatchTextOf(upper).view(), upper);
    // The rule for a CP437 line leaves them as they are.
    EXPECT_EQ(MatchTextOf(lower).view(), small < 0x80 ? upper : lower);
  }
  for (const char32_t alone : {U'\u00E0', U'\u00E2', U'\u00FF', U'\u00DF',
                               U'\u03B1', U'\u03C0', U'\u00B5'}) {
    const std::string letter(1, static_cast<char>(UnicodeToCp437(alone)));
    EXPECT_EQ(SpelledMatchTextOf(letter).view(), letter);
  }
}

TEST(MakeMatchTextTest, RandomTextsFollowTheRule) {
  // The rule worked out the plain way, a character at a time, against
  // texts of every length up to 40 that are full of spaces, letters and
  // the bytes on either side of a-z and A-Z, with and without the high bit.
  const auto byRule = MatchTextByRule;
  // a-z and A-Z with the high bit set, NUL, and a few more spaces.
  constexpr char kAlphabet[] = "  aAzZ`{@[\xe1\xfa\xc1\xda\x80\xff\0   ";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  std::mt19937 random(30);
  for (int i = 0; i < 200000; ++i) {
    std::string text(random() % 41, ' ');
    for (char& c : text) {
      c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                            : alphabet[random() % alphabet.size()];
    }
    ASSERT_EQ(MakeMatchText(text), byRule(text))
        << ::testing::PrintToString(text);
    // A record's text, kept where a longer one was: the same match text,
    // and the same hash as that text made anew.
    RecordText kept(std::string(30, 'x'));
    kept = text;
    const RecordText match = MatchTextOf(kept);
    ASSERT_EQ(match.view(), byRule(text.substr(0, 30)))
        << ::testing::PrintToString(text);
    ASSERT_EQ(std::hash<RecordText>{}(match),
              std::hash<RecordText>{}(RecordText(byRule(text))))
        << ::testing::PrintToString(text);
  }
}

TEST_F(ExclusionTest, SecurityLevelRuleComesFirstAndNeedsNoList) {
  // No configuration file is there to read: a user the level rule lets
  // through ends the run on the list, one it excludes does not.
  enum Outcome { kExcludedByLevel, kReachesTheList };
  struct Case {
    std::int16_t threshold;
    std::int16_t level;
    Outcome outcome;
  };
  const Case cases[] = {
      {0, 0, kReachesTheList},
      {0, 32767, kReachesTheList},
      {0, -32768, kReachesTheList},
      {100, 100, kExcludedByLevel},
      {100, 250, kExcludedByLevel},
      {100, 32767, kExcludedByLevel},
      {100, 99, kReachesTheList},
      {100, -1, kReachesTheList},
      {1, 0, kReachesTheList},
      {-5, -5, kExcludedByLevel},
      {-5, 0, kExcludedByLevel},
      {-5, 32767, kExcludedByLevel},
      {-5, -6, kReachesTheList},
      {-5, -32768, kReachesTheList},
      {-32768, -32768, kExcludedByLevel},
      {32767, 32767, kExcludedByLevel},
      {32767, 32766, kReachesTheList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "threshold " << c.threshold << ", level " << c.level);
    settings_.securityThreshold = c.threshold;
    ExclusionList list = ListNow();
    const int end = RunEndOfDeciding(User("JOHN DOE", c.level), list);
    EXPECT_EQ(end, c.outcome == kExcludedByLevel ? -1 : 100);
  }
}

TEST_F(ExclusionTest, ListLinesMatchByTheirMatchText) {
  const std::string n35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";
  struct Case {
    std::string list;  // the configuration file from line 11 on
    std::string name;
    bool excluded;
  };
  const Case cases[] = {
      {"john doe\r\n", "JOHN DOE", true},
      {"john doe\r\n", "John Doe", true},
      {"JOHN DOE\r\n", "john doe", true},
      {"JOHN DOE  brother of the sysop\r\n", "JOHN DOE", true},
      {"JOHN DOE   \r\n", "JOHN DOE", true},
      {"JOHN DOE \r\n", "JOHN DOE", false},
      {"JOHN DOE \r\n", "JOHN DOE ", true},
      {" JOHN DOE\r\n", "JOHN DOE", false},
      {"JOHN\r\n", "JOHN  DOE", true},
      {"JOHN  SMITH\r\n", "JOHN  DOE", true},
      {"JOHN DOE\r\n", "JOHN  DOE", false},
      {"JOHN\r\n", "JOHN DOE", false},
      {"JOHN DOE\r\n", "JOHN", false},
      // The first 30 characters of the line and of the name.
      {n35 + "\r\n", n35.substr(0, 30), true},
      {n35 + "\r\n", n35.substr(0, 30) + "XYZ", true},
      {n35 + "\r\n", n35.substr(0, 29), false},
      // An empty match text matches only an empty one.
      {"\r\n", "", true},
      {"\r\n", "  SYSOP", true},
      {"  a comment\r\n", "", true},
      {"\r\n", "JOHN", false},
      {"  a comment\r\n", "JOHN", false},
      // CP437 letters keep their case.
      {"J\x81RGEN\r\n", "j\x81rgen", true},
      {"J\x81RGEN\r\n", "J\x9aRGEN", false},
      // A line in UTF-8 also matches the CP437 name it spells (C-cedilla
      // is 0x80, its small letter 0x87, U-umlaut 0x9A, E-acute 0x90), in
      // either case of the letters CP437 has in both, and still its own
      // bytes.
      {"FRAN\xC3\x87OIS\r\n", "FRAN\x80OIS", true},
      {"FRAN\xC3\x87OIS\r\n", "Fran\x80ois", true},
      {"FRAN\xC3\x87OIS\r\n", "FRAN\xC3\x87OIS", true},
      {"fran\xC3\xA7ois\r\n", "FRAN\x87OIS", true},
      {"fran\xC3\xA7ois\r\n", "FRAN\x80OIS", true},
      {"FRAN\xC3\x87OIS\r\n", "fran\x87ois", true},
      {"J\xC3\x9CRGEN  the sysop's son\r\n", "J\x9ARGEN", true},
      {"Jos\xC3\xA9 M\xC3\xBCller\r\n", "JOS\x90 M\x9ALLER", true},
      {"JOS\xC3\x89 M\xC3\x9CLLER\r\n", "Jos\x82 M\x81ller", true},
      {"Se\xC3\xB1or \xC3\x85se \xC3\x86r\xC3\xB6 \xC3\xA4\r\n",
       "SE\xA5OR \x8FSE \x92R\x99 \x8E", true},
      // A letter with no capital in CP437 (a-grave 0x85, its capital not
      // there) matches itself only; nor does an accent go.
      {"\xC3\xA0 la\r\n", "\x85 LA", true},
      {"Jos\xC3\xA9\r\n", "JOSE", false},
      // Its first 30 characters, not bytes.
      {std::string(29, 'A') + "\xC3\x89XYZ\r\n", std::string(29, 'A') + "\x90",
       true},
      {std::string(29, 'A') + "\xC3\x89XYZ\r\n",
       std::string(29, 'A') + "\x90XYZ", true},
      // A letter CP437 has not (L-stroke), or bytes that are not UTF-8:
      // the bytes alone.
      {"\xC5\x81UKASZ\r\n", "?UKASZ", false},
      {"\xC5\x81UKASZ\r\n", "\xC5\x81UKASZ", true},
      {"FRAN\x80OIS\r\n", "FRAN\x80OIS", true},
      // The list's lines follow the configuration file's line rules.
      {"ANNA\r\nJOHN DOE\r\nBOB\r\n", "JOHN DOE", true},
      {"ANNA\r\nJOHN DOE", "JOHN DOE", true},
      {"ANNA\rJOHN DOE\r", "JOHN DOE", true},
      {"ANNA\nJOHN DOE\n", "JOHN DOE", false},
      {"ANNA\nJOHN DOE\n", "ANNA", false},
      {"ANNA\r\n\x1AJOHN DOE\r\n", "JOHN DOE", false},
      {"JOHN DOE\r\nJOHN DOE\r\njohn doe  again\r\n", "JOHN DOE", true},
      {"", "JOHN DOE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list) + " / " +
                 ::testing::PrintToString(c.name));
    WriteList(c.list);
    EXPECT_EQ(Excluded(User(c.name)), c.excluded);
  }
}

TEST_F(ExclusionTest, TheSettingsLinesAreNotPartOfTheList) {
  // A file of exactly ten lines, and one of nine: the list is empty and
  // excludes nobody, not even a user whose name is empty.
  for (const std::string& content :
       {kSettings.FirstLines(10), kSettings.FirstLines(9)}) {
    WriteConfig(content);
    for (const char* name : {"JOHN DOE", "node1", "@X0B", "0", ""}) {
      EXPECT_FALSE(Excluded(User(name))) << name;
    }
  }
}

TEST_F(ExclusionTest, TheRealNameCountsInEveryNameMode) {
  WriteList("Night Owl\r\n");
  const UserRecord owl = User("ANNA", 0, "Night Owl");
  const UserRecord anna = User("Night Owl", 0, "ANNA");
  for (const bool aliases : {false, true}) {
    settings_.useAliases = aliases;
    EXPECT_FALSE(Excluded(owl)) << aliases;
    EXPECT_TRUE(Excluded(anna)) << aliases;
  }
}

TEST_F(ExclusionTest, RandomListsAndNamesAsTheirMatchTextsSay) {
  // Names made of a few words with one or two spaces between them, in
  // either case, some past 30 characters: a user is excluded exactly when
  // the match text of its name is that of some line.  Many users share the
  // first eight characters of their match text with a line, and many
  // differ from one only after them.
  const std::string words[] = {"JOHN", "john", "JO",    "Ann",
                               "ANNA", "X",    "SMITH", "Smithers",
                               "\x9a", "a",    "BOB",   "Johnny"};
  std::mt19937 random(1000);
  const auto anyName = [&] {
    std::string name = words[random() % std::size(words)];
    for (int i = static_cast<int>(random() % 6); i > 0; --i) {
      name += random() % 5 == 0 ? "  " : " ";
      name += words[random() % std::size(words)];
    }
    return name;
  };
  std::set<std::string> listed;
  std::string list;
  for (int i = 0; i < 300; ++i) {
    const std::string line = anyName();
    list += line + "\r\n";
    listed.insert(MakeMatchText(line));
  }
  WriteList(list);
  ExclusionList exclusionList = ListNow();
  for (int i = 0; i < 20000; ++i) {
    const std::string name = anyName();
    ASSERT_EQ(Decide(User(name), exclusionList),
              listed.contains(MakeMatchText(name)))
        << ::testing::PrintToString(name);
  }
}

TEST_F(ExclusionTest, NamesThatAllBeginAlikeAsTheirMatchTextsSay) {
  // Every name and line begins "BBS MEMBER " and a number of four digits,
  // so that only the last characters of the first 30 tell two apart, and
  // some differ only after them; 4,000 lines, so that the list's table
  // grows many times.  Users are lines again, in other letter cases or
  // with a comment after a double space, and names on no line.
  std::mt19937 random(2111);
  const auto anyName = [&] {
    std::string name = "BBS MEMBER " + std::to_string(1000 + random() % 9000);
    name += std::string(random() % 14, random() % 2 == 0 ? 'x' : 'Y');
    for (int i = static_cast<int>(random() % 4); i > 0; --i) {
      name += static_cast<char>('A' + random() % 3);
    }
    return name;
  };
  std::vector<std::string> lines;
  std::set<std::string> listed;
  std::string list;
  for (int i = 0; i < 4000; ++i) {
    lines.push_back(anyName());
    list += lines.back() + "\r\n";
    listed.insert(MatchTextByRule(lines.back()));
  }
  WriteList(list);
  ExclusionList exclusionList = ListNow();
  for (int i = 0; i < 20000; ++i) {
    std::string name = anyName();
    if (i % 2 == 0) {
      name = lines[random() % lines.size()];
      if (i % 3 == 0) {
        for (char& c : name) c = static_cast<char>(std::tolower(c));
      }
      if (i % 5 == 0) name += "  banned";
    }
    ASSERT_EQ(Decide(User(name), exclusionList),
              listed.contains(MatchTextByRule(name)))
        << ::testing::PrintToString(name);
  }
}

TEST_F(ExclusionTest, TheListIsReadOnceForTheWholeRun) {
  WriteList("ANNA\r\n");
  ExclusionList list = ListNow();
  EXPECT_TRUE(Decide(User("ANNA"), list));
  EXPECT_FALSE(Decide(User("BOB"), list));
  // A list changed or gone during the run changes no decision.
  WriteList("BOB\r\n");
  EXPECT_TRUE(Decide(User("ANNA"), list));
  EXPECT_FALSE(Decide(User("BOB"), list));
  ASSERT_TRUE(fs::remove(settings_.configFile));
  EXPECT_TRUE(Decide(User("ANNA"), list));
  EXPECT_FALSE(Decide(User("BOB"), list));
  EXPECT_EQ(console_.screen().Text(), "");
}

TEST_F(ExclusionTest, TheListIsReadWhenTheFirstUserReachesIt) {
  // The configuration file could not be read, or could not be read past
  // its settings lines: users the level rule keeps off never touch the
  // list, and the first one it lets through ends the run.
  settings_.securityThreshold = 10;
  ConfigText config = kSettings;
  config.list = "ANNA\r\nBO";
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "a read failing in the list" : "no file");
    ExclusionList list = opened ? ListOf(config.Text(), EIO) : ListNow();
    console_.screen() = Screen();
    for (const std::int16_t level :
         {std::int16_t{10}, std::int16_t{255}, std::int16_t{32767}}) {
      EXPECT_EQ(RunEndOfDeciding(User("SYSOP", level), list), -1);
    }
    EXPECT_EQ(console_.screen().Text(), "");
    // ENOENT and EIO are numbers of the program's own: a read ends with
    // 100 then.
    EXPECT_EQ(RunEndOfDeciding(User("ANNA", 9), list), 100);
  }
}

TEST_F(ExclusionTest, AnUnreadableListEndsTheRunAsARuntimeFailure) {
  struct Case {
    std::string what;
    bool directory;  // else the file is missing
    int number;
  };
  for (const Case& c :
       // ENOENT is 2, an exit code of the program's own: a read ends with
       // 100 then.
       {Case{"missing", false, 100}, Case{"a directory", true, EISDIR}}) {
    SCOPED_TRACE(c.what);
    ModelConsole console;
    console.screen().SetColour(14);
    fs::remove_all(settings_.configFile);
    if (c.directory) fs::create_directory(settings_.configFile);
    ExclusionList list = ListNow();
    const int end = RunEndOf(
        [&] { ApplyExclusionRules(console, User("ANNA"), settings_, list); });
    EXPECT_EQ(end, c.number);
    // One light-grey line that names the failure, the work and the file,
    // and the cursor on the line after it.
    const std::string start = "Runtime error " + std::to_string(c.number) +
                              ": reading the exclusion list from " +
                              settings_.configFile + ": ";
    const std::string line = ScreenLine(console.screen(), 1, 3);
    EXPECT_EQ(line.substr(0, start.size()), start);
    EXPECT_EQ(line.back(), '.');
    const int rows = static_cast<int>(line.size() + 79) / 80;
    EXPECT_EQ(console.screen().CursorY(), rows + 1);
    EXPECT_EQ(console.screen().CursorX(), 1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      const int x = static_cast<int>(i % 80) + 1;
      const int y = static_cast<int>(i / 80) + 1;
      EXPECT_EQ(console.screen().At(x, y).colour, 7) << x << "," << y;
    }
    EXPECT_EQ(console.screen().Colour(), 7);
  }
}

// The whole program over a small BBS tree: users kept off by level and by
// name appear nowhere in the bulletin.
TEST_F(ExclusionTest, TheProgramLeavesExcludedUsersOffTheBulletin) {
  BbsTree bbs{"exclusion"};
  bbs.WriteConfig({.threshold = "100",
                   .list = "guest user\r\nJOHN DOE  kept off since May\r\n"});
  UserFileBuilder users;
  users.Add({.name = "SYSOP", .securityLevel = 255, .calls = 900})
      .Add({.name = "GUEST USER", .securityLevel = 10, .calls = 800})
      .Add({.name = "Anna", .securityLevel = 99, .calls = 5, .messages = 1})
      .Add({.name = "John Doe", .securityLevel = 20, .messages = 70})
      .Add({.name = "Cosysop", .securityLevel = 100, .kbUploaded = 9000});
  bbs.WriteUsers(users);
  const ProcessResult result = RunHeadless(bbs.Run());
  ASSERT_EQ(result.exitCode, 0) << result.standardOutput;
  const std::string bulletin = ReadFile(bbs.BulletinPath());
  EXPECT_NE(bulletin.find("Anna"), std::string::npos);
  for (const char* name : {"SYSOP", "GUEST USER", "John Doe", "Cosysop"}) {
    EXPECT_EQ(bulletin.find(name), std::string::npos) << name;
  }
}

}  // namespace
