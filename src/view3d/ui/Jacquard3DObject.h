// The point-paper window's 3D object: the 3D fabric engine drawn on the
// window's render panel. The panel is found from its window handle; a frame
// panel laid over it shows the engine's frames and lets the mouse through to
// the window, which forwards it here.
#pragma once

#include <QObject>
#include <QPointer>

#include "jacquard/Fabric3DObject.h"
#include "view3d/Orvel3DEngine.h"

class QWidget;
class TPanelRendu3D;

class TJacquard3DObject : public QObject, public TFabric3DObject {
public:
  TJacquard3DObject();
  ~TJacquard3DObject() override;

  void Init(std::uintptr_t window, int width, int height) override;
  void Resize(int width, int height) override { engine_.Resize(width, height); }
  // button 1 left, 2 right, 3 middle; shift 1 Shift, 2 Alt, 4 Ctrl.
  void MouseDown(int button, int shift, int x, int y) override;
  void MouseMove(int shift, int x, int y) override;
  void MouseUp(int button, int shift, int x, int y) override;
  void SetWeave(const std::vector<std::uint8_t>& matrix, int width, int height) override;
  void SetWarpYarnColor(TColor colour, int index) override { engine_.SetWarpYarnColor(colour, index); }
  void SetWeftYarnColor(TColor colour, int index) override { engine_.SetWeftYarnColor(colour, index); }
  void SetWarpColorIndices(const std::vector<std::int32_t>& indices, int count) override;
  void SetWeftColorIndices(const std::vector<std::int32_t>& indices, int count) override;
  void SetRepeatCount(int x, int y) override { engine_.SetRepeatCount(x, y); }
  void FitZoom(int columns, int rows) override { engine_.FitZoom(columns, rows); }
  void SetSeparation(float value) override { engine_.SetSeparation(value); }
  void SetLayerMode(int mode) override { engine_.SetLayerMode(mode); }
  void SetMoving(bool moving) override { engine_.SetMoving(moving); }
  void BuildFabric() override { engine_.BuildFabric(); }
  void Render() override { engine_.Render(); }
  void ShowFrontSide() override { engine_.ShowFrontSide(); }
  void ShowBackSide() override { engine_.ShowBackSide(); }
  void RotateFabric(bool fast) override { engine_.RotateFabric(fast); }
  void ZoomIn() override { engine_.ZoomIn(); }
  void ZoomOut() override { engine_.ZoomOut(); }

  TFabric3DEngine& Engine() { return engine_; }
  TPanelRendu3D* Frame() const { return frame_; }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  TShiftState Shift(int shift) const;

  TFabric3DEngine engine_;
  QPointer<QWidget> host_;
  QPointer<TPanelRendu3D> frame_;
  TShiftState held_ = 0;  // the button pressed, until released
};
