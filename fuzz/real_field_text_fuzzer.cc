// RealFieldText over any Real, width and number of decimals.  The input's
// bytes give the sign, an exponent from 1 to 255 (0 gives zero), the 39
// fraction bits under the leading 1, the width and the decimals (0 to 11).
// The text must be well formed: spaces only in front and only up to the
// width, "-" exactly for a negative value, an integer part without leading
// zeros, "." and exactly d decimals, at most eleven significant digits, and
// an integer part as long as the value's binary exponent allows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numbers/number_text.h"
#include "numbers/real.h"

namespace {

void Require(bool condition, const char* what, const Real& r, int w, int d,
             const std::string& text) {
  if (condition) return;
  std::fprintf(stderr,
               "broken: %s\n  negative=%d exponent=%d significand=0x%010llx "
               "w=%d d=%d\n  text=\"%s\"\n",
               what, r.negative ? 1 : 0, r.exponent,
               static_cast<unsigned long long>(r.significand), w, d,
               text.c_str());
  std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t CountDigits(std::string_view text, std::size_t at) {
  std::size_t n = 0;
  while (at + n < text.size() && IsDigit(text[at + n])) ++n;
  return n;
}

// floor(k * log10(2)) for |k| up to a few hundred, in integers.
long long FloorLog10OfPowerOfTwo(long long k) {
  const long long scaled = k * 301029995664LL;  // log10(2) * 10^12
  const long long whole = scaled / 1000000000000LL;
  return scaled < 0 && scaled % 1000000000000LL != 0 ? whole - 1 : whole;
}

Real RealFromBytes(const std::uint8_t* data) {
  Real r;
  r.exponent = data[1];
  if (r.exponent == 0) return r;  // zero has no sign
  r.negative = (data[0] & 1) != 0;
  std::uint64_t fraction = 0;
  for (int i = 0; i < 5; ++i) fraction = fraction << 8 | data[2 + i];
  r.significand = (1ULL << 39) | (fraction & ((1ULL << 39) - 1));
  return r;
}

void CheckText(const Real& r, int w, int d, const std::string& text) {
  auto require = [&](bool ok, const char* what) {
    Require(ok, what, r, w, d, text);
  };
  require(text.size() >= static_cast<std::size_t>(w), "shorter than the width");
  std::size_t at = text.find_first_not_of(' ');
  require(at != std::string::npos, "nothing but spaces");
  require(at == 0 || text.size() == static_cast<std::size_t>(w),
          "spaces beyond the width");
  require((text[at] == '-') == r.negative, "sign");
  if (text[at] == '-') ++at;
  const std::size_t integerDigits = CountDigits(text, at);
  require(integerDigits >= 1, "no integer part");
  require(integerDigits == 1 || text[at] != '0', "leading zero");
  const std::size_t integerAt = at;
  at += integerDigits;
  if (d > 0) {
    require(at < text.size() && text[at] == '.', "no decimal point");
    ++at;
    require(CountDigits(text, at) == static_cast<std::size_t>(d),
            "wrong number of decimals");
    at += static_cast<std::size_t>(d);
  }
  require(at == text.size(), "characters after the number");

  // Twelve digits are made and the rounding keeps at most eleven of them.
  std::string digits;
  for (char c : text.substr(integerAt)) {
    if (IsDigit(c)) digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first != std::string::npos && digits.size() - first > 11) {
    require(digits.find_first_not_of('0', first + 11) == std::string::npos,
            "more than eleven significant digits");
  }

  // 2^k <= |r| < 2^(k+1): the integer part has as many digits as 2^k, up to
  // one more than 2^(k+1), counting a carry of the rounding.
  if (r.exponent == 0) return;
  const long long k = r.exponent - 129;
  const long long shortest = k >= 0 ? FloorLog10OfPowerOfTwo(k) + 1 : 1;
  const long long longest = k >= 0 ? FloorLog10OfPowerOfTwo(k + 1) + 2 : 1;
  const auto length = static_cast<long long>(integerDigits);
  require(length >= shortest && length <= longest,
          "integer part of the wrong length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 9) return 0;
  const Real r = RealFromBytes(data);
  const int w = data[7] % 40;
  const int d = data[8] % 12;
  CheckText(r, w, d, RealFieldText(r, w, d));
  return 0;
}
