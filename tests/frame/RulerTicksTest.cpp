// Ruler scale: spacing chosen per unit, tick positions from the view start,
// inverted from the far edge, the hair line's rectangles, and the units a
// density unit factor names.
#include "frame/RulerTicks.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

// The view start of 0.5 is no multiple of 0.2, so the first tick is the next multiple, 0.6, and
// lies (0.6 - 0.5) x 100 = 10 pixels in.
TEST(RulerTicks, TicksFollowTheSpacingAndTheViewStart) {
  // Ticks every 0.2 units, labels every unit, 100 pixels a unit, from 0.5 units.
  const TRulerSpacing spacing{1, 0.2, true};
  auto ticks = RulerTicks(100, 0.5, 300, false, spacing);
  ASSERT_FALSE(ticks.empty());
  EXPECT_NEAR(ticks[0].Position, 10, 1e-9);  // 0.6 units
  EXPECT_NEAR(ticks[1].Position - ticks[0].Position, 20, 1e-9);
  // 300 pixels at 100 a unit show 0.5 to 3.5, which holds the labels 1, 2 and 3. They are compared
  // exactly, so a label value may carry no rounding error from adding up steps of 0.2.
  std::vector<double> labels;
  for (const auto& t : ticks)
    if (t.Level == 0) labels.push_back(t.Value);
  EXPECT_EQ(labels, (std::vector<double>{1, 2, 3}));
  auto inverted = RulerTicks(100, 0.5, 300, true, spacing);
  // Inverting mirrors the position about the ruler's length: 10 becomes 290.
  EXPECT_NEAR(inverted[0].Position, 300 - ticks[0].Position, 1e-9);
  EXPECT_TRUE(RulerTicks(0, 0, 300, false, spacing).empty());
  EXPECT_TRUE(RulerTicks(100, 0, 300, false, {1, 0.2, false}).empty());
  // A view start past any tick index (a density near zero) gives no ticks rather than garbage.
  EXPECT_TRUE(RulerTicks(100, 1e300, 300, false, spacing).empty());
}

// Below 30 pixels a unit, centimetres and inches take 30 / dots + 0.5, rounded, as the label step,
// which keeps labels at least 30 pixels apart in these cases: 12 dots give a step of 3, or 36
// pixels. Millimetres use 3 / dots + 0.5 and multiply by 10. Ticks are a fifth of the label step,
// or a tenth for inches.
TEST(RulerTicks, EachUnitChoosesItsSpacingFromThePixelsAUnit) {
  struct {
    TRulerUnit unit;
    double dots, label, tick;
  } cases[] = {
      {TRulerUnit::ruCenti, 12, 3, 0.6},   // Round(3) = 3
      {TRulerUnit::ruCenti, 15, 2, 0.4},   // Round(2.5) = 2: halves go to the even one
      {TRulerUnit::ruCenti, 10, 4, 0.8},   // Round(3.5) = 4
      {TRulerUnit::ruCenti, 30, 1, 0.2},
      {TRulerUnit::ruCenti, 300, 1, 0.2},
      {TRulerUnit::ruInch, 12, 3, 0.3},
      {TRulerUnit::ruInch, 15, 2, 0.2},
      {TRulerUnit::ruInch, 76.2, 1, 0.1},
      {TRulerUnit::ruMilli, 2, 20, 4},     // Round(2) x 10
      {TRulerUnit::ruMilli, 1.2, 30, 6},   // 3 / 1.2 + 0.5 = 3
      {TRulerUnit::ruMilli, 1, 40, 8},     // Round(3.5) = 4
      {TRulerUnit::ruMilli, 3, 10, 2},
      {TRulerUnit::ruMilli, 20, 10, 2},
  };
  for (const auto& c : cases) {
    TRulerSpacing s = RulerAdjustTicks(c.unit, c.dots, {});
    EXPECT_TRUE(s.Drawable);
    EXPECT_DOUBLE_EQ(s.LabelFreq, c.label) << int(c.unit) << " " << c.dots;
    EXPECT_NEAR(s.Frequency, c.tick, 1e-12) << int(c.unit) << " " << c.dots;
  }
  // Other units keep the spacing they have.
  TRulerSpacing kept{7, 0.5, true};
  TRulerSpacing s = RulerAdjustTicks(TRulerUnit::ruMeter, 12, kept);
  EXPECT_EQ(s.LabelFreq, 7);
  EXPECT_EQ(s.Frequency, 0.5);
}

TEST(RulerTicks, ADensityOfNothingDrawsNoTicks) {
  // NaN fails every ordered comparison, so a plain test for zero or less would let it through;
  // infinity is above zero and needs its own refusal too.
  for (double d : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    for (TRulerUnit u : {TRulerUnit::ruCenti, TRulerUnit::ruInch, TRulerUnit::ruMilli}) {
      TRulerSpacing s = RulerAdjustTicks(u, d, {});
      EXPECT_FALSE(s.Drawable) << d;
      // A density of 10 is drawable in itself, so the empty result comes from the Drawable flag
      // alone.
      EXPECT_TRUE(RulerTicks(10, 0, 300, false, s).empty());
      // The next real density brings them back.
      EXPECT_TRUE(RulerAdjustTicks(u, 40, s).Drawable);
    }
}

// Spacing and centimetres per unit are carried from call to call, so the kilometre step can show
// that an unsupported unit leaves both at their inch values.
TEST(RulerTicks, UnitsStartWithTheirOwnSpacingAndConvertLengths) {
  double cm = 0;
  TRulerSpacing s = RulerUnitSpacing(TRulerUnit::ruMilli, {}, &cm);
  EXPECT_EQ(s.LabelFreq, 10);
  EXPECT_EQ(s.Frequency, 2);
  EXPECT_DOUBLE_EQ(cm, 0.1);
  s = RulerUnitSpacing(TRulerUnit::ruInch, s, &cm);
  EXPECT_EQ(s.LabelFreq, 1);
  EXPECT_EQ(s.Frequency, 0.1);
  EXPECT_DOUBLE_EQ(cm, 2.54);
  s = RulerUnitSpacing(TRulerUnit::ruKilo, s, &cm);  // unchanged
  EXPECT_EQ(s.Frequency, 0.1);
  EXPECT_DOUBLE_EQ(cm, 2.54);
  // Lengths convert through centimetres: 2 cm / 0.1 cm per millimetre = 20. Pixels also need a
  // density, here 96 to the inch.
  EXPECT_NEAR(double(RulerConvertLength(2, TRulerUnit::ruCenti, TRulerUnit::ruMilli)), 20, 1e-12);
  EXPECT_NEAR(double(RulerConvertLength(2.54L, TRulerUnit::ruCenti, TRulerUnit::ruInch)), 1, 1e-12);
  EXPECT_NEAR(double(RulerConvertLength(1, TRulerUnit::ruMeter, TRulerUnit::ruKilo)), 0.001, 1e-15);
  EXPECT_NEAR(double(RulerConvertLength(1, TRulerUnit::ruInch, TRulerUnit::ruPixel, 96)), 96, 1e-9);
}

TEST(RulerTicks, HairLineRectanglesOfEveryDirectionAndStyle) {
  // A 200 x 30 ruler, position 50, origin 10, label band 20.
  using D = TRulerDir;
  using S = THairLineStyle;
  // The line style is one pixel thick and ends at the position, 49 to 50. The rect style runs from
  // just past the origin, 11, to 50. Inverted, it starts at the length less the origin, 200 - 10 =
  // 190 across or 30 - 10 = 20 down, so its left edge may lie beyond its right one; the rectangle
  // is not put in order.
  struct {
    D dir;
    S style;
    bool inverted;
    TRulerRect rect;
  } cases[] = {
      {D::rdTop, S::hlsLine, false, {49, 9, 50, 22}},      {D::rdTop, S::hlsRect, false, {11, 9, 50, 22}},
      {D::rdTop, S::hlsRect, true, {190, 9, 50, 22}},      {D::rdTop, S::hlsLine, true, {49, 9, 50, 22}},
      {D::rdBottom, S::hlsLine, false, {49, 8, 50, 20}},   {D::rdBottom, S::hlsRect, false, {11, 8, 50, 21}},
      {D::rdBottom, S::hlsRect, true, {190, 8, 50, 21}},   {D::rdLeft, S::hlsLine, false, {180, 49, 192, 50}},
      {D::rdLeft, S::hlsRect, false, {180, 11, 192, 50}},  {D::rdLeft, S::hlsRect, true, {180, 20, 192, 50}},
      {D::rdRight, S::hlsLine, false, {8, 49, 20, 50}},    {D::rdRight, S::hlsRect, false, {8, 11, 20, 50}},
      {D::rdRight, S::hlsRect, true, {8, 20, 20, 50}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RulerHairLineRect(c.dir, c.style, c.inverted, 50, 10, 200, 30, 20), c.rect)
        << int(c.dir) << " " << int(c.style) << " " << c.inverted;
}

TEST(RulerTicks, DensityUnitFactorNamesTheUnits) {
  // 0.1 passed through a double differs from 0.1L where long double is wider, so the match needs a
  // tolerance. An unknown factor gives no unit in one function and centimetres in the other.
  struct {
    long double factor;
    std::optional<TRulerUnit> known;
    TRulerUnit design;  // what the design window falls back to
  } cases[] = {
      {1, TRulerUnit::ruCenti, TRulerUnit::ruCenti},
      {0.1L, TRulerUnit::ruMilli, TRulerUnit::ruMilli},
      {0.1, TRulerUnit::ruMilli, TRulerUnit::ruMilli},  // through a double
      {2.54L, TRulerUnit::ruInch, TRulerUnit::ruInch},
      {7, std::nullopt, TRulerUnit::ruCenti},
      {0, std::nullopt, TRulerUnit::ruCenti},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RulerUnitsOfKnownDensityFactor(c.factor), c.known) << double(c.factor);
    EXPECT_EQ(RulerUnitsOfDensityFactor(c.factor), c.design) << double(c.factor);
  }
  // The factor is the number of centimetres in one unit.
  EXPECT_DOUBLE_EQ(RulerUnitFactor(TRulerUnit::ruMilli), 0.1);
  EXPECT_DOUBLE_EQ(RulerUnitFactor(TRulerUnit::ruInch), 2.54);
}
