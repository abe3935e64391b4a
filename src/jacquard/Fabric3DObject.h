// What the weave editor asks of the 3D fabric view: an object drawn on a host
// panel, given a weave matrix, yarn colours and orders, and view settings.
// The 3D views implement it; tests use a recording fake.
#pragma once

#include <cstdint>
#include <vector>

#include "document/FabricTypes.h"

class TFabric3DObject {
public:
  virtual ~TFabric3DObject() = default;

  // window: the host panel's native handle.
  virtual void Init(std::uintptr_t window, int width, int height) = 0;
  virtual void Resize(int width, int height) = 0;
  virtual void MouseDown(int button, int shift, int x, int y) = 0;
  virtual void MouseMove(int shift, int x, int y) = 0;
  virtual void MouseUp(int button, int shift, int x, int y) = 0;
  // height rows of width cells, row 0 pick 1; 1 warp up, 0 weft up.
  virtual void SetWeave(const std::vector<std::uint8_t>& matrix, int width, int height) = 0;
  // Slots 0 to 15.
  virtual void SetWarpYarnColor(TColor colour, int index) = 0;
  virtual void SetWeftYarnColor(TColor colour, int index) = 0;
  // The yarn slot of each end and each pick, repeated.
  virtual void SetWarpColorIndices(const std::vector<std::int32_t>& indices, int count) = 0;
  virtual void SetWeftColorIndices(const std::vector<std::int32_t>& indices, int count) = 0;
  virtual void SetRepeatCount(int x, int y) = 0;
  virtual void FitZoom(int columns, int rows) = 0;
  virtual void SetSeparation(float value) = 0;
  // 0 one layer, 1 double, 2 triple.
  virtual void SetLayerMode(int mode) = 0;
  virtual void SetMoving(bool moving) = 0;
  // Rebuilds the yarn model and renders.
  virtual void BuildFabric() = 0;
  virtual void Render() = 0;
  virtual void ShowFrontSide() = 0;
  virtual void ShowBackSide() = 0;
  virtual void RotateFabric(bool fast) = 0;
  virtual void ZoomIn() = 0;
  virtual void ZoomOut() = 0;
};
