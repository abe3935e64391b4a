/*
 * Pins down the number rules of the delphi functions: how halves round, which sign a remainder
 * takes, and what zero divisors, NaN and huge values give.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/DelphiMath.h"

namespace {

TEST(DelphiMath, RoundIsHalfToEvenAndTruncTowardZero) {
  struct {
    double in;
    long long round, trunc;
  } cases[] = {{0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -1}, {-2.7, -3, -2}, {26.665, 27, 26}};
  for (auto& c : cases) {
    EXPECT_EQ(delphi::Round(c.in), c.round) << c.in;
    EXPECT_EQ(delphi::Trunc(c.in), c.trunc) << c.in;
  }
}

TEST(DelphiMath, DivModFollowTheDividendAndGuardZero) {
  EXPECT_EQ(delphi::Div(-7, 2), -3);
  EXPECT_EQ(delphi::Mod(-7, 2), -1);
  EXPECT_EQ(delphi::Mod(7, -2), 1);
  EXPECT_EQ(delphi::Div(5, 0), 0);
  // Unlike Mod, which gives -1 for a dividend of -7, WrapIndex lands inside 0 to 9.
  EXPECT_EQ(delphi::WrapIndex(-1, 10), 9);
  EXPECT_EQ(delphi::WrapIndex(12, 10), 2);
  EXPECT_EQ(delphi::MulDiv(10, 3, 4), 8);   // 7.5 rounds away from zero
  EXPECT_EQ(delphi::MulDiv(-10, 3, 4), -8);
  EXPECT_EQ(delphi::MulDiv(1, 1, 0), -1);
}

TEST(DelphiMath, ConversionsOfNotFiniteOrHugeValuesAreDefined) {
  // The second argument is the result for NaN, while values too large for 32 bits stop at the
  // nearest limit.
  EXPECT_EQ(delphi::RoundInt(std::numeric_limits<double>::quiet_NaN(), -1), -1);
  EXPECT_EQ(delphi::RoundInt(1e300), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(delphi::TruncInt(-1e300), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(delphi::SafeDivide(1.0, 0.0, 7.0), 7.0);
}

}  // namespace
