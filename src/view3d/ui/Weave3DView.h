// The 3D weave view on its host panel, as the weave library window uses it.
#pragma once

#include <memory>

#include "jacquard/ui/Weave3DHost.h"
#include "view3d/Fabric3DPanel.h"

class TPanelRendu3D;
class QMouseEvent;

class TWeave3DView : public TWeave3DHost {
public:
  explicit TWeave3DView(QWidget* parent);
  ~TWeave3DView() override;

  QWidget* Panel() override;
  bool ViewExists() const override { return view_ != nullptr; }
  void CreateView(int fitEnds, int fitPicks) override;
  void FreeView() override;
  void SetWeave(const std::vector<std::vector<std::uint8_t>>& weave, int ends, int picks) override;
  void SetWarpYarnColor(TColor colour, int index) override;
  void SetWeftYarnColor(TColor colour, int index) override;
  void SetWarpColorIndices(const std::vector<std::int32_t>& indices) override;
  void SetWeftColorIndices(const std::vector<std::int32_t>& indices) override;
  void SetRepeatCount(int ends, int picks) override;
  void SetSeparation(float value) override;
  void SetLayerMode(int mode) override;
  void SetMoving(bool moving) override;
  void BuildFabric() override;
  void Render() override;
  void ShowFrontSide() override;
  void ShowBackSide() override;
  void RotateFabric(bool fast) override;

  TFabric3DPanel* View() const { return view_.get(); }
  TPanelRendu3D* Host() const { return panel_; }
  // True when the view has a context that really draws.
  bool CanDraw() const;

private:
  TPanelRendu3D* panel_;
  std::unique_ptr<TFabric3DPanel> view_;
};

// The mouse state of an event as the view reads it.
TShiftState View3DShiftState(const QMouseEvent& e);
TMouseButton View3DButton(const QMouseEvent& e);
