/*
 * Checks three small parts of the 3D view: arithmetic on model points, the reversal of pixel rows
 * in place, and the presenting of the current rendering context. The context test uses a counting
 * context that makes itself current when constructed and withdraws when destroyed, so leaving its
 * block is what ends the presenting.
 */
#include "view3d/GLCallTable.h"

#include <gtest/gtest.h>

#include "GLRecorder.h"
#include "view3d/ModelPoint.h"

TEST(ModelPoint, VectorHelpersAndTheNullVector) {
  // A zero vector has no direction, so it comes back unchanged instead of as NaN from a division
  // by 0.
  EXPECT_EQ(ModelPointNormalize(MakeModelPoint(0, 0, 0)), MakeModelPoint(0, 0, 0));
  const TModelPoint n = ModelPointNormalize(MakeModelPoint(3, 0, 4));
  EXPECT_DOUBLE_EQ(n.x, 0.6);
  EXPECT_DOUBLE_EQ(n.z, 0.8);
  EXPECT_EQ(ModelPointCross(MakeModelPoint(1, 0, 0), MakeModelPoint(0, 1, 0)), MakeModelPoint(0, 0, 1));
  EXPECT_EQ(ModelPointCross(MakeModelPoint(0, 1, 0), MakeModelPoint(1, 0, 0)), MakeModelPoint(0, 0, -1));
  EXPECT_DOUBLE_EQ(ModelPointDistance(MakeModelPoint(1, 1, 1), MakeModelPoint(4, 5, 1)), 5.0);
  EXPECT_EQ(ModelPointSub(MakeModelPoint(1, 2, 3), MakeModelPoint(3, 2, 1)), MakeModelPoint(-2, 0, 2));
  EXPECT_TRUE(ModelPointIsNull(ModelPointScale(MakeModelPoint(1, 2, 3), 0)));
}

// glReadPixels rows run bottom-up; a bitmap's run top-down. The middle row
// of an odd height stays.
TEST(GLReadBack, RowsAreTurnedUpsideDownInPlace) {
  for (int height : {0, 1, 2, 3, 4}) {
    std::vector<std::uint8_t> pixels, expected;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 5; ++x) pixels.push_back(std::uint8_t(10 * y + x));
    for (int y = height - 1; y >= 0; --y)
      for (int x = 0; x < 5; ++x) expected.push_back(std::uint8_t(10 * y + x));
    FlipRows(pixels.data(), 5, height);
    EXPECT_EQ(pixels, expected) << height;
  }
}

TEST(RenderingContext, PresentsOnlyAContextThatIsCurrentAndStillExists) {
  // The pointer is shared state; clearing it keeps an earlier test's context out of the first
  // expectation.
  CurrentRenderingContext() = nullptr;
  EXPECT_FALSE(PresentCurrentContext());
  int presents = 0;
  {
    TCountingContext context(&presents);
    EXPECT_TRUE(PresentCurrentContext());
    EXPECT_EQ(presents, 1);
  }
  // A freed context is no longer presented.
  EXPECT_FALSE(PresentCurrentContext());
  EXPECT_EQ(presents, 1);
}
