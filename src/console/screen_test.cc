#include "console/screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

void Write(Screen& s, const std::string& text) {
  for (char c : text) s.Put(static_cast<unsigned char>(c));
}

TEST(ScreenTest, TextTakesTheCurrentColourAndBlink) {
  Screen s;
  s.SetColour(12);
  Write(s, "ab");
  s.SetColour(27);  // light cyan, blinking
  Write(s, "c");
  EXPECT_EQ(s.At(1, 1), (Cell{'a', 12, false}));
  EXPECT_EQ(s.At(2, 1), (Cell{'b', 12, false}));
  EXPECT_EQ(s.At(3, 1), (Cell{'c', 11, true}));
  EXPECT_EQ(s.CursorX(), 4);
}

TEST(ScreenTest, ColumnEightyWrapsAtOnceSoEndLineLeavesNoGap) {
  Screen s;
  Write(s, std::string(80, 'x'));
  EXPECT_EQ(s.CursorX(), 1);
  EXPECT_EQ(s.CursorY(), 2);
  s.EndLine();
  EXPECT_EQ(s.CursorY(), 3);
  Write(s, "y");
  EXPECT_EQ(s.At(1, 3).ch, 'y');
  EXPECT_EQ(s.At(1, 2).ch, ' ');
}

TEST(ScreenTest, BelowTheLastRowTheScreenScrollsUp) {
  Screen s;
  Write(s, "top");
  s.MoveCursor(1, 25);
  Write(s, "bottom");
  s.SetColour(4);
  s.EndLine();
  EXPECT_EQ(s.CursorY(), 25);
  EXPECT_EQ(s.RowBytes(24).substr(0, 6), "bottom");
  EXPECT_EQ(s.RowBytes(1).substr(0, 3), "   ");
  // Before the first clear the new row is not the program's drawing.
  EXPECT_EQ(s.At(1, 25), (Cell{' ', 4, false, false}));
  s.Clear();
  s.EndLine();
  s.MoveCursor(1, 25);
  s.EndLine();
  EXPECT_EQ(s.At(1, 25), (Cell{' ', 4, false}));
  EXPECT_EQ(s.Scrolls(), 1);
}

TEST(ScreenTest, ControlCharactersActInsteadOfShowing) {
  struct Case {
    std::string text;
    int x, y, bells;
  };
  const Case cases[] = {
      {"ab\a", 3, 1, 1},  // bell
      {"ab\b", 2, 1, 0},  // one column back
      {"\b\b", 1, 1, 0},  // never past column 1
      {"ab\n", 3, 2, 0},  // one row down, same column
      {"ab\r", 1, 1, 0},  // column 1
  };
  for (const Case& c : cases) {
    Screen s;
    Write(s, c.text);
    EXPECT_EQ(s.CursorX(), c.x) << c.text;
    EXPECT_EQ(s.CursorY(), c.y) << c.text;
    EXPECT_EQ(s.Bells(), c.bells) << c.text;
    EXPECT_EQ(s.At(3, 1).ch, ' ') << c.text;
  }
  Screen s;
  Write(s, "\x01\x1f\x7f");  // the PC shows glyphs for these
  EXPECT_EQ(s.RowBytes(1).substr(0, 3), "\x01\x1f\x7f");
}

TEST(ScreenTest, ClearAndMoveCursor) {
  Screen s;
  Write(s, "junk");
  s.SetColour(15);
  s.Clear();
  EXPECT_EQ(s.At(1, 1), (Cell{' ', 15, false}));
  EXPECT_EQ(s.CursorX(), 1);
  EXPECT_FALSE(s.MoveCursor(81, 1));
  EXPECT_FALSE(s.MoveCursor(1, 0));
  EXPECT_TRUE(s.MoveCursor(80, 25));
  EXPECT_EQ(s.CursorX(), 80);
  EXPECT_EQ(s.CursorY(), 25);
}

TEST(ScreenTest, TextDumpsTheUsedRowsAsUtf8) {
  Screen s;
  EXPECT_EQ(s.Text(), "");
  s.MoveCursor(1, 3);
  Write(s, "a \xb3 ");
  s.MoveCursor(5, 5);
  Write(s, "\x01");
  EXPECT_EQ(s.Text(), "a \u2502\n\n    \u263a\n");
}

// A whole text written at once leaves the screen as its bytes put one by
// one do: the cells, the cursor, the scrolling and the bells.
TEST(ScreenTest, WriteActsAsPutForEachByte) {
  std::mt19937 random(80 * 25);
  const unsigned char controls[] = {7, 8, 10, 13};
  Screen written;
  Screen put;
  for (int i = 0; i < 3000; ++i) {
    const int colour = static_cast<int>(random() % 256);
    written.SetColour(colour);
    put.SetColour(colour);
    const int x = static_cast<int>(random() % 82);
    const int y = static_cast<int>(random() % 27);
    written.MoveCursor(x, y);
    put.MoveCursor(x, y);
    std::string text(random() % 100, ' ');
    // Mostly glyphs, among them NUL and bytes above 127, some controls;
    // every other text has few of them, so that many end in the row.
    const unsigned controlOneIn = i % 2 == 0 ? 8 : 256;
    for (char& c : text) {
      c = static_cast<char>(random() % controlOneIn == 0
                                ? controls[random() % 4]
                                : random() % 256);
    }
    written.Write(text);
    Write(put, text);
    ASSERT_EQ(written, put) << "after text " << i;
  }
  EXPECT_GT(put.Bells(), 0);
}

}  // namespace
