// The 3D viewer of the gamut view: draws a TGamutScene with OpenGL (one omni
// light, alpha-blended solids, axis lines, spheres and flat text labels) and
// leaves the mouse to the form.
#pragma once

#include <QOpenGLWidget>

#include <memory>
#include <vector>

#include "colour/GamutScene.h"

class QOpenGLFunctions_2_1;

class TGamutSceneView : public QOpenGLWidget {
  Q_OBJECT
public:
  TGamutSceneView(TGamutScene& scene, QWidget* parent = nullptr);
  ~TGamutSceneView() override;

  // True once a context was made and the scene can be drawn.
  bool CanDraw() const { return gl_ != nullptr; }
  // Whether this platform makes OpenGL contexts at all: a viewer without
  // one must not be shown (the window's flush would fail).
  static bool OpenGLAvailable();

protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;

private:
  struct TLabelTexture {
    unsigned Id = 0;
    float Width = 0, Height = 0;
  };
  void DrawMesh(const TGamutMesh& mesh, bool wireframe);
  void DrawSphere(const TGamutSphere& sphere);
  void DrawLabels();
  void ReleaseTextures();

  TGamutScene& scene_;
  QOpenGLFunctions_2_1* gl_ = nullptr;
  std::vector<float> sphereVertices_;  // unit sphere: position = normal
  std::vector<TLabelTexture> labels_;
};
