/*
 * Checks the finished boards from two directions: the texts the bulletin shows and the exact
 * stored values behind them. The tests fill ranked boards row by row, run FinishBoards once per
 * set and compare each row at the place where it was set. Expected megabytes come from a separate
 * reference calculation, so the production arithmetic is never compared with itself. The last test
 * leaves the boards out and calls KilobytesToMegabytes directly.
 */
#include "ranking/finishing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "numbers/number_text.h"
#include "testing/real_reference.h"

namespace {

// Fifteen kilobyte totals and the texts the bulletin shows for them.
struct MegsCase {
  std::int32_t kb;
  std::string text;
};
// Many totals end in 50, halfway between two printed tenths, where the last digit is most easily
// lost. 1,250 KB is exactly 1.25 and prints as 1.3, while 1,050 KB is stored just under 1.05 and
// prints as 1.0. The side alone does not settle it: 64,350 KB is also stored low, yet prints as
// 64.4. From 999,950 KB on, the text outgrows its five columns and is not cut.
const MegsCase kMegsTable[15] = {
    {0, "  0.0"},      {1, "  0.0"},       {50, "  0.1"},
    {999, "  1.0"},    {1050, "  1.0"},    {1250, "  1.3"},
    {2500, "  2.5"},   {10150, " 10.1"},   {12250, " 12.3"},
    {64350, " 64.4"},  {99950, " 99.9"},   {100000, "100.0"},
    {123456, "123.5"}, {999950, "1000.0"}, {2147483647, "2147483.6"},
};

TEST(FinishBoardsTest, MegabyteTextsOfTheBulletin) {
  // Both transfer boards, the table downwards on one and upwards on the
  // other: every row is converted where it stands.
  RankedBoards ranked;
  for (std::size_t i = 0; i < 15; ++i) {
    ranked.kbUploaded.Set(i, "", kMegsTable[i].kb);
    ranked.kbDownloaded.Set(14 - i, "", kMegsTable[i].kb);
  }
  const Boards boards = FinishBoards(ranked);
  for (std::size_t i = 0; i < 15; ++i) {
    SCOPED_TRACE(::testing::Message() << kMegsTable[i].kb << " KB");
    EXPECT_EQ(RealFieldText(boards.megsUploaded[i].value, 5, 1),
              kMegsTable[i].text);
    EXPECT_EQ(RealFieldText(boards.megsDownloaded[14 - i].value, 5, 1),
              kMegsTable[i].text);
  }
}

// The code under test takes two steps, times 1000 and then over 1,000,000, and must still give
// what a single rounding of kb / 1000 gives.
TEST(FinishBoardsTest, MegabytesAreKilobytesOverAThousandRoundedOnce) {
  // 2,500 KB is exactly 2.5 = 1.25 x 2^1.
  EXPECT_EQ(NearestMegabytes(2500), (Real{false, 130, 0xA000000000}));
  std::vector<std::int32_t> totals;
  for (std::int32_t kb = 0; kb <= 3000; ++kb) totals.push_back(kb);
  for (const MegsCase& c : kMegsTable) totals.push_back(c.kb);
  // Mostly pairs around powers of two and of ten, where the total gains a binary or decimal digit,
  // and values near the top of the 32-bit range.
  for (std::int32_t kb :
       {4095, 4096, 65535, 65536, 1048575, 1048576, 16777216, 16777217,
        999999999, 1000000000, 2147483000, 2147483646}) {
    totals.push_back(kb);
  }
  // A board holds 15 rows, so the 3,028 totals take 202 rounds; the last round has only 13, which
  // is why both inner loops also test start + i.
  for (std::size_t start = 0; start < totals.size(); start += 15) {
    RankedBoards ranked;
    for (std::size_t i = 0; i < 15 && start + i < totals.size(); ++i) {
      ranked.kbUploaded.Set(i, "", totals[start + i]);
      ranked.kbDownloaded.Set(i, "", totals[start + i]);
    }
    const Boards boards = FinishBoards(ranked);
    for (std::size_t i = 0; i < 15 && start + i < totals.size(); ++i) {
      const std::int32_t kb = totals[start + i];
      EXPECT_EQ(boards.megsUploaded[i].value, NearestMegabytes(kb)) << kb;
      EXPECT_EQ(boards.megsDownloaded[i].value, NearestMegabytes(kb)) << kb;
    }
  }
}

// The rows of a counting board as ranked, in a finished board's terms.
Board<std::int32_t> AsFinished(const RankedBoard& ranked) {
  Board<std::int32_t> board;
  for (std::size_t k = 0; k < 15; ++k) {
    // Names are taken over uncut, so this comparison holds only for names of at most 17
    // characters.
    board[k] = {std::string(ranked[k].name), ranked[k].value};
  }
  return board;
}

// 40000 does not fit a signed 16-bit integer and 2147483647 is the largest 32-bit one, so a count
// narrowed on its way through would show.
TEST(FinishBoardsTest, CountsStayAsTheyAreAndEmptyRowsStayEmpty) {
  RankedBoards boards;
  boards.calls.Set(0, "ANNA", 32767);
  boards.messages.Set(0, "BOB", 40000);
  boards.uploads.Set(0, "CARL", 1);
  boards.downloads.Set(0, "DORA", 2147483647);
  boards.kbUploaded.Set(0, "EVA", 7);
  const Boards finished = FinishBoards(boards);
  EXPECT_EQ(finished.calls, AsFinished(boards.calls));
  EXPECT_EQ(finished.messages, AsFinished(boards.messages));
  EXPECT_EQ(finished.uploads, AsFinished(boards.uploads));
  EXPECT_EQ(finished.downloads, AsFinished(boards.downloads));
  EXPECT_EQ(finished.megsUploaded[0].name, "EVA");
  for (std::size_t i = 1; i < 15; ++i) {
    EXPECT_EQ(finished.megsUploaded[i].value, Real{}) << i;
    EXPECT_EQ(finished.megsUploaded[i].name, "") << i;
    EXPECT_EQ(RealFieldText(finished.megsUploaded[i].value, 5, 1), "  0.0");
  }
  // Starts at row 0, since nothing was set on the kilobytes-downloaded board.
  for (std::size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(finished.megsDownloaded[i].value, Real{}) << i;
  }
}

TEST(FinishBoardsTest, EveryNameIsCutToSeventeenCharacters) {
  struct Case {
    std::string name;
    std::string finished;
  };
  const Case cases[] = {
      {"", ""},
      {"A", "A"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
      {"ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQ"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ABCDEFGHIJKLMNOPQ"},
      // Nothing else changes: the blank at the cut stays.
      {"anna-katharina bergmann", "anna-katharina be"},
      {"  Jo\x8E  \xE1 Bergmann-Sch\x94n", "  Jo\x8E  \xE1 Bergmann"},
      {"ABCDEFGHIJKLMNOP QRS", "ABCDEFGHIJKLMNOP "},
  };
  RankedBoards ranked;
  // Every case on every board, each board at rows of its own.
  std::size_t row = 0;
  // Nine cases and the extra step move row on by ten for each board, so the boards start at rows
  // 0, 10, 5, 0, 10 and 5. Nine cases never fill 15 rows, so none overwrites another on the same
  // board, even when the rows wrap from 14 to 0.
  auto place = [&](RankedBoard& board) {
    for (const Case& c : cases) board.Set(row++ % 15, c.name, 0);
    ++row;
  };
  place(ranked.calls);
  place(ranked.messages);
  place(ranked.uploads);
  place(ranked.downloads);
  place(ranked.kbUploaded);
  place(ranked.kbDownloaded);
  const Boards boards = FinishBoards(ranked);
  // The checks must visit the boards in the order they were filled, from row 0 again, or the names
  // would be sought in the wrong rows.
  row = 0;
  auto check = [&](const auto& board, const std::string& what) {
    for (const Case& c : cases) {
      EXPECT_EQ(board[row++ % 15].name, c.finished) << what << ": " << c.name;
    }
    ++row;
  };
  check(boards.calls, "Calls");
  check(boards.messages, "Messages");
  check(boards.uploads, "Uploads");
  check(boards.downloads, "Downloads");
  check(boards.megsUploaded, "Megs Uploaded");
  check(boards.megsDownloaded, "Megs Downloaded");
}

TEST(MegabytesTest, StoredValuesLieWhereTheBulletinNeedsThem) {
  enum class Side { Below, Exact, Above };
  struct Case {
    std::int32_t kilobytes;
    Side side;  // of the stored value relative to kilobytes / 1000
  };
  const Case cases[] = {
      {1, Side::Below},      {50, Side::Above},         {999, Side::Below},
      {1050, Side::Below},   {1250, Side::Exact},       {2500, Side::Exact},
      {10150, Side::Below},  {12250, Side::Exact},      {64350, Side::Below},
      {99950, Side::Below},  {100000, Side::Exact},     {123456, Side::Above},
      {999950, Side::Above}, {2147483647, Side::Below},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kilobytes);
    const Real stored = KilobytesToMegabytes(RealFromInteger(c.kilobytes));
    EXPECT_EQ(
        stored,
        NearestReal(false, static_cast<ExactUnsigned>(c.kilobytes), 1000, 0));
    // stored = significand x 2^-shift against kilobytes / 1000.
    const int shift = 168 - stored.exponent;
    // Shifting left by a negative count would be undefined, so the test stops here first.
    ASSERT_GT(shift, 0);
    // Both sides are multiplied by 1000 x 2^shift, which leaves whole numbers to compare and no
    // rounding. For 1,050 KB the shift is 39: 577243604582 x 1000 = 577243604582000 against 1050 x
    // 2^39 = 577243604582400, so the stored value lies below.
    const ExactUnsigned scaled_stored =
        ExactUnsigned{stored.significand} * 1000;
    const ExactUnsigned scaled_exact = static_cast<ExactUnsigned>(c.kilobytes)
                                       << shift;
    const Side side = scaled_stored < scaled_exact    ? Side::Below
                      : scaled_stored == scaled_exact ? Side::Exact
                                                      : Side::Above;
    EXPECT_EQ(side, c.side);
  }
  // 1.05 x 2^39 = 577243604582.4, so 1,050 KB is stored as 577243604582
  // x 2^-39 = 1.0499999999992724...
  EXPECT_EQ(KilobytesToMegabytes(RealFromInteger(1050)),
            (Real{false, 129, 577243604582}));
  EXPECT_EQ(KilobytesToMegabytes(RealFromInteger(0)), Real{});
}

}  // namespace
