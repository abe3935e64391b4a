#include "view3d/Fil.h"

#include <gtest/gtest.h>

#include "YarnFixtures.h"

// Four control points give one Hermite segment; with 3 subdivisions its
// middle point is at s = 0.5: h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125.
TEST(Interpolate, OneSegmentGivesSubdivisionsPlusTwoPointsThroughTheControlPoints) {
  auto y = WarpWithPoints({{0, 2, 30}, {0, 0, 20}, {0, 1, 10}, {0, 0, 0}}, {1.5f, 1.5f, 1.5f, 1.5f}, {}, 3);
  y->Interpolate();
  ASSERT_EQ(y->PathCount, 5);
  EXPECT_EQ(y->Path[0], y->ControlPoints[0]);
  EXPECT_EQ(y->Path[1], y->ControlPoints[1]);
  EXPECT_EQ(y->Path[3], y->ControlPoints[2]);
  EXPECT_EQ(y->Path[4], y->ControlPoints[3]);
  // Tangents lose their slope: (0, 0, -15) at both ends.
  EXPECT_DOUBLE_EQ(y->Path[2].y, 0.5);
  EXPECT_DOUBLE_EQ(y->Path[2].z, 15.0);

  auto y10 = WarpWithPoints(std::vector<TModelPoint>(4), {1, 1, 1, 1}, {}, 10);
  y10->ControlPoints = StraightWarp();
  y10->Interpolate();
  EXPECT_EQ(y10->PathCount, 12);
}

TEST(Interpolate, TensionMarkersZeroAndMinusTenShapeTheTangents) {
  struct Case {
    double firstHeight;
    float tension;
    double y, z;
  } cases[] = {
      {2, 0.0f, 0.375, 16.25},     // half the chord (0, -1, -5), slope kept
      {2, -10.0f, 0.0, 16.875},    // twice the chord (0, -4, -20), z flattened
      {0, -10.0f, 0.75, 16.875},   // a level chord: twice the next one, (0, 2, 0)
  };
  for (const auto& c : cases) {
    auto y = WarpWithPoints({{0, c.firstHeight, 30}, {0, 0, 20}, {0, 1, 10}, {0, 0, 0}}, {1.5f, c.tension, 1.5f, 1.5f},
                            {}, 3);
    y->Interpolate();
    EXPECT_NEAR(y->Path[2].y, c.y, 1e-12) << c.tension;
    EXPECT_NEAR(y->Path[2].z, c.z, 1e-12) << c.tension;
  }
}

TEST(Interpolate, WindowMarksTheDrawnStretchAndKeepsFirstDrawnWhenNothingLiesBeyond) {
  auto y = WarpWithPoints(StraightWarp(), {1.5f, 1.5f, 1.5f, 1.5f}, {}, 3, 8, -100, 12);
  y->Interpolate();
  EXPECT_EQ(y->FirstDrawn, 2);  // z = 15 is the last curve point above 12
  EXPECT_EQ(y->LastDrawn, 4);   // the final point lies above the low edge

  auto inside = WarpWithPoints(StraightWarp(), {1.5f, 1.5f, 1.5f, 1.5f}, {}, 3);
  inside->FirstDrawn = 7;
  inside->Interpolate();
  EXPECT_EQ(inside->FirstDrawn, 7);

  auto below = WarpWithPoints(StraightWarp(), {1.5f, 1.5f, 1.5f, 1.5f}, {}, 3, 8, 25, 100);
  below->Interpolate();
  EXPECT_EQ(below->LastDrawn, 1);  // point 1 is the first below the low edge
}

TEST(Interpolate, TooFewControlPointsGiveNoPath) {
  auto y = WarpWithPoints({{0, 0, 1}, {0, 0, 0}, {0, 0, -1}}, {1, 1, 1});
  y->Interpolate();
  EXPECT_EQ(y->PathCount, 0);
}

// The mesh's size is taken from the window alone: the same path length and
// drawn stretch as the whole interpolation, for warps and wefts, with the
// tension markers, whatever the window cuts.
TEST(Interpolate, TheWindowAloneGivesTheCountsOfTheWholePath) {
  const std::vector<TModelPoint> curved = {{1, 2, 30}, {0, 0, 20}, {-1, 1, 10}, {0, 0, 0}, {2, 1.5, -10}, {0, 0, -20}};
  const struct {
    bool warp;
    std::vector<float> tensions;
    int low, high;
  } cases[] = {{true, {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f}, -100, 100}, {true, {1.5f, 0, -10, 1.5f, 0, 1.5f}, -7, 12},
               {false, {1.5f, -10, 0, 1.5f, -10, 1.5f}, -1, 1}, {false, {0.7f, 1.2f, 0, 0, 1.5f, 1.5f}, 25, 100},
               {true, {1.5f, 1.5f, 1.5f}, -100, 100}};
  for (const auto& c : cases) {
    for (int subdivisions : {3, 10}) {
      SCOPED_TRACE(testing::Message() << (c.warp ? "warp" : "weft") << " " << c.low << ".." << c.high << " in "
                                      << subdivisions);
      auto make = [&] {
        auto y = std::make_unique<TFilNormal>(TProprieteFil{}, 6, subdivisions, 8, TestTables(), c.warp, c.low, c.high);
        y->ControlPoints = curved;
        if (!c.warp)
          for (auto& p : y->ControlPoints) std::swap(p.x, p.z);
        y->Tensions = c.tensions;
        y->ControlPointCount = 6;
        y->FirstDrawn = 3;  // kept where nothing lies beyond the window
        y->LastDrawn = 5;
        return y;
      };
      auto whole = make(), window = make();
      whole->Interpolate();
      window->InterpolateWindow();
      EXPECT_TRUE(window->Path.empty());
      EXPECT_EQ(window->PathCount, whole->PathCount);
      EXPECT_EQ(window->FirstDrawn, whole->FirstDrawn);
      EXPECT_EQ(window->LastDrawn, whole->LastDrawn);
    }
  }
}
