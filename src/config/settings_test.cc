/*
 * Checks how a configuration file becomes settings, and with which exit code and screen a bad one
 * ends the run. Most tests change one line of a complete example and hand the bytes to ReadFrom,
 * which runs the steps after the file is found and gathers the exit code, settings and screen in
 * an Outcome. The LoadSettingsTest cases go through LoadSettings instead, with real files in a
 * scratch directory that is the working directory meanwhile. There the subject is how the name is
 * looked up.
 */
#include "config/settings.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "console/model_console.h"
#include "testing/run_end_of.h"
#include "testing/scratch_dir.h"

namespace {

// The complete example of a configuration, with DOS paths.
const std::vector<std::string> kExample = {"C:\\TRIBBS\\NODE1",
                                           "any text",
                                           "any text",
                                           "c:\\tribbs\\text\\top15",
                                           "A",
                                           "@X0B",
                                           "@X0F",
                                           "@X0A",
                                           "@X0E",
                                           "100",
                                           "GUEST USER"};

// The line end follows every line, the last one too, so a test can append raw bytes that begin a
// new line.
std::string Join(const std::vector<std::string>& lines,
                 const std::string& end = "\r\n") {
  std::string content;
  for (const std::string& line : lines) content += line + end;
  return content;
}

// kExample with line `number` (from 1) replaced.
std::string ExampleWith(std::size_t number, const std::string& line) {
  std::vector<std::string> lines = kExample;
  lines[number - 1] = line;
  return Join(lines);
}

// Only rows closed by a newline are collected, so an untouched screen gives an empty list and text
// after the last newline would be left out.
std::vector<std::string> ScreenLines(ModelConsole& console) {
  std::vector<std::string> rows;
  const std::string text = console.screen().Text();
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    rows.push_back(text.substr(start, end - start));
  }
  return rows;
}

// After an early end the settings hold what the steps had filled in by then, since ReadFrom's
// steps work on this object directly.
struct Outcome {
  int exitCode = 0;  // 0 when the settings were read without an end
  Settings settings;
  std::vector<std::string> screen;
};

// Reads `content` as the configuration file's bytes, through every step
// after the file was found.
Outcome ReadFrom(const std::string& content, int failure = 0) {
  ModelConsole console;
  Outcome out;
  // No file is looked up here, so the two paths the reports need are set by hand. They differ in
  // case, which shows which one a report uses: fatal errors show configPath, runtime failures
  // configFile.
  out.settings.configPath = "/BBS/VANDRELL.CFG";
  out.settings.configFile = "/bbs/vandrell.cfg";
  const ConfigReading reading = ReadConfigBytes(content, failure);
  // A negative answer from RunEndOf, for steps that threw nothing, becomes 0.
  out.exitCode = std::max(0, RunEndOf([&] {
                            ReadSettingsLines(console, reading, out.settings);
                            ValidateColourCodes(console, out.settings);
                            DerivePaths(out.settings);
                          }));
  out.screen = ScreenLines(console);
  return out;
}

// The third row carries configPath as ReadFrom sets it. The reason for standard error is not part
// of the screen, so these rows are the same whatever was wrong with the file.
const std::vector<std::string> kUnreadableReport = {
    "Vandrell", "Error Code 4.", "Could not read /BBS/VANDRELL.CFG.",
    "Please read the documentation for the correct syntax of the",
    "configuration file."};
const std::vector<std::string> kBadColourReport = {
    "Vandrell", "Error Code 6.", "Could not read /BBS/VANDRELL.CFG.",
    "Please read the documentation for the correct syntax of the",
    "Vandrell color codes."};

TEST(SettingsTest, TheCompleteExample) {
  const Outcome out = ReadFrom(Join(kExample));
  ASSERT_EQ(out.exitCode, 0);
  EXPECT_TRUE(out.screen.empty());
  const Settings& s = out.settings;
  EXPECT_EQ(s.configPath, "/BBS/VANDRELL.CFG");
  EXPECT_EQ(s.node1Dir, "C:\\TRIBBS\\NODE1\\");
  EXPECT_EQ(s.userFilePath, "C:\\TRIBBS\\NODE1\\MWORK\\USERS.DAT");
  EXPECT_EQ(s.bulletinPath, "C:\\TRIBBS\\TEXT\\TOP15.BBS");
  EXPECT_TRUE(s.useAliases);
  EXPECT_EQ(s.frameColour, "@X0B");
  EXPECT_EQ(s.headingColour, "@X0F");
  EXPECT_EQ(s.nameColour, "@X0A");
  EXPECT_EQ(s.valueColour, "@X0E");
  EXPECT_EQ(s.securityThreshold, 100);
}

// The directory is neither trimmed nor changed in case, and a "/" at its end does not replace the
// backslash. The 300 characters of the last case are cut to 255 when the line is read; the
// backslash comes after that, so node1Dir is 256 long.
TEST(SettingsTest, Line1GivesTheUserFilePathAsWritten) {
  const struct {
    std::string line, node1Dir, userFilePath;
  } cases[] = {
      {"C:\\TRIBBS\\NODE1", "C:\\TRIBBS\\NODE1\\",
       "C:\\TRIBBS\\NODE1\\MWORK\\USERS.DAT"},
      {"C:\\TRIBBS\\NODE1\\", "C:\\TRIBBS\\NODE1\\",
       "C:\\TRIBBS\\NODE1\\MWORK\\USERS.DAT"},
      {"", "\\", "\\MWORK\\USERS.DAT"},
      {"C:\\TRIBBS ", "C:\\TRIBBS \\", "C:\\TRIBBS \\MWORK\\USERS.DAT"},
      {"/home/bbs/Node1", "/home/bbs/Node1\\",
       "/home/bbs/Node1\\MWORK\\USERS.DAT"},
      {" node1/", " node1/\\", " node1/\\MWORK\\USERS.DAT"},
      {std::string(300, 'n'), std::string(255, 'n') + "\\",
       std::string(255, 'n') + "\\MWORK\\USERS.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome out = ReadFrom(ExampleWith(1, c.line));
    ASSERT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.settings.node1Dir, c.node1Dir);
    EXPECT_EQ(out.settings.userFilePath, c.userFilePath);
    EXPECT_EQ(out.settings.frameColour, "@X0B");
  }
}

// The ending is added even where there is one, and spaces stay. An empty line still gives a path,
// ".BBS", and no error.
TEST(SettingsTest, Line4GivesTheBulletinPathUpperCasedWithBbs) {
  const struct {
    std::string line, bulletinPath;
  } cases[] = {
      {"c:\\bbs\\top15", "C:\\BBS\\TOP15.BBS"},
      {"TOP.TXT", "TOP.TXT.BBS"},
      {"", ".BBS"},
      {"/home/bbs/text/top15", "/HOME/BBS/TEXT/TOP15.BBS"},
      {" top 15 ", " TOP 15 .BBS"},
      {"\x84z\x81", "\x84Z\x81.BBS"},  // CP437 letters stay as they are
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome out = ReadFrom(ExampleWith(4, c.line));
    ASSERT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.settings.bulletinPath, c.bulletinPath);
  }
}

// One leading space is skipped and no more, and a tab is not a space. A line of one space has
// nothing left after the skip and selects nothing.
TEST(SettingsTest, Line5SelectsAliasesOnlyForA) {
  const struct {
    std::string line;
    bool aliases;
  } cases[] = {
      {"A", true},       {"a", true},    {" A", true},   {" a", true},
      {"Aliases", true}, {"  A", false}, {"", false},    {"R", false},
      {" ", false},      {"\tA", false}, {"B A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome out = ReadFrom(ExampleWith(5, c.line));
    ASSERT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.settings.useAliases, c.aliases);
    EXPECT_EQ(out.settings.frameColour, "@X0B");
  }
}

// The first three characters must match exactly, case included, and the length must be four; the
// last may be any byte, even a space or 0xDB. "@XOF" fails because it has the letter O in place of
// the zero.
TEST(SettingsTest, ColourCodesAreFourCharactersStartingWithAtX0) {
  const struct {
    std::string code;
    bool passes;
  } cases[] = {
      {"@X0F", true},   {"@X0Z", true},  {"@X0 ", true},  {"@X0\xDB", true},
      {"@x0F", false},  {"@X1F", false}, {"@X0", false},  {"@X0F ", false},
      {" @X0F", false}, {"", false},     {"X0F@", false}, {"@XOF", false},
  };
  // Each of the 12 codes is tried on each of the four lines, 48 files in all, so a line left out
  // of the check would show up here.
  for (std::size_t line = 6; line <= 9; ++line) {
    for (const auto& c : cases) {
      SCOPED_TRACE("line " + std::to_string(line) + ": " + c.code);
      const Outcome out = ReadFrom(ExampleWith(line, c.code));
      if (c.passes) {
        EXPECT_EQ(out.exitCode, 0);
      } else {
        EXPECT_EQ(out.exitCode, 6);
        EXPECT_EQ(out.screen, kBadColourReport);
      }
    }
  }
  // A passing code must also be stored byte for byte, which the exit code alone does not show.
  const Outcome out = ReadFrom(ExampleWith(9, "@X0\xDB"));
  EXPECT_EQ(out.settings.valueColour, "@X0\xDB");
}

// The word ends at a blank, so text may follow the number, but "250," is one word and fails. A
// number must first fit 32 bits and is then cut to 16: 2147483647 is 0x7FFFFFFF, whose low half
// 0xFFFF reads as -1. In the case of 32 zeros and a 9, the 9 falls outside the word and the value
// is 0.
TEST(SettingsTest, Line10IsAWholeNumberKeptAsItsLow16Bits) {
  const struct {
    std::string rest;  // line 10 and whatever follows it
    int exitCode;
    int threshold;
  } cases[] = {
      {"250\r\n", 0, 250},
      {"   250 is the sysop's level\r\nGUEST USER\r\n", 0, 250},
      {"\t250\t300\r\n", 0, 250},
      {"250,\r\n", 4, 0},
      {"-1\r\n", 0, -1},
      {"+7\r\n", 0, 7},
      {"$FA\r\n", 0, 250},
      {"$fa\r\n", 0, 250},
      {"-$FA\r\n", 0, -250},
      {"000250\r\n", 0, 250},
      {"40000\r\n", 0, -25536},
      {"65536\r\n", 0, 0},
      {"2147483647\r\n", 0, -1},
      {"-2147483648\r\n", 0, 0},
      {"2147483648\r\n", 4, 0},
      {"-2147483649\r\n", 4, 0},
      {"$FFFFFFFF\r\n", 0, -1},
      {"$100000000\r\n", 4, 0},
      {std::string(32, '0') + "9\r\n", 0, 0},  // the word stops at 32
      {"$\r\n", 4, 0},
      {"-\r\n", 4, 0},
      {"+-1\r\n", 4, 0},
      {"$G\r\n", 4, 0},
      {"12A\r\n", 4, 0},
      {"1.5\r\n", 4, 0},
      {"\r\n", 0, 0},                          // an empty line 10 at the end
      {"", 0, 0},                              // no line 10 at all
      {"\r\nGUEST USER\r\n", 4, 0},            // an empty line 10 takes a name
      {"\r\n  \r\n\t77 AND MORE\r\n", 0, 77},  // ... or a number further on
      {" \x1A"
       "250\r\n",
       0, 0},  // Ctrl-Z ends the content first
  };
  std::vector<std::string> nine(kExample.begin(), kExample.begin() + 9);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.rest));
    const Outcome out = ReadFrom(Join(nine) + c.rest);
    EXPECT_EQ(out.exitCode, c.exitCode);
    if (c.exitCode == 4) {
      EXPECT_EQ(out.screen, kUnreadableReport);
    }
    // The threshold counts only when the run went on; the 0 in the cases that end with 4 is not
    // compared.
    if (c.exitCode == 0) {
      EXPECT_EQ(out.settings.securityThreshold, c.threshold);
    }
  }
}

TEST(SettingsTest, ABadLine10ComesBeforeABadColourCode) {
  std::vector<std::string> lines = kExample;
  lines[6] = "@x0F";
  lines[9] = "ten";
  EXPECT_EQ(ReadFrom(Join(lines)).exitCode, 4);
}

TEST(SettingsTest, ShortAndOddFiles) {
  const auto first = [](std::size_t n) {
    return std::vector<std::string>(
        kExample.begin(), kExample.begin() + static_cast<std::ptrdiff_t>(n));
  };
  const struct {
    std::string name, content;
    int exitCode;
  } cases[] = {
      {"ten lines", Join(first(10)), 0},
      {"nine lines", Join(first(9)), 0},
      {"nine lines, no last line end", Join(first(8)) + "@X0E", 0},
      {"eight lines", Join(first(8)), 6},
      {"empty", "", 6},
      {"LF line ends", Join(kExample, "\n"), 0},
      // One CR makes the file a DOS file again, whose LFs are characters.
      {"LF line ends but one CR", Join(kExample, "\n") + "\r", 6},
      {"CR line ends", Join(kExample, "\r"), 0},
      {"Ctrl-Z after line 9",
       Join(first(9)) + "\x1A"
                        "100\r\n",
       0},
      {"Ctrl-Z after line 8", Join(first(8)) + "\x1A@X0E\r\n100\r\n", 6},
      {"Ctrl-Z at the end", Join(kExample) + "\x1A", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = ReadFrom(c.content);
    EXPECT_EQ(out.exitCode, c.exitCode);
    if (c.exitCode == 6) {
      EXPECT_EQ(out.screen, kBadColourReport);
    }
  }
  // What follows the Ctrl-Z is not read: the 100 behind it would otherwise become the threshold.
  EXPECT_EQ(ReadFrom(Join(first(9))).settings.securityThreshold, 0);
  EXPECT_EQ(ReadFrom(Join(first(9)) + "\x1A"
                                      "100\r\n")
                .settings.securityThreshold,
            0);
  // LF alone and CR alone end lines as CR LF does.
  for (const char* end : {"\n", "\r"}) {
    const Outcome out = ReadFrom(Join(kExample, end));
    EXPECT_EQ(out.settings.securityThreshold, 100) << end;
    EXPECT_EQ(out.settings.valueColour, "@X0E") << end;
  }
  // With a CR somewhere, LF line ends make the file one long line 1.
  const Outcome mixed = ReadFrom(Join(kExample, "\n") + "\r");
  // There is no backslash at the end because the empty colour code ended the run before
  // DerivePaths. The joined example is also well under 255 characters, so nothing of it is cut.
  EXPECT_EQ(mixed.settings.node1Dir, Join(kExample, "\n"));
  EXPECT_EQ(mixed.settings.frameColour, "");
}

TEST(SettingsTest, ALongLineKeepsItsFirst255CharactersAndTheNextLineStays) {
  std::vector<std::string> lines = kExample;
  lines[2] = std::string(300, '3');
  // This line has 258 characters. The cut at 255 keeps the 254 letters and the "c", and ".BBS" is
  // added after the cut, so the path is longer than a line can be.
  lines[3] = std::string(254, 'b') + "cdef";
  const Outcome out = ReadFrom(Join(lines));
  ASSERT_EQ(out.exitCode, 0);
  EXPECT_EQ(out.settings.bulletinPath, std::string(254, 'B') + "C.BBS");
  EXPECT_TRUE(out.settings.useAliases);
}

TEST(SettingsTest, MediaFailuresEndTheRunByTheLineTheyHit) {
  // The medium fails right after the first `lines` lines of the example.
  const struct {
    std::size_t lines;
    std::string end;  // how the last line read before the failure ends
    int exitCode;     // EIO, a number of the program's own, reads as 100
  } cases[] = {
      {0, "\r\n", 100},
      {2, "\r\n", 100},
      {4, "\r\n", 100},
      // A CR last looks on for an LF, still within line 5.
      {5, "\r", 100},
      {5, "\r\n", 4},
      {7, "\r\n", 4},
      {9, "\r\n", 4},
      {9, "\r\n\r\n", 4},
      // Line 10 ended before the failure: the file is complete enough.
      {10, "\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    std::string content;
    for (std::size_t i = 0; i < c.lines; ++i) {
      content += kExample[i] + (i + 1 == c.lines ? c.end : "\r\n");
    }
    const Outcome out = ReadFrom(content, EIO);
    EXPECT_EQ(out.exitCode, c.exitCode);
    if (c.exitCode == 100) {
      // The notice names configFile in its own spelling, unlike the fatal reports, which show the
      // upper-cased path.
      EXPECT_EQ(out.screen,
                std::vector<std::string>{"Runtime error 100: reading "
                                         "/bbs/vandrell.cfg: Input/output "
                                         "error."});
    }
    if (c.exitCode == 4) {
      EXPECT_EQ(out.screen, kUnreadableReport);
    }
  }
}

// LoadSettings on real files, from a temporary working directory.
class LoadSettingsTest : public ::testing::Test {
 protected:
  // The cases use bare names such as "foo", which resolve against the working directory, so it
  // must be the scratch directory before a test creates anything. The old one is saved first, for
  // TearDown to go back to.
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  // Runs before the fixture's members are destroyed, so the process has left the scratch directory
  // by the time dir_ goes.
  void TearDown() override { ASSERT_EQ(::chdir(oldCwd_.c_str()), 0); }
  ScratchDir dir_{"settings"};
  std::string oldCwd_;
};

TEST_F(LoadSettingsTest, TheCompleteExampleWithLinuxPaths) {
  // Directory and file are created in mixed case and asked for below as "bbs/vandrell", so the
  // lookup has to match both parts without regard to case and add the extension as well.
  ASSERT_EQ(::mkdir("Bbs", 0755), 0);
  WriteFile(
      "Bbs/Vandrell.cfg",
      Join({dir_.Path("tribbs/node1"), "", "", dir_.Path("tribbs/text/top15"),
            "A", "@X0B", "@X0F", "@X0A", "@X0E", "100", "GUEST USER"}));
  ModelConsole console;
  ConfigReading reading;
  const Settings s = LoadSettings(console, dir_.Path("bbs/vandrell"), reading);
  // The scratch path may hold lower-case letters, and the expected paths need it upper-cased. The
  // loop does this by hand, so the expectation does not rest on the function under test.
  std::string upperDir = dir_.path();
  for (char& c : upperDir) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  EXPECT_EQ(s.configPath, upperDir + "/BBS/VANDRELL.CFG");
  // The path keeps the spelling found on disk, and ".cfg" in lower case shows that it is not built
  // from the argument.
  EXPECT_EQ(s.configFile, dir_.path() + "/Bbs/Vandrell.cfg");
  EXPECT_EQ(s.node1Dir, dir_.path() + "/tribbs/node1\\");
  EXPECT_EQ(s.userFilePath, dir_.path() + "/tribbs/node1\\MWORK\\USERS.DAT");
  EXPECT_EQ(s.bulletinPath, upperDir + "/TRIBBS/TEXT/TOP15.BBS");
  EXPECT_TRUE(s.useAliases);
  EXPECT_EQ(s.frameColour, "@X0B");
  EXPECT_EQ(s.headingColour, "@X0F");
  EXPECT_EQ(s.nameColour, "@X0A");
  EXPECT_EQ(s.valueColour, "@X0E");
  EXPECT_EQ(s.securityThreshold, 100);
  EXPECT_TRUE(console.screen().Text().empty());
}

// Exit code 3 means that neither name exists, 4 that one was found but could not be opened. A file
// that has the name as given wins over the one with ".CFG", and "*" and "?" are not taken as
// patterns.
TEST_F(LoadSettingsTest, FindsTheFileWithOrWithoutCfg) {
  enum Kind { kFile, kDirectory, kDanglingLink };
  const struct {
    // Created in the order listed, so a directory has to come before the files in it.
    std::vector<std::pair<std::string, Kind>> entries;
    std::string argument;
    int exitCode;
    // For a run that ends early configPath is the name the report shows, while configFile is not
    // compared and stays empty.
    std::string configPath, configFile;
  } cases[] = {
      {{{"VANDRELL.CFG", kFile}},
       "vandrell",
       0,
       "VANDRELL.CFG",
       "VANDRELL.CFG"},
      {{{"vandrell.cfg", kFile}},
       "vandrell",
       0,
       "VANDRELL.CFG",
       "vandrell.cfg"},
      {{{"MY.CFG", kFile}}, "my.cfg", 0, "MY.CFG", "MY.CFG"},
      {{{"FOO.CFG", kFile}}, "FOO.", 0, "FOO.CFG", "FOO.CFG"},
      {{{"foo.txt", kFile}}, "FOO.TXT", 0, "FOO.TXT", "foo.txt"},
      {{{"FOO", kFile}, {"FOO.CFG", kFile}}, "foo", 0, "FOO", "FOO"},
      {{}, "FOO.TXT", 3, "FOO.TXT.CFG", ""},
      {{}, "foo", 3, "FOO.CFG", ""},
      {{}, "", 3, ".CFG", ""},
      {{{"x.cfg", kFile}}, "C:\\X.CFG", 3, "C:\\X.CFG.CFG", ""},
      {{{"a.cfg", kFile}}, "*", 3, "*.CFG", ""},
      {{{"a.cfg", kFile}}, "?.cfg", 3, "?.CFG.CFG", ""},
      {{{"foo", kDirectory}}, "foo", 4, "FOO", "foo"},
      {{{"FOO.CFG", kDirectory}}, "foo", 4, "FOO.CFG", "FOO.CFG"},
      {{{"foo.cfg", kDanglingLink}}, "foo", 4, "FOO.CFG", "foo.cfg"},
      // The name as typed wins among names that differ only in case.
      {{{"VANDRELL.CFG", kFile}, {"Vandrell.cfg", kFile}},
       "Vandrell.cfg",
       0,
       "VANDRELL.CFG",
       "Vandrell.cfg"},
      {{{"bbs", kDirectory}, {"bbs/Vandrell.Cfg", kFile}},
       "BBS\\VANDRELL",
       0,
       "BBS\\VANDRELL.CFG",
       "bbs/Vandrell.Cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("argument " + c.argument);
    // All cases share one scratch directory. A file left by an earlier case could be found by a
    // later one that expects exit code 3.
    ASSERT_NO_FATAL_FAILURE(dir_.Clear());
    for (const auto& [name, kind] : c.entries) {
      if (kind == kFile) WriteFile(name, Join(kExample));
      if (kind == kDirectory) {
        ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
      }
      if (kind == kDanglingLink) {
        // The target "gone" does not exist, so the name is found but opening it fails: 4, not 3.
        ASSERT_EQ(::symlink("gone", name.c_str()), 0);
      }
    }
    ModelConsole console;
    Settings settings;
    ConfigReading reading;
    const int exitCode =
        std::max(0, RunEndOf([&] {
                   // When LoadSettings throws, the assignment does not take place and `settings`
                   // keeps its defaults. That is why failing cases are judged by the screen alone.
                   settings = LoadSettings(console, c.argument, reading);
                 }));
    EXPECT_EQ(exitCode, c.exitCode);
    const std::vector<std::string> screen = ScreenLines(console);
    if (c.exitCode == 0) {
      EXPECT_EQ(settings.configPath, c.configPath);
      EXPECT_EQ(settings.configFile, c.configFile);
      EXPECT_EQ(settings.securityThreshold, 100);
      EXPECT_TRUE(screen.empty());
    } else {
      // Must stop the test on a mismatch, because the next check indexes the third row.
      ASSERT_EQ(screen.size(), 5u);
      // The path shown is the last name tried: for a missing "FOO.TXT" it is "FOO.TXT.CFG".
      EXPECT_EQ(screen[2],
                (c.exitCode == 3 ? "Could not locate " : "Could not read ") +
                    c.configPath + ".");
    }
  }
}

}  // namespace
