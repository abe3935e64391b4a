// The 3D simulation viewer ("3D Simulation"): the face and back pictures of
// the 2D simulation draped over a small cloth that the user turns with the
// mouse, zooms, folds at a corner or animates with a wave or a fold.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "view3d/GLCallTable.h"
#include "view3d/Sim3DCloth.h"

class QButtonGroup;
class QPushButton;
class QSlider;
class QTimer;
class TFormTranslator;
class TPanelRendu3D;

class TSim3DForm : public QWidget {
  Q_OBJECT
public:
  explicit TSim3DForm(QWidget* parent = nullptr);
  ~TSim3DForm() override;

  // The seed of the cloth's surface; unset, the clock's.
  static std::optional<unsigned>& SeedForTests();

  // Takes the face and back pictures left in Sim3DFrontPicture and
  // Sim3DBackPicture as the two textures.
  void LoadTextures();
  // Closes the viewer's frame (its MDI window when it has one).
  void CloseViewer();

  TSim3DScene& Scene() { return scene_; }
  TPanelRendu3D* Viewer() const { return viewer_; }
  T3DRenderingContext* Context() const { return context_.get(); }
  QTimer* Timer() const { return timer_; }
  // Asks the viewer for a new frame.
  void Redraw();
  // One tick of the 30 ms animation timer.
  void Timer1Timer();
  int LastMouseX = 0, LastMouseY = 0;

protected:
  void closeEvent(QCloseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

private:
  QSlider* AddBar(const char* name, int low, int high, int position);
  void Render();
  void ZoomChanged(int position);
  void AnimationChosen(int item);
  void ReleaseScene();

  TSim3DScene scene_;
  std::unique_ptr<T3DRenderingContext> context_;
  TPanelRendu3D* viewer_ = nullptr;
  QSlider* zoomTb_ = nullptr;
  QSlider* speedTb_ = nullptr;
  QSlider* freqTb_ = nullptr;
  QSlider* ampTb_ = nullptr;
  QSlider* repliTb_ = nullptr;
  QButtonGroup* animRg_ = nullptr;
  QPushButton* foldButtons_[4] = {};
  QTimer* timer_ = nullptr;
  int drawnRevision_ = -1;
  std::unique_ptr<TFormTranslator> translator_;
};

// The viewer while it is open; null otherwise.
TSim3DForm*& Sim3DForm();
