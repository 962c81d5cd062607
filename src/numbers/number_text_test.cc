/*
 * Compares the integer and Real field texts with expected strings written out in full. The Real
 * cases are made by dividing or multiplying integers, by NearestMegabytes, or from raw sign,
 * exponent and significand, and ExpectTexts runs each table of them through RealFieldText. The
 * last test also sweeps the whole exponent range, where it checks the shape of the text and not
 * its digits.
 */
#include "numbers/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "numbers/real.h"
#include "testing/real_reference.h"

namespace {

TEST(IntegerFieldTextTest, RightAlignsAndNeverCuts) {
  struct Case {
    std::int64_t n;
    int w;
    std::string text;
  };
  // The minus sign counts towards the width: -12345 has six characters, so width 5 adds no space
  // and cuts nothing. The 32-bit limits have to pass through the 64-bit parameter unchanged.
  const Case cases[] = {
      {0, 5, "    0"},
      {1234, 5, " 1234"},
      {-7, 5, "   -7"},
      {123456, 5, "123456"},
      {-12345, 5, "-12345"},
      {6, 0, "6"},
      {-6, 1, "-6"},
      {32767, 5, "32767"},
      {std::numeric_limits<std::int32_t>::max(), 11, " 2147483647"},
      {std::numeric_limits<std::int32_t>::min(), 0, "-2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntegerFieldText(c.n, c.w), c.text) << c.n << " in width " << c.w;
  }
}

// Both integers convert exactly, so the division is the only rounding and gives the Real nearest
// to a / b. b must not be zero.
Real Quotient(std::int32_t a, std::int32_t b) {
  return RealDivide(RealFromInteger(a), RealFromInteger(b));
}

// The progress screen's percentage: record number / record count, then x 100.
Real Percentage(std::int32_t record, std::int32_t count) {
  // The order of the steps matters: the quotient is rounded before it is multiplied and the
  // product is rounded again, so the result may differ from 100 x record / count rounded once.
  return RealMultiply(Quotient(record, count), RealFromInteger(100));
}

// One expected field; `value` only labels the failure message and takes no part in the conversion.
struct FieldCase {
  const char* value;  // how the Real was made
  Real r;
  int w;
  int d;
  std::string text;
};

// Uses EXPECT, so one wrong text does not hide the cases after it.
void ExpectTexts(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    EXPECT_EQ(RealFieldText(c.r, c.w, c.d), c.text)
        << c.value << " in width " << c.w << " with " << c.d << " decimals";
  }
}

// With one decimal, 6/100 has decimal exponent -2 and keeps -2 + 1 + 1 = 0 digits, so D1 alone
// decides: 6 rounds up to 0.1, while the 4 of 4/100 gives 0.0. For 99996/100 the carry runs
// through four nines and the text outgrows its width as 1000.0. 12.25 is an exact Real and rounds
// up to 12.3, but 10.15 is stored slightly low and gives 10.1.
TEST(RealFieldTextTest, ScreenAndBulletinValues) {
  // Values that are not whole numbers are made as the program makes them,
  // by dividing integers, so each holds the Real nearest to it.
  ExpectTexts({
      {"0", Real{}, 5, 1, "  0.0"},
      {"1/16 x 100", Percentage(1, 16), 3, 1, "6.3"},
      {"2/3 x 100", Percentage(2, 3), 3, 1, "66.7"},
      {"1/1 x 100", Percentage(1, 1), 3, 1, "100.0"},
      {"1/3000 x 100", Percentage(1, 3000), 3, 1, "0.0"},
      {"5/4", Quotient(5, 4), 5, 1, "  1.3"},
      {"49/4", Quotient(49, 4), 5, 1, " 12.3"},
      {"5/2", Quotient(5, 2), 5, 1, "  2.5"},
      {"6/100", Quotient(6, 100), 5, 1, "  0.1"},
      {"4/100", Quotient(4, 100), 5, 1, "  0.0"},
      {"99996/100", Quotient(99996, 100), 5, 1, "1000.0"},
      {"-1/100", Quotient(-1, 100), 5, 1, " -0.0"},
      // A transfer board's megabytes: the Real nearest to kilobytes / 1000.
      {"0 KB", NearestMegabytes(0), 5, 1, "  0.0"},
      {"1 KB", NearestMegabytes(1), 5, 1, "  0.0"},
      {"50 KB", NearestMegabytes(50), 5, 1, "  0.1"},
      {"999 KB", NearestMegabytes(999), 5, 1, "  1.0"},
      {"1,050 KB", NearestMegabytes(1050), 5, 1, "  1.0"},
      {"1,250 KB", NearestMegabytes(1250), 5, 1, "  1.3"},
      {"2,500 KB", NearestMegabytes(2500), 5, 1, "  2.5"},
      {"10,150 KB", NearestMegabytes(10150), 5, 1, " 10.1"},
      {"12,250 KB", NearestMegabytes(12250), 5, 1, " 12.3"},
      {"64,350 KB", NearestMegabytes(64350), 5, 1, " 64.4"},
      {"99,950 KB", NearestMegabytes(99950), 5, 1, " 99.9"},
      {"100,000 KB", NearestMegabytes(100000), 5, 1, "100.0"},
      {"123,456 KB", NearestMegabytes(123456), 5, 1, "123.5"},
      {"999,950 KB", NearestMegabytes(999950), 5, 1, "1000.0"},
      {"2,147,483,647 KB", NearestMegabytes(2147483647), 5, 1, "2147483.6"},
  });
}

// The digits kept are the decimal exponent + 1 + d, at most 11. 2^39 is 549755813888 with exponent
// 11, which asks for 12 digits; the limit keeps 11, and the twelfth rounds the final 88 to 90. A
// negative value keeps its sign even when all its digits round away, as -1/3 shows with "-0".
TEST(RealFieldTextTest, OtherDecimalCountsAndTheElevenDigitLimit) {
  ExpectTexts({
      {"1/3", Quotient(1, 3), 0, 11, "0.33333333333"},
      {"2/3", Quotient(2, 3), 0, 11, "0.66666666667"},
      {"7/256", Quotient(7, 256), 0, 11, "0.02734375000"},
      {"-1/3", Quotient(-1, 3), 0, 0, "-0"},
      {"1/2", Quotient(1, 2), 0, 0, "1"},
      {"2/5", Quotient(2, 5), 0, 0, "0"},
      {"19/2", Quotient(19, 2), 4, 0, "  10"},
      {"5/4", Quotient(5, 4), 0, 0, "1"},
      {"-1/20", Quotient(-1, 20), 0, 1, "-0.1"},
      {"1/1000000", Quotient(1, 1000000), 0, 5, "0.00000"},
      {"1/1000000", Quotient(1, 1000000), 0, 6, "0.000001"},
      {"15/10000000", Quotient(15, 10000000), 0, 6, "0.000002"},
      {"123456789", RealFromInteger(123456789), 0, 3, "123456789.000"},
      {"2147483647", RealFromInteger(2147483647), 0, 2, "2147483647.00"},
      {"-2147483648", RealFromInteger(-2147483647 - 1), 12, 0, " -2147483648"},
      // 0.95 is stored just below it, but scaling it by 10 rounds to 9.5.
      {"19/20", Quotient(19, 20), 0, 1, "1.0"},
      // Past eleven digits everything reads 0, rounded by the twelfth.
      {"2^39", RealMultiply(RealFromInteger(1 << 30), RealFromInteger(512)), 0,
       0, "549755813890"},
      {"10^17", RealScaleByPowerOfTen(RealFromInteger(1), 17), 0, 3,
       "100000000000000000.000"},
      {"123456789 x 1000000",
       RealMultiply(RealFromInteger(123456789), RealFromInteger(1000000)), 0, 1,
       "123456789000000.0"},
      {"-999999 x 10^6 / 10^12",
       RealDivide(
           RealMultiply(RealFromInteger(-999999), RealFromInteger(1000000)),
           RealScaleByPowerOfTen(RealFromInteger(1), 12)),
       8, 11, "-0.99999900000"},
  });
}

TEST(RealFieldTextTest, ExtremesOfTheRange) {
  // Bit 39, the leading 1 of every nonzero significand; 2 * top - 1 has all 40 bits set. These are
  // the smallest and largest significands for an exponent. 2^-37 is about 7.3 x 10^-12, so at 11
  // decimals no digit is kept and the 7 rounds the last place up to 1.
  const std::uint64_t top = std::uint64_t{1} << 39;
  ExpectTexts({
      {"largest", Real{false, 255, 2 * top - 1}, 0, 0,
       "170141183460000000000000000000000000000"},
      {"most negative", Real{true, 255, 2 * top - 1}, 0, 1,
       "-170141183460000000000000000000000000000.0"},
      {"smallest", Real{false, 1, top}, 0, 11, "0.00000000000"},
      {"2^-37", Real{false, 92, top}, 0, 11, "0.00000000001"},
  });
  // Every binade's first and last value makes a well-formed text: the
  // scaling lands in 1 <= s < 10 for all of them.
  for (int exponent = 1; exponent <= 255; ++exponent) {
    for (std::uint64_t significand : {top, 2 * top - 1}) {
      const std::string text =
          RealFieldText(Real{true, exponent, significand}, 0, 11);
      SCOPED_TRACE(testing::Message() << exponent << " " << significand);
      // The shortest text is "-0." and eleven decimals, 14 characters. ASSERT leaves the test here
      // because the positions below are counted back from the end and would wrap round on a text
      // that is too short.
      ASSERT_GE(text.size(), 14u);
      EXPECT_EQ(text.substr(0, 1), "-");
      // Searching from index 1 skips the sign; the first character that is no digit must be the
      // point, twelve from the end. A scaled value of 10 or more would make a digit character past
      // '9', which these searches catch.
      EXPECT_EQ(text.find_first_not_of("0123456789", 1), text.size() - 12);
      EXPECT_EQ(text[text.size() - 12], '.');
      EXPECT_EQ(text.find_first_not_of("0123456789", text.size() - 11),
                std::string::npos);
    }
  }
}

}  // namespace
