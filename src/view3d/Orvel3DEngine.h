// The 3D fabric engine behind the fabric 3D view dialog, and the feed of the
// open fabric into it. The engine is part of the program (built on the 3D
// weave view), so "loading the library" always succeeds; the load and unload
// commands keep their flag and messages.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/FabricTypes.h"
#include "view3d/Fabric3DPanel.h"

class TDM;

class TOrvel3DEngine {
public:
  virtual ~TOrvel3DEngine() = default;
  virtual void Render() = 0;
  virtual void Resize(int width, int height) = 0;
  virtual void BuildFabric() = 0;
  virtual void Init(const TFabric3DPanel::TContextMaker& makeContext, int width, int height) = 0;
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) = 0;
  virtual void MouseMove(TShiftState shift, int x, int y) = 0;
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) = 0;
  virtual void SetWeave(const TWeaveMatrix& weave, int columns, int rows) = 0;
  virtual void SetWarpYarnColor(TColor colour, int index) = 0;
  virtual void SetWeftYarnColor(TColor colour, int index) = 0;
  virtual void SetSeparation(float value) = 0;
  virtual void SetLayerMode(int mode) = 0;
  virtual void SetMoving(bool moving) = 0;
  virtual void SetMissDents(const std::vector<std::int32_t>& list) = 0;
  virtual void SetWarpSequence(const std::vector<std::int32_t>& list) = 0;
  virtual void SetWeftSequence(const std::vector<std::int32_t>& list) = 0;
  virtual void SetRepeatCount(int ends, int picks) = 0;
  virtual void ShowFrontSide() = 0;
  virtual void ShowBackSide() = 0;
  virtual void RotateFabric(bool fast) = 0;
  virtual void FitZoom(int ends, int picks) = 0;
  virtual void ZoomIn() = 0;
  virtual void ZoomOut() = 0;
  virtual void SetWarpYarn(TColor colour, long double radiusA, long double radiusB, int index) = 0;
  virtual void SetWeftYarn(TColor colour, long double radiusA, long double radiusB, int index) = 0;
  virtual void SetWarpDensity(long double density) = 0;
  virtual void SetWeftDensity(long double density, int index) = 0;
  virtual void SetDenting(const std::vector<std::int32_t>& list) = 0;
  virtual void SetDensitySequence(const std::vector<std::int32_t>& list) = 0;
  virtual void SetRegulatorSequence(const std::vector<std::int32_t>& list) = 0;
  virtual void SetMeshQuality(int vertices, int segments) = 0;
  virtual void SetStartPoint(int firstEnd, int firstPick) = 0;
  virtual void SetParameters(std::int32_t a, std::int32_t b, float distance, float scale, float x, float y,
                             float separation) = 0;
};

// The engine of this program: the 3D weave view fed with the fabric's yarn
// sizes, densities and sequences.
class TFabric3DEngine : public TOrvel3DEngine {
public:
  void Render() override { View.Render(); }
  void Resize(int width, int height) override { View.Resize(width, height); }
  void BuildFabric() override;
  void Init(const TFabric3DPanel::TContextMaker& makeContext, int width, int height) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override { View.MouseDown(button, shift, x, y); }
  void MouseMove(TShiftState shift, int x, int y) override { View.MouseMove(shift, x, y); }
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override { View.MouseUp(button, shift, x, y); }
  void SetWeave(const TWeaveMatrix& weave, int columns, int rows) override { View.SetWeave(weave, columns, rows); }
  void SetWarpYarnColor(TColor colour, int index) override { View.SetWarpYarnColor(colour, index); }
  void SetWeftYarnColor(TColor colour, int index) override { View.SetWeftYarnColor(colour, index); }
  void SetSeparation(float value) override { View.SetSeparation(value); }
  void SetLayerMode(int mode) override { View.SetLayerMode(static_cast<std::uint8_t>(mode)); }
  void SetMoving(bool moving) override { View.SetMoving(moving); }
  void SetMissDents(const std::vector<std::int32_t>& list) override { MissDents = list; }
  void SetWarpSequence(const std::vector<std::int32_t>& list) override;
  void SetWeftSequence(const std::vector<std::int32_t>& list) override;
  void SetRepeatCount(int ends, int picks) override { View.SetRepeatCount(ends, picks); }
  void ShowFrontSide() override { View.ShowFrontSide(); }
  void ShowBackSide() override { View.ShowBackSide(); }
  void RotateFabric(bool fast) override { View.RotateFabric(fast); }
  void FitZoom(int ends, int picks) override { View.FitZoom(ends, picks); }
  void ZoomIn() override { View.ZoomIn(); }
  void ZoomOut() override { View.ZoomOut(); }
  void SetWarpYarn(TColor colour, long double radiusA, long double radiusB, int index) override;
  void SetWeftYarn(TColor colour, long double radiusA, long double radiusB, int index) override;
  void SetWarpDensity(long double density) override { WarpDensity = density; }
  void SetWeftDensity(long double density, int index) override;
  void SetDenting(const std::vector<std::int32_t>& list) override { Denting = list; }
  void SetDensitySequence(const std::vector<std::int32_t>& list) override;
  void SetRegulatorSequence(const std::vector<std::int32_t>& list) override { Regulator = list; }
  void SetMeshQuality(int vertices, int segments) override;
  void SetStartPoint(int firstEnd, int firstPick) override;
  void SetParameters(std::int32_t, std::int32_t, float, float, float, float, float separation) override {
    View.SetSeparation(separation);
  }

  TFabric3DPanel View;
  // Yarn radii as fed (model units are relative: the finest yarn is 1).
  std::array<long double, 16> WarpRadii{}, WeftRadii{};
  long double WarpDensity = 0;
  std::array<long double, 16> WeftDensities{};
  std::vector<std::int32_t> MissDents, Denting, Regulator;
};

// The engine library's loader: built in, so it loads whenever asked.
bool LoadOrvel3DLibrary();
void UnloadOrvel3DLibrary();
bool& Orvel3DLoaded();
// Null while the library is not loaded.
std::unique_ptr<TOrvel3DEngine> CreateOrvel3Dinstance();

// A repeat below 50 grows to the first multiple of itself above 50, so that
// small repeats still show a piece of cloth.
int Fabric3DRepeatSize(int v);
// The number of ends (or picks) the dialog shows: twice the larger repeat,
// grown as above, at most limit.
int Fabric3DRepeatLimit(int repeatA, int repeatB, int limit);
// Feeds the open fabric to the engine (the dialog's 3D view command).
void SendFabricTo3DView(TDM& dm, TOrvel3DEngine& engine, int meshVertices, int meshSegments, int repeatLimitX,
                        int repeatLimitY);
