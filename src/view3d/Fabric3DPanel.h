// The 3D weave view: a small woven sample drawn as yarn tubes, turned with
// the left mouse button, zoomed with the right one and panned with the
// middle one. While the user drags, a line sketch through the control points
// stands in for the tubes. It draws through the GL call table into the
// context its host gives it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "imaging/zview/ZViewTypes.h"
#include "view3d/GLCallTable.h"
#include "view3d/Tissu.h"


class TFabric3DPanel {
public:
  // Makes the rendering context on the host (installing the GL call table
  // first); null when the platform makes none.
  using TContextMaker = std::function<std::unique_ptr<T3DRenderingContext>()>;

  TFabric3DPanel();
  ~TFabric3DPanel();

  void Init(const TContextMaker& makeContext, int width, int height);
  void Resize(int width, int height);
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TShiftState shift, int x, int y);
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void BuildFabric();
  void Render();
  // Render's model-view transform and the depths its projection keeps.
  TEyeFrame EyeFrame() const;
  static constexpr double FieldOfView = 45, NearDepth = 0.5, FarDepth = 2000;
  // picks rows of ends cells, 1 where the warp is up.
  void SetWeave(const TWeaveMatrix& weave, int ends, int picks);
  // colour as 0x00BBGGRR.
  void SetWarpYarnColor(std::uint32_t colour, int index);
  void SetWeftYarnColor(std::uint32_t colour, int index);
  void SetSeparation(float value) { Separation = value; }
  void SetLayerMode(std::uint8_t mode) { LayerSetting = mode; }
  void SetMoving(bool moving) { Moving = moving; }
  void SetWarpColorIndices(const std::vector<std::int32_t>& indices, int count);
  void SetWeftColorIndices(const std::vector<std::int32_t>& indices, int count);
  void SetRepeatCount(int ends, int picks) {
    WarpShown = ends;
    WeftShown = picks;
  }
  void ShowFrontSide();
  void ShowBackSide();
  void RotateFabric(bool fast);
  void FitZoomToCounts() { FitZoom(WarpShown, WeftShown); }
  void FitZoom(int ends, int picks);
  void ZoomIn();
  void ZoomOut();

  int Width = 0, Height = 0;
  std::unique_ptr<T3DRenderingContext> Context;
  TWeaveMatrix Weave;
  std::vector<std::uint8_t> WarpColorIdx, WeftColorIdx;
  TYarnLayout Layout;
  TPileSettings Pile;
  TYarnRecords WarpProps, WeftProps;
  float Separation = 3.0f;
  int WeaveEnds = 4, WeavePicks = 4;
  int StartEnd = 0, StartPick = 0;
  std::unique_ptr<TTissu> Tissu;
  int Sides = 8, Subdivisions = 10;
  int LayerMode = 0;
  std::uint8_t LayerSetting = 0;
  int WarpShown = 8, WeftShown = 8;
  bool Moving = false;
  int ViewXMin = 0, ViewXMax = 0, ViewYMin = 0, ViewYMax = 0;
  int DragStartX = 0, DragStartY = 0, LastX = 0, LastY = 0;
  double AngleX = -90, AngleY = 0, AngleZ = 0;
  double PanX = 0, PanY = 0, Distance = -1;
  bool Initialised = false;

private:
  void SetDefaults();
  void SetupFabricLighting();
  void RecentreWindow();
  void DrawSketch();
  void BuildSketch();
  // Calls yarn with each sketched warp's (or weft's) colour, then segment with
  // each of its control-point segments and whether it lies inside the window.
  void VisitSketch(bool wefts, const std::function<void(const std::array<float, 4>&)>& yarn,
                   const std::function<void(const TModelPoint&, const TModelPoint&, bool)>& segment) const;

  // The sketch in a buffer, remade when what it shows changes.
  struct TSketchKey {
    const TTissu* Tissu = nullptr;
    int Generation = 0;
    int ViewXMin = 0, ViewXMax = 0, ViewYMin = 0, ViewYMax = 0;
    std::vector<std::uint8_t> WarpColorIdx, WeftColorIdx;
    std::array<std::array<float, 4>, 16> WarpColours{}, WeftColours{};
    bool operator==(const TSketchKey&) const = default;
  };
  TYarnMesh sketch_{false};
  std::optional<TSketchKey> sketchKey_;
};
