#ifndef VANDRELL_PLATFORM_ASCII_CASE_H_
#define VANDRELL_PLATFORM_ASCII_CASE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_words.h"

// Letter case the way DOS knew it: only a-z and A-Z have a case, and every
// other byte (CP437's accented letters among them) stays as it is.  DOS
// names, configuration paths and the exclusion list's names all compare
// and upper-case this way.

/// `c` upper-cased: a-z become A-Z.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// Every byte of the word `w` upper-cased as AsciiUpper does it, eight at
/// once (see platform/byte_words.h).
constexpr std::uint64_t AsciiUpperBytes(std::uint64_t w) {
  constexpr std::uint64_t kLowBits = ~kHighBits;
  const std::uint64_t low = w & kLowBits;
  // The high bit of a byte's sum is set when its low seven bits reach 'a',
  // and when they pass 'z'; the byte's own high bit must be clear.
  const std::uint64_t fromA = low + (0x80 - 'a') * kEveryByte;
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kEveryByte;
  const std::uint64_t lowerCase = fromA & ~pastZ & ~w & kHighBits;
  return w ^ (lowerCase >> 2);  // 0x80 >> 2 is the case bit, 0x20
}

/// `text` with a-z upper-cased.
inline std::string AsciiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

/// Whether `a` and `b` are the same text but for the case of a-z.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

#endif  // VANDRELL_PLATFORM_ASCII_CASE_H_
