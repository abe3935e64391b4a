// The floating layer tool bar of a view on Qt: a frame inside the view's
// parent window with a band of layer buttons (numbered when captions repeat)
// and a band of the active layer's commands. The user drags it by its body
// and sizes it by its left and right edges; it stays inside the window.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QToolButton>
#include <vector>

#include "imaging/zview/ZLayerSupport.h"

class TZLayerToolbar;

class TLayerToolButton : public QToolButton {
public:
  TLayerToolButton(TZLayerToolbar& bar, TLayerTB& model, QWidget* parent);
  TLayerTB& Model() { return model_; }
  void Refresh();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  TZLayerToolbar& bar_;
  TLayerTB& model_;
};

class TZLayerToolbar : public QFrame, public IZLayerToolbarPresenter {
public:
  static constexpr int ButtonSize = 24;

  // window: the view's parent window, where the bar floats.
  TZLayerToolbar(TZLayerSupport& support, QWidget* window);
  ~TZLayerToolbar() override;

  TZLayerSupport& Support() { return support_; }
  const std::vector<TLayerToolButton*>& Buttons(int band) const { return band == 0 ? layerButtons_ : commandButtons_; }

  void ToolbarParentChanged(bool parented) override;
  void ToolbarVisibleChanged(bool visible) override;
  void BandChanged(int band) override;
  void LayoutChanged(int width) override;
  void RepaintButton(TLayerTB& button) override;
  void BoundsChanged(int left, int top) override;
  void PopupAtCursor(TZPopupMenu& menu) override;
  int ButtonWidth() override { return ButtonSize; }
  int ToolbarWidth() override { return width(); }
  int ToolbarHeight() override { return height(); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Arrange();
  void UpdateShown();

  TZLayerSupport& support_;
  QPointer<QWidget> window_;
  std::vector<TLayerToolButton*> layerButtons_, commandButtons_;
  int barWidth_ = 2 * ButtonSize;
  int drag_ = 0;  // the system command of the drag under way
  QPoint dragStart_;
  QRect startGeometry_;
};
