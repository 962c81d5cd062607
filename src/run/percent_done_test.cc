#include "run/percent_done.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "numbers/number_text.h"
#include "numbers/real.h"

namespace {

// The percentage worked out for this one record in Real arithmetic, divided
// first, and its text: what every record showed when each made its own.
std::string RealPathField(std::int32_t n, std::int32_t count) {
  const Real fraction = RealDivide(RealFromInteger(n), RealFromInteger(count));
  return RealFieldText(RealMultiply(fraction, RealFromInteger(100)), 3, 1);
}

// Walks records first to last of `count` in order, as the walk does, and
// reports the first record whose text is not the Real path's.
::testing::AssertionResult WalkShowsTheRealPath(std::int32_t count,
                                                std::int32_t first,
                                                std::int32_t last) {
  PercentDoneText percent(count);
  for (std::int64_t n = first; n <= last; ++n) {
    const auto record = static_cast<std::int32_t>(n);
    const std::string_view shown = percent.For(record);
    const std::string expected = RealPathField(record, count);
    if (shown != expected) {
      return ::testing::AssertionFailure()
             << "record " << record << " of " << count << " shows \"" << shown
             << "\", the Real path \"" << expected << '"';
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PercentDoneTextTest, EveryRecordOfEveryCountUpToThreeThousand) {
  for (std::int32_t count = 1; count <= 3000; ++count) {
    ASSERT_TRUE(WalkShowsTheRealPath(count, 1, count));
  }
}

TEST(PercentDoneTextTest, EveryRecordOfRandomLargerCounts) {
  // The largest count a TriBBS user file holds, counts just past powers of
  // two and ten, and random ones.
  std::vector<std::int32_t> counts = {32767, 32766, 4096,  4097,
                                      10000, 10001, 16384, 20000};
  std::mt19937 random(12);
  std::uniform_int_distribution<std::int32_t> anyCount(3001, 32767);
  for (int i = 0; i < 24; ++i) counts.push_back(anyCount(random));
  for (const std::int32_t count : counts) {
    ASSERT_TRUE(WalkShowsTheRealPath(count, 1, count));
  }
}

TEST(PercentDoneTextTest, StretchesOfHugeCounts) {
  // Beyond 32767 records (which a TriBBS user file never has) a run of one
  // text is too long to walk whole, so stretches are walked instead: the
  // first and last records, and the records around random places where the
  // exact percentage lies half-way between two tenths and the text changes.
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kStretch = 1500;
  std::mt19937 random(34);
  std::uniform_int_distribution<std::int32_t> anyCount(32768, kMost);
  std::uniform_int_distribution<std::int64_t> anyTenth(0, 999);
  for (int i = 0; i < 40; ++i) {
    const std::int32_t count = i == 0 ? kMost : anyCount(random);
    ASSERT_TRUE(WalkShowsTheRealPath(count, 1, kStretch));
    ASSERT_TRUE(WalkShowsTheRealPath(count, count - kStretch, count));
    for (int j = 0; j < 4; ++j) {
      const std::int64_t halfWay = (2 * anyTenth(random) + 1) * count / 2000;
      ASSERT_TRUE(WalkShowsTheRealPath(
          count,
          static_cast<std::int32_t>(
              std::max<std::int64_t>(1, halfWay - kStretch / 2)),
          static_cast<std::int32_t>(
              std::min<std::int64_t>(count, halfWay + kStretch / 2))));
    }
  }
}

TEST(PercentDoneTextTest, RecordsWhereTheRealPathChangesEarly) {
  // In these the exact percentage of the record lies just below half-way
  // between two tenths, yet its Real path shows the higher tenth already:
  // the change comes a record before the whole-number guess.
  struct Case {
    std::int32_t count, record;
  };
  const Case cases[] = {{1009354266, 906904808},
                        {1180994333, 588725675},
                        {807384358, 572839202},
                        {2071078247, 603719309}};
  for (const Case& c : cases) {
    ASSERT_NE(RealPathField(c.record - 1, c.count),
              RealPathField(c.record, c.count));
    ASSERT_TRUE(WalkShowsTheRealPath(c.count, c.record - 750, c.record + 750));
  }
}

TEST(PercentDoneTextTest, RecordsInAnyOrder) {
  // Asked out of order (back, forward past the end, the same record twice)
  // it still gives the Real path's text.
  const std::int32_t records[] = {5000, 1,  9999, 9998,  9998, 3,  10000,
                                  2,    45, 46,   10500, 0,    -3, 7000};
  PercentDoneText percent(10000);
  for (const std::int32_t n : records) {
    EXPECT_EQ(percent.For(n), RealPathField(n, 10000)) << "record " << n;
  }
}

}  // namespace
