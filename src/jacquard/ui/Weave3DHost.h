// The 3D weave view as the weave library window sees it: a host panel that
// exists with the window, and a view made on it on first use. The view lives
// above this library, so the program installs the maker at start-up; without
// one the window has no 3D view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/FabricTypes.h"

class QWidget;

class TWeave3DHost {
public:
  virtual ~TWeave3DHost() = default;
  // The host panel, owned by the window it was made for.
  virtual QWidget* Panel() = 0;
  virtual bool ViewExists() const = 0;
  // Makes the view on the panel with the panel's size, then fits the zoom.
  virtual void CreateView(int fitEnds, int fitPicks) = 0;
  virtual void FreeView() = 0;
  // The operations below do nothing while no view exists.
  // rows = picks from pick 1, 1 where the warp is up.
  virtual void SetWeave(const std::vector<std::vector<std::uint8_t>>& weave, int ends, int picks) = 0;
  virtual void SetWarpYarnColor(TColor colour, int index) = 0;
  virtual void SetWeftYarnColor(TColor colour, int index) = 0;
  virtual void SetWarpColorIndices(const std::vector<std::int32_t>& indices) = 0;
  virtual void SetWeftColorIndices(const std::vector<std::int32_t>& indices) = 0;
  virtual void SetRepeatCount(int ends, int picks) = 0;
  virtual void SetSeparation(float value) = 0;
  virtual void SetLayerMode(int mode) = 0;
  virtual void SetMoving(bool moving) = 0;
  virtual void BuildFabric() = 0;
  virtual void Render() = 0;
  virtual void ShowFrontSide() = 0;
  virtual void ShowBackSide() = 0;
  virtual void RotateFabric(bool fast) = 0;
};

using TWeave3DHostMaker = std::function<std::unique_ptr<TWeave3DHost>(QWidget* parent)>;
void SetWeave3DHostMaker(TWeave3DHostMaker maker);
const TWeave3DHostMaker& Weave3DHostMaker();
