#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AsciiCaseTest, IsAsciiWhereNoByteHasTheHighBit) {
  // One byte with the high bit at each place of texts of every length up
  // to 20, which ends them in whole words and in parts of one.
  for (std::size_t size = 0; size <= 20; ++size) {
    const std::string ascii(size, '\x7F');
    EXPECT_TRUE(IsAscii(ascii)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string text = ascii;
      text[at] = '\x80';
      EXPECT_FALSE(IsAscii(text)) << size << " " << at;
    }
  }
}

}  // namespace
