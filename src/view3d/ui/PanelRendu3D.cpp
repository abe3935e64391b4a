#include "view3d/ui/PanelRendu3D.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ScopeGuard.h"

TPanelRendu3D::TPanelRendu3D(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Hover moves keep the view's last position current, so a drag starts from where it is.
  setMouseTracking(true);
}

void TPanelRendu3D::ShowFrame(const QImage& frame) {
  frame_ = frame;
  FrameFilled();
}

QImage& TPanelRendu3D::FrameBuffer(int width, int height) {
  // A copy held elsewhere keeps its pixels: a new picture, not a detached copy of the old one.
  if (frame_.size() != QSize(width, height) || frame_.format() != QImage::Format_RGBA8888 || !frame_.isDetached())
    frame_ = QImage(width, height, QImage::Format_RGBA8888);
  return frame_;
}

void TPanelRendu3D::FrameFilled() {
  // A frame presented from inside the paint is painted right after.
  if (painting_) return;
  fresh_ = true;
  update();
}

void TPanelRendu3D::paintEvent(QPaintEvent*) {
  {
    painting_ = true;
    auto done = MakeScopeGuard([this] { painting_ = false; });
    if (!fresh_ && On3DPaint) On3DPaint();
  }
  fresh_ = false;
  QPainter p(this);
  if (frame_.isNull())
    p.fillRect(rect(), Qt::black);
  else
    p.drawImage(rect(), frame_);
}

void TPanelRendu3D::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(e);
}

void TPanelRendu3D::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(e);
}

void TPanelRendu3D::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseUp) OnMouseUp(e);
}

void TPanelRendu3D::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (OnResize) OnResize(width(), height());
}
