#ifndef VANDRELL_PLATFORM_BYTE_WORDS_H_
#define VANDRELL_PLATFORM_BYTE_WORDS_H_

#include <bit>
#include <cstdint>
#include <cstring>

// Short texts looked at eight bytes at a time: a word holds eight bytes of
// a text with the text's first byte lowest, whatever the host's byte
// order, and a byte of a word is "marked" when its high bit (0x80) is set
// in a mask and all its other bits are clear.

/// 0x01 in every byte, to spread a byte value over a word.
inline constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
/// The high bit of every byte.
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

/// The eight bytes at `p` as a word, the first byte lowest.
inline std::uint64_t LoadWord(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    w = __builtin_bswap64(w);
  }
  return w;
}

/// Stores `w` as the eight bytes at `p`, its lowest byte first.
inline void StoreWord(char* p, std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::big) {
    w = __builtin_bswap64(w);
  }
  std::memcpy(p, &w, sizeof w);
}

/// Marks the bytes of `w` that are zero, and no others.  (The well-known
/// shorter form marks false bytes above a zero byte.)
constexpr std::uint64_t ZeroBytes(std::uint64_t w) {
  const std::uint64_t lowBitsSet = (w & ~kHighBits) + ~kHighBits;
  return ~(lowBitsSet | w | ~kHighBits);
}

/// Marks the bytes of `w` that equal `b`.
constexpr std::uint64_t BytesEqual(std::uint64_t w, unsigned char b) {
  return ZeroBytes(w ^ (b * kEveryByte));
}

/// The index of the lowest marked byte of a mask that is not zero.
constexpr int FirstMarkedByte(std::uint64_t marks) {
  return std::countr_zero(marks) / 8;
}

/// The lowest n bytes of a word all ones, the rest zero; n from 0 to 8.
constexpr std::uint64_t LowBytes(int n) {
  return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

#endif  // VANDRELL_PLATFORM_BYTE_WORDS_H_
