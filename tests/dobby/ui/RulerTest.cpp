// Ruler ticks: labels far enough apart, positions from the view start, inverted from the far edge.
#include "dobby/Ruler.h"

#include <gtest/gtest.h>

TEST(Ruler, TicksFollowTheScaleAndTheViewStart) {
  auto ticks = RulerTicks(100, 0.5, 300, false);
  ASSERT_FALSE(ticks.empty());
  std::vector<double> labels;
  for (const auto& t : ticks)
    if (t.Level == 0) labels.push_back(t.Position);
  ASSERT_GE(labels.size(), 2u);
  // Labels every half unit (50 pixels), the first at the view start 0.5.
  EXPECT_NEAR(labels[0], 0, 1e-9);
  EXPECT_NEAR(labels[1] - labels[0], 50, 1e-9);
  auto inverted = RulerTicks(100, 0.5, 300, true);
  EXPECT_NEAR(inverted[0].Position, 300 - ticks[0].Position, 1e-9);
  EXPECT_TRUE(RulerTicks(0, 0, 300, false).empty());
  EXPECT_EQ(RulerUnitsOfDensityFactor(0.1L), TRulerUnits::Millimetres);
  EXPECT_EQ(RulerUnitsOfDensityFactor(2.54L), TRulerUnits::Inches);
  EXPECT_EQ(RulerUnitsOfDensityFactor(1), TRulerUnits::Centimetres);
}
