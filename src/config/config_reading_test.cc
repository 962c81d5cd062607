#include "config/config_reading.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "testing/scratch_dir.h"

namespace {

// Every line as read, the settings lines and the list's alike (each of
// its different lines once).
std::vector<std::string> AllLines(const ConfigReading& reading) {
  std::vector<std::string> all;
  for (const ConfigLine& line : reading.lines) all.push_back(line.text);
  for (const ListLine& line : reading.list) all.emplace_back(line.text);
  return all;
}

ConfigReading ReadFile(const std::string& path) {
  WalkedPath walked = WalkPath(path, PathSyntax::Linux, PathUse::Read);
  return ReadConfig(walked);
}

// `content` read from a pipe, as /dev/stdin under `cat file |`, written
// into it a byte at a time: the reads take it in pieces of any size.
// Small contents only, which fit the pipe.
ConfigReading ReadThroughPipe(const std::string& content) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  std::thread writer([&] {
    for (const char c : content) {
      if (::write(ends[1], &c, 1) != 1) break;
    }
    ::close(ends[1]);
  });
  ConfigReading reading = ReadFile("/proc/self/fd/" + std::to_string(ends[0]));
  writer.join();
  ::close(ends[0]);
  return reading;
}

struct LinesCase {
  std::string content;
  std::vector<std::string> lines;
};

TEST(ConfigReadingTest, LineEndsAndTheEndOfTheContent) {
  const std::vector<LinesCase> cases = {
      {"", {}},
      {"ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"ONE\rTWO\r", {"ONE", "TWO"}},
      {"ONE\r\nTWO", {"ONE", "TWO"}},
      // A lone LF is an ordinary character where the content holds a CR.
      {"ONE\nTWO\r\nTHREE\n", {"ONE\nTWO", "THREE\n"}},
      {"ONE\n\rTWO", {"ONE\n", "TWO"}},
      // A content without any CR, as a Linux editor saves it, has LF as
      // its line end; a CR after the Ctrl-Z is no part of the content.
      {"ONE\nTWO\nTHREE\n", {"ONE", "TWO", "THREE"}},
      {"ONE\n\nTWO", {"ONE", "", "TWO"}},
      {"ONE\nTWO\x1A\r\n", {"ONE", "TWO"}},
      {"ONE\r\n\nTWO\r\n", {"ONE", "\nTWO"}},
      // Only one LF belongs to a CR.
      {"ONE\r\n\r\n\r\nTWO", {"ONE", "", "", "TWO"}},
      {"ONE\r\r\nTWO", {"ONE", "", "TWO"}},
      {"\r\n", {""}},
      // Ctrl-Z ends the content wherever it stands.
      {"ONE\r\nTWO\x1A", {"ONE", "TWO"}},
      {"ONE\r\nTW\x1AO\r\nTHREE\r\n", {"ONE", "TW"}},
      {"ONE\r\x1A\nTWO", {"ONE"}},
      {"\x1A ONE\r\n", {}},
      // A UTF-8 byte-order mark at the start is no part of line 1;
      // anywhere else it is three characters of its line.
      {"\xEF\xBB\xBFONE\nTWO\n", {"ONE", "TWO"}},
      {"\xEF\xBB\xBFONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"\xEF\xBB\xBF", {}},
      {"ONE\r\n\xEF\xBB\xBFTWO", {"ONE", "\xEF\xBB\xBFTWO"}},
      {"\xEF\xBBONE", {"\xEF\xBBONE"}},
      {"\xEF\xBB", {"\xEF\xBB"}},
      {"\xEF\x1A\xBB\xBF", {"\xEF"}},
      // Nothing is trimmed; other control characters and CP437 stay.
      {std::string("  A B \t\r\n\x01\x7F\x80\xFF\x00Z\r\n", 17),
       {"  A B \t", std::string("\x01\x7F\x80\xFF\x00Z", 6)}},
      // Past line 10 the lines are the list's, read by the same rules.
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nELEVEN\n\nTHIRTEEN",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "ELEVEN", "",
        "THIRTEEN"}},
      {"1\r2\r3\r4\r5\r6\r7\r8\r9\r10\rELEVEN\nSTILL\r\n\r\nTHIRTEEN\x1A"
       "FOURTEEN",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "ELEVEN\nSTILL", "",
        "THIRTEEN"}},
  };
  ScratchDir dir{"reading"};
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    const ConfigReading reading = ReadConfigBytes(c.content);
    EXPECT_EQ(AllLines(reading), c.lines);
    EXPECT_EQ(reading.failure.error, 0);
    EXPECT_EQ(reading.byteOrderMark, c.content.starts_with(kByteOrderMark));
    // Lines past the end read as empty.
    EXPECT_EQ(reading.LineText(static_cast<int>(c.lines.size()) + 1), "");
    // Each line has its number, from 1.
    int number = 1;
    for (const ConfigLine& line : reading.lines) {
      EXPECT_EQ(line.number, number++);
    }
    for (const ListLine& line : reading.list) EXPECT_EQ(line.number, number++);
    // The same from a file, and from a pipe that brings it in pieces.
    EXPECT_EQ(AllLines(ReadFile(dir.Write("a.cfg", c.content))), c.lines);
    EXPECT_EQ(AllLines(ReadThroughPipe(c.content)), c.lines);
  }
}

TEST(ConfigReadingTest, EachLineKeepsItsEnd) {
  const ConfigReading reading =
      ReadConfigBytes("ONE\r\nTWO\rTHREE\r\n\nFOUR\nFIVE\r\r\n\r\x1A");
  std::vector<std::string_view> ends;
  for (const ConfigLine& line : reading.lines) ends.push_back(line.end);
  EXPECT_EQ(ends, (std::vector<std::string_view>{"\r\n", "\r", "\r\n", "\r",
                                                 "\r\n", "\r"}));
  EXPECT_FALSE(reading.lineFeedEndsLines);
  const ConfigReading lineFeeds = ReadConfigBytes("ONE\nTWO");
  EXPECT_TRUE(lineFeeds.lineFeedEndsLines);
  ASSERT_EQ(lineFeeds.lines.size(), 2u);
  EXPECT_EQ(lineFeeds.lines[0].end, "\n");
  EXPECT_EQ(lineFeeds.lines[1].end, "");
}

TEST(ConfigReadingTest, LongLinesKeepTheirFirstCharactersAndTheirLength) {
  const std::string x300(300, 'x');
  const ConfigReading reading =
      ReadConfigBytes(x300 + "\r\n" + std::string(255, 'y') + "\r\nZ");
  EXPECT_EQ(AllLines(reading),
            (std::vector<std::string>{std::string(255, 'x'),
                                      std::string(255, 'y'), "Z"}));
  ASSERT_EQ(reading.lines.size(), 3u);
  EXPECT_EQ(reading.lines[0].length, 300u);
  EXPECT_EQ(reading.lines[1].length, 255u);

  // A list line keeps as much: its match text takes its first 30.
  std::string content = std::string(10, '\n') + std::string(35, 'N') + "\n";
  content += std::string(300, 'L') + "\n\nEND";
  const ConfigReading names = ReadConfigBytes(content);
  std::vector<std::string> list;
  for (const ListLine& line : names.list) list.emplace_back(line.text);
  EXPECT_EQ(list, (std::vector<std::string>{std::string(35, 'N'),
                                            std::string(255, 'L'), "", "END"}));
}

// What the warnings are told of a line: a line feed inside it, a blank at
// the end of all of it, and for a list line whether all of it is UTF-8.
TEST(ConfigReadingTest, MarksOfTheWholeLine) {
  const std::string list = std::string(300, 'A') + "\xC3\x89" + "\r\n" +
                           std::string(254, 'A') + "\xC3\x89" + "\r\n" +
                           std::string(300, 'A') + "\xC3" + "\r\n" +
                           "PLAIN\r\n" + "J\x81RGEN\r\n" + "ONE\nTWO\r\n";
  const std::string first = std::string(400, 'n') + " \r\nB\tC\nD\r\n";
  const ConfigReading reading =
      ReadConfigBytes(first + std::string(8, '\r') + list);
  ASSERT_EQ(reading.lines.size(), 10u);
  EXPECT_TRUE(reading.lines[0].endsInBlank);
  EXPECT_FALSE(reading.lines[0].lineFeed);
  EXPECT_EQ(reading.lines[0].length, 401u);
  EXPECT_FALSE(reading.lines[1].endsInBlank);
  EXPECT_TRUE(reading.lines[1].lineFeed);
  std::vector<std::pair<bool, bool>> marks;  // UTF-8, line feed
  for (const ListLine& line : reading.list) {
    marks.emplace_back(line.utf8, line.lineFeed);
  }
  EXPECT_EQ(marks, (std::vector<std::pair<bool, bool>>{{true, false},
                                                       {true, false},
                                                       {false, false},
                                                       {false, false},
                                                       {false, false},
                                                       {false, true}}));
}

struct WordCase {
  std::string content;  // line 10 on
  std::string word;
  int line;  // the line it stands on
};

TEST(ConfigReadingTest, Line10sWordPassesOverBlanksControlsAndLineEnds) {
  const std::vector<WordCase> cases = {
      {"250\r\n", "250", 10},
      {"   250 AND MORE\r\n", "250", 10},
      {"\t\x01\x1F 250\t9\r\n", "250", 10},
      {"250,\r\n", "250,", 10},
      {"\r\n\r\n  \r\n$FA\r\nNEXT", "$FA", 13},
      {"\r\nGUEST USER\r\n", "GUEST", 11},
      {"\n\n-1\n2\r\n", "-1", 10},  // the LFs are no line ends here
      {"\n\n-1\n2", "-1", 12},      // no CR: the LF ends the line
      {"12\x7F\x80", "12\x7F\x80", 10},
      {std::string(40, '7') + " X", std::string(32, '7'), 10},
      {std::string(300, ' ') + "42", "42", 10},
      // The content may end before a word starts, or inside one.
      {"", "", 10},
      {"   \r\n\t\r\n", "", 12},
      {"  \x1A 250", "", 10},
      {" 25\x1A"
       "0",
       "25", 10},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    // Nine lines before it, ended as its own lines end.
    const bool carriageReturns = c.content.find('\r') != std::string::npos;
    const std::string before = carriageReturns ? "\r\n" : "\n";
    std::string content;
    for (int i = 0; i < 9; ++i) content += before;
    const ConfigReading reading = ReadConfigBytes(content + c.content);
    EXPECT_EQ(reading.thresholdWord, c.word);
    if (!c.word.empty()) {
      EXPECT_EQ(reading.thresholdLine, c.line);
    }
    EXPECT_EQ(reading.failure.error, 0);
  }
}

// A failed read ends the content; which reader of the lines meets it first
// tells what it means (settings.h).
TEST(ConfigReadingTest, AFailedReadIsMetWhereTheReadersComeToIt) {
  struct Case {
    std::string content;
    int line;
    bool inWord;
  };
  const std::string nine = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n";
  const Case cases[] = {
      {"", 1, true},
      {"ONE\r\nTW", 2, true},
      {"ONE\r\n", 2, true},
      // A CR last in the content looks on for its LF, and meets the
      // failure in its own line.
      {"ONE\r", 1, true},
      {"ONE\n", 2, true},
      {nine, 10, true},
      {nine + "25", 10, true},
      {nine + "250", 10, true},
      // The word ends where a byte after it is read.
      {nine + "250 ", 10, false},
      {nine + "250\r", 10, false},
      {nine + "250\r\n", 11, false},
      {nine + "\r\n\r\n", 12, true},
      {nine + "250\r\nGUEST", 11, false},
      {nine + std::string(32, '9'), 10, true},
      {nine + std::string(33, '9'), 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    const ConfigReading reading = ReadConfigBytes(c.content, EIO);
    EXPECT_EQ(reading.failure.error, EIO);
    EXPECT_EQ(reading.failure.line, c.line);
    EXPECT_EQ(reading.failure.inWord, c.inWord);
  }
  // A Ctrl-Z ends the content before the failure is reached.
  const ConfigReading z = ReadConfigBytes("ONE\x1A", EIO);
  EXPECT_EQ(AllLines(z), std::vector<std::string>{"ONE"});
  EXPECT_EQ(z.failure.error, 0);
  // A failed close is kept apart.
  const ConfigReading closed = ReadConfigBytes("ONE\r\n", 0, EBADF);
  EXPECT_EQ(closed.failure.error, 0);
  EXPECT_EQ(closed.closeError, EBADF);
}

// A list line that reads like an earlier one is counted with it: an empty
// line, a name listed again.  A line feed inside a line makes it another.
TEST(ConfigReadingTest, ListLinesThatRepeatOthersAreCountedWithThem) {
  const ConfigReading reading =
      ReadConfigBytes(std::string(10, '\r') + "A\r\r\nB\rA\r\r\r\nA\n\r");
  struct Kept {
    int number;
    std::string text;
    bool lineFeed;
    std::uint32_t repeats;
    bool operator==(const Kept&) const = default;
  };
  std::vector<Kept> kept;
  for (const ListLine& line : reading.list) {
    kept.push_back(
        {line.number, std::string(line.text), line.lineFeed, line.repeats});
  }
  EXPECT_EQ(kept, (std::vector<Kept>{{11, "A", false, 1},
                                     {12, "", false, 2},
                                     {13, "B", false, 0},
                                     {17, "A\n", true, 0}}));
  EXPECT_EQ(reading.list.size(), 7u);
}

// What follows a Ctrl-Z is looked at for text that no rule reads, counted
// in lines from the Ctrl-Z's own; Ctrl-Z bytes, blanks, line ends and NUL
// bytes are no text, as DOS editors and file transfers fill a file's last
// sector or block with them.
TEST(ConfigReadingTest, TextAfterTheCtrlZIsFoundByItsLines) {
  struct Case {
    std::string content;
    HiddenContent hidden;
  };
  const std::vector<Case> cases = {
      {"ONE\r\n", {}},
      {"ONE\r\n\x1A", {}},
      {"ONE\r\n\x1A\x1A\x1A \t\r\n\r\n\n\x1A", {}},
      {"ONE\r\n\x1A" + std::string(100, '\0'), {}},
      {"ONE\r\n\x1A\r\n" + std::string(3, '\0') + "\x1A\r\n", {}},
      {"ONE\r\n\x1A" + std::string(2, '\0') + "STEVE",
       {2, 1, 2, 2, std::string(2, '\0') + "STEVE"}},
      {"ONE\r\n\x1ASTEVE GRANT\n", {2, 1, 2, 2, "STEVE GRANT"}},
      {"ONE\r\nTW\x1AO\r\nTHREE\r\n", {2, 2, 2, 3, "O"}},
      {"ONE\r\n\x1A\r\n A \r\n\r\nB\x1A\r\n", {2, 2, 3, 5, " A "}},
      {"ONE\r\x1A\nTWO", {2, 1, 3, 3, "TWO"}},
      {"ONE\nTWO\n\x1A\n\nTHREE", {3, 1, 5, 5, "THREE"}},
      {"ONE\r\n\x1A" + std::string(300, 'x'),
       {2, 1, 2, 2, std::string(255, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    const HiddenContent hidden = ReadConfigBytes(c.content).hidden;
    EXPECT_EQ(hidden.zLine, c.hidden.zLine);
    EXPECT_EQ(hidden.lines, c.hidden.lines);
    EXPECT_EQ(hidden.firstLine, c.hidden.firstLine);
    EXPECT_EQ(hidden.lastLine, c.hidden.lastLine);
    EXPECT_EQ(hidden.first, c.hidden.first);
  }
  // From a file, read to its end past the Ctrl-Z, the same.
  ScratchDir dir{"hidden"};
  WalkedPath walked = WalkPath(dir.Write("z.cfg", "ONE\r\n\x1ATWO\r\n"),
                               PathSyntax::Linux, PathUse::Read);
  EXPECT_EQ(ReadConfig(walked).hidden.first, "TWO");
}

class ConfigFileTest : public ::testing::Test {
 protected:
  ScratchDir dir_{"lines"};
};

TEST_F(ConfigFileTest, ReadsAFileAcrossItsReadPieces) {
  // Line ends, a long line and a UTF-8 character fall on the edges of the
  // reader's 64 KiB pieces.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string content;
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) {
    content += "\r\n";
    expected.emplace_back();
  }
  // Four of them keep the same 255 characters: the list holds them once.
  for (const std::size_t length : {65515u, 65534u, 1u, 140000u, 0u, 65536u}) {
    content += std::string(length, 'a') + "\r\n";
    const std::string kept(std::min<std::size_t>(length, 255), 'a');
    if (std::find(expected.begin() + 10, expected.end(), kept) ==
        expected.end()) {
      expected.push_back(kept);
    }
  }
  // A character whose two bytes come in two pieces.
  const std::size_t padding = kPiece - 1 - content.size() % kPiece;
  content += std::string(padding, 'b') + "\xC3\x89\r\nLAST";
  expected.push_back(std::string(std::min<std::size_t>(padding, 255), 'b'));
  expected.push_back("LAST");
  const ConfigReading reading = ReadFile(dir_.Write("big.cfg", content));
  EXPECT_EQ(AllLines(reading), expected);
  EXPECT_EQ(reading.list.size(), 8u);
  EXPECT_EQ((*reading.list.begin()).repeats, 3u);
  EXPECT_EQ(reading.failure.error, 0);
  EXPECT_EQ(reading.closeError, 0);
  bool utf8 = false;
  for (const ListLine& line : reading.list) utf8 = utf8 || line.utf8;
  EXPECT_TRUE(utf8);
}

TEST_F(ConfigFileTest, OpenFailuresKeepTheirNumber) {
  EXPECT_EQ(ReadFile(dir_.Path("missing.cfg")).open.error, ENOENT);
  const ConfigReading directory = ReadFile(dir_.path());
  EXPECT_EQ(directory.open.error, EISDIR);
  EXPECT_TRUE(directory.lines.empty());
}

// The writer of a named pipe may come after the read has begun: here it
// opens the pipe, sends the configuration and goes while the read waits.
TEST_F(ConfigFileTest, ANamedPipeIsReadOnceItsWriterComes) {
  const std::string fifo = dir_.Path("fifo.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string content = "/bbs/node1\r\n\r\n\r\n/bbs/top15\r\n";
  bool written = false;
  WalkedPath walked = WalkPath(fifo, PathSyntax::Linux, PathUse::Read);
  const ConfigReading reading = ReadConfig(walked, [&] {
    if (written) return;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(::write(writer, content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
    ::close(writer);
    written = true;
  });
  EXPECT_TRUE(written);
  EXPECT_EQ(reading.open.error, 0);
  EXPECT_EQ(reading.failure.error, 0);
  EXPECT_EQ(reading.LineText(1), "/bbs/node1");
  EXPECT_EQ(reading.LineText(4), "/bbs/top15");
}

TEST_F(ConfigFileTest, AFileWithoutEndFailsInLittleRoom) {
  const ConfigReading reading = ReadFile("/dev/zero");
  ASSERT_EQ(reading.open.error, 0);
  ASSERT_EQ(reading.lines.size(), 1u);
  EXPECT_EQ(reading.lines[0].text, std::string(255, '\0'));
  EXPECT_EQ(reading.lines[0].length, kMaxConfigFileBytes);
  EXPECT_EQ(reading.failure.error, EFBIG);
  EXPECT_EQ(reading.failure.line, 1);
}

TEST_F(ConfigFileTest, ARegularFileIsReadWholeHoweverLong) {
  // An exclusion list of more than the 16 MiB a device is read to: its
  // last name is read like its first.
  std::string content;
  for (int i = 0; i < 10; ++i) content += "\r\n";
  int names = 0;
  while (content.size() <= (std::size_t{17} << 20)) {
    content += "EXCLUDED USER " + std::to_string(1000000 + names++) + "\r\n";
  }
  content += "LAST USER";
  const ConfigReading reading = ReadFile(dir_.Write("long.cfg", content));
  EXPECT_EQ(reading.failure.error, 0);
  EXPECT_EQ(reading.list.size(), static_cast<std::size_t>(names + 1));
  std::string last;
  for (const ListLine& line : reading.list) last = line.text;
  EXPECT_EQ(last, "LAST USER");
}

}  // namespace
