#include "config/config_lines.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace {

std::vector<std::string> AllLines(ConfigLines& lines,
                                  std::size_t maxChars = kMaxLineChars) {
  std::vector<std::string> all;
  while (!lines.AtEnd()) all.push_back(lines.ReadLine(maxChars));
  return all;
}

struct LinesCase {
  std::string content;
  std::vector<std::string> lines;
};

TEST(ConfigLinesTest, LineEndsAndTheEndOfTheContent) {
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
      // Nothing is trimmed; other control characters and CP437 stay.
      {std::string("  A B \t\r\n\x01\x7F\x80\xFF\x00Z\r\n", 17),
       {"  A B \t", std::string("\x01\x7F\x80\xFF\x00Z", 6)}},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    ConfigLines lines = ConfigLines::FromBytes(c.content);
    EXPECT_EQ(AllLines(lines), c.lines);
    EXPECT_EQ(lines.error(), 0);
    // Reading on past the end gives empty lines and no failure.
    EXPECT_EQ(lines.ReadLine(), "");
    // Before every line LinesLeft bounds what is still to come, by at most
    // one line more.
    ConfigLines counted = ConfigLines::FromBytes(c.content);
    for (std::size_t read = 0;; ++read) {
      const std::size_t left = c.lines.size() - read;
      EXPECT_GE(counted.LinesLeft(), left) << "after " << read << " lines";
      EXPECT_LE(counted.LinesLeft(), left + 1) << "after " << read << " lines";
      if (counted.AtEnd()) break;
      counted.NextLine();
    }
    EXPECT_EQ(counted.LinesLeft(), 0u);
  }
}

TEST(ConfigLinesTest, LongLinesKeepTheirFirstCharacters) {
  const std::string x300(300, 'x');
  ConfigLines lines =
      ConfigLines::FromBytes(x300 + "\r\n" + std::string(255, 'y') + "\r\nZ");
  EXPECT_EQ(AllLines(lines),
            (std::vector<std::string>{std::string(255, 'x'),
                                      std::string(255, 'y'), "Z"}));

  ConfigLines names = ConfigLines::FromBytes(
      "JOHN DOE\r\n" + std::string(35, 'N') + "\r\n\r\nEND");
  EXPECT_EQ(
      AllLines(names, 30),
      (std::vector<std::string>{"JOHN DOE", std::string(30, 'N'), "", "END"}));
}

TEST(ConfigLinesTest, SkipLinePassesOverOneLineAndItsEnd) {
  ConfigLines lines = ConfigLines::FromBytes("ONE\nSTILL\r\nTWO\r\rFOUR");
  lines.SkipLine();
  EXPECT_EQ(lines.ReadLine(), "TWO");
  lines.SkipLine();
  EXPECT_EQ(lines.ReadLine(), "FOUR");
  EXPECT_TRUE(lines.AtEnd());
  lines.SkipLine();
  EXPECT_TRUE(lines.AtEnd());
}

struct WordCase {
  std::string content;
  std::string word;
  std::string after;  // the rest of the line the word was on
};

TEST(ConfigLinesTest, WordsPassOverBlanksControlCharactersAndLineEnds) {
  const std::vector<WordCase> cases = {
      {"250\r\n", "250", ""},
      {"   250 AND MORE\r\n", "250", " AND MORE"},
      {"\t\x01\x1F 250\t9\r\n", "250", "\t9"},
      {"250,\r\n", "250,", ""},
      {"\r\n\r\n  \r\n$FA\r\nNEXT", "$FA", ""},
      {"\r\nGUEST USER\r\n", "GUEST", " USER"},
      {"\n\n-1\n2\r\n", "-1", "\n2"},
      {"\n\n-1\n2", "-1", ""},  // no CR: the LF ends the line
      {"12\x7F\x80", "12\x7F\x80", ""},
      {std::string(40, '7') + " X", std::string(32, '7'),
       std::string(8, '7') + " X"},
      // The content may end before a word starts, or inside one.
      {"", "", ""},
      {"   \r\n\t\r\n", "", ""},
      {"  \x1A 250", "", ""},
      {" 25\x1A"
       "0",
       "25", ""},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    ConfigLines lines = ConfigLines::FromBytes(c.content);
    EXPECT_EQ(lines.ReadWord(), c.word);
    EXPECT_EQ(lines.ReadLine(), c.after);
    EXPECT_EQ(lines.error(), 0);
  }
}

TEST(ConfigLinesTest, AFailedReadEndsTheContentAndKeepsItsNumber) {
  ConfigLines lines = ConfigLines::FromBytes("ONE\r\nTW", EIO);
  EXPECT_EQ(lines.ReadLine(), "ONE");
  EXPECT_EQ(lines.error(), 0);
  EXPECT_EQ(lines.ReadLine(), "TW");
  EXPECT_EQ(lines.error(), EIO);
  EXPECT_TRUE(lines.AtEnd());
  EXPECT_EQ(lines.ReadWord(), "");

  // A CR last in the content looks on for its LF, and meets the failure.
  ConfigLines cr = ConfigLines::FromBytes("ONE\r", EIO);
  EXPECT_EQ(cr.ReadLine(), "ONE");
  EXPECT_EQ(cr.error(), EIO);

  // A Ctrl-Z ends the content before the failure is reached.
  ConfigLines z = ConfigLines::FromBytes("ONE\x1A", EIO);
  EXPECT_EQ(AllLines(z), std::vector<std::string>{"ONE"});
  EXPECT_EQ(z.error(), 0);
}

TEST(ConfigLinesTest, AFileReadWholeFailsWhereItsReadOrCloseFailed) {
  WholeFile part;
  part.bytes = "ONE\r\nTW";
  part.readError = EIO;
  part.closeError = EBADF;
  ConfigLines lines = ConfigLines::FromWholeFile(part);
  EXPECT_EQ(lines.ReadLine(), "ONE");
  EXPECT_EQ(lines.error(), 0);
  EXPECT_EQ(lines.ReadLine(), "TW");
  EXPECT_EQ(lines.error(), EIO);
  EXPECT_EQ(lines.Close(), EBADF);

  WholeFile unopened;
  unopened.openError = ENOENT;
  ConfigLines none = ConfigLines::FromWholeFile(unopened);
  EXPECT_EQ(none.error(), ENOENT);
  EXPECT_TRUE(none.AtEnd());
  EXPECT_EQ(none.Close(), 0);
}

class ConfigFileTest : public ::testing::Test {
 protected:
  ScratchDir dir_{"lines"};
};

TEST_F(ConfigFileTest, ReadsAFileAcrossItsReadChunks) {
  // Line ends and a long line fall on the reader's 4096-byte chunk edges.
  std::string content;
  std::vector<std::string> expected;
  for (const std::size_t length : {4095u, 4094u, 1u, 9000u, 0u, 4096u}) {
    content += std::string(length, 'a') + "\r\n";
    expected.push_back(std::string(std::min<std::size_t>(length, 255), 'a'));
  }
  content += "LAST";
  expected.push_back("LAST");
  ConfigLines lines = ConfigLines::Open(dir_.Write("big.cfg", content));
  EXPECT_EQ(AllLines(lines), expected);
  EXPECT_EQ(lines.error(), 0);
  EXPECT_EQ(lines.Close(), 0);
}

TEST_F(ConfigFileTest, OpenFailuresKeepTheirNumber) {
  ConfigLines missing = ConfigLines::Open(dir_.Path("missing.cfg"));
  EXPECT_EQ(missing.error(), ENOENT);
  EXPECT_TRUE(missing.AtEnd());
  ConfigLines directory = ConfigLines::Open(dir_.path());
  EXPECT_EQ(directory.error(), EISDIR);
  EXPECT_TRUE(directory.AtEnd());
  EXPECT_EQ(directory.Close(), 0);
}

TEST_F(ConfigFileTest, ANamedPipeWithoutAWriterReadsAsEmpty) {
  const std::string fifo = dir_.Path("fifo.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ConfigLines lines = ConfigLines::Open(fifo);
  EXPECT_EQ(lines.error(), 0);
  EXPECT_TRUE(lines.AtEnd());
}

TEST_F(ConfigFileTest, AFileWithoutEndFailsInsteadOfFillingTheMemory) {
  ConfigLines lines = ConfigLines::Open("/dev/zero");
  ASSERT_EQ(lines.error(), 0);
  EXPECT_EQ(lines.ReadLine(), std::string(255, '\0'));
  EXPECT_EQ(lines.error(), EFBIG);
  EXPECT_TRUE(lines.AtEnd());
}

TEST_F(ConfigFileTest, ARegularFileIsReadWholeHoweverLong) {
  // An exclusion list of more than the 16 MiB a device is read to: its
  // last name is read like its first.
  std::string content;
  int names = 0;
  while (content.size() <= (std::size_t{17} << 20)) {
    content += "EXCLUDED USER " + std::to_string(1000000 + names++) + "\r\n";
  }
  content += "LAST USER";
  ConfigLines lines = ConfigLines::Open(dir_.Write("long.cfg", content));
  int read = 0;
  std::string last;
  while (!lines.AtEnd()) {
    last = lines.ReadLine();
    ++read;
  }
  EXPECT_EQ(lines.error(), 0);
  EXPECT_EQ(read, names + 1);
  EXPECT_EQ(last, "LAST USER");
}

TEST_F(ConfigFileTest, ClosingEndsTheContent) {
  ConfigLines lines = ConfigLines::Open(dir_.Write("a.cfg", "ONE\r\nTWO\r\n"));
  EXPECT_EQ(lines.ReadLine(), "ONE");
  EXPECT_EQ(lines.Close(), 0);
  EXPECT_TRUE(lines.AtEnd());
  EXPECT_EQ(lines.error(), 0);
}

}  // namespace
