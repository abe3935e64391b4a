// The zoomable view: a windowless control inside a scrolling window that
// paints through a 32-bit back buffer covering the window's client area,
// maps its pixels to bitmap coordinates, hosts the overlay layers and the
// rubber-band zoom and pan tool, and routes mouse and key input to the
// active layer in bitmap coordinates. Its window (IZViewHost) passes the
// paint, mouse, key and wheel events in; everything here runs without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/ZBitmap.h"
#include "imaging/zview/ZCanvas.h"
#include "imaging/zview/ZCanvasSupport.h"
#include "imaging/zview/ZComponent.h"
#include "imaging/zview/ZLayerSupport.h"
#include "imaging/zview/ZViewHelpers.h"
#include "imaging/zview/ZViewHost.h"

class TZControl;
class TZMenuItem;

enum TZoomMode : std::uint8_t { zmNone, zmIn, zmOut, zmMove };

// Bits of LayerHostFlags.
using TLensOptions = std::uint8_t;
inline constexpr TLensOptions loMoveLens = 1, loShowRect = 2;

inline constexpr std::uint8_t lhContextMenu = 1, lhRightToLayer = 2, lhMenuOnce = 4, lhAutoScroll = 8;

// The rubber-band zoom and pan tool of one view.
class TZShiftLayer {
public:
  explicit TZShiftLayer(TZControl& view) : view_(view) {}
  virtual ~TZShiftLayer() = default;

  TZoomMode Mode = zmNone;
  bool Dragging = false;
  TPoint StartPoint, EndPoint;  // view pixels
  TRect BandRect{};             // normalised, parent pixels
  TRect LastBandRect{};
  bool Active = true;
  bool NoShiftMove = false;

  // kind 0 press, 1 release, 2 move; true when the tool took the event.
  bool HandleMouse(int kind, TMouseButton button, TShiftState shift, int x, int y);
  virtual void PaintBand();

private:
  void InvalidateBand(const TRect& r);
  TZControl& view_;
};

class TZControl : public TZComponent,
                  public IZLayerSupport,
                  public IZQueuedView,
                  public IZLayerHostView {
public:
  explicit TZControl(IZViewHost* host = nullptr);
  ~TZControl() override;

  IZViewHost* Host() const { return host_; }
  void SetHost(IZViewHost* host);

  // Position in the window's client area (negative while scrolled) and size.
  int Left = 0, Top = 0, Width = 0, Height = 0;
  void SetBounds(int left, int top, int width, int height);
  TColor Color = clBtnFace;
  int ViewIndex = 0;

  TZBitmap& BackBuffer() { return backBuffer_; }
  bool HasBackBuffer() const { return backBuffer_.Allocated(); }
  TZCanvasSupport& Izc() { return izc_; }
  TZLayerSupport& LayerSupport() { return layerSupport_; }
  TZShiftLayer& ZoomTool() { return zoomTool_; }
  const TRect& PaintRect() const { return izc_.PaintRect; }
  const TRect& ParentRect() const { return parentRect_; }

  bool AutoToolbar() const { return layerSupport_.AutoToolbar(); }
  void SetAutoToolbar(bool value) { layerSupport_.SetAutoToolbar(value); }
  bool ZoomActive() const { return zoomTool_.Active; }
  void SetZoomActive(bool value);
  TZoomMode ZoomMode() const { return zoomTool_.Mode; }
  void SetZoomMode(TZoomMode value) { zoomTool_.Mode = value; }
  bool MoveImage() const { return moveImage_; }
  void SetMoveImage(bool value);
  bool DisableShiftZoom() const { return zoomTool_.NoShiftMove; }
  void SetDisableShiftZoom(bool value) { zoomTool_.NoShiftMove = value; }
  std::uint8_t LayerHostFlags = 1;
  TLensOptions LensOptions = 0;
  bool Panning() const { return panning_; }

  TNotifyEvent OnClick, OnDblClick, OnPaint, OnPaintBackground, OnMouseEnter, OnMouseLeave;
  std::function<void(TZComponent*, TPoint& mousePos, bool& handled)> OnContextPopup;
  std::function<void(TZComponent*, TMouseButton, TShiftState, int x, int y)> OnMouseDown, OnMouseUp;
  std::function<void(TZComponent*, TShiftState, int x, int y)> OnMouseMove;
  std::function<void(TZComponent*, TMouseButton, TShiftState, double x, double y)> OnDMouseDown, OnDMouseUp;
  std::function<void(TZComponent*, TShiftState, double x, double y)> OnDMouseMove;
  std::function<void(TZComponent*, std::uint16_t& key, TShiftState)> OnKeyDown, OnKeyUp;
  std::function<void(TZComponent*, char& key)> OnKeyPress;

  // The paint message: clip is the area to repaint in view pixels
  // (inclusive). False when nothing was painted; else the back buffer's
  // ParentRect is to be copied to the window at the same place.
  bool PaintMessage(const TRect& clip);
  virtual void Paint();
  virtual void DrawOverlay() {}
  virtual void SetLens(TZControl* view);
  virtual void GetBufferSize(int& width, int& height);
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  virtual void DoKeyDown(std::uint16_t& key, TShiftState shift);
  virtual void DoKeyUp(std::uint16_t& key, TShiftState shift);
  virtual void DoKeyPress(char& key);
  // mousePos in the window's client pixels.
  virtual void DoMouseWheel(TShiftState shift, TPoint mousePos, bool down) {}
  virtual void ClipboardChanged();
  virtual void UpdateLensRect() {}
  virtual void BuildPopupMenu(TZMenuItem& menu);
  // The back buffer follows the window's client area.
  virtual void Resize();

  // Mouse input in view pixels.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void DblClick();
  void Click() {
    if (OnClick) OnClick(this);
  }
  // The context menu of a right click: the shared pop-up, or null for none.
  TZPopupMenu* GetPopupMenu();

  void CopyBufferToClipboard();
  void SaveBufferToFile();
  void ToggleLayerToolbar();
  void NotifyLensChange(int code);
  TZControl* Lens() const { return lens_; }
  TZControl* LensMaster() const { return lensMaster_; }

  // IZLayerSupport, handed to the layer support.
  int GetLayerCount() override { return layerSupport_.GetLayerCount(); }
  TCustomZGraphLayer* GetLayer(int i) override { return layerSupport_.GetLayer(i); }
  void AddLayer(TZComponent* l) override { layerSupport_.AddLayer(l); }
  void RemoveLayer(TZComponent* l) override { layerSupport_.RemoveLayer(l); }
  void SetActiveLayer(TCustomZGraphLayer* l) override { layerSupport_.SetActiveLayer(l); }
  TCustomZGraphLayer* GetActiveLayer() override { return layerSupport_.GetActiveLayer(); }
  void UpdateLayerButton(TCustomZGraphLayer* l, int code) override { layerSupport_.UpdateLayerButton(l, code); }
  void InvalidateOrder() override { layerSupport_.InvalidateOrder(); }
  void RepaintLayerButton(TCustomZGraphLayer* l) override { layerSupport_.RepaintLayerButton(l); }
  void AddCommandButton(TCustomZGraphLayer* l, const std::string& c, const std::string& i, TNotifyEvent o, int g,
                        bool a, bool d, bool e, bool v, std::shared_ptr<const TZGraphic> gl, int t) override {
    layerSupport_.AddCommandButton(l, c, i, std::move(o), g, a, d, e, v, std::move(gl), t);
  }
  void SetHostFlags(std::uint8_t f) override { LayerHostFlags = f; }
  std::uint8_t GetHostFlags() override { return LayerHostFlags; }

  // IZQueuedView.
  bool ParentCanInvalidate() override { return host_ && host_->HasHandle(); }
  void InvalidateParent(const TRect* r) override {
    if (host_) host_->Invalidate(r);
  }

  // IZLayerHostView.
  TZComponent* ViewComponent() override { return this; }
  IZCanvasSupport* CanvasSupport() override { return &izc_; }
  bool ParentHasHandle() override { return host_ && host_->HasHandle(); }
  int ParentClientWidth() override { return host_ ? host_->ClientWidth() : 0; }
  int ParentClientHeight() override { return host_ ? host_->ClientHeight() : 0; }
  void JoinClipboardChain() override {
    if (host_) host_->JoinClipboardChain();
  }
  void LeaveClipboardChain() override {
    if (host_) host_->LeaveClipboardChain();
  }
  std::uint8_t GetLayerHostFlags() override { return LayerHostFlags; }
  void SetLayerHostFlags(std::uint8_t f) override { LayerHostFlags = f; }

  void Notification(TZComponent* component, TOperation operation) override;

protected:
  bool ActiveLayerTakesMouse(TShiftState shift);
  bool LayerTakesButton(TMouseButton button);
  void AutoScroll(int x, int y);
  void SetCursor(int cursor) {
    if (host_) host_->SetCursor(cursor);
  }
  // Runs the canvas over the back buffer for one paint.
  void BeginPaintCanvas();
  // The canvas goes with the buffer it draws into.
  void DropCanvas();

  IZViewHost* host_ = nullptr;
  TZBitmap backBuffer_;
  std::unique_ptr<TZCanvas> canvas_;
  TZCanvasSupport izc_;
  TRect parentRect_{};
  TZLayerSupport layerSupport_{this};
  TZShiftLayer zoomTool_{*this};
  TZControl* lens_ = nullptr;
  TZControl* lensMaster_ = nullptr;
  bool moveImage_ = false;
  bool panning_ = false;
  TDoublePair panStart_{0.0, 0.0};
};
