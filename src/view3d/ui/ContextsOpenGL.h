// Our OpenGL layer for the 3D weave view, on Qt's contexts: the GL call
// table forwards to the current context's OpenGL 2.1 functions; an on-screen
// context renders into a frame buffer of its panel's size and hands each
// finished frame to the panel; an off-screen one renders into a frame buffer
// of its bitmap's size and copies each frame into the bitmap.
#pragma once

#include <QImage>
#include <memory>

#include "view3d/GLCallTable.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class TPanelRendu3D;

// Installs the table; idempotent.
void InitGLCallTable();

class TQtGLContext : public T3DRenderingContext {
public:
  ~TQtGLContext() override;
  // False when the platform gave no context: such a context draws nothing.
  bool Valid() const { return context_ != nullptr; }
  bool MakeCurrent() override;

protected:
  TQtGLContext();
  // Makes the context and its surface; leaves it current when it worked.
  void Create();
  // Frame buffer of this size bound for drawing (remade when the size changes).
  bool BindFrame(int width, int height);
  // The frame's size when it can be read now, else an empty size.
  QSize ReadableSize() const;
  // Reads the frame the right way up into image, which has its size and is
  // Format_RGBA8888, Format_ARGB32, Format_RGB32 or Format_BGR888: GL hands
  // those bytes over as they are, so only the rows are turned.
  void ReadFrame(QImage& image);
  virtual QSize FrameSize() const = 0;

  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOffscreenSurface> surface_;
  std::unique_ptr<QOpenGLFramebufferObject> frame_;
  // Samples a pixel of the frame buffer (0: none); a multisampled frame is
  // resolved into resolved_ before it is read.
  int samples_ = 0;
  std::unique_ptr<QOpenGLFramebufferObject> resolved_;
};

class TContextOGLOnScreen : public TQtGLContext {
public:
  // samples: the antialiasing of the frames (0 none).
  explicit TContextOGLOnScreen(TPanelRendu3D* window, int samples = 0);
  void Present() override;

protected:
  QSize FrameSize() const override;

private:
  TPanelRendu3D* window_;
};

class TContextOGLOffScreen : public TQtGLContext {
public:
  // bitmap: Format_BGR888 (24 bits) or Format_ARGB32 / Format_RGB32 (32 bits)
  // receive each frame; any other format is resized and keeps its pixels.
  TContextOGLOffScreen(TPanelRendu3D* window, QImage* bitmap);
  void Present() override;

protected:
  QSize FrameSize() const override;

private:
  TPanelRendu3D* window_;
  QImage* bitmap_;
  QSize size_;
};

// Null while the call table is not installed.
std::unique_ptr<T3DRenderingContext> CreateRenderingContext(bool onScreen, TPanelRendu3D* window, QImage* bitmap);

