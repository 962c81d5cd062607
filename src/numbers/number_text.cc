#include "numbers/number_text.h"

std::string IntegerFieldText(std::int64_t n, int w) {
  std::string digits;
  // Work on the magnitude as unsigned so that the most negative value has one.
  std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n)
                                  : static_cast<std::uint64_t>(n);
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) digits.insert(digits.begin(), '-');
  if (static_cast<int>(digits.size()) < w) {
    digits.insert(0, static_cast<std::size_t>(w) - digits.size(), ' ');
  }
  return digits;
}

std::string RealFieldText(Real, int w, int d) {
  // Placeholder until the exact digit rule lands.
  std::string text = "0";
  if (d > 0) text += "." + std::string(static_cast<std::size_t>(d), '0');
  if (static_cast<int>(text.size()) < w) {
    text.insert(0, static_cast<std::size_t>(w) - text.size(), ' ');
  }
  return text;
}
