// The "Dessin 2D" window: the fabric as a flat colour drawdown with the
// warp strip below, the weft strip at the left, millimetre rulers on the
// four sides and two scroll bars. It hears the data module's redraws; the
// pictures come from TDesignView and are shown one pixel a screen pixel.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "dobby/DesignView.h"
#include "document/FabricObserver.h"

class QScrollBar;
class TDM;
class TMainForm;
class TRSRulerBox;

class TZDataBitMap;
class TZImageBox;

// Where a picture of the window is shown: an image box at actual size,
// aligned top-left, whose own zoom and panning are off, since the window
// stretches its pictures to the main window's zoom itself.
class TDesignPicture : public QWidget {
  Q_OBJECT
public:
  explicit TDesignPicture(QWidget* parent = nullptr);
  ~TDesignPicture() override;
  void SetPicture(const TDesignPixels& pixels);
  // The picture shown, made from the box's bitmap when first asked for.
  const QImage& Picture() const;
  TZImageBox* Box() const { return box_; }
signals:
  void Resized();
  void PointerMoved(QPoint at);
  void PointerLeft();

protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  TZImageBox* box_;
  std::unique_ptr<TZDataBitMap> map_;
  mutable QImage image_;
  mutable bool imageStale_ = false;
};

class TDesignForm : public QWidget, public IFabricObserver {
  Q_OBJECT
public:
  TDesignForm(TDM& dm, TMainForm* mainForm, QWidget* parent = nullptr);
  ~TDesignForm() override;

  // IFabricObserver
  void DrawTissu() override;
  void FillLayers() override;

  // Ruler scales from the densities and the zoom (also after a zoom change).
  void FormActivate();
  int EndAtX(int x) const { return view_.EndAtX(x); }
  int PickAtY(int y) const { return view_.PickAtY(y); }
  bool PointInSelection(int x, int y) const { return view_.PointInSelection(x, y); }

  TDesignView& View() { return view_; }
  TDesignPicture* PaintBox() const { return paintBox_; }
  TDesignPicture* WarpZone() const { return warpZone_; }
  TDesignPicture* WeftZone() const { return weftZone_; }
  TRSRulerBox* Ruler(int index) const { return rulers_[index]; }
  QScrollBar* HorzScrollBar() const { return horz_; }
  QScrollBar* VertScrollBar() const { return vert_; }
  // The overlays of the pending sequence, hidden until dragged in.
  const TDesignPixels& WarpOverlay() const { return warpOverlay_; }
  const TDesignPixels& WeftOverlay() const { return weftOverlay_; }

protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void FormResize();
  void ScrollChanged();
  void PointerMoved(QPoint at);
  int Zoom() const;

  TDM& dm_;
  QPointer<TMainForm> main_;
  TDesignView view_;
  TDesignPicture *paintBox_, *warpZone_, *weftZone_;
  TRSRulerBox* rulers_[4];
  QScrollBar *horz_, *vert_;
  TDesignPixels warpOverlay_, weftOverlay_;
  // The pictures of a redraw, kept: a redraw then writes into memory it already has.
  TDesignPixels picture_;
  int lastZoom_ = -1;
  bool drawing_ = false;
};

// The window while it is open.
extern QPointer<TDesignForm> DesignForm;
// The pending design sequence of the gradient generator and the sequence
// import, shown as the strips' overlays.
std::vector<std::uint8_t>& DesignLayerSequence();
