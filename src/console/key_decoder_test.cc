/*
 * Checks the key decoder by feeding it byte strings and comparing the codes it hands back. One
 * table pairs byte strings with expected codes, and several tests run it in different ways: whole,
 * byte by byte, joined into one stream cut at each position, and as judged reads. The remaining
 * tests follow state that lasts between calls: held sequences, junk being skipped, an open paste
 * and a burst not yet judged. Most runs end with NothingMoreCame before the last drain, since a
 * trailing ESC gives its code only then.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Codes = std::vector<int>;

// Takes only finished codes; bytes of an unfinished sequence stay in the decoder, so a test may
// drain in the middle of a key and feed on.
Codes Drain(KeyDecoder& d) {
  Codes codes;
  while (auto code = d.Next()) codes.push_back(*code);
  return codes;
}

// Goes through Feed, not FeedAtOnce, so no burst is judged and different keys in one string all
// give their codes.
Codes AllAtOnce(const std::string& bytes) {
  KeyDecoder d;
  d.Feed(bytes);
  d.NothingMoreCame();
  return Drain(d);
}

// Drains after each byte but calls NothingMoreCame only at the end, so an ESC inside the string is
// decided by the byte after it, as in AllAtOnce.
Codes ByteByByte(const std::string& bytes) {
  KeyDecoder d;
  Codes codes;
  for (char b : bytes) {
    d.Feed(std::string(1, b));
    for (int c : Drain(d)) codes.push_back(c);
  }
  d.NothingMoreCame();
  for (int c : Drain(d)) codes.push_back(c);
  return codes;
}

struct Case {
  const char* name;
  // A std::string rather than a char pointer, because the Ctrl-@ case is a single zero byte, which
  // a C string would take as its end.
  std::string bytes;
  Codes codes;
};

// The stream test joins these entries, so one added here must be complete without NothingMoreCame,
// or it would swallow the start of the next. Some literals are written in two pieces because a hex
// escape takes in all the hex digits after it: ESC followed by a, d, D or a digit would otherwise
// be read as one larger number, while q or p ends the escape.
const Case kKeys[] = {
    {"letter", "a", {'a'}},
    {"space", " ", {32}},
    {"tab", "\t", {9}},
    {"Enter", "\r", {13}},
    {"Backspace as DEL", "\x7f", {8}},
    {"Backspace as BS", "\b", {8}},
    {"Ctrl-C", "\x03", {3}},
    {"Ctrl-@", std::string(1, '\0'), {0, 3}},
    {"up", "\x1b[A", {0, 72}},
    {"down", "\x1b[B", {0, 80}},
    {"right", "\x1b[C", {0, 77}},
    {"left", "\x1b[D", {0, 75}},
    {"up in SS3 form", "\x1bOA", {0, 72}},
    {"left in SS3 form", "\x1bOD", {0, 75}},
    {"Home", "\x1b[H", {0, 71}},
    {"Home in SS3 form", "\x1bOH", {0, 71}},
    {"Home 1~", "\x1b[1~", {0, 71}},
    {"Home 7~", "\x1b[7~", {0, 71}},
    {"End", "\x1b[F", {0, 79}},
    {"End in SS3 form", "\x1bOF", {0, 79}},
    {"End 4~", "\x1b[4~", {0, 79}},
    {"End 8~", "\x1b[8~", {0, 79}},
    {"Ins", "\x1b[2~", {0, 82}},
    {"Del", "\x1b[3~", {0, 83}},
    {"PgUp", "\x1b[5~", {0, 73}},
    {"PgDn", "\x1b[6~", {0, 81}},
    {"F1", "\x1bOP", {0, 59}},
    {"F2", "\x1bOQ", {0, 60}},
    {"F3", "\x1bOR", {0, 61}},
    {"F4", "\x1bOS", {0, 62}},
    {"F1 11~", "\x1b[11~", {0, 59}},
    {"F4 14~", "\x1b[14~", {0, 62}},
    {"F5", "\x1b[15~", {0, 63}},
    {"F6", "\x1b[17~", {0, 64}},
    {"F7", "\x1b[18~", {0, 65}},
    {"F8", "\x1b[19~", {0, 66}},
    {"F9", "\x1b[20~", {0, 67}},
    {"F10", "\x1b[21~", {0, 68}},
    {"F11", "\x1b[23~", {0, 133}},
    {"F12", "\x1b[24~", {0, 134}},
    {"F1 of the Linux console", "\x1b[[A", {0, 59}},
    {"F5 of the Linux console", "\x1b[[E", {0, 63}},
    {"Ctrl+up", "\x1b[1;5A", {0, 72}},
    {"Shift+F1", "\x1b[1;2P", {0, 59}},
    {"Ctrl+PgUp", "\x1b[5;5~", {0, 73}},
    {"Alt+F5", "\x1b[15;3~", {0, 63}},
    {"Shift+Tab", "\x1b[Z", {0, 15}},
    {"Alt+Q", "\x1bq", {0, 16}},
    {"Alt+P", "\x1bp", {0, 25}},
    {"Alt+A",
     "\x1b"
     "a",
     {0, 30}},
    {"Alt+L", "\x1bl", {0, 38}},
    {"Alt+Z", "\x1bz", {0, 44}},
    {"Alt+M", "\x1bm", {0, 50}},
    {"Alt+D is taken as the space bar",
     "\x1b"
     "d",
     {0, 32}},
    {"Alt+Shift+D",
     "\x1b"
     "D",
     {0, 32}},
    {"Alt+1",
     "\x1b"
     "1",
     {0, 120}},
    {"Alt+9",
     "\x1b"
     "9",
     {0, 128}},
    {"Alt+0",
     "\x1b"
     "0",
     {0, 129}},
    {"lone ESC", "\x1b", {27}},
    {"ESC then SPACE", "\x1b ", {27, 32}},
    {"ESC then a cursor key", "\x1b\x1b[A", {27, 0, 72}},
    {"pasted text", "\x1b[200~ x\x1b\x03\x1b[A\r\x1b[201~", {}},
    {"keys around a paste", "a\x1b[200~ \x1b\x1b[201~b", {'a', 'b'}},
    {"a paste's end alone", "\x1b[201~", {}},
    {"terminal reply", "\x1b[?1;2c", {}},
    {"mouse report", "\x1b[<0;10;5M", {}},
    {"focus event", "\x1b[I", {}},
    {"keypad centre", "\x1b[E", {}},
    {"unknown SS3 key", "\x1bOX", {}},
    {"keys around a sequence", "a\x1b[Ab", {'a', 0, 72, 'b'}},
    {"UTF-8 e acute", "\xc3\xa9", {0x82}},
    {"UTF-8 box line", "\xe2\x94\x82", {0xB3}},
    {"UTF-8 without a CP437 byte", "\xe2\x82\xac", {}},
    {"UTF-8 glyph of a control byte", "\xe2\x86\x90", {}},
    {"UTF-8 glyph of Ctrl-C", "\xe2\x99\xa5", {}},
    {"overlong UTF-8", "\xc0\x80x", {'x'}},
    {"stray continuation byte", "\x80x", {'x'}},
    {"broken UTF-8", "\xc3x", {'x'}},
};

TEST(KeyDecoderTest, EachKeyGivesItsCodesHoweverItArrives) {
  for (const Case& c : kKeys) {
    EXPECT_EQ(AllAtOnce(c.bytes), c.codes) << c.name;
    EXPECT_EQ(ByteByByte(c.bytes), c.codes) << c.name;
  }
}

TEST(KeyDecoderTest, AnUnfinishedSequenceWaitsForMoreBytes) {
  struct Unfinished {
    std::string bytes;
    Codes whenNothingMoreCame;
  };
  // The Alt+O scan code comes from the letter table: 'o' - 'a' is 14, and entry 14 holds 24.
  const Unfinished cases[] = {
      {"\x1b", {27}},     {"\x1b[", {}}, {"\x1b[1;5", {}},
      {"\x1bO", {0, 24}},  // ESC O alone is Alt+O
      {"\x1b[[", {}},     {"\xc3", {}},  {"\xe2\x94", {}},
  };
  for (const Unfinished& c : cases) {
    KeyDecoder d;
    d.Feed(c.bytes);
    EXPECT_FALSE(d.HasKey()) << c.bytes;
    EXPECT_TRUE(d.NeedsMore()) << c.bytes;
    d.NothingMoreCame();
    // Nothing may stay held after the decision, even where the bytes gave no code; leftovers would
    // join the next key.
    EXPECT_FALSE(d.NeedsMore()) << c.bytes;
    EXPECT_EQ(Drain(d), c.whenNothingMoreCame) << c.bytes;
  }
}

TEST(KeyDecoderTest, CompleteKeysComeOutBeforeAnUnfinishedOne) {
  KeyDecoder d;
  d.Feed("x\x1b[5~\x1b");
  EXPECT_EQ(Drain(d), (Codes{'x', 0, 73}));
  EXPECT_TRUE(d.NeedsMore());
  // Joins the ESC held since the first feed to make cursor down; had that ESC been lost, these
  // would be the two plain characters [ and B.
  d.Feed("[B");
  EXPECT_EQ(Drain(d), (Codes{0, 80}));
}

TEST(KeyDecoderTest, AnOverlongSequenceIsSkippedWithoutBeingHeld) {
  KeyDecoder d;
  d.Feed("\x1b[");
  // The two bytes already held and 15 of these pairs reach the limit of 32, so from then on the
  // bytes are dropped as they come and nothing is pending.
  for (int i = 0; i < 1000; ++i) d.Feed("1;");
  EXPECT_FALSE(d.NeedsMore());
  d.Feed("~x");
  EXPECT_EQ(Drain(d), (Codes{'x'}));

  // Junk broken off by an ordinary byte ends there too.
  d.Feed("\x1bO" + std::string(100, '5') + "\ry");
  // The carriage return is not a final byte, so skipping stops in front of it and it still counts
  // as Enter; the ~ above was a final byte and went with the junk.
  EXPECT_EQ(Drain(d), (Codes{13, 'y'}));
}

// 33 bytes each, ending in a final byte that would name a key: longer than
// any key, so junk, whether the bytes come together or one by one.
TEST(KeyDecoderTest, ASequenceLongerThanAnyKeyIsJunkHoweverItArrives) {
  // The length is 2 + 30 + 1. The scan stops at 32 bytes even when the final letter is already in
  // sight, which is what makes both ways of feeding agree; the letter is then dropped as the end
  // of the junk.
  const std::string overlong[] = {
      "\x1b[" + std::string(30, ';') + "A",
      "\x1bO" + std::string(30, '9') + "B",
  };
  for (const std::string& bytes : overlong) {
    EXPECT_EQ(AllAtOnce(bytes + "x"), (Codes{'x'})) << bytes;
    EXPECT_EQ(ByteByByte(bytes + "x"), (Codes{'x'})) << bytes;
  }
}

TEST(KeyDecoderTest, PastedTextWaitsForNothingAndEndsAtItsMark) {
  KeyDecoder d;
  d.Feed("k\x1b[200~ pasted\x1b");
  EXPECT_EQ(Drain(d), (Codes{'k'}));
  // Nothing in a paste is a key's sequence to wait for, not even the
  // start of its end.
  EXPECT_FALSE(d.NeedsMore());
  // Must leave the held ESC alone: it is the first byte of the closing mark, which the next two
  // feeds complete. Deciding it here as the Escape key would leave the paste open.
  d.NothingMoreCame();
  d.Feed("[20");
  EXPECT_FALSE(d.NeedsMore());
  d.Feed("1~ \x1b");
  EXPECT_EQ(Drain(d), (Codes{32}));
  // The paste is over, so this ESC may begin a key again and is waited for.
  EXPECT_TRUE(d.NeedsMore());
  // A paste that never ends takes every byte after it.
  d.Clear();
  // Clear has dropped the ESC held until now; otherwise it would come out as 27 ahead of this
  // paste.
  d.Feed("\x1b[200~" + std::string(5000, ' '));
  EXPECT_EQ(Drain(d), Codes{});
  EXPECT_FALSE(d.NeedsMore());
}

TEST(KeyDecoderTest, ClearForgetsHeldBytesAndCodes) {
  KeyDecoder d;
  d.Feed("ab\x1b[");
  d.Clear();
  EXPECT_FALSE(d.HasKey());
  EXPECT_FALSE(d.NeedsMore());
  // With ESC [ still held, this letter would finish cursor up and give 0, 72.
  d.Feed("A");
  EXPECT_EQ(Drain(d), (Codes{'A'}));
}

TEST(KeyDecoderTest, EverySplitOfAStreamGivesTheSameCodes) {
  std::string stream;
  Codes want;
  for (const Case& c : kKeys) {
    // A lone ESC only stands alone at the end of what came.
    if (c.bytes == "\x1b") continue;
    stream += c.bytes;
    want.insert(want.end(), c.codes.begin(), c.codes.end());
  }
  // Stops the test if the uncut stream is already wrong, so that a failure in the loop points to
  // the cut.
  ASSERT_EQ(AllAtOnce(stream), want);
  // Runs from 0 to the full size, so an empty feed before or after the stream is covered too.
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    KeyDecoder d;
    d.Feed(stream.substr(0, split));
    d.Feed(stream.substr(split));
    d.NothingMoreCame();
    EXPECT_EQ(Drain(d), want) << "split at " << split;
  }
}

// One key's codes: a character, or 0 and a scan code.
bool OnePress(const Codes& codes) {
  // The first code tells one key from two: 0, 72 is a single press, while 27, 32 is ESC and then
  // SPACE. An empty list is no press.
  return (codes.size() == 1 && codes[0] != 0) ||
         (codes.size() == 2 && codes[0] == 0);
}

TEST(KeyDecoderTest, AKeyReadAloneIsAKeyHoweverItArrives) {
  for (const Case& c : kKeys) {
    // Entries with two different presses would be judged a paste here. Broken UTF-8 before an x
    // passes, since bytes that give no code do not count as a press.
    if (!OnePress(c.codes)) continue;
    SCOPED_TRACE(c.name);
    KeyDecoder atOnce;
    atOnce.FeedAtOnce(c.bytes);
    atOnce.NothingMoreCame();
    EXPECT_EQ(Drain(atOnce), c.codes);
    KeyDecoder byteByByte;
    // Each byte is a read of its own, yet the key stays whole because its later bytes belong to
    // the burst in which it began.
    for (char b : c.bytes) byteByByte.FeedAtOnce(std::string(1, b));
    byteByByte.NothingMoreCame();
    EXPECT_EQ(Drain(byteByByte), c.codes);
  }
}

TEST(KeyDecoderTest, MoreThanOneKeyInOneReadIsAPasteUnlessTheyAreTheSame) {
  struct Reads {
    const char* name;
    std::string typedAhead;          // fed first, as keys typed ahead
    std::vector<std::string> reads;  // each fed at once, in turn
    Codes codes;
  };
  // In the split paste, the first read puts x in the burst and leaves ESC [ held; the A completes
  // cursor up in that same burst, the two presses differ, and both are dropped. A key begun by
  // Feed has no burst, so B completes it straight into the codes and x is judged alone.
  const Reads cases[] = {
      {"a command line pasted", "", {"ls -l; echo hello world"}, {}},
      {"SPACE and ESC among pasted text", "", {"a \x1b"}, {}},
      {"a paste of two blanks and a tab", "", {"  \t"}, {}},
      {"SPACE pressed again and again", "", {"   "}, {32}},
      {"ESC twice", "", {"\x1b\x1b"}, {27}},
      {"a cursor key repeated", "", {"\x1b[A\x1b[A\x1b[A"}, {0, 72}},
      {"keys read one by one each act", "", {"a", " ", "\x1b"}, {'a', 32, 27}},
      // Over a slow link a key's rest comes with the next key: the key
      // belongs to the read it began in.
      {"a cursor key split over two reads, SPACE after it",
       "",
       {"\x1b", "[A "},
       {0, 72, 32}},
      {"a paste whose last key is split", "", {"x\x1b[", "A"}, {}},
      {"a paste, then a key read alone", "", {"hello", "\x1b", "[B"}, {0, 80}},
      // Text a terminal marks is no key at all, nor a sequence that names
      // no key (a focus report).
      {"SPACE after a marked paste", "", {"\x1b[200~hi there\x1b[201~ "}, {32}},
      {"SPACE after a focus report", "", {"\x1b[I "}, {32}},
      {"keys typed ahead count one each", "ab \x1b", {}, {'a', 'b', 32, 27}},
      {"keys typed ahead, then a paste", "ab", {"cd"}, {'a', 'b'}},
      {"a key typed ahead finished by a read", "\x1b[", {"Bx"}, {0, 80, 'x'}},
  };
  for (const Reads& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    d.Feed(c.typedAhead);
    for (const std::string& read : c.reads) d.FeedAtOnce(read);
    d.NothingMoreCame();
    EXPECT_EQ(Drain(d), c.codes);
  }
}

TEST(KeyDecoderTest, AReadGivesItsKeyOnlyOnceItsLastPressIsWhole) {
  // ESC ESC in one read: the first ESC waits for the second to be decided.
  KeyDecoder d;
  d.FeedAtOnce("\x1b\x1b");
  // The first ESC is already decoded but sits in the burst, not among the ready codes, until the
  // second can be compared with it.
  EXPECT_FALSE(d.HasKey());
  EXPECT_TRUE(d.NeedsMore());
  d.NothingMoreCame();
  EXPECT_EQ(Drain(d), (Codes{27}));
  // In two reads each ESC is a press of its own, the first decided by the
  // second's coming.
  d.FeedAtOnce("\x1b");
  d.FeedAtOnce("\x1b");
  // This 27 is the first ESC's; the second is still held and follows after NothingMoreCame.
  EXPECT_EQ(Drain(d), (Codes{27}));
  d.NothingMoreCame();
  EXPECT_EQ(Drain(d), (Codes{27}));
}

TEST(KeyDecoderTest, RandomBytesNeverGiveMoreThanTwoCodesEach) {
  // A fixed seed repeats the same bytes on each run, so a failure can be reproduced.
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> likely(0, 7);
  const std::string favoured = "\x1b[O;1~\xc3";
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
      // Mostly bytes that build sequences, so that they are exercised.
      const int pick = likely(random);
      bytes += pick < 6 ? favoured[static_cast<std::size_t>(pick)]
                        : static_cast<char>(byte(random));
    }
    const Codes codes = AllAtOnce(bytes);
    // A zero byte reaches the bound, giving 0 and 3 for Ctrl-@.
    EXPECT_LE(codes.size(), 2 * bytes.size());
    EXPECT_EQ(ByteByByte(bytes), codes);
  }
}

}  // namespace
