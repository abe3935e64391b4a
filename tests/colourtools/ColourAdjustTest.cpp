/*
 * Checks the weighted Lab offset between two colours, its subtraction from packed Lab bytes, and
 * the text that reports their difference.
 */
#include "colourtools/ColourAdjust.h"

#include <gtest/gtest.h>

TEST(ColourAdjust, OffsetIsTheWeightedDifference) {
  const TAdjustValues v{50, 10, -5, 52, 7, -5};
  struct {
    float cl, ca, cb;
    TSingleTriplet expected;
  } cases[] = {{1, 1, 1, {2, -3, 0}}, {0.5f, 1, 1, {1, -3, 0}}, {2, 2, 2, {4, -6, 0}}};
  for (const auto& c : cases) EXPECT_EQ(ComputeAdjustCorrection(v, c.cl, c.ca, c.cb), c.expected);
  // The designer subtracts it from the yarn's bytes: L 2 x 2.55 -> 5, a -3, b 0.
  const std::uint32_t lab = 0x00808080u;
  // L sits in the lowest byte, then a, then b: 0x80 - 5 = 0x7B and 0x80 + 3 = 0x83.
  EXPECT_EQ(ApplyAdjustCorrection(lab, {2, -3, 0}), 0x0080837Bu);
}

TEST(ColourAdjust, DeltaETextIsTheCiede2000OfTheTwoColours) {
  const TAdjustValues same{50, 10, -5, 50, 10, -5};
  EXPECT_EQ(AdjustDeltaEText(same), "DelatE 2000 : 0");
  const TAdjustValues v{50, 2.6772f, -79.7751f, 50, 0, -82.7485f};  // pair 1 of Sharma's table: 2.0425
  const std::string t = AdjustDeltaEText(v);
  ASSERT_EQ(t.rfind("DelatE 2000 : ", 0), 0u);
  // The prefix is 14 characters long, so the number starts at index 14.
  EXPECT_NEAR(std::stod(t.substr(14)), 2.0425, 1e-3);
}
