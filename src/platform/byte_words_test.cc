#include "platform/byte_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/ascii_case.h"

namespace {

// Byte i of a word, the lowest first.
unsigned char ByteOf(std::uint64_t w, int i) {
  return static_cast<unsigned char>(w >> (8 * i));
}

// Every byte value at every place of a word, the other bytes random: each
// byte of the answer is what the byte-by-byte rule gives for that byte.
TEST(ByteWordsTest, EachByteAsTheBytewiseRuleHasIt) {
  std::mt19937_64 random(8);
  for (int place = 0; place < 8; ++place) {
    for (int value = 0; value < 256; ++value) {
      for (int i = 0; i < 16; ++i) {
        std::uint64_t w = random();
        // Half the time the neighbours are the same byte or zero, which
        // the word tricks are most likely to get wrong.
        if (i % 4 == 1) w = static_cast<std::uint64_t>(value) * kEveryByte;
        if (i % 4 == 2) w = 0;
        w &= ~(std::uint64_t{0xFF} << (8 * place));
        w |= static_cast<std::uint64_t>(value) << (8 * place);
        const std::uint64_t zeros = ZeroBytes(w);
        const std::uint64_t spaces = BytesEqual(w, ' ');
        const std::uint64_t upper = AsciiUpperBytes(w);
        for (int b = 0; b < 8; ++b) {
          const unsigned char byte = ByteOf(w, b);
          ASSERT_EQ(ByteOf(zeros, b), byte == 0 ? 0x80 : 0) << std::hex << w;
          ASSERT_EQ(ByteOf(spaces, b), byte == ' ' ? 0x80 : 0) << std::hex << w;
          ASSERT_EQ(ByteOf(upper, b), static_cast<unsigned char>(
                                          AsciiUpper(static_cast<char>(byte))))
              << std::hex << w;
        }
      }
    }
  }
}

TEST(ByteWordsTest, MarksAndMasks) {
  EXPECT_EQ(FirstMarkedByte(0x80), 0);
  EXPECT_EQ(FirstMarkedByte(0x8000), 1);
  EXPECT_EQ(FirstMarkedByte(kHighBits), 0);
  EXPECT_EQ(FirstMarkedByte(std::uint64_t{0x80} << 56), 7);
  EXPECT_EQ(LowBytes(0), 0u);
  EXPECT_EQ(LowBytes(3), 0xFFFFFFu);
  EXPECT_EQ(LowBytes(8), ~std::uint64_t{0});
  for (int n = 0; n <= 8; ++n) {
    for (int b = 0; b < 8; ++b) {
      EXPECT_EQ(ByteOf(LowBytes(n), b), b < n ? 0xFF : 0) << n;
    }
  }
  for (int n = 0; n <= 32; ++n) {
    for (int i = 0; i < 4; ++i) {
      for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(ByteOf(LowBytesOf32(n, i), b), 8 * i + b < n ? 0xFF : 0)
            << n << " " << i;
      }
    }
  }
  // Every set of marked bytes.
  for (unsigned bits = 0; bits < 256; ++bits) {
    std::uint64_t marks = 0;
    for (int b = 0; b < 8; ++b) {
      if (bits >> b & 1) marks |= std::uint64_t{0x80} << (8 * b);
    }
    EXPECT_EQ(MarkedByteBits(marks), bits) << std::hex << marks;
  }
  char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  EXPECT_EQ(ByteOf(LoadWord(bytes), 0), 'a');
  EXPECT_EQ(ByteOf(LoadWord(bytes), 7), 'h');
  StoreWord(bytes, LoadWord(bytes) & LowBytes(2));
  EXPECT_EQ(std::string(bytes, 8), std::string("ab\0\0\0\0\0\0", 8));
}

TEST(ByteWordsTest, IsAsciiWhereNoByteHasTheHighBit) {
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
