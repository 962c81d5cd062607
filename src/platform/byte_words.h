#ifndef VANDRELL_PLATFORM_BYTE_WORDS_H_
#define VANDRELL_PLATFORM_BYTE_WORDS_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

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
/// Two shifts of 4n bits each, so that n = 8 needs no branch of its own.
constexpr std::uint64_t LowBytes(int n) {
  return ~(~std::uint64_t{0} << (4 * n) << (4 * n));
}

/// Word i (0 to 3) of a 32-byte mask whose first n bytes (0 to 32) are all
/// ones and the rest zero: eight bytes of a window of 32 ones and 32 zeros,
/// one load where the shifts and the clamp to 0..8 take several steps.
inline std::uint64_t LowBytesOf32(int n, int i) {
  static constexpr char kWindow[64] = {
      '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF',
      '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF',
      '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF',
      '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};
  return LoadWord(kWindow + 32 - n + 8 * i);
}

/// The marked bytes of `marks` as the low eight bits of a number, the first
/// byte's lowest: the eight high bits gathered by one multiplication, in
/// which no two products meet.
constexpr unsigned MarkedByteBits(std::uint64_t marks) {
  return static_cast<unsigned>(((marks >> 7) * 0x0102040810204080u) >> 56);
}

/// True when no byte of `text` has its high bit set: the text is ASCII.
/// Eight bytes at a time, for the exclusion list's thousands of lines.
inline bool IsAscii(std::string_view text) {
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) bits |= LoadWord(text.data() + i);
  for (; i < text.size(); ++i) bits |= static_cast<unsigned char>(text[i]);
  return (bits & kHighBits) == 0;
}

#endif  // VANDRELL_PLATFORM_BYTE_WORDS_H_
