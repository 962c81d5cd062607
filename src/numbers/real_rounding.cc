#include "numbers/real_rounding.h"

#include <bit>

namespace {

// A Real's value is significand x 2^(e - 129 - 39): the significand counts
// units of its last bit, 39 places below the leading 1.
constexpr int kScaleToExponent = 129 + kSignificandBits - 1;
constexpr int kLargestExponent = 255;
constexpr std::uint64_t kLargestSignificand =
    (std::uint64_t{1} << kSignificandBits) - 1;

// The number of significant bits of n (0 for n = 0).
int WideBitWidth(WideUnsigned n) {
  const auto high = static_cast<std::uint64_t>(n >> 64);
  const std::uint64_t word = high != 0 ? high : static_cast<std::uint64_t>(n);
  return (high != 0 ? 64 : 0) + static_cast<int>(std::bit_width(word));
}

}  // namespace

Unpacked RoundToSignificand(WideUnsigned magnitude, int scale) {
  const int width = WideBitWidth(magnitude);
  if (width <= kSignificandBits) {
    const int shift = kSignificandBits - width;
    return {static_cast<std::uint64_t>(magnitude << shift), scale - shift};
  }
  // Keep the 40 bits that stay and the first bit dropped.  With half-way
  // going away from zero, that bit alone decides: the bits below it can
  // only make the dropped part larger, so no sticky bit is needed.
  const int drop = width - (kSignificandBits + 1);
  const auto kept = static_cast<std::uint64_t>(magnitude >> drop);
  std::uint64_t significand = (kept >> 1) + (kept & 1);
  int result_scale = scale + drop + 1;
  if (significand >> kSignificandBits != 0) {
    // All ones rounded up: the carry makes a 41-bit power of two.
    significand >>= 1;
    ++result_scale;
  }
  return {significand, result_scale};
}

Real PackReal(bool negative, Unpacked magnitude) {
  const int exponent = magnitude.scale + kScaleToExponent;
  if (exponent > kLargestExponent) {
    return Real{negative, kLargestExponent, kLargestSignificand};
  }
  if (exponent < 1) return Real{};
  return Real{negative, exponent, magnitude.significand};
}

Real RoundToReal(bool negative, WideUnsigned magnitude, int scale) {
  return PackReal(negative, RoundToSignificand(magnitude, scale));
}

Unpacked UnpackReal(Real a) {
  return {a.significand, a.exponent - kScaleToExponent};
}
