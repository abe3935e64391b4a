// The "Dessin 2D" window: the fabric as a flat colour drawdown with the
// warp strip below, the weft strip at the left, millimetre rulers on the
// four sides and two scroll bars. It hears the data module's redraws; the
// pictures come from TDesignView and are shown one pixel a screen pixel.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "dobby/DesignEdit.h"
#include "dobby/DesignView.h"
#include "document/FabricObserver.h"

class QMimeData;
class QScrollBar;
class TDM;
class TMainWindow;
class TRSRulerBox;

class TZDataBitMap;
class TZImageBox;

// Where a picture of the window is shown: an image box at actual size,
// aligned top-left, whose own zoom and panning are off, since the window
// stretches its pictures to the main window's zoom itself. It passes on
// the mouse and the drops, and holds the pending sequence's overlay.
class TDesignPicture : public QWidget {
  Q_OBJECT
public:
  explicit TDesignPicture(QWidget* parent = nullptr);
  ~TDesignPicture() override;
  void SetPicture(const TDesignPixels& pixels);
  // The box's bitmap sized width x height, for a picture drawn where it is
  // shown rather than copied there (empty when a side is 0); ShowCanvas once drawn.
  TDesignPixelsView Canvas(int width, int height);
  void ShowCanvas();
  // The picture shown, made from the box's bitmap when first asked for.
  const QImage& Picture() const;
  TZImageBox* Box() const { return box_; }

  // The overlay: empty pixels remove it; shown at a top-left corner, hidden otherwise.
  void SetOverlay(const TDesignPixels& pixels);
  bool HasOverlay() const;
  void ShowOverlayAt(QPoint topLeft);
  void HideOverlay();
  bool OverlayVisible() const;
  QRect OverlayGeometry() const;

  // Drag and drop over the picture: taken when AcceptsDrop says so.
  std::function<bool(const QMimeData*)> AcceptsDrop;
  std::function<void(const QMimeData*, QPoint)> Dropped;

signals:
  void Resized();
  void PointerMoved(QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void PointerLeft();
  void Pressed(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void Released(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  // The bitmap at width x height, made anew only when the size changed; null when empty.
  TZDataBitMap* MapOfSize(int width, int height);
  // The shown bitmap painted straight from its rows where it covers the box
  // one to one, which the box would copy into its own buffer first; false
  // where the box paints.
  bool PaintShownBitmap(const QRect& rect);

  TZImageBox* box_;
  std::unique_ptr<TZDataBitMap> map_;
  mutable QImage image_;
  mutable bool imageStale_ = false;
  QWidget* overlay_;
};

class TDesignForm : public QWidget, public IFabricObserver {
  Q_OBJECT
public:
  TDesignForm(TDM& dm, TMainWindow* mainForm, QWidget* parent = nullptr);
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
  TDesignEditor& Editor() { return editor_; }
  TDesignPicture* PaintBox() const { return paintBox_; }
  TDesignPicture* WarpZone() const { return warpZone_; }
  TDesignPicture* WeftZone() const { return weftZone_; }
  TRSRulerBox* Ruler(int index) const { return rulers_[index]; }
  QScrollBar* HorzScrollBar() const { return horz_; }
  QScrollBar* VertScrollBar() const { return vert_; }
  // The overlays of the pending sequence, hidden until dragged in.
  const TDesignPixels& WarpOverlay() const { return warpOverlay_; }
  const TDesignPixels& WeftOverlay() const { return weftOverlay_; }

  // The mouse over the fabric view and the strips, in their own pixels.
  void PaintBox1MouseDown(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void PaintBox1MouseMove(QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void PaintBox1MouseUp(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  // The two strips: the direction says which one.
  void ZoneMouseDown(TSequenceDirection direction, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void ZoneMouseMove(TSequenceDirection direction, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void ZoneMouseUp(TSequenceDirection direction, QPoint at, Qt::KeyboardModifiers modifiers);
  // Weaves dragged from the library: a dobby fabric only.
  bool AcceptsWeaveDrop(const QMimeData* data) const;
  void PaintBox1DragDrop(const QMimeData* data, QPoint at);
  void ZoneDragDrop(TSequenceDirection direction, const QMimeData* data, QPoint at);

  // The one-level save of a direction, for the random-design assistant.
  void securitechaine() { editor_.securitechaine(); }
  void securitetrame() { editor_.securitetrame(); }
  void Undeletechaine() { editor_.Undeletechaine(); }
  void Undeletetrame() { editor_.Undeletetrame(); }

protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void FormResize();
  void ScrollChanged();
  void HairLines(int x, int y);
  void Status(int panel, const std::string& text);
  int Zoom() const;
  // The main window's tools before an edit, and the used ones unchecked after it.
  void ReadTools();
  void WriteBackTools();
  // The weave a drop carries; nothing, after the message, when it is none.
  std::optional<TDesignWeave> DroppedWeave(const QMimeData* data) const;
  void ShowPosition(int index);
  // Its main window is going: nothing is drawn or edited any more.
  bool MainClosing() const;
  // The strip of a direction and the thread under a point of it.
  int ThreadAt(TSequenceDirection direction, QPoint at) const;
  TDesignPicture* Zone(TSequenceDirection direction) const;

  TDM& dm_;
  QPointer<TMainWindow> main_;
  TDesignView view_;
  TDesignEditor editor_;
  TDesignPicture *paintBox_, *warpZone_, *weftZone_;
  TRSRulerBox* rulers_[4];
  QScrollBar *horz_, *vert_;
  TDesignPixels warpOverlay_, weftOverlay_;
  // The strips of a redraw, kept: a redraw then writes into memory it already has.
  TDesignPixels warpPicture_, weftPicture_;
  int lastZoom_ = -1;
  bool drawing_ = false;
};

// The window while it is open.
extern QPointer<TDesignForm> DesignForm;
// The pictures painted straight from their bitmaps; false leaves every paint
// to the image box, as tests compare.
extern bool DesignPicturesPaintDirectly;
