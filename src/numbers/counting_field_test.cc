#include "numbers/counting_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// The field made the plain way: the number's decimal text, spaces in front
// up to the width.
std::string PlainField(std::int64_t n, int w) {
  std::string text = std::to_string(n);
  if (text.size() < static_cast<std::size_t>(w)) {
    text.insert(0, static_cast<std::size_t>(w) - text.size(), ' ');
  }
  return text;
}

TEST(CountingFieldTest, CountingUpGivesEveryFieldAsMadeAnew) {
  // Through zero, every carry up to six digits, and past the width, where
  // the text grows by a column.
  for (const int w : {0, 1, 3, 5, 8}) {
    CountingField field(w);
    for (std::int64_t n = -1100; n <= 1'000'100; ++n) {
      const std::string_view text = field.Text(n);
      if (text != PlainField(n, w)) {
        ADD_FAILURE() << n << " in width " << w << ": \"" << text << '"';
        break;
      }
    }
  }
}

TEST(CountingFieldTest, AnyOtherNumberIsMadeAnew) {
  // Steps back, jumps, the same number twice, and the ends of the range.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::int64_t numbers[] = {7,    8,  8,   3,     99999, 100000,   100001,
                                  -1,   0,  1,   32767, 12,    kMax - 1, kMax,
                                  kMin, -9, -10, -9,    -8};
  CountingField field(5);
  for (const std::int64_t n : numbers) {
    EXPECT_EQ(field.Text(n), PlainField(n, 5)) << n;
  }
}

}  // namespace
