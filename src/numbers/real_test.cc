/*
 * Checks Real arithmetic bit for bit, with no tolerance. A non-zero Real is significand x
 * 2^(exponent - 168) with bit 39 of the significand set, so 1 is 2^39 at exponent 129. Small cases
 * are compared with constants or plain integers, the random ones with NearestReal, which is given
 * the exact numerator, denominator and power of two. The random operands come from fixed seeds, so
 * a failing case comes back on the next run.
 */
#include "numbers/real.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "testing/real_reference.h"

namespace {

using U128 = ExactUnsigned;

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 39;
constexpr std::uint64_t kAllOnes = (std::uint64_t{1} << 40) - 1;

Real Positive(int exponent, std::uint64_t significand) {
  return Real{false, exponent, significand};
}

TEST(RealFromIntegerTest, EveryMagnitudeIsExact) {
  const std::vector<std::int32_t> cases = {
      1,
      -1,
      2,
      3,
      7,
      10,
      100,
      1000,
      1000000,
      -65535,
      123456789,
      1 << 30,
      -(1 << 30) - 1,
      std::numeric_limits<std::int32_t>::max(),
      std::numeric_limits<std::int32_t>::min()};
  for (std::int32_t n : cases) {
    SCOPED_TRACE(n);
    // Widened first because -2^31 has no positive counterpart in 32 bits; negating it as an int32
    // would overflow.
    const std::int64_t wide = n;
    const auto magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
    const int width = BitLength(magnitude);
    // Moving the top bit up to bit 39 takes 40 - width places, which the exponent makes good: 3
    // has width 2, giving 3 x 2^38 at exponent 130, and 3 x 2^38 x 2^(130 - 168) is 3 again.
    const Real expected{n < 0, 128 + width, magnitude << (40 - width)};
    EXPECT_EQ(RealFromInteger(n), expected);
  }
  EXPECT_EQ(RealFromInteger(0), Real{});
  EXPECT_EQ(RealFromInteger(1), Positive(129, kTopBit));
  EXPECT_EQ(RealFromInteger(std::numeric_limits<std::int32_t>::min()),
            (Real{true, 160, kTopBit}));
}

TEST(RealGreaterTest, OrdersByValue) {
  const Real zero{};
  const Real negative_zero{true, 0, 0};
  const Real one = RealFromInteger(1);
  const Real two = RealFromInteger(2);
  const Real three = RealFromInteger(3);
  const Real minus_one = RealFromInteger(-1);
  const Real minus_three = RealFromInteger(-3);
  const Real just_above_one = Positive(129, kTopBit + 1);
  const Real just_below_two = Positive(129, 2 * kTopBit - 1);
  struct Case {
    Real a, b;
    bool greater;
  };
  // Below zero the larger exponent has to lose: -3 has exponent 130 and -4 has 131, yet -3 is the
  // greater.
  const Case cases[] = {
      {one, zero, true},
      {zero, one, false},
      {zero, minus_one, true},
      {minus_one, zero, false},
      {zero, zero, false},
      {zero, negative_zero, false},
      {negative_zero, zero, false},
      {one, one, false},
      {two, one, true},
      {three, two, true},
      {just_above_one, one, true},
      {one, just_above_one, false},
      {minus_one, minus_three, true},
      {minus_three, minus_one, false},
      {minus_one, one, false},
      {one, minus_three, true},
      // The exponent counts before the significand, however full it is.
      {two, just_below_two, true},
      {just_below_two, two, false},
      {minus_three, RealFromInteger(-4), true},
      {Positive(255, kTopBit), Positive(254, 2 * kTopBit - 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.a.exponent << ":" << c.a.significand << " vs "
                 << c.b.exponent << ":" << c.b.significand);
    EXPECT_EQ(RealGreater(c.a, c.b), c.greater);
  }
}

TEST(RealArithmeticTest, ZeroAndSigns) {
  const Real six = RealFromInteger(6);
  const Real minus_two = RealFromInteger(-2);
  EXPECT_EQ(RealMultiply(six, minus_two), RealFromInteger(-12));
  EXPECT_EQ(RealMultiply(minus_two, minus_two), RealFromInteger(4));
  EXPECT_EQ(RealDivide(six, minus_two), RealFromInteger(-3));
  EXPECT_EQ(RealDivide(RealFromInteger(-12), minus_two), six);
  // A zero result is the one zero value, whatever the signs.
  EXPECT_EQ(RealMultiply(minus_two, Real{}), Real{});
  EXPECT_EQ(RealMultiply(Real{true, 0, 0}, six), Real{});
  EXPECT_EQ(RealDivide(Real{}, minus_two), Real{});
}

// Exponents run from 1 to 255. Doubling the largest would need 256, so the largest comes back with
// the sign kept; halving the smallest would need 0, so the result is plain zero.
TEST(RealArithmeticTest, ResultsBeyondTheRangeSaturate) {
  const Real largest = Positive(255, kAllOnes);
  const Real smallest = Positive(1, kTopBit);
  const Real two = RealFromInteger(2);
  const Real half = RealDivide(RealFromInteger(1), two);
  EXPECT_EQ(RealMultiply(largest, two), largest);
  EXPECT_EQ(RealMultiply(RealFromInteger(-2), largest),
            (Real{true, 255, kAllOnes}));
  EXPECT_EQ(RealDivide(largest, half), largest);
  EXPECT_EQ(RealMultiply(smallest, half), Real{});
  EXPECT_EQ(RealDivide(smallest, two), Real{});
  // The largest Real rounds up past the top of the range, so it saturates.
  EXPECT_EQ(RealMultiply(largest, Positive(129, kTopBit + 1)), largest);
  // Dividing by zero does not happen in the program; it saturates too.
  EXPECT_EQ(RealDivide(RealFromInteger(5), Real{}), largest);
  EXPECT_EQ(RealDivide(RealFromInteger(-5), Real{}),
            (Real{true, 255, kAllOnes}));
  // A zero dividend decides before a zero divisor does, so the result is zero and not the largest
  // Real.
  EXPECT_EQ(RealDivide(Real{}, Real{}), Real{});
}

// 10^n is 5^n x 2^n and the power of two goes into the exponent, so only 5^n has to fit: 5^17
// takes 40 bits, 5^18 takes 42. 10^38 is the last power of ten below 2^128.
TEST(RealPowerOfTenTest, ExactToSeventeenThenNearest) {
  U128 power = 1;
  for (int n = 0; n <= 38; ++n, power *= 10) {
    SCOPED_TRACE(n);
    const Real got = RealScaleByPowerOfTen(RealFromInteger(1), n);
    EXPECT_EQ(got, NearestReal(false, power, 1, 0));
    if (n <= 17) {
      // Exact: significand x 2^(e - 168) is 10^n itself.
      const int shift = got.exponent - 168;
      if (shift >= 0) {
        EXPECT_EQ(U128{got.significand} << shift, power);
      } else {
        EXPECT_EQ(power << -shift, got.significand);
      }
    }
  }
}

// The expected values use the power already rounded to 40 bits, not the exact 10^n, so from n = 18
// on they may differ from the exact scaled value rounded once.
TEST(RealPowerOfTenTest, ScalingRoundsOnceByTheNearestPower) {
  std::mt19937_64 random(0x5eed10);
  for (int trial = 0; trial < 40; ++trial) {
    const std::uint64_t significand = kTopBit | (random() & (kTopBit - 1));
    const bool negative = trial % 2 == 1;
    for (int n = 1; n <= 39; ++n) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n);
      // 10^n is about 2^(3.32 n): these exponents keep both results in range.
      const Real small{negative, 129 - 3 * n + trial % 5, significand};
      const Real large{negative, 129 + 3 * n - trial % 5, significand};
      U128 five_to_n = 1;
      for (int i = 0; i < n; ++i) five_to_n *= 5;
      // Passing 2^n as the scale keeps the integer small: 5^39 takes 91 bits where 10^39 would
      // take 130.
      const Real power = NearestReal(false, five_to_n, 1, n);
      const int power_scale = power.exponent - 168;
      const Real product =
          NearestReal(negative, U128{significand} * power.significand, 1,
                      (small.exponent - 168) + power_scale);
      const Real quotient =
          NearestReal(negative, significand, power.significand,
                      (large.exponent - 168) - power_scale);
      EXPECT_EQ(RealScaleByPowerOfTen(small, n), product);
      EXPECT_EQ(RealScaleByPowerOfTen(large, -n), quotient);
    }
  }
}

// Random significands and exponents that keep every result in range.
class RandomReals {
 public:
  explicit RandomReals(std::uint64_t seed) : random_(seed) {}
  std::uint64_t Significand() { return kTopBit | (random_() & (kTopBit - 1)); }
  Real Next() {
    // Exponents 70 to 187 leave room both ways: products and quotients alike end up between 11 and
    // 246. The braces evaluate left to right, so the draws come in a fixed order.
    return Real{random_() % 2 == 1, static_cast<int>(70 + random_() % 118),
                Significand()};
  }
  // limit must not be zero.
  std::uint64_t Below(std::uint64_t limit) { return random_() % limit; }

 private:
  // Each draw advances this one generator, so adding or reordering calls changes the operands that
  // follow.
  std::mt19937_64 random_;
};

// Two 40-bit significands multiply to at most 80 bits, held exactly, and their scales add; the one
// rounding happens in NearestReal.
Real ExactProductRounded(Real a, Real b) {
  return NearestReal(a.negative != b.negative,
                     U128{a.significand} * b.significand, 1,
                     (a.exponent - 168) + (b.exponent - 168));
}

Real ExactQuotientRounded(Real a, Real b) {
  return NearestReal(a.negative != b.negative, a.significand, b.significand,
                     (a.exponent - 168) - (b.exponent - 168));
}

std::string Describe(Real a, Real b) {
  return testing::PrintToString(a.negative) + " " + std::to_string(a.exponent) +
         " " + std::to_string(a.significand) + " / " +
         testing::PrintToString(b.negative) + " " + std::to_string(b.exponent) +
         " " + std::to_string(b.significand);
}

TEST(RealArithmeticTest, RandomPairsMatchTheExactResultRounded) {
  RandomReals reals(20240611);
  for (int i = 0; i < 200000; ++i) {
    const Real a = reals.Next();
    const Real b = reals.Next();
    ASSERT_EQ(RealMultiply(a, b), ExactProductRounded(a, b)) << Describe(a, b);
    ASSERT_EQ(RealDivide(a, b), ExactQuotientRounded(a, b)) << Describe(a, b);
  }
}

// A random odd number of exactly `bits` bits.
std::uint64_t OddOfWidth(RandomReals& reals, int bits) {
  if (bits == 1) return 1;
  const std::uint64_t top = std::uint64_t{1} << (bits - 1);
  return top | reals.Below(top) | 1;
}

TEST(RealArithmeticTest, ExactlyHalfWayProductsRoundAwayFromZero) {
  // A product is half-way exactly when its odd part has 41 bits: then the
  // one dropped bit that is set is the first, and every bit below is 0.
  RandomReals reals(77);
  int ties = 0;
  while (ties < 20000) {
    const int width_a = 1 + static_cast<int>(reals.Below(40));
    // Widths p and q multiply to p + q - 1 or p + q bits, so a 41-bit product needs widths summing
    // to 41 or 42; the check on BitLength then drops the products of the wrong length.
    const int width_b = 41 + static_cast<int>(reals.Below(2)) - width_a;
    if (width_b < 1 || width_b > 40) continue;
    const std::uint64_t odd_a = OddOfWidth(reals, width_a);
    const std::uint64_t odd_b = OddOfWidth(reals, width_b);
    if (BitLength(U128{odd_a} * odd_b) != 41) continue;
    ++ties;
    const Real a{reals.Below(2) == 1, 129, odd_a << (40 - width_a)};
    const Real b{reals.Below(2) == 1, 120, odd_b << (40 - width_b)};
    // The product of the significands is odd_a x odd_b x 2^zeros, worth
    // 2^(zeros + (129 - 168) + (120 - 168)) per unit.
    const int zeros = 80 - width_a - width_b;
    // The product is odd, so the shift drops a 1, exactly half a unit, and the + 1 moves away from
    // zero. 41 bits become 40, for which the exponent takes one more.
    std::uint64_t rounded_up = ((odd_a * odd_b) >> 1) + 1;
    int exponent = zeros + 1 + (129 - 168) + (120 - 168) + 168;
    // Only the product 2^41 - 1 gets here: its upper 40 bits are all ones, and adding 1 makes
    // 2^40, stored as 2^39 with the exponent one higher.
    if (BitLength(rounded_up) == 41) {
      rounded_up >>= 1;
      ++exponent;
    }
    const Real expected{a.negative != b.negative, exponent, rounded_up};
    // The reference is held to the hand-worked result first, so a failure shows whether it or
    // RealMultiply disagrees.
    ASSERT_EQ(ExactProductRounded(a, b), expected) << Describe(a, b);
    ASSERT_EQ(RealMultiply(a, b), expected) << Describe(a, b);
  }
}

TEST(RealArithmeticTest, QuotientsCloseToHalfWayRoundToTheNearer) {
  // No quotient of two 40-bit significands is exactly half-way; these come
  // within a few units in the 80th bit of it, on either side.
  RandomReals reals(4242);
  int checked = 0;
  while (checked < 20000) {
    const std::uint64_t b = reals.Significand();
    const U128 half_way =
        (U128{1} << 40) | (U128{reals.Below(kTopBit)} << 1) | 1;
    const U128 a = ((U128{b} * half_way) >> 41) + reals.Below(3);
    // A small b with a small half_way gives a dividend below 2^39, which lacks the leading 1 a
    // significand needs. Only accepted pairs count.
    if (a < kTopBit || a > kAllOnes) continue;
    ++checked;
    const Real dividend{reals.Below(2) == 1, 140,
                        static_cast<std::uint64_t>(a)};
    const Real divisor{reals.Below(2) == 1, 135, b};
    ASSERT_EQ(RealDivide(dividend, divisor),
              ExactQuotientRounded(dividend, divisor))
        << Describe(dividend, divisor);
  }
}

}  // namespace
