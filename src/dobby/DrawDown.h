// The grid viewer of the dobby and jacquard workspaces: a window on a large
// grid of cells, one bitmap pixel per cell magnified by an integer scale,
// with an optional scroll bar, offsets, inverted axes, mouse events in
// design cells and a rubber-band selection. The logic is TDrawDownModel's;
// this panel holds the bar, the picture and the band's handles.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <functional>

#include "dobby/DrawDownModel.h"

class QBoxLayout;
class QMimeData;
class QPainter;
class QScrollBar;
class TDrawDownImage;

// x * a / 255 on each byte, rounded as the raster engine rounds it.
inline QRgb RasterByteMul(QRgb x, unsigned a) {
  unsigned t = (x & 0xff00ff) * a;
  t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
  t &= 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
  x &= 0xff00ff00;
  return x | t;
}

// The pixels a painter draws into, where they are plain 32-bit premultiplied
// pixels one to one with its coordinates and it blends at full opacity:
// the image, the shift from the painter's coordinates to its pixels, and
// the clip in pixels. False where they are not (another device or format,
// a scaled or rotated painter, another composition, a shared image).
struct TPainterPixels {
  QImage* Image = nullptr;
  QPoint Shift;
  QRegion Clip;
};
bool PainterPixels(QPainter& p, TPainterPixels& out);

// Whether the raster engine's scaled draw of a picture magnified by s gives
// pixel x cell x / s for every x below cells x s, as painting the cells
// straight into the pixels does.
bool EngineStepsLandOnCells(int s, int cells);

// The view's cells are put into the painter's pixels by the view itself,
// where it can give the raster engine's bytes (false: always by the engine; for tests).
extern bool DrawDownCellsInPlace;

class TDrawDown : public QFrame {
  Q_OBJECT
public:
  explicit TDrawDown(QWidget* parent = nullptr);
  ~TDrawDown() override;

  TDrawDownModel& Model() { return model_; }
  const TDrawDownModel& Model() const { return model_; }

  TScrollPlacement ScrollPosition() const { return model_.ScrollPosition(); }
  void SetScrollPosition(TScrollPlacement p);
  int Scale() const { return model_.Scale; }
  void SetScale(int scale);
  int Min() const { return model_.Min(); }
  int Max() const { return model_.Max(); }
  void SetMin(int v) { model_.SetMin(v); }
  void SetMax(int v) { model_.SetMax(v); }
  int Position() { return model_.Position(); }
  void SetPosition(int v) { model_.SetPosition(v); }
  int Column() const { return model_.Column; }
  int Row() const { return model_.Row; }
  void SetColumn(int c) { model_.Column = c; }
  void SetRow(int r) { model_.Row = r; }
  int OffsetX() const { return model_.OffsetX(); }
  int OffsetY() const { return model_.OffsetY(); }
  void SetOffsetX(int v) { model_.SetOffsetX(v); }
  void SetOffsetY(int v) { model_.SetOffsetY(v); }
  void SetMaxOffsetX(int v) { model_.SetMaxOffsetX(v); }
  void SetMaxOffsetY(int v) { model_.SetMaxOffsetY(v); }
  bool SelectionVisible() const { return model_.SelectionVisible(); }

  // Pixels of the picture area that the bar and the frame leave.
  int ImageWidth() const;
  int ImageHeight() const;

  // The view bitmap: Column x Row pixels, cleared to opaque white.
  void ResizeBitmap();
  QImage& Bitmap() {
    if (bitmapDeferred_) {
      bitmapDeferred_ = false;
      if (OnBitmapWanted) OnBitmapWanted(this, bitmap_);
    }
    return bitmap_;
  }
  // An owner that paints its cells itself (OnImagePaintCells) leaves the
  // bitmap behind them: OnBitmapWanted brings it up to date when it is read
  // or drawn. Until the next ResizeBitmap the owner's cells are the picture.
  void DeferBitmap() { bitmapDeferred_ = ownersCells_ = true; }
  bool ShowsOwnersCells() const { return ownersCells_; }
  QSize BitmapSize() const { return bitmap_.size(); }
  std::function<void(TDrawDown*, QImage&)> OnBitmapWanted;
  // While above 0 the picture does not repaint; Changed repaints after.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() { updateCount_ = std::max(updateCount_ - 1, 0); }
  void Changed();

  void DisableScrollBar();
  void EnableScrollBar();
  QScrollBar* ScrollBar() const { return bar_; }
  QWidget* Image() const;

  TCellRect ViewRect;
  void SetViewRect(TCellRect r);
  void SetSelectionRect(TBandRect r) { model_.SetSelectionRect(r); }
  void ShowSelection() { model_.ShowSelection(); }
  void ClearSelection() { model_.ClearSelection(); }
  void RefreshSelection() { model_.RefreshSelection(); }
  void SetSelectionLimits(int maxHeight, int maxWidth) { model_.SetSelectionLimits(maxHeight, maxWidth); }

  // A point of the picture to a view-bitmap cell.
  TCellPoint ControlToBitmap(QPoint p) const;
  bool IsInsideBitmap(QPoint p) const { return model_.IsInsideBitmap(ControlToBitmap(p)); }

  // Owner's events, in design cells; onBand: the pointer is over the band.
  std::function<void(TDrawDown*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y, bool onBand, bool selectionMode)>
      OnImageMouseDown, OnImageMouseUp;
  std::function<void(TDrawDown*, Qt::KeyboardModifiers, int x, int y, bool onBand, bool selectionMode)> OnImageMouseMove;
  std::function<void(TDrawDown*)> OnImageMouseLeave;
  std::function<void(TDrawDown*, const QMimeData*, int x, int y, bool& accept)> OnImageDragOver;
  std::function<void(TDrawDown*, const QMimeData*, int x, int y)> OnImageDragDrop;
  // Paints the magnified cells in place of the view (a picture with its grid
  // drawn in, say); false leaves them to the view.
  std::function<bool(TDrawDown*, QPainter&)> OnImagePaintCells;
  // Drawn over the magnified cells and the band, at screen resolution.
  std::function<void(TDrawDown*, QPainter&, int stage)> OnImagePaintStage;
  std::function<void(TDrawDown*, TScrollCode, int& scrollPos)> OnScroll;
  std::function<void(TDrawDown*, int x1, int y1, int x2, int y2)> OnSelectionChange;
  std::function<void(TDrawDown*, int& offsetX, int& offsetY)> OnOffsetChange;

private:
  friend class TDrawDownImage;
  void ApplyScrollPosition();
  void SyncBar();
  // The band in picture pixels, ordered.
  QRectF BandPixels() const;
  TBandDragState HitBand(QPointF p) const;

  void ImagePaint(QPainter& p);
  void ImageMousePress(QMouseEvent* e);
  void ImageMouseMove(QMouseEvent* e);
  void ImageMouseRelease(QMouseEvent* e);

  TDrawDownModel model_;
  QScrollBar* bar_;
  TDrawDownImage* image_;
  QBoxLayout* layout_ = nullptr;
  QImage bitmap_;
  bool bitmapDeferred_ = false, ownersCells_ = false;
  int updateCount_ = 0;
  bool syncing_ = false;
  // A drag of the shown band by its body or a handle.
  TBandDragState bandDrag_ = TBandDragState::None;
  TBandRect layerOrigin_;
  QPointF pressCell_;
};
