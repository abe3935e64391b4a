// The simulation window: the screen simulation's picture with four rulers
// whose hair lines follow the pointer, and a menu on the picture to save it.
// The renderer creates it on the first screen simulation and puts each
// finished picture into it; closing it frees it.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "imaging/DibImage.h"
#include "frame/ui/RSRulerBox.h"

class QMenu;
class TZDataBitMap;
class TZImageBox;

// Where the picture is shown: the zoom image box (wheel zoom, scrolling)
// over a copy of the picture, behind this small class so that the form does
// not depend on how the box is driven.
class TSimulationPictureView : public QWidget {
  Q_OBJECT
public:
  explicit TSimulationPictureView(QWidget* parent = nullptr);
  ~TSimulationPictureView() override;
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  void Clear();
  // Picture area available in screen pixels.
  QSize ShownSize() const;
  // The widget that receives the pointer over the picture.
  QWidget* PointerTarget() const;
  TZImageBox* Box() const { return box_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

signals:
  void PointerMoved(int x, int y);
  void Pressed(QPoint globalPosition);
  // The wheel turned over the picture: notches towards the user are positive.
  void WheelTurned(int notches);
  // The box's zoom changed: screen pixels per picture pixel.
  void ScaleChanged(double scale);

private:
  TZImageBox* box_ = nullptr;
  std::unique_ptr<TZDataBitMap> map_;
  QImage picture_;
};

// Saved resolution of a picture shown at 150 / value pixels per millimetre;
// false (writer's default) when a display value is 0.
bool SimulationSaveResolution(double displayWidthValue, double displayHeightValue, int& dpiX, int& dpiY);
// The save dialog's filter list ("name|pattern|..."); each format is written.
std::string SimulationSaveFilters();

class TFormTranslator;

class TSimulForm : public QWidget {
  Q_OBJECT
public:
  struct TSettings {
    double DensityUnitFactor = 0;
    bool FirstEndAtRight = false;
    double DisplayWidthValue = 50;
    double DisplayHeightValue = 50;
  };
  explicit TSimulForm(const TSettings& settings, QWidget* parent = nullptr);
  ~TSimulForm() override;

  // The finished RGB picture (32-bit, blue in byte 0).
  void SetPicture(const TDibImage& picture);
  QSize ShownSize() const { return view_->ShownSize(); }
  // Pixels per millimetre on screen, for all four rulers.
  void SetRulerScale(double pixelsPerMm);
  // The window's own zoom over the main window's: a power of two, changed by
  // the wheel (a notch towards the user doubles it, as in the picture views),
  // kept within the main window's zoom range by the caller.
  int ZoomSteps() const { return zoomSteps_; }
  void SetZoomSteps(int steps) { zoomSteps_ = steps; }
  // The main window's zoom of the last run: a new preset starts the window's steps again.
  int MainZoomPercent = 0;
  // Runs the simulation again after the wheel changed the zoom.
  std::function<void()> OnZoomChanged;

  TRSRulerBox* Ruler(int i) const { return rulers_[std::size_t(i)]; }
  TSimulationPictureView* View() const { return view_; }
  QMenu* PopupMenu() const { return popup_; }
  const TDibImage& PictureDib() const { return dib_; }

  // Saves the shown picture to fileName with the resolution rule; false after the message.
  bool SavePicture(const std::string& fileName);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void SaveImageClick();

  void ApplyRulerScale();

  TSettings settings_;
  double pixelsPerMm_ = 3.0;
  double zoom_ = 1.0;
  int zoomSteps_ = 0;
  TSimulationPictureView* view_ = nullptr;
  std::array<TRSRulerBox*, 4> rulers_{};
  QMenu* popup_ = nullptr;
  TDibImage dib_;
  std::unique_ptr<TFormTranslator> translator_;
};

// The open simulation window, null while closed.
extern TSimulForm* SimulForm;
extern bool SimulationFormOpen;
