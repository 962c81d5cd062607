/*
 * Compares the bytes of BuildBulletin with lines put together by separate test helpers, then runs
 * WriteBulletin in a scratch directory against a console held in memory. The first tests need no
 * disk: they fill a Boards by hand, build the bulletin and look at its size, columns, names and
 * numbers. The later ones share a fixture whose Write sets the path, runs the replacement and
 * turns the end of the run into an exit code. They then check three things together: the screen,
 * the bytes of the file and the directory's entries, so that a leftover temporary file is noticed
 * too.
 */
#include "bulletin/bulletin.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/model_console.h"
#include "testing/expected_bulletin.h"
#include "testing/failing_write.h"
#include "testing/real_reference.h"
#include "testing/run_end_of.h"
#include "testing/scratch_dir.h"
#include "testing/screen_rows.h"

namespace {

namespace fs = std::filesystem;

// Each code is four characters long, and the file and row sizes expected below (4481, 2254, 121)
// count on that. The bulletin path stays unset, since BuildBulletin does not read it.
Settings ExampleSettings() {
  Settings settings;
  settings.frameColour = "@X0B";
  settings.headingColour = "@X0F";
  settings.nameColour = "@X0A";
  settings.valueColour = "@X0E";
  return settings;
}

// The file's lines, each with its line end.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    // The missing line end has to be tested before 2 is added: npos + 2 wraps round to 1. The rest
    // of the bytes then becomes the last line, which is how "@MOREON@" gets an entry of its own.
    const std::size_t next = end == std::string::npos ? bytes.size() : end + 2;
    lines.push_back(bytes.substr(start, next - start));
    start = next;
  }
  return lines;
}

// What a table line shows: the colour codes and the line end taken out.
std::string Visible(std::string line) {
  if (line.ends_with("\r\n")) line.resize(line.size() - 2);
  std::string shown;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Takes any fourth character as the colour, so a code is skipped by length: for "@X0B" at 0, i
    // goes to 3 here and the loop's own step takes it to 4.
    if (line.compare(i, 3, "@X0") == 0) {
      i += 3;
      continue;
    }
    shown += line[i];
  }
  return shown;
}

TEST(BulletinTest, EmptyBoardsGiveTheExampleFileByteForByte) {
  const std::string expected = Joined(ExpectedEmptyLines());
  // Checks the helper's own text first, so that a wrong expectation is not blamed on
  // BuildBulletin. The size is that of the two pages checked in the next test, 2254 + 2227.
  ASSERT_EQ(expected.size(), 4481u);
  EXPECT_EQ(HexDiff(expected, BuildBulletin(ExampleSettings(), Boards{})), "");

  // The colour codes go in exactly as configured, whatever their last one.
  Settings odd = ExampleSettings();
  // A byte above 127, a letter that is no hex digit and a closing "@" would each trip code that
  // parsed or corrected the colours; BuildBulletin only appends them.
  odd.frameColour = "@X0\xDB";
  odd.headingColour = "@X0z";
  odd.nameColour = "@X01";
  odd.valueColour = "@X0@";
  const ExpectedCodes oddCodes{"@X0\xDB", "@X0z", "@X01", "@X0@"};
  EXPECT_EQ(HexDiff(Joined(ExpectedEmptyLines(oddCodes)),
                    BuildBulletin(odd, Boards{})),
            "");
}

TEST(BulletinTest, FileHasItsShapeWhateverTheBoardsHold) {
  Boards boards;
  // The first row of the first column and the last row of the last one are filled, so both ends of
  // the table order are used while the sizes must stay those of empty boards.
  boards.calls[0] = {"SOMEONE", 12};
  boards.megsDownloaded[14] = {"LAST ONE", NearestMegabytes(2500)};
  const std::string bytes = BuildBulletin(ExampleSettings(), boards);
  const std::vector<std::string> lines = Lines(bytes);
  ASSERT_EQ(lines.size(), 44u);
  EXPECT_EQ(lines[43], "@MOREON@");
  // 0x1A is the end-of-file character of DOS text files; the bulletin ends with "@MOREON@" and
  // nothing after it.
  EXPECT_EQ(bytes.find('\x1A'), std::string::npos);
  std::size_t page1 = 0;
  // Page 1 runs through the "@PAUSE@" line, the 23rd. It is 27 bytes longer than page 2: it has
  // the 20-byte opening line and 15 bytes of pause lines, where page 2 has only the 8 bytes of
  // "@MOREON@".
  for (std::size_t n = 1; n <= 23; ++n) page1 += lines[n - 1].size();
  EXPECT_EQ(page1, 2254u);
  EXPECT_EQ(bytes.size() - page1, 2227u);

  // Rules, heading rows and board rows show 79 columns, bars under joins.
  for (std::size_t n :
       {3u, 4u, 5u, 6u, 13u, 20u, 21u, 25u, 26u, 27u, 28u, 35u, 42u, 43u}) {
    const std::string shown = Visible(lines[n - 1]);
    ASSERT_EQ(shown.size(), 79u) << "line " << n;
    // A bar and 25 columns make steps of 26: 1, 27, 53, 79.
    for (std::size_t column : {1u, 27u, 53u, 79u}) {
      EXPECT_NE(std::string("\xB3\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9")
                    .find(shown[column - 1]),
                std::string::npos)
          << "line " << n << " column " << column;
    }
  }
}

TEST(BulletinTest, ExampleRowOfPageOne) {
  Boards boards;
  boards.calls[0] = {"ALICE", 1234};
  boards.uploads[0] = {"BOB SMITH", 56};
  const std::string row = "@X0B\xB3 @X0AALICE" + std::string(13, ' ') +
                          "@X0E 1234@X0B \xB3 @X0ABOB SMITH" +
                          std::string(9, ' ') + "@X0E   56@X0B \xB3 @X0A" +
                          std::string(18, ' ') + "@X0E    0@X0B \xB3\r\n";
  // Checks the literal itself: 5 bytes for the first code and bar, three cells of 32 (space, code,
  // 18 for the name, code, 5 for the value), two separators of 6 and 8 to close the line make 121.
  ASSERT_EQ(row.size(), 121u);
  const std::vector<std::string> lines =
      Lines(BuildBulletin(ExampleSettings(), boards));
  ASSERT_EQ(lines.size(), 44u);
  EXPECT_EQ(HexDiff(row, lines[5]), "");
}

TEST(BulletinTest, ThreeUsersOnPageOneBestFirst) {
  Boards boards;
  // BuildBulletin does not sort: the rows appear in the order given here, and each column has its
  // own. A user with the value 0 still shows by name, as in the third row of uploads.
  boards.calls[0] = {"MARY BROWN", 310};
  boards.calls[1] = {"Night Owl 7", 45};
  boards.calls[2] = {"PETER NOVAK", 3};
  boards.uploads[0] = {"PETER NOVAK", 20};
  boards.uploads[1] = {"MARY BROWN", 1};
  boards.uploads[2] = {"Night Owl 7", 0};
  boards.downloads[0] = {"Night Owl 7", 9999};
  boards.downloads[1] = {"PETER NOVAK", 100};
  boards.downloads[2] = {"MARY BROWN", 10};
  std::vector<std::string> expected = ExpectedEmptyLines();
  expected[5] =
      ExpectedBoardRow({"MARY BROWN", "  310"}, {"PETER NOVAK", "   20"},
                       {"Night Owl 7", " 9999"});
  expected[6] =
      ExpectedBoardRow({"Night Owl 7", "   45"}, {"MARY BROWN", "    1"},
                       {"PETER NOVAK", "  100"});
  expected[7] =
      ExpectedBoardRow({"PETER NOVAK", "    3"}, {"Night Owl 7", "    0"},
                       {"MARY BROWN", "   10"});
  EXPECT_EQ(HexDiff(Joined(expected), BuildBulletin(ExampleSettings(), boards)),
            "");
}

TEST(BulletinTest, NamesAndCountsFillTheirFields) {
  struct Case {
    std::string name;
    std::int32_t value;
    std::string valueText;
  };
  // A name of 18 or more gets no fill and is not cut, so the 30-character one makes its row 12
  // columns longer. Values behave likewise: five columns is a minimum, and "123456" adds one.
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQ", 7, "    7"},   // 17 characters: one space after
      {"ABCDEFGHIJKLMNOPQR", 7, "    7"},  // 18: nothing after
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 7, "    7"},  // 30: whole
      {"A", 3, "    3"},                           // 1: seventeen spaces after
      {"", 12, "   12"},                           // a user without a name
      {"JOS\x90 M\x9aLLER \xaf\xae", 1, "    1"},  // bytes as they are
      {"FULL", 32767, "32767"},
      {"ABOVE", 40000, "40000"},
      {"SIX", 123456, "123456"},  // pushes the rest of the row right
      {"MINUS", -5, "   -5"},
  };
  for (const Case& c : cases) {
    Boards boards;
    boards.calls[0] = {c.name, c.value};
    boards.messages[0] = {c.name, c.value};
    std::vector<std::string> expected = ExpectedEmptyLines();
    expected[5] =
        ExpectedBoardRow({c.name, c.valueText}, {"", "    0"}, {"", "    0"});
    expected[27] =
        ExpectedBoardRow({c.name, c.valueText}, {"", "  0.0"}, {"", "  0.0"});
    EXPECT_EQ(
        HexDiff(Joined(expected), BuildBulletin(ExampleSettings(), boards)), "")
        << "name \"" << c.name << "\", value " << c.value;
  }
}

TEST(BulletinTest, MegabytesWithOneDecimal) {
  struct Case {
    std::uint64_t kilobytes;
    std::string text;
  };
  // Exact halves go up: 1250 KB is 1.25 and shows 1.3, 12250 KB shows 12.3. Values such as 10.15
  // and 99.95 have no exact binary form, so the text follows the Real that stands for them, here
  // 10.1 and 99.9. From 1000.0 on the text outgrows its five columns and is given whole.
  const Case cases[] = {
      {0, "  0.0"},      {1, "  0.0"},       {50, "  0.1"},
      {999, "  1.0"},    {1050, "  1.0"},    {1250, "  1.3"},
      {2500, "  2.5"},   {10150, " 10.1"},   {12250, " 12.3"},
      {64350, " 64.4"},  {99950, " 99.9"},   {100000, "100.0"},
      {123456, "123.5"}, {999950, "1000.0"}, {2147483647, "2147483.6"},
  };
  for (const Case& c : cases) {
    const Real megs = NearestMegabytes(static_cast<std::int64_t>(c.kilobytes));
    Boards boards;
    boards.megsUploaded[0] = {"UP", megs};
    boards.megsDownloaded[0] = {"DOWN", megs};
    std::vector<std::string> expected = ExpectedEmptyLines();
    expected[27] =
        ExpectedBoardRow({"", "    0"}, {"UP", c.text}, {"DOWN", c.text});
    EXPECT_EQ(
        HexDiff(Joined(expected), BuildBulletin(ExampleSettings(), boards)), "")
        << c.kilobytes << " KB";
  }
}

class WriteBulletinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is lower case while most tests ask for "TEXT", so their paths are found only
    // by a walk that ignores case.
    ASSERT_EQ(::mkdir(dir_.Path("text").c_str(), 0755), 0);
    settings_ = ExampleSettings();
    console_.MoveCursor(1, 22);  // where the progress screen leaves it
  }

  // Runs WriteBulletin; the exit code it ended the run with, or 0.
  int Write(const std::string& bulletinPath,
            const WriteCall& write = SystemWrite()) {
    settings_.bulletinPath = bulletinPath;
    // A run that ended with exit code 0 and one that simply returned both give 0 here, so a test
    // that needs the difference has to look at the screen.
    return std::max(0, RunEndOf([&] {
                      WriteBulletin(console_, settings_, Boards{}, write);
                    }));
  }

  // The screen rows expected below hold the whole path: a short one.
  ScratchDir dir_{"writer", 0700, kEveryonesTmp};
  Settings settings_;
  ModelConsole console_;
};

// Differs from anything BuildBulletin makes, so finding these bytes afterwards shows that the old
// file was not replaced.
const std::string kOldBulletin = "the bulletin of last night\r\n@MOREON@";

TEST_F(WriteBulletinTest, ReplacesTheFileFoundIgnoringCaseAndSaysDone) {
  const std::string old = dir_.Path("text/top15.bbs");
  // Longer than the 4481 bytes of the new bulletin: a write over the old file that did not shorten
  // it would leave a tail of x's.
  WriteFile(old, std::string(6000, 'x'));
  const std::string path = dir_.Path("TEXT/TOP15.BBS");
  ASSERT_EQ(Write(path), 0);

  EXPECT_EQ(HexDiff(Joined(ExpectedEmptyLines()), ReadFile(old)), "");
  // A single entry, under its old lower-case name: no second file in the configured case and no
  // temporary one.
  EXPECT_EQ(EntriesOf(dir_.Path("text")),
            std::vector<std::string>{"top15.bbs"});
  const Screen& s = console_.screen();
  ExpectPieces(s, 1, 22,
               {{"Creating ", 15}, {path, 11}, {"...", 15}, {"Done.", 13}});
  ExpectPieces(s, 1, 23, {{" ", 7}});
  // RowBytes shows the row as blank either way, so the check above is what proves the single space
  // was written in light grey.
  EXPECT_EQ(s.RowBytes(23), std::string(80, ' '));
  EXPECT_EQ(s.CursorX(), 1);
  EXPECT_EQ(s.CursorY(), 24);
  EXPECT_EQ(s.Colour(), 7);
}

// A console that keeps what the screen showed at its last flush: what the
// operator sees while the program waits for the disk.
class ShowingConsole : public ModelConsole {
 public:
  void Flush() override { shown_ = screen().Text(); }
  const std::string& shown() const { return shown_; }

 private:
  std::string shown_;
};

TEST_F(WriteBulletinTest, TheCreatingLineIsShownBeforeTheDiskIsTouched) {
  ShowingConsole console;
  console.MoveCursor(1, 22);
  settings_.bulletinPath = dir_.Path("TEXT/TOP15.BBS");
  std::vector<std::string> shownAtWrites;
  // Called in place of the system's write while the replacement is being prepared, so it catches
  // the screen in the middle of the run and still writes the bytes.
  const WriteCall watching = [&](int fd, const void* data, std::size_t size) {
    shownAtWrites.push_back(console.shown());
    return ::write(fd, data, size);
  };
  WriteBulletin(console, settings_, Boards{}, watching);
  ASSERT_FALSE(shownAtWrites.empty());
  for (const std::string& shown : shownAtWrites) {
    // Without the flush after the announcement, shown() would still be empty here. "Done." must
    // not appear yet either.
    EXPECT_EQ(shown, "Creating " + settings_.bulletinPath + "...\n");
  }
}

TEST_F(WriteBulletinTest, NewBulletinTakesItsNameAsDerived) {
  // Fixes the mask so that the permission checked below depends on how the bulletin is created,
  // not on the shell that started the tests.
  const mode_t mask = ::umask(022);
  ASSERT_EQ(Write(dir_.Path("TEXT/TOP15.BBS")), 0);
  ::umask(mask);
  // Only the directory is matched to an existing entry; with no file to find, the new one takes
  // the case of the configured path.
  EXPECT_EQ(EntriesOf(dir_.Path("text")),
            std::vector<std::string>{"TOP15.BBS"});
  EXPECT_EQ(fs::status(dir_.Path("text/TOP15.BBS")).permissions() &
                fs::perms::others_read,
            fs::perms::others_read);
}

TEST_F(WriteBulletinTest, FatalErrorFiveWhenTheFileCannotBeCreated) {
  const std::string readOnly = dir_.Path("text/TOP15.BBS");
  WriteFile(readOnly, kOldBulletin, 0444);
  dir_.Write("NOTES.TXT", "a file, not a directory");
  const std::string cases[] = {
      dir_.Path("MISSING/TOP15.BBS"),    // no such directory
      dir_.Path("TEXT"),                 // a directory
      readOnly,                          // read-only, even to root
      dir_.Path("NOTES.TXT/TOP15.BBS"),  // through a file
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    console_ = ModelConsole();
    console_.MoveCursor(1, 22);
    // The exit code is 2, while the 5 of fatal error 5 appears only in the report.
    EXPECT_EQ(Write(path), 2);
    // The report's five lines start on row 22 and end below row 25, so the
    // screen has scrolled up by three rows: the "Creating" line is row 19.
    const Screen& s = console_.screen();
    // "Creating " takes 9 columns and "..." takes 3, and columns count from 1: a path of 30
    // characters puts the report at column 43, on the same row, because no line end follows the
    // dots.
    const int x = static_cast<int>(9 + path.size() + 3) + 1;
    ExpectPieces(s, 1, 19, {{"Creating ", 15}, {path, 11}, {"...", 15}});
    ExpectPieces(s, x, 19, {{"V", 1}, {"a", 9}, {"ndrell ", 8}});
    ExpectPieces(s, 1, 20, {{"Error Code 5.", 12}});
    ExpectPieces(s, 1, 21, {{"Error creating " + path + ".", 12}});
    ExpectPieces(
        s, 1, 22,
        {{"Please make sure that Line 4 of your configuration file", 15}});
    ExpectPieces(
        s, 1, 23,
        {{"specifies the correct path to the bullet you would like", 15}});
    ExpectPieces(s, 1, 24, {{"to make.", 15}});
    EXPECT_EQ(s.Bells(), 1);
    EXPECT_EQ(s.CursorX(), 1);
    EXPECT_EQ(s.CursorY(), 25);
    EXPECT_EQ(s.Colour(), 7);
    EXPECT_EQ(s.Text().find("Done."), std::string::npos);
  }
  EXPECT_EQ(ReadFile(readOnly), kOldBulletin);
  // The missing directory was not created on the way, and no case left a file behind.
  EXPECT_EQ(EntriesOf(dir_.path()),
            (std::vector<std::string>{"NOTES.TXT", "text"}));
  EXPECT_EQ(EntriesOf(dir_.Path("text")),
            std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(WriteBulletinTest, FailedWriteIsARuntimeFailureAndKeepsTheOldFile) {
  struct Case {
    WriteCall write;
    int exitCode;
    std::string notice;
  };
  // The two differ in case: the screen announces the path as configured, while the notice names
  // the file as the walk found it.
  const std::string path = dir_.Path("TEXT/TOP15.BBS");
  const std::string file = dir_.Path("text/TOP15.BBS");
  const Case cases[] = {
      {FailingWrite(1000, ENOSPC), 101,
       "Runtime error 101: writing " + file + ": No space left on device."},
      {FailingWrite(1000, 0, 512, 0), 101,
       "Runtime error 101: writing " + file +
           ": the disk took only part of the bytes."},
      // EIO is 5, the number fatal error 5 shows: a write ends with 101.
      {FailingWrite(0, EIO), 101,
       "Runtime error 101: writing " + file + ": Input/output error."},
  };
  // Written once, before the loop, so each case also relies on the one before it having left the
  // old bulletin alone.
  WriteFile(file, kOldBulletin);
  for (const Case& c : cases) {
    console_ = ModelConsole();
    console_.MoveCursor(1, 22);
    EXPECT_EQ(Write(path, c.write), c.exitCode) << c.notice;
    const int x = static_cast<int>(9 + path.size() + 3) + 1;
    // The notice begins after the dots on row 22 and runs on over the 80-column rows, so three
    // rows are joined before it is compared; x counts from 1, the string from 0.
    const std::string rows = console_.screen().RowBytes(22) +
                             console_.screen().RowBytes(23) +
                             console_.screen().RowBytes(24);
    EXPECT_EQ(rows.substr(static_cast<std::size_t>(x - 1), c.notice.size()),
              c.notice);
    EXPECT_EQ(console_.screen().Text().find("Done."), std::string::npos);
    EXPECT_EQ(ReadFile(file), kOldBulletin);
    EXPECT_EQ(EntriesOf(dir_.Path("text")),
              std::vector<std::string>{"TOP15.BBS"});
  }
}

}  // namespace
