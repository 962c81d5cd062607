/*
 * Runs ReadDisplay over tables of cases, each pairing the bytes of a file with the pages they must
 * become. One comparison function walks the result page by page and row by row, checking page
 * ends, row counts, glyphs and colours. The colours are turned into hex text first, so that a
 * mismatch prints in the notation the cases are written in. The last test instead feeds files of
 * the largest size allowed and looks at how much the display holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/display.h"

namespace {

// A page as a test states it: each row's CP437 bytes, and each row's
// colours, two hex digits a cell as an "@X" code writes them (background
// with 8 for blinking, then foreground).  Rows without colours given are
// light grey on black throughout.
struct ExpectedPage {
  // No strings at all means a page without rows, while one empty string means one blank row; the
  // row count tells them apart.
  std::vector<std::string> rows;
  // Members are filled by position, so a case that states `end` must give colours first, if only
  // as {}.
  std::vector<std::string> colours = {};
  PageEnd end = PageEnd::End;
};

struct ReaderCase {
  const char* what;
  // A std::string rather than a char pointer, so that a case can hold a NUL byte by giving its
  // length.
  std::string bytes;
  std::vector<ExpectedPage> pages;
};

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string ColoursOf(std::span<const DisplayCell> row) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string colours;
  for (const DisplayCell& cell : row) {
    // The index stays within 0-15 as long as the background is 0-7: blue (1) blinking gives 1 + 8
    // = 9, so a cell written after "@X9E" reads "9E".
    colours += kHex[cell.background + (cell.blink ? 8 : 0)];
    colours += kHex[cell.foreground];
  }
  return colours;
}

const char* EndName(PageEnd end) {
  switch (end) {
    case PageEnd::Pause:
      return "pause";
    case PageEnd::Clear:
      return "clear";
    case PageEnd::End:
      return "end";
  }
  return "?";
}

void ExpectDisplay(const ReaderCase& c) {
  SCOPED_TRACE(c.what);
  const Display display = ReadDisplay(c.bytes);
  // Stops before a missing page is indexed below. The ASSERT returns from this function only, so
  // the table's remaining cases still run.
  ASSERT_EQ(display.pages.size(), c.pages.size());
  for (std::size_t p = 0; p < c.pages.size(); ++p) {
    const ExpectedPage& want = c.pages[p];
    const DisplayPage& got = display.pages[p];
    SCOPED_TRACE("page " + std::to_string(p + 1));
    // Compared by name so that a failure prints a word instead of the enum's raw value.
    EXPECT_STREQ(EndName(got.end), EndName(want.end));
    ASSERT_EQ(got.RowCount(), want.rows.size());
    for (std::size_t r = 0; r < want.rows.size(); ++r) {
      const auto row = display.Row(got, r);
      std::string glyphs;
      for (const DisplayCell& cell : row) glyphs += static_cast<char>(cell.ch);
      EXPECT_EQ(glyphs, want.rows[r]) << "row " << r + 1;
      // Rows left without colours are still checked: "AB" must give "0707".
      const std::string colours =
          r < want.colours.size()
              ? want.colours[r]
              : Repeat("07", static_cast<int>(want.rows[r].size()));
      EXPECT_EQ(ColoursOf(row), colours) << "row " << r + 1;
    }
  }
}

// Must stand before the tables, which read it while they are being initialised; globals of one
// file are set up in the order they are defined.
const std::string k80 = std::string(80, 'x');

// The second TAB case, traced: after 75 glyphs the next stop would be 80, capped to column 79,
// where Y lands. The second TAB goes back to 79, so Z replaces Y after four blanks.
const ReaderCase kLineCases[] = {
    {"CR LF ends a line", "AB\r\nC\r\n", {{{"AB", "C"}}}},
    {"a lone LF ends one too; empty lines are rows",
     "A\n\nB",
     {{{"A", "", "B"}}}},
    {"the last line needs no line end", "A\r\nB", {{{"A", "B"}}}},
    {"an empty file is one empty page", "", {{{}}}},
    {"a line of 81 columns goes on in the next row", k80 + "y", {{{k80, "y"}}}},
    {"a line of exactly 80 columns takes one row",
     k80 + "\r\nY",
     {{{k80, "Y"}}}},
    {"a lone CR goes back to the start of the row", "abc\rX", {{{"Xbc"}}}},
    {"CR after the 80th column stays in its row",
     k80 + "\rY",
     {{{"Y" + k80.substr(1)}}}},
    {"BS moves one column left, never past the first",
     "ab\bX\r\n\bZ",
     {{{"aX", "Z"}}}},
    {"TAB moves to the next multiple of 8", "a\tb", {{{"a       b"}}}},
    {"TAB near the end stops in the last column",
     std::string(75, 'x') + "\tY\tZ",
     {{{std::string(75, 'x') + "    Z"}}}},
    {"BEL shows nothing", "A\aB", {{{"AB"}}}},
    {"SUB ends the display", "A\x1a\r\nB", {{{"A"}}}},
    {"control bytes and ESC show as glyphs",
     std::string("\x01\x1b[0m\x00\x7f", 6),
     {{{std::string("\x01\x1b[0m\x00\x7f", 6)}}}},
};

// A TAB's gap is filled with default cells when the next glyph is written, hence eight times "07"
// before "1F".
const ReaderCase kColourCases[] = {
    {"background then foreground", "@X1Fhi@X07!", {{{"hi!"}, {"1F1F07"}}}},
    {"lower-case hex digits", "@X1fa@Xa0b", {{{"ab"}, {"1FA0"}}}},
    {"a background of 8-F blinks", "@X9Eb@XF0c", {{{"bc"}, {"9EF0"}}}},
    {"an @X without two hex digits is text", "@X0Zq@X", {{{"@X0Zq@X"}}}},
    {"a lower-case x is no code", "@x1F", {{{"@x1F"}}}},
    {"the colour goes on across lines and pages",
     "@X0Ca\r\nb@PAUSE@c",
     {{{"a", "b"}, {"0C", "0C"}, PageEnd::Pause}, {{"c"}, {"0C"}}}},
    {"a TAB's gap is not painted",
     "@X1F\tA",
     {{{"        A"},
       {"0707070707070707"
        "1F"}}}},
};

// In the repeated clearing case a clear is dropped only when the page is empty and the one before
// it also ended in Clear. The form feed after @PAUSE@ follows a Pause, so it does add an empty
// page, which makes five in all.
const ReaderCase kCodeCases[] = {
    {"@PAUSE@ alone on its line leaves no blank row",
     "A\r\n@PAUSE@\r\nB",
     {{{"A"}, {}, PageEnd::Pause}, {{"B"}}}},
    {"@PAUSE@ in a line ends the page after the text before it",
     "A@PAUSE@B\r\n",
     {{{"A"}, {}, PageEnd::Pause}, {{"B"}}}},
    {"only one line end goes with the code",
     "@PAUSE@\n\nB",
     {{{}, {}, PageEnd::Pause}, {{"", "B"}}}},
    {"@CLS@ and a form feed clear the screen",
     "@CLS@X\r\n\fY",
     {{{}, {}, PageEnd::Clear}, {{"X"}, {}, PageEnd::Clear}, {{"Y"}}}},
    {"a screen cleared again at once is cleared once",
     "\f\f@CLS@X\f@CLS@\f\r\n@PAUSE@\fY",
     {{{}, {}, PageEnd::Clear},
      {{"X"}, {}, PageEnd::Clear},
      {{}, {}, PageEnd::Pause},
      {{}, {}, PageEnd::Clear},
      {{"Y"}}}},
    {"the prompt and break switches show nothing",
     "@MOREOFF@@BREAKON@\r\nA@MOREON@@BREAKOFF@",
     {{{"", "A"}}}},
    {"other text between @ signs shows as it is",
     "@USER@ @PAUSE @CLS",
     {{{"@USER@ @PAUSE @CLS"}}}},
    {"codes are in capitals", "@pause@@Cls@", {{{"@pause@@Cls@"}}}},
};

TEST(DisplayReaderTest, LinesAndControlBytes) {
  for (const ReaderCase& c : kLineCases) ExpectDisplay(c);
}

TEST(DisplayReaderTest, ColourCodes) {
  for (const ReaderCase& c : kColourCases) ExpectDisplay(c);
}

TEST(DisplayReaderTest, PageBreaksAndSilentCodes) {
  for (const ReaderCase& c : kCodeCases) ExpectDisplay(c);
}

// A file of nothing but line ends or tabs costs little per byte: the
// reader's memory stays in proportion to the display.
TEST(DisplayReaderTest, LargeFilesStayInProportion) {
  // Each LF opens and closes one row without writing a cell, and nothing opens another after the
  // last, so rows equal bytes exactly.
  const Display lines = ReadDisplay(std::string(kMaxDisplayBytes, '\n'));
  ASSERT_EQ(lines.pages.size(), 1u);
  EXPECT_EQ(lines.pages[0].RowCount(), kMaxDisplayBytes);
  EXPECT_TRUE(lines.cells.empty());
  const Display tabs = ReadDisplay(std::string(kMaxDisplayBytes, '\t'));
  // A TAB only moves the cursor; a row is opened by a glyph or a line feed.
  EXPECT_EQ(tabs.pages[0].RowCount(), 0u);
}

}  // namespace
