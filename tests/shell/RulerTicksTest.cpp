// Ruler ticks: labels far enough apart, positions from the view start,
// inverted from the far edge; the units a density unit factor names.
#include "shell/RulerTicks.h"

#include <gtest/gtest.h>

#include <optional>

TEST(RulerTicks, TicksFollowTheScaleAndTheViewStart) {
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
  // A view start past any tick index (a density near zero) gives no ticks rather than garbage.
  EXPECT_TRUE(RulerTicks(100, 1e300, 300, false).empty());
}

TEST(RulerTicks, DensityUnitFactorNamesTheUnits) {
  struct {
    long double factor;
    std::optional<TRulerUnits> known;
    TRulerUnits design;  // what the design window falls back to
  } cases[] = {
      {1, TRulerUnits::Centimetres, TRulerUnits::Centimetres},
      {0.1L, TRulerUnits::Millimetres, TRulerUnits::Millimetres},
      {0.1, TRulerUnits::Millimetres, TRulerUnits::Millimetres},  // through a double
      {2.54L, TRulerUnits::Inches, TRulerUnits::Inches},
      {7, std::nullopt, TRulerUnits::Centimetres},
      {0, std::nullopt, TRulerUnits::Centimetres},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RulerUnitsOfKnownDensityFactor(c.factor), c.known) << double(c.factor);
    EXPECT_EQ(RulerUnitsOfDensityFactor(c.factor), c.design) << double(c.factor);
  }
  EXPECT_DOUBLE_EQ(RulerUnitFactor(TRulerUnits::Millimetres), 0.1);
  EXPECT_DOUBLE_EQ(RulerUnitFactor(TRulerUnits::Inches), 2.54);
}
