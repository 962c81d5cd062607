#include "console/sgr.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/terminal_emulator.h"

namespace {

struct SgrCase {
  int foreground;
  int background;
  bool blink;
  const char* sequence;
};

// Written out by hand: the PC counts blue before red, ANSI red before blue.
const SgrCase kSgrCases[] = {
    {0, 0, false, "\x1b[0;30;40m"},
    {1, 0, false, "\x1b[0;34;40m"},
    {2, 0, false, "\x1b[0;32;40m"},
    {3, 0, false, "\x1b[0;36;40m"},
    {4, 0, false, "\x1b[0;31;40m"},
    {5, 0, false, "\x1b[0;35;40m"},
    {6, 0, false, "\x1b[0;33;40m"},
    {7, 0, false, "\x1b[0;37;40m"},
    {8, 0, false, "\x1b[0;90;40m"},
    {9, 0, false, "\x1b[0;94;40m"},
    {10, 0, false, "\x1b[0;92;40m"},
    {11, 0, true, "\x1b[0;5;96;40m"},
    {12, 0, false, "\x1b[0;91;40m"},
    {13, 0, true, "\x1b[0;5;95;40m"},
    {14, 0, false, "\x1b[0;93;40m"},
    {15, 1, false, "\x1b[0;97;44m"},
    {7, 4, false, "\x1b[0;37;41m"},
    {14, 6, true, "\x1b[0;5;93;43m"},
    {0, 7, false, "\x1b[0;30;47m"},
    {3, 3, false, "\x1b[0;36;46m"},
    // Out of range: the console's colour numbers above 15 and a
    // background with the blink bit still name the same colours.
    {27, 0, false, "\x1b[0;96;40m"},
    {7, 9, false, "\x1b[0;37;44m"},
};

TEST(SgrTest, EachColourHasItsAbsoluteSequence) {
  for (const SgrCase& c : kSgrCases) {
    EXPECT_EQ(SgrForColour(c.foreground, c.background, c.blink), c.sequence)
        << c.foreground << " on " << c.background;
  }
  EXPECT_EQ(SgrForColour(9), "\x1b[0;94;40m");
}

// What a terminal makes of the sequences: libvterm shows the colour that
// was asked for, on black, whatever rendition came before.
TEST(SgrTest, ATerminalShowsThePcColourOnBlack) {
  for (int fg = 0; fg < 16; ++fg) {
    for (const bool blink : {false, true}) {
      TerminalEmulator terminal(1);
      terminal.Write("\x1b[1;4;7;44;31mA" + SgrForColour(fg, 0, blink) + "B" +
                     std::string(kSgrReset) + "C");
      const TerminalCell b = terminal.At(2, 1);
      EXPECT_EQ(ConsoleColourOf(b), fg);
      EXPECT_EQ(ConsoleBackgroundOf(b), 0) << fg;
      EXPECT_EQ(b.blink, blink);
      const TerminalCell c = terminal.At(3, 1);
      EXPECT_EQ(c.palette, -1);
      EXPECT_EQ(c.background, -1);
      EXPECT_FALSE(c.blink);
    }
  }
}

}  // namespace
