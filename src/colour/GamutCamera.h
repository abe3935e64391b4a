// The camera of the gamut view and the rules by which the mouse and the
// rotation timer move it: it circles its target, zooms by the scene scale
// and pans up and down together with the target.
#pragma once

#include <array>

#include "colour/GamutSolid.h"

class TGamutCamera {
public:
  TScenePoint Position{100, 100, -500};
  TScenePoint Target{0, 0, 0};
  float SceneScale = 2.8f;
  float FocalLength = 500;
  float DepthOfView = 1000;

  // Circles the target: pitch changes the angle from the up axis (clamped
  // short of the poles), turn the angle around it; degrees.
  void MoveAroundTarget(float pitchDelta, float turnDelta);
  // scale - dY/100, applied only strictly between 1 and 6; true when applied.
  bool ZoomBy(float dY);
  // Camera and target both move up by dY/15.
  void PanBy(float dY);
  // One step of the automatic rotation over dt seconds.
  void Rotate(double dt) { MoveAroundTarget(0, static_cast<float>(-20.0 * dt)); }

  // Degrees between the up axis and the target-to-camera direction.
  float Pitch() const;
  // Degrees of the target-to-camera direction around the up axis (from +z towards +x).
  float Turn() const;
  float Distance() const;

  // Column-major 4 x 4 matrices for the viewer. The field of view follows
  // the viewport in pixels (96 per inch) and the focal length, narrowed by
  // the scene scale.
  std::array<float, 16> ViewMatrix() const;
  std::array<float, 16> ProjectionMatrix(int width, int height) const;
};

enum TGamutMouseButton : unsigned { GamutLeftButton = 1, GamutMiddleButton = 2, GamutRightButton = 4 };

// Mouse moves over the viewer: each held button applies its rule to the
// move since the last event.
struct TGamutMouse {
  int LastMouseX = 0, LastMouseY = 0;
  void Move(TGamutCamera& camera, unsigned buttons, int x, int y);
};
