// The panel that hosts a 3D rendering: it paints no background of its own,
// only the last frame its owner presented, and asks the owner for a frame
// (On3DPaint) when it has none newer than its last paint. Mouse and size
// events go to the owner's handlers.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class TPanelRendu3D : public QWidget {
  Q_OBJECT
public:
  explicit TPanelRendu3D(QWidget* parent = nullptr);

  std::function<void()> On3DPaint;
  std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
  std::function<void(int width, int height)> OnResize;

  // A finished frame: shown at the next paint without asking for another.
  void ShowFrame(const QImage& frame);
  // The frame's own picture of that size (R, G, B, A bytes, as GL reads them
  // back), to be filled in place and then shown by FrameFilled: the last
  // frame's when nobody else holds it, so that a frame costs no fresh memory.
  QImage& FrameBuffer(int width, int height);
  void FrameFilled();
  const QImage& Frame() const { return frame_; }
  // The owner repaints the 3D content itself.
  void Invalidate() {}

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  QImage frame_;
  bool fresh_ = false;
  bool painting_ = false;
};
