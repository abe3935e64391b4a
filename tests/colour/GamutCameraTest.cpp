/*
 * Checks how mouse drags and timed rotation move an orbiting camera, and what its view and
 * projection matrices then do to scene points. TGamutMouse remembers the last pointer position and
 * turns each new absolute position into a difference, which the pressed button applies as orbit,
 * zoom or pan. The checks read the camera back as pitch, turn and distance, or project a point by
 * hand.
 */
#include "colour/GamutCamera.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {
// Turn angles wrap at +-180 degrees.
float GamutTurnDifference(float after, float before) { return std::remainder(after - before, 360.0f); }
}  // namespace

TEST(GamutCamera, StartsWhereTheViewAimsIt) {
  const TGamutCamera c;
  // The distance to the target is sqrt(100² + 100² + 500²), about 519.6. With the target at the
  // origin, the translation in elements 12 to 14 is the target's place in eye space, straight
  // ahead along -Z.
  EXPECT_EQ(c.Position, (TScenePoint{100, 100, -500}));
  EXPECT_EQ(c.Target, (TScenePoint{0, 0, 0}));
  EXPECT_FLOAT_EQ(c.SceneScale, 2.8f);
  // The target projects to the centre of the viewport.
  const auto v = c.ViewMatrix();
  EXPECT_NEAR(v[12], 0, 1e-3);
  EXPECT_NEAR(v[13], 0, 1e-3);
  EXPECT_NEAR(v[14], -c.Distance(), 1e-2);
}

TEST(GamutCamera, LeftDragTurnsAndPitchesByMinusTheMove) {
  struct {
    int dX, dY;
  } cases[] = {{10, 0}, {0, 7}, {-25, -12}, {3, 4}};
  for (const auto& c : cases) {
    TGamutCamera camera;
    TGamutMouse mouse{200, 100};
    const float pitch = camera.Pitch(), turn = camera.Turn(), distance = camera.Distance();
    mouse.Move(camera, GamutLeftButton, 200 + c.dX, 100 + c.dY);
    // One pixel is one degree. The turn may cross +-180, for instance from 179 to -179, where the
    // plain difference is -358 and the wrapped one is 2.
    EXPECT_NEAR(GamutTurnDifference(camera.Turn(), turn), -c.dX, 1e-3) << c.dX << "," << c.dY;
    EXPECT_NEAR(camera.Pitch() - pitch, -c.dY, 1e-3) << c.dX << "," << c.dY;
    EXPECT_NEAR(camera.Distance(), distance, 1e-2);
    EXPECT_EQ(camera.Target, (TScenePoint{0, 0, 0}));
    EXPECT_EQ(mouse.LastMouseX, 200 + c.dX);
    EXPECT_EQ(mouse.LastMouseY, 100 + c.dY);
  }
}

TEST(GamutCamera, PitchStopsShortOfThePoles) {
  TGamutCamera camera;
  // Both moves ask for far more than the range allows and end just inside it. At 0 or 180 degrees
  // the camera would be directly above or below the target, where the turn angle has no meaning.
  camera.MoveAroundTarget(-500, 0);
  EXPECT_GT(camera.Pitch(), 1.0f);
  EXPECT_LT(camera.Pitch(), 2.0f);
  camera.MoveAroundTarget(1000, 0);
  EXPECT_GT(camera.Pitch(), 178.0f);
  EXPECT_LT(camera.Pitch(), 179.0f);
}

TEST(GamutCamera, MiddleDragZoomsOnlyStrictlyBetweenOneAndSix) {
  struct {
    float start;
    int dY;
    float expected;
  } cases[] = {
      {2.8f, 30, 2.5f},    // drag down zooms out
      {2.8f, -100, 3.8f},  // drag up zooms in
      {2.0f, 100, 2.0f},   // would reach 1: left
      {2.8f, 200, 2.8f},   // would go below 1: left
      {4.0f, -200, 4.0f},  // would reach 6: left
      {5.9f, -20, 5.9f},   // would pass 6: left
      {1.2f, 19, 1.01f},
  };
  for (const auto& c : cases) {
    TGamutCamera camera;
    camera.SceneScale = c.start;
    TGamutMouse mouse{0, 0};
    // The scale changes by -dY / 100: 2.8 - 30 / 100 = 2.5. A move that would reach or pass a
    // limit is dropped whole, not cut to the limit. The 5 pixels sideways have no effect.
    mouse.Move(camera, GamutMiddleButton, 5, c.dY);
    EXPECT_NEAR(camera.SceneScale, c.expected, 1e-5) << c.start << " " << c.dY;
    EXPECT_EQ(camera.Position, (TScenePoint{100, 100, -500}));
  }
}

TEST(GamutCamera, RightDragPansCameraAndTargetTogether) {
  TGamutCamera camera;
  TGamutMouse mouse{10, 10};
  mouse.Move(camera, GamutRightButton, 40, 40);
  // 30 pixels down raise both points by 2, a fifteenth of a unit per pixel, so the viewing
  // direction is kept. The 30 pixels sideways leave X alone.
  EXPECT_FLOAT_EQ(camera.Position.Y, 102);
  EXPECT_FLOAT_EQ(camera.Target.Y, 2);
  EXPECT_FLOAT_EQ(camera.Position.X, 100);
  // Moves without a button only remember the position.
  mouse.Move(camera, 0, 90, -70);
  EXPECT_FLOAT_EQ(camera.Position.Y, 102);
  EXPECT_EQ(mouse.LastMouseX, 90);
}

TEST(GamutCamera, RotationTurnsTwentyDegreesASecond) {
  TGamutCamera camera;
  const float turn = camera.Turn(), pitch = camera.Pitch();
  camera.Rotate(0.5);
  EXPECT_NEAR(GamutTurnDifference(camera.Turn(), turn), -10.0f, 1e-3);
  EXPECT_NEAR(camera.Pitch(), pitch, 1e-3);
}

TEST(GamutCamera, SceneScaleMagnifiesAndTheTargetStaysCentred) {
  // Normalised device x of a scene point.
  auto ndcX = [](const TGamutCamera& c, TScenePoint p, int w, int h) {
    const auto v = c.ViewMatrix();
    const auto m = c.ProjectionMatrix(w, h);
    float eye[4];
    // The matrices are stored by columns: element r of column c is at 4 * c + r, and the point
    // counts as having w = 1.
    for (int r = 0; r < 4; ++r) eye[r] = v[r] * p.X + v[4 + r] * p.Y + v[8 + r] * p.Z + v[12 + r];
    float clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = m[r] * eye[0] + m[4 + r] * eye[1] + m[8 + r] * eye[2] + m[12 + r] * eye[3];
    return clip[0] / clip[3];
  };
  TGamutCamera camera;
  EXPECT_NEAR(ndcX(camera, camera.Target, 842, 540), 0.0f, 1e-5);
  const float x = ndcX(camera, {12.8f, 0, 0}, 842, 540);
  // The whole a* axis lies inside the view at the start.
  EXPECT_GT(std::abs(x), 0.2f);
  EXPECT_LT(std::abs(x), 1.0f);
  camera.SceneScale = 5.6f;
  // Twice the scale gives twice the offset. The tight tolerance needs the depth to stay the same,
  // since the division by clip[3] would otherwise change as well.
  EXPECT_NEAR(ndcX(camera, {12.8f, 0, 0}, 842, 540), 2 * x, 1e-4);
}
