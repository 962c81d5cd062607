#include "numbers/number_text.h"

#include <algorithm>
#include <array>

#include "numbers/real_rounding.h"

namespace {

constexpr int kDigitCount = 12;
// At most this many digits are kept when rounding, whatever d asks for.
constexpr int kMostKeptDigits = 11;

// 1 and 10 as Reals, 1.0 x 2^0 and 1.25 x 2^3, written out rather than
// converted for every number.
constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 39;
constexpr Real kOne{false, 129, kLeadingBit};
constexpr Real kTen{false, 132, kLeadingBit | (kLeadingBit >> 2)};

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
  if (RealGreater(kOne, s)) {
    s = RealMultiply(s, kTen);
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

std::size_t Padding(std::size_t length, int w) {
  const auto width = static_cast<std::size_t>(std::max(w, 0));
  return length < width ? width - length : 0;
}

// The field of a text of `length` characters in width w, as a string; fill
// writes the text at the pointer it is given.
template <typename Fill>
std::string FieldString(std::size_t length, int w, Fill fill) {
  const std::size_t padding = Padding(length, w);
  std::string field(padding + length, ' ');
  fill(field.data() + padding);
  return field;
}

// The decimal text of n, "-" in front when negative.
class IntegerText {
 public:
  explicit IntegerText(std::int64_t n) {
    // Work on the magnitude as unsigned so that the most negative value has
    // one.
    std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n)
                                    : static_cast<std::uint64_t>(n);
    do {
      chars_[--first_] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) chars_[--first_] = '-';
  }

  std::size_t Length() const { return chars_.size() - first_; }
  void Fill(char* out) const {
    std::copy(chars_.begin() + static_cast<std::ptrdiff_t>(first_),
              chars_.end(), out);
  }

 private:
  // The longest text is "-9223372036854775808".
  std::array<char, 20> chars_;
  std::size_t first_ = chars_.size();
};

// A Real's digits rounded for d decimals, and the length of its text.
struct RealText {
  DecimalDigits number;
  bool negative = false;
  int d = 0;

  std::size_t Length() const {
    const int integerDigits = number.exponent < 0 ? 1 : number.exponent + 1;
    const std::size_t decimals = d > 0 ? 1 + static_cast<std::size_t>(d) : 0;
    return (negative ? 1 : 0) + static_cast<std::size_t>(integerDigits) +
           decimals;
  }

  // Writes the Length() characters of the text at out.
  void Fill(char* out) const {
    if (negative) *out++ = '-';
    if (number.exponent < 0) {
      *out++ = '0';
    } else {
      for (int i = 1; i <= number.exponent + 1; ++i) {
        *out++ = DigitCharacter(number, i);
      }
    }
    if (d > 0) {
      *out++ = '.';
      for (int j = 1; j <= d; ++j) {
        *out++ = DigitCharacter(number, number.exponent + 1 + j);
      }
    }
  }
};

RealText RoundedRealText(Real r, int d) {
  RealText text;
  text.d = d;
  text.negative = r.negative && !RealIsZero(r);
  if (!RealIsZero(r)) {
    r.negative = false;
    text.number = TruncatedDigits(r);
  }
  RoundToKeptDigits(text.number,
                    std::min(text.number.exponent + 1 + d, kMostKeptDigits));
  return text;
}

}  // namespace

std::string IntegerFieldText(std::int64_t n, int w) {
  const IntegerText text(n);
  return FieldString(text.Length(), w, [&](char* out) { text.Fill(out); });
}

std::string RealFieldText(Real r, int w, int d) {
  const RealText text = RoundedRealText(r, d);
  return FieldString(text.Length(), w, [&](char* out) { text.Fill(out); });
}
