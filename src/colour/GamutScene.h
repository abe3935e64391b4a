// What the gamut view shows, without a display: the two solids, the axes,
// the two markers, the spheres of a colour list's points, the axis labels,
// the background and the camera. The viewer only draws this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "colour/ColorLib.h"
#include "colour/ColourTypes.h"
#include "colour/GamutCamera.h"
#include "colour/GamutSolid.h"

// The gamut view's language (1-based, as the translation store counts),
// set by the data module whenever the program's language changes.
extern int GamutViewLanguage;

struct TGamutSphere {
  TScenePoint Position;
  float Radius = 0.1f;
  TGamutColour Colour{0.8f, 0.8f, 0.8f, 1.0f};
  bool Visible = true;
};

struct TGamutLine {
  TScenePoint From, To;
  float Width = 3;
};

// A flat text in a vertical plane; Turn (degrees around the up axis) makes
// the second copy of each label readable from the other side.
struct TGamutLabel {
  std::string Text;
  TScenePoint Position;
  float Turn = 0;
};

inline constexpr int GamutLabelFontPixels = 32;
inline constexpr float GamutLabelScale = 0.02f;

struct TGamutScene {
  TGamutMesh Solid1, Solid2;
  bool Wireframe1 = false, Wireframe2 = false;
  std::vector<TGamutLine> Axes;  // given their end points by the first build
  TGamutSphere Marker1{{}, 0.5f * 0.3f, {0, 1, 0, 1}, false};
  TGamutSphere Marker2{{}, 0.5f * 0.3f, {1, 0, 0, 1}, false};
  TTabLabSingleValue LibraryPoints;
  std::vector<TGamutSphere> LibrarySpheres;
  std::vector<TGamutLabel> Labels = GamutAxisLabels();
  std::uint32_t Background = 0x000000;  // 0xRRGGBB
  TGamutCamera Camera;

  static std::vector<TGamutLabel> GamutAxisLabels();

  // BuildGamutSolid into Solid1 or Solid2; the first build of either sets the axes.
  TGamutBuildResult BuildSolid(const TCMProfile* profile, int solid, float opacity);
  void ShowMarker1(float L, float a, float b) { ShowMarker(Marker1, L, a, b); }
  void ShowMarker2(float L, float a, float b) { ShowMarker(Marker2, L, a, b); }
  // Replaces the points by those of the list, one sphere of radius 0.1 each.
  void SetLibraryPoints(const TColorLibList& list);
  void ClearLibraryPoints();
  int LibraryCount() const { return static_cast<int>(LibrarySpheres.size()); }

private:
  static void ShowMarker(TGamutSphere& marker, float L, float a, float b);
};
