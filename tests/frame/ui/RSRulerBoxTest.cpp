// The ruler box: its scale from pixels per millimetre of fabric, the spacing
// its unit chooses, and the hair line as an inversion over the painted scale.
#include "frame/ui/RSRulerBox.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

namespace {

TEST(RSRulerBox, PixelsPerMillimetreGiveDotsPerUnit) {
  struct {
    TRulerUnit units;
    double dots;
  } cases[] = {{TRulerUnit::ruMilli, 3}, {TRulerUnit::ruCenti, 30}, {TRulerUnit::ruInch, 76.2}};
  for (const auto& c : cases) {
    TRSRulerBox ruler(TRulerDir::rdTop);
    ruler.SetUnits(c.units);
    ruler.SetPixelsPerMillimetre(3);
    EXPECT_NEAR(ruler.DotPerUnit(), c.dots, 1e-9) << int(c.units);
    // A scale of nothing keeps the last one.
    ruler.SetPixelsPerMillimetre(0);
    ruler.SetPixelsPerMillimetre(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(ruler.DotPerUnit(), c.dots, 1e-9) << int(c.units);
  }
}

TEST(RSRulerBox, UnitsTakeTheirSpacingAndTheSameUnitAgainChangesNothing) {
  TRSRulerBox ruler;
  EXPECT_EQ(ruler.Units(), TRulerUnit::ruCenti);
  ruler.SetDotPerUnit(12);
  ruler.AdjustTicks();
  EXPECT_EQ(ruler.LabelFreq(), 3);
  ruler.SetViewPos(1.5);
  ruler.SetUnits(TRulerUnit::ruCenti);  // the same unit: neither the table nor a conversion
  EXPECT_EQ(ruler.LabelFreq(), 3);
  EXPECT_EQ(ruler.ViewPos(), 1.5);
  ruler.SetUnits(TRulerUnit::ruMilli);
  EXPECT_EQ(ruler.LabelFreq(), 10);
  EXPECT_EQ(ruler.Frequency(), 2);
  EXPECT_DOUBLE_EQ(ruler.UnitInCentimetres, 0.1);
  EXPECT_NEAR(ruler.ViewPos(), 15, 1e-9);
  ruler.SetUnits(TRulerUnit::ruInch);
  EXPECT_EQ(ruler.Frequency(), 0.1);
  EXPECT_DOUBLE_EQ(ruler.UnitInCentimetres, 2.54);
}

// Pixels of the grab that differ from the ruler's background.
int InkedPixels(const QImage& img) {
  const QRgb bg = img.pixel(img.width() - 1, 0);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != bg;
  return n;
}

TEST(RSRulerBox, DensityOfNothingDrawsNoTicks) {
  TRSRulerBox ruler(TRulerDir::rdTop);
  ruler.resize(200, 22);
  ruler.SetDotPerUnit(40);
  ruler.AdjustTicks();
  EXPECT_GT(InkedPixels(ruler.grab().toImage()), 0);
  ruler.SetDotPerUnit(0);
  ruler.AdjustTicks();
  EXPECT_FALSE(ruler.TicksDrawn());
  EXPECT_EQ(InkedPixels(ruler.grab().toImage()), 0);
}

TEST(RSRulerBox, HairLineMovedTwiceToOnePlaceIsDrawnOnce) {
  for (TRulerDir dir : {TRulerDir::rdTop, TRulerDir::rdBottom, TRulerDir::rdLeft, TRulerDir::rdRight}) {
    const bool horizontal = dir == TRulerDir::rdTop || dir == TRulerDir::rdBottom;
    TRSRulerBox ruler(dir);
    ruler.resize(horizontal ? QSize(200, 22) : QSize(22, 200));
    ruler.SetDotPerUnit(0);  // an empty scale: every inverted pixel shows
    ruler.AdjustTicks();
    ruler.SetHairLine(true);
    const QImage blank = ruler.grab().toImage();
    ruler.SetHairLinePos(57);
    ruler.SetHairLinePos(57);
    const QImage once = ruler.grab().toImage();
    TRulerRect r = RulerHairLineRect(dir, THairLineStyle::hlsLine, false, 57, 0, ruler.width(), ruler.height(),
                                     ruler.LabelBand());
    const QPoint inside(r.Left, r.Top);
    const QRgb bg = blank.pixel(inside);
    EXPECT_EQ(once.pixel(inside), bg ^ 0x00FFFFFFu) << int(dir);
    // Exactly the rectangle's pixels are inverted.
    EXPECT_EQ(InkedPixels(once), (r.Right - r.Left) * (r.Bottom - r.Top)) << int(dir);
    // Moving on leaves no trace at the old place.
    ruler.SetHairLinePos(120);
    EXPECT_EQ(ruler.grab().toImage().pixel(inside), bg) << int(dir);
    ruler.SetHairLinePos(-1);
    EXPECT_EQ(InkedPixels(ruler.grab().toImage()), 0) << int(dir);
  }
}

TEST(RSRulerBox, HairLineIsPaintedOnlyWhenOnAndTheBandRunsFromTheOrigin) {
  TRSRulerBox ruler(TRulerDir::rdTop);
  ruler.resize(200, 22);
  ruler.SetDotPerUnit(0);
  ruler.AdjustTicks();
  ruler.SetHairLinePos(57);
  EXPECT_EQ(InkedPixels(ruler.grab().toImage()), 0);
  ruler.SetHairLine(true);
  ruler.SetHairLineStyle(THairLineStyle::hlsRect);
  ruler.SetOrgShift(20);
  const int a = ruler.LabelBand();
  const int bandHeight = (22 - 8) - (22 - a - 1);
  EXPECT_EQ(InkedPixels(ruler.grab().toImage()), (57 - 21) * bandHeight);
  // Inverted, the band runs from the far origin back to the pointer.
  ruler.SetInverted(true);
  EXPECT_EQ(InkedPixels(ruler.grab().toImage()), (180 - 57) * bandHeight);
}

}  // namespace
