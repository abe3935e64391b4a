// Camera moves as spherical coordinates around the target; the matrices are
// those of a look-at view and a perspective frustum.
#include "colour/GamutCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double GamutDegToRad = std::numbers::pi / 180.0;
// The camera never reaches the poles, where its up axis would be undefined.
constexpr double GamutPoleMargin = 0.025;

}  // namespace

float TGamutCamera::Distance() const {
  const double x = Position.X - Target.X, y = Position.Y - Target.Y, z = Position.Z - Target.Z;
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

// 0 is straight above the target, 90 level with it; the default position gives about 78.9.
// Distance is rounded to float, so the quotient can slip just past 1, where acos would give NaN
// without the clamp.
float TGamutCamera::Pitch() const {
  const double d = Distance();
  if (d <= 0) return 0;
  return static_cast<float>(std::acos(std::clamp((Position.Y - Target.Y) / d, -1.0, 1.0)) / GamutDegToRad);
}

// With x as the first argument the angle is 0 towards +z and 90 towards +x, matching the sine and
// cosine in MoveAroundTarget.
float TGamutCamera::Turn() const {
  return static_cast<float>(std::atan2(Position.X - Target.X, Position.Z - Target.Z) / GamutDegToRad);
}

// Converts the position to angles, adds the deltas and converts back at the same distance. A
// camera sitting on its target has no direction and stays put.
void TGamutCamera::MoveAroundTarget(float pitchDelta, float turnDelta) {
  const double d = Distance();
  if (d <= 0) return;
  const double pitch = std::clamp(Pitch() * GamutDegToRad + pitchDelta * GamutDegToRad, GamutPoleMargin,
                                  std::numbers::pi - GamutPoleMargin);
  // Needs no limit, as sine and cosine wrap round by themselves.
  const double turn = (Turn() + static_cast<double>(turnDelta)) * GamutDegToRad;
  Position = {static_cast<float>(Target.X + d * std::sin(pitch) * std::sin(turn)),
              static_cast<float>(Target.Y + d * std::cos(pitch)),
              static_cast<float>(Target.Z + d * std::sin(pitch) * std::cos(turn))};
}

bool TGamutCamera::ZoomBy(float dY) {
  // Starting from 2.8, a dY of 20 gives 2.6. A step beyond the limits is refused whole rather than
  // cut: from 1.1 the same move would give 0.9, and the scale stays at 1.1.
  const float scale = SceneScale - dY / 100.0f;
  if (!(scale > 1.0f && scale < 6.0f)) return false;
  SceneScale = scale;
  return true;
}

// Moving both points by the same amount keeps distance, pitch and turn as they were.
void TGamutCamera::PanBy(float dY) {
  Position.Y += dY / 15.0f;
  Target.Y += dY / 15.0f;
}

std::array<float, 16> TGamutCamera::ViewMatrix() const {
  // f: towards the target; s = f x up; u = s x f.
  double f[3] = {Target.X - Position.X, Target.Y - Position.Y, Target.Z - Position.Z};
  const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  // Without a viewing direction the identity is returned, which avoids dividing by zero.
  if (fl <= 0) return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (double& c : f) c /= fl;
  double s[3] = {-f[2], 0, f[0]};  // f x (0, 1, 0)
  const double sl = std::sqrt(s[0] * s[0] + s[2] * s[2]);
  // The length is 0 only when looking straight up or down; the x axis then serves as the side
  // vector.
  if (sl > 0) {
    s[0] /= sl;
    s[2] /= sl;
  } else {
    s[0] = 1;
  }
  // Already of unit length, since s and f are perpendicular unit vectors.
  const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  const double e[3] = {Position.X, Position.Y, Position.Z};
  auto dot = [&e](const double* v) { return v[0] * e[0] + v[1] * e[1] + v[2] * e[2]; };
  // Each group of four is a column. The last one moves the camera to the origin, and f is negated
  // because the view looks along -z.
  std::array<double, 16> m = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0,
                              -dot(s), -dot(u), dot(f), 1};
  std::array<float, 16> out{};
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(m[i]);
  return out;
}

std::array<float, 16> TGamutCamera::ProjectionMatrix(int width, int height) const {
  // A viewport of zero size counts as one pixel, so the divisions below stay defined.
  const double w = std::max(width, 1), h = std::max(height, 1);
  const double nearPlane = 1.0, farPlane = nearPlane + DepthOfView;
  // Half extents on the near plane: the focal length in pixels at 96 per inch.
  const double perPixel = 25.4 / (4.0 * 96.0 * std::max(FocalLength, 1.0f) * std::max(SceneScale, 0.01f));
  // The extents grow with the viewport, so a larger window shows more instead of magnifying. With
  // the default focal length and scale, 800 pixels give xmax of about 0.0378 and m[0] of about
  // 26.5.
  const double xmax = nearPlane * w * perPixel, ymax = nearPlane * h * perPixel;
  std::array<float, 16> m{};
  m[0] = static_cast<float>(nearPlane / xmax);
  m[5] = static_cast<float>(nearPlane / ymax);
  m[10] = static_cast<float>(-(farPlane + nearPlane) / (farPlane - nearPlane));
  // Copies -z into w, which makes the later division by w shrink distant points.
  m[11] = -1;
  m[14] = static_cast<float>(-2 * farPlane * nearPlane / (farPlane - nearPlane));
  return m;
}

void TGamutMouse::Move(TGamutCamera& camera, unsigned buttons, int x, int y) {
  const int dX = x - LastMouseX, dY = y - LastMouseY;
  // The buttons are tested separately, so holding two applies both rules to the same move.
  if (buttons & GamutLeftButton) camera.MoveAroundTarget(static_cast<float>(-dY), static_cast<float>(-dX));
  if (buttons & GamutMiddleButton) camera.ZoomBy(static_cast<float>(dY));
  if (buttons & GamutRightButton) camera.PanBy(static_cast<float>(dY));
  // Updated even with no button held, so that a later press does not start with a jump.
  LastMouseX = x;
  LastMouseY = y;
}
