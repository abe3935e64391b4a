// The ruler widget: its scale from pixels per millimetre of fabric and the
// hair line painted only when it is on.
#include "shell/ui/Ruler.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

namespace {

TEST(Ruler, PixelsPerMillimetreGiveDotsPerUnit) {
  struct {
    TRulerUnits units;
    double dots;
  } cases[] = {{TRulerUnits::Millimetres, 3}, {TRulerUnits::Centimetres, 30}, {TRulerUnits::Inches, 76.2}};
  for (const auto& c : cases) {
    TRuler ruler(Qt::Horizontal);
    ruler.Units = c.units;
    ruler.SetPixelsPerMillimetre(3);
    EXPECT_NEAR(ruler.DotPerUnit(), c.dots, 1e-9) << int(c.units);
    // A scale of nothing keeps the last one.
    ruler.SetPixelsPerMillimetre(0);
    ruler.SetPixelsPerMillimetre(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(ruler.DotPerUnit(), c.dots, 1e-9) << int(c.units);
  }
}

TEST(Ruler, HairLineIsPaintedOnlyWhenOn) {
  for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
    TRuler ruler(o);
    ruler.resize(o == Qt::Horizontal ? QSize(200, 22) : QSize(22, 200));
    ruler.SetHairLinePos(57);
    const QPoint at = o == Qt::Horizontal ? QPoint(57, 1) : QPoint(1, 57);
    EXPECT_NE(ruler.grab().toImage().pixelColor(at), QColor(Qt::red)) << int(o);
    ruler.HairLine = true;
    EXPECT_EQ(ruler.grab().toImage().pixelColor(at), QColor(Qt::red)) << int(o);
    ruler.SetHairLinePos(-1);
    EXPECT_NE(ruler.grab().toImage().pixelColor(at), QColor(Qt::red)) << int(o);
  }
}

}  // namespace
