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
  if (n.high != 0) return 64 + static_cast<int>(std::bit_width(n.high));
  return static_cast<int>(std::bit_width(n.low));
}

// The low 64 bits of n / 2^places, 0 <= places < 128.
std::uint64_t LowWordShiftedRight(WideUnsigned n, int places) {
  if (places == 0) return n.low;
  if (places >= 64) return n.high >> (places - 64);
  return (n.low >> places) | (n.high << (64 - places));
}

}  // namespace

WideUnsigned WideProduct(std::uint64_t a, std::uint64_t b) {
  // Four products of 32-bit halves, as long multiplication in base 2^32.
  constexpr std::uint64_t kHalf = 0xFFFFFFFF;
  const std::uint64_t lowLow = (a & kHalf) * (b & kHalf);
  const std::uint64_t lowHigh = (a & kHalf) * (b >> 32);
  const std::uint64_t highLow = (a >> 32) * (b & kHalf);
  const std::uint64_t highHigh = (a >> 32) * (b >> 32);
  const std::uint64_t middle =
      (lowLow >> 32) + (lowHigh & kHalf) + (highLow & kHalf);
  return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & kHalf)};
}

WideUnsigned WideProduct(WideUnsigned n, std::uint64_t m) {
  const WideUnsigned low = WideProduct(n.low, m);
  return {low.high + n.high * m, low.low};
}

Unpacked RoundToSignificand(WideUnsigned magnitude, int scale) {
  const int width = WideBitWidth(magnitude);
  if (width <= kSignificandBits) {
    const int shift = kSignificandBits - width;
    return {magnitude.low << shift, scale - shift};
  }
  // Keep the 40 bits that stay and the first bit dropped.  With half-way
  // going away from zero, that bit alone decides: the bits below it can
  // only make the dropped part larger, so no sticky bit is needed.
  const int drop = width - (kSignificandBits + 1);
  const std::uint64_t kept = LowWordShiftedRight(magnitude, drop);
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
