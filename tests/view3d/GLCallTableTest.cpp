#include "view3d/GLCallTable.h"

#include <gtest/gtest.h>

#include "GLRecorder.h"
#include "view3d/ModelPoint.h"

TEST(ModelPoint, VectorHelpersAndTheNullVector) {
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

// glReadPixels rows run bottom-up in R, G, B, A; a bitmap's run top-down in B, G, R.
TEST(GLReadBack, RgbaRowsComeOutTheRightWayUpWithRedAndBlueSwapped) {
  const std::uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8,  // p0 p1: first row read
                               9, 10, 11, 12, 13, 14, 15, 16};
  TGLBitmap b32{2, 2, 4, std::vector<std::uint8_t>(16, 0)};
  CopyRgbaToBitmap(rgba, 2, 2, b32);
  EXPECT_EQ(b32.Pixels, (std::vector<std::uint8_t>{11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}));
  TGLBitmap b24{2, 2, 3, std::vector<std::uint8_t>(12, 0)};
  CopyRgbaToBitmap(rgba, 2, 2, b24);
  EXPECT_EQ(b24.Pixels, (std::vector<std::uint8_t>{11, 10, 9, 15, 14, 13, 3, 2, 1, 7, 6, 5}));
  TGLBitmap b8{2, 2, 1, std::vector<std::uint8_t>(4, 77)};
  CopyRgbaToBitmap(rgba, 2, 2, b8);
  EXPECT_EQ(b8.Pixels, std::vector<std::uint8_t>(4, 77));
  const std::uint8_t rgb[] = {1, 2, 3, 4, 5, 6};  // one column, two rows
  TGLBitmap c24{1, 2, 3, std::vector<std::uint8_t>(6, 0)};
  CopyRgbToBitmap(rgb, 1, 2, c24);
  EXPECT_EQ(c24.Pixels, (std::vector<std::uint8_t>{6, 5, 4, 3, 2, 1}));
}

TEST(RenderingContext, PresentsOnlyAContextThatIsCurrentAndStillExists) {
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
