#include "numbers/number_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "numbers/real_rounding.h"

namespace {

constexpr int kDigitCount = 12;
// At most this many digits are kept when rounding, whatever d asks for.
constexpr int kMostKeptDigits = 11;

// Significant decimal digits D1 to D12 (digits[0] is D1) and the decimal
// exponent of D1.  The default is the digits of zero.
struct DecimalDigits {
  std::array<int, kDigitCount> digits{};
  int exponent = 0;
};

int FloorDivide(int a, int b) {
  const int quotient = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

// For 2^k <= m < 2^(k+1), the decimal exponent of m or one more.  77/256
// lies just below log10(2); the quotient is floored for negative k too.
int EstimateDecimalExponent(int k) {
  return FloorDivide((k + 1) * 77 + 5, 256);
}

// The first twelve digits of magnitude's scaled value s, 1 <= s < 10, cut
// off without rounding.  magnitude must be positive.
DecimalDigits TruncatedDigits(Real magnitude) {
  DecimalDigits result;
  result.exponent = EstimateDecimalExponent(magnitude.exponent - 129);
  Real s = magnitude;
  if (result.exponent != 0) {
    s = RealScaleByPowerOfTen(magnitude, -result.exponent);
  }
  if (RealGreater(RealFromInteger(1), s)) {
    s = RealMultiply(s, RealFromInteger(10));
    --result.exponent;
  }
  // s = significand x 2^scale with scale from -39 to -36 for 1 <= s < 10,
  // so ten times the fraction stays far inside 64 bits.
  const Unpacked unpacked = UnpackReal(s);
  const int shift = -unpacked.scale;
  const std::uint64_t fraction_mask = (std::uint64_t{1} << shift) - 1;
  std::uint64_t rest = unpacked.significand;
  for (int& digit : result.digits) {
    digit = static_cast<int>(rest >> shift);
    rest = (rest & fraction_mask) * 10;
  }
  return result;
}

// Keeps the first p digits, rounded up when D(p + 1) is 5 or more; p <= 11.
// Below 0 no digit remains and nothing is rounded.
void RoundToKeptDigits(DecimalDigits& number, int p) {
  auto& digits = number.digits;
  if (p < 0) {
    digits.fill(0);
    return;
  }
  const bool round_up = digits[static_cast<std::size_t>(p)] >= 5;
  std::fill(digits.begin() + p, digits.end(), 0);
  if (!round_up) return;
  int i = p - 1;
  while (i >= 0 && digits[static_cast<std::size_t>(i)] == 9) {
    digits[static_cast<std::size_t>(i--)] = 0;
  }
  if (i >= 0) {
    ++digits[static_cast<std::size_t>(i)];
    return;
  }
  // The carry ran out of D1 (or nothing was kept): the value became the
  // next power of ten.
  digits.fill(0);
  digits[0] = 1;
  ++number.exponent;
}

// D(i), which reads 0 outside D1 to D12.
char DigitCharacter(const DecimalDigits& number, int i) {
  if (i < 1 || i > kDigitCount) return '0';
  return static_cast<char>('0' +
                           number.digits[static_cast<std::size_t>(i - 1)]);
}

std::string PadToWidth(std::string text, int w) {
  if (static_cast<int>(text.size()) < w) {
    text.insert(0, static_cast<std::size_t>(w) - text.size(), ' ');
  }
  return text;
}

}  // namespace

std::string IntegerFieldText(std::int64_t n, int w) {
  std::string digits;
  // Work on the magnitude as unsigned so that the most negative value has one.
  std::uint64_t magnitude =
      n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) digits.insert(digits.begin(), '-');
  return PadToWidth(std::move(digits), w);
}

std::string RealFieldText(Real r, int w, int d) {
  DecimalDigits number;
  const bool negative = r.negative && !RealIsZero(r);
  if (!RealIsZero(r)) {
    r.negative = false;
    number = TruncatedDigits(r);
  }
  RoundToKeptDigits(number, std::min(number.exponent + 1 + d, kMostKeptDigits));

  std::string text = negative ? "-" : "";
  if (number.exponent < 0) {
    text += '0';
  } else {
    for (int i = 1; i <= number.exponent + 1; ++i) {
      text += DigitCharacter(number, i);
    }
  }
  if (d > 0) {
    text += '.';
    for (int j = 1; j <= d; ++j) {
      text += DigitCharacter(number, number.exponent + 1 + j);
    }
  }
  return PadToWidth(std::move(text), w);
}
