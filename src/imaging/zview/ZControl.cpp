/*
 * Turns window events into painting, zooming, panning and layer input for one view. A paint
 * request is clipped to the back buffer, a canvas is readied, and Paint stacks layers, overlay and
 * rubber band. Mouse input goes to panning first if that is on; otherwise the active layer or the
 * zoom tool takes it, depending on the modifier keys. Handlers and layers receive bitmap
 * coordinates worked out through the same transform that painting uses. Resize must have allocated
 * the buffer before anything can be painted.
 */
#include "imaging/zview/ZControl.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/zview/ZGraphLayer.h"
#include "imaging/zview/ZMenu.h"
#include "platform/DelphiMath.h"

namespace {

// A rectangle counts as empty only if Right is below Left or Bottom below Top. One of all zeros
// therefore still stretches the result to the point 0, 0.
TRect Union(const TRect& a, const TRect& b) {
  if (a.Right < a.Left || a.Bottom < a.Top) return b;
  if (b.Right < b.Left || b.Bottom < b.Top) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

}  // namespace

// ---- the zoom tool ----

bool TZShiftLayer::HandleMouse(int kind, TMouseButton button, TShiftState shift, int x, int y) {
  if (!Active) return false;
  bool zoomIn = Mode == zmIn || (shift & ssCtrl);
  bool zoomOut = Mode == zmOut || (shift & ssAlt);
  bool move = !NoShiftMove && (Mode == zmMove || (shift & ssShift));
  bool special = zoomIn && move && kind != 2;
  // Exclusive or accepts one action, or three, while two cancel out. Ctrl with Shift thus passes
  // on press and release through special, but a move with those keys is not taken unless zooming
  // out is requested as well.
  bool takes = button == mbLeft && (special || (zoomIn ^ zoomOut ^ move));
  IZViewHost* host = view_.Host();
  if (!takes) {
    // A change of keys in mid-drag ends the band here, and the repaint removes its frame.
    if (Dragging) {
      Dragging = false;
      InvalidateBand(LastBandRect);
    }
    if (host && host->Cursor() != crDefault && !view_.MoveImage()) host->SetCursor(crDefault);
    return false;
  }
  if (special) {
    if (host && host->QuickPaste()) host->QuickPaste()->QuickCopyPaste(kind, x, y);
    return true;
  }
  if (kind == 0) {
    StartPoint = EndPoint = {x, y};
    Dragging = true;
    return true;
  }
  if (kind == 1) {
    // Remembered because Dragging has to be cleared before the repaint, or PaintBand would draw
    // the frame again.
    bool dragged = Dragging;
    if (Dragging) {
      Dragging = false;
      InvalidateBand(LastBandRect);
    }
    // Just one of the three flags can be set at this point: 1 zooms in, 2 zooms out, 3 moves.
    int zoomKind = 0;
    if (move) zoomKind = 3;
    if (zoomIn) zoomKind = 1;
    if (zoomOut) zoomKind = 2;
    if (auto* target = dynamic_cast<IZZoomTarget*>(&view_)) {
      // Both sides must pass the test for a rectangle; otherwise it is a click. Pressed at 100 and
      // dragged to 103 gives 2, a click; 104 gives 3. The corners are passed unsorted, and the end
      // is that of the last move, not of the release.
      if (dragged && std::abs(StartPoint.X - EndPoint.X + 1) > 2 && std::abs(StartPoint.Y - EndPoint.Y + 1) > 2)
        target->ZoomToRect(zoomKind, {StartPoint.X, StartPoint.Y, EndPoint.X, EndPoint.Y});
      else
        target->ZoomAt(zoomKind, x, y);
    }
    return true;
  }
  if (host) host->SetCursor(move ? crSizeAll : zoomIn ? crZoomInTool : crZoomOutTool);
  if (Dragging) {
    TRect band{std::min(StartPoint.X, EndPoint.X), std::min(StartPoint.Y, EndPoint.Y),
               std::max(StartPoint.X, EndPoint.X), std::max(StartPoint.Y, EndPoint.Y)};
    EndPoint = {x, y};
    band = {std::min(band.Left, x), std::min(band.Top, y), std::max(band.Right, x), std::max(band.Bottom, y)};
    if (band.Right > band.Left && band.Bottom > band.Top) {
      // View pixels become parent pixels because the canvas covers the parent's client area: 10
      // with Left 30 is 40. BandRect must be set before the repaint, which draws it.
      BandRect = {band.Left + view_.Left, band.Top + view_.Top, band.Right + view_.Left, band.Bottom + view_.Top};
      // The old frame is included so that it is erased along with drawing the new one.
      InvalidateBand(Union(BandRect, LastBandRect));
      LastBandRect = BandRect;
    }
  }
  return true;
}

void TZShiftLayer::InvalidateBand(const TRect& r) {
  IZViewHost* host = view_.Host();
  if (!host || r.Right < r.Left) return;
  // The dotted frame is one pixel wide on each edge.
  TRect w{r.Left - 1, r.Top - 1, r.Right + 2, r.Bottom + 2};
  host->Invalidate(&w);
  host->UpdateNow();
}

void TZShiftLayer::PaintBand() {
  TZCanvas* c = view_.Izc().GetCanvas();
  if (!Active || !Dragging || !c) return;
  // Pen and brush are put back afterwards because OnPaint runs later on the same canvas.
  TZPen pen = c->Pen;
  TZBrush brush = c->Brush;
  c->Brush.Style = bsClear;
  // Exclusive or with white inverts the pixels beneath, and the clear brush leaves the inside of
  // the band untouched.
  c->Pen = {clWhite, 1, psDot, pmXor};
  c->Rectangle(BandRect.Left, BandRect.Top, BandRect.Right, BandRect.Bottom);
  c->Pen = pen;
  c->Brush = brush;
}

// ---- the view ----

TZControl::TZControl(IZViewHost* host) : host_(host) {
  Name = "ZControl";
  izc_.BackBuffer = &backBuffer_;
}

// Partners are told first, while the view is still whole. SetLens(nullptr) then takes the shared
// layers off the lens; inside a destructor the call resolves to this class's own version.
TZControl::~TZControl() {
  NotifyDestruction();
  SetLens(nullptr);
  CancelInvalidate(this);
}

// The canvas was made by the old host, so it goes; the next paint asks the new host for one.
void TZControl::SetHost(IZViewHost* host) {
  host_ = host;
  DropCanvas();
}

// Both are cleared together, since izc_ holds a bare pointer to the object canvas_ owns.
void TZControl::DropCanvas() {
  canvas_.reset();
  izc_.Canvas = nullptr;
}

void TZControl::SetBounds(int left, int top, int width, int height) {
  Left = left;
  Top = top;
  Width = std::max(0, width);
  Height = std::max(0, height);
  izc_.Left = Left;
  izc_.Top = Top;
}

// Zooming and panning exclude each other: switching one on switches the other off. Ending the pan
// mode does not bring the zoom tool back.
void TZControl::SetZoomActive(bool value) {
  zoomTool_.Active = value;
  if (value && moveImage_) {
    moveImage_ = false;
    SetCursor(crDefault);
  }
}

void TZControl::SetMoveImage(bool value) {
  moveImage_ = value;
  if (value) {
    zoomTool_.Active = false;
    SetCursor(crHandOpen);
  } else {
    SetCursor(crDefault);
  }
}

void TZControl::GetBufferSize(int& width, int& height) {
  width = host_ ? std::max(1, host_->ClientWidth()) : 1;
  height = host_ ? std::max(1, host_->ClientHeight()) : 1;
}

void TZControl::Resize() {
  if (!host_) return;
  int w = 0, h = 0;
  GetBufferSize(w, h);
  if (!backBuffer_.Allocated() || backBuffer_.Width() != w || backBuffer_.Height() != h) {
    // The canvas draws into the old buffer, so it must go before that buffer is replaced.
    DropCanvas();
    // Top-down, so that the window shows the buffer without a copy.
    backBuffer_.AllocateInMemory(w, h, pf32bit, true);
  }
}

// The canvas is made on first use and kept for later paints. The position is copied again because
// Left and Top are public and may have been set without SetBounds.
void TZControl::BeginPaintCanvas() {
  if (!canvas_ && host_ && backBuffer_.Allocated()) canvas_ = host_->MakeCanvas(backBuffer_);
  izc_.Canvas = canvas_.get();
  izc_.BackBuffer = &backBuffer_;
  izc_.Left = Left;
  izc_.Top = Top;
}

bool TZControl::PaintMessage(const TRect& clip) {
  if (!backBuffer_.Allocated() || backBuffer_.Width() < 3 || backBuffer_.Height() < 3) return false;
  if (clip.Right < clip.Left || clip.Bottom < clip.Top) return false;
  izc_.PaintRect = {clip.Left, clip.Top, clip.Right + 2, clip.Bottom + 2};
  const TRect& p = izc_.PaintRect;
  // With Left -50, a clip of 60 to 99 becomes 60 to 101 in view pixels and 10 to 51 in the parent.
  parentRect_ = {std::clamp(Left + p.Left, 0, backBuffer_.Width() - 1), std::clamp(Top + p.Top, 0, backBuffer_.Height() - 1),
                 std::clamp(Left + p.Right, 0, backBuffer_.Width() - 1),
                 std::clamp(Top + p.Bottom, 0, backBuffer_.Height() - 1)};
  // Clamping squeezes a clip outside the buffer to zero width or height, which ends here as
  // nothing painted.
  if (parentRect_.Right <= parentRect_.Left || parentRect_.Bottom <= parentRect_.Top) return false;
  BeginPaintCanvas();
  Paint();
  return true;
}

// Later steps draw over earlier ones. The band comes after the layers so that it inverts the
// finished picture.
void TZControl::Paint() {
  layerSupport_.PaintLayers(false);
  if (OnPaintBackground) OnPaintBackground(this);
  DrawOverlay();
  layerSupport_.PaintLayers(true);
  zoomTool_.PaintBand();
  if (OnPaint) OnPaint(this);
}

// The old lens is fully unlinked before the new one is attached. A view cannot be its own lens.
void TZControl::SetLens(TZControl* view) {
  if (view == lens_ || view == this) return;
  if (lens_) {
    layerSupport_.DetachSharedLayers(lens_->layerSupport_);
    lens_->lensMaster_ = nullptr;
    RemoveFreeNotification(lens_);
    lens_->RemoveFreeNotification(this);
  }
  lens_ = view;
  if (lens_) {
    layerSupport_.AttachLayersTo(lens_->layerSupport_);
    lens_->lensMaster_ = this;
    FreeNotification(lens_);
  }
}

// The component is being destroyed, so it is only compared, not called.
void TZControl::Notification(TZComponent* component, TOperation operation) {
  if (operation != opRemove) return;
  if (component == lens_) lens_ = nullptr;
  if (component == lensMaster_) lensMaster_ = nullptr;
}

void TZControl::DoMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
  if (auto* a = GetActiveLayer()) a->DoMouseEnter();
}

void TZControl::DoMouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
  if (auto* a = GetActiveLayer()) a->DoMouseLeave();
}

// The key goes by reference, so the layer sees any change OnKeyDown made to it.
void TZControl::DoKeyDown(std::uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
  if (auto* a = GetActiveLayer()) a->DoKeyDown(key, shift);
}

void TZControl::DoKeyUp(std::uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
  if (auto* a = GetActiveLayer()) a->DoKeyUp(key, shift);
}

void TZControl::DoKeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
  if (auto* a = GetActiveLayer()) a->DoKeyPress(key);
}

void TZControl::ClipboardChanged() {
  // The cast gives null for a missing active layer too, so no separate test is needed.
  if (auto* c = dynamic_cast<IZClipboard*>(GetActiveLayer()); c && c->UsesClipboard()) c->ClipboardChanged();
}

// Each modifier held must be accepted by the layer: Shift with Ctrl fails if the layer has only
// lsShift. No bits at all gives false, which offers the event to the zoom tool first.
bool TZControl::ActiveLayerTakesMouse(TShiftState shift) {
  TCustomZGraphLayer* a = GetActiveLayer();
  if (!a) return false;
  TLayerStateSet s = a->LayerState();
  bool r = shift != 0;
  if (shift & ssShift) r = HasLayerState(s, lsShift);
  if (shift & ssCtrl) r = r && HasLayerState(s, lsCtrl);
  if (shift & ssAlt) r = r && HasLayerState(s, lsAlt);
  return r;
}

// True implies an active layer, which is why callers use GetActiveLayer() without a null test.
bool TZControl::LayerTakesButton(TMouseButton button) {
  TCustomZGraphLayer* a = GetActiveLayer();
  return a && (button != mbRight || HasLayerState(a->LayerState(), lsRButton) || (LayerHostFlags & lhRightToLayer));
}

void TZControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (shift & ssDouble) return;
  double bx = izc_.ControlToBitmapX(x), by = izc_.ControlToBitmapY(y);
  if (moveImage_) {
    panning_ = true;
    // The grabbed point is kept in bitmap units, so it still names the same picture spot after
    // scrolling.
    panStart_ = {bx, by};
    SetCursor(crHandClosed);
    return;
  }
  if (ActiveLayerTakesMouse(shift) || !zoomTool_.HandleMouse(0, button, shift, x, y)) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
    if (LayerTakesButton(button)) GetActiveLayer()->DoMouseDown(button, shift, bx, by);
    if (OnDMouseDown) OnDMouseDown(this, button, shift, bx, by);
  }
}

void TZControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Cleared before the double-click test, so that release ends a pan as well.
  panning_ = false;
  if (moveImage_) SetCursor(crHandOpen);
  if (shift & ssDouble) return;
  double bx = izc_.ControlToBitmapX(x), by = izc_.ControlToBitmapY(y);
  if (moveImage_ || ActiveLayerTakesMouse(shift) || !zoomTool_.HandleMouse(1, button, shift, x, y)) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
    if (LayerTakesButton(button)) GetActiveLayer()->DoMouseUp(button, shift, bx, by);
    if (OnDMouseUp) OnDMouseUp(this, button, shift, bx, by);
  }
}

void TZControl::MouseMove(TShiftState shift, int x, int y) {
  double bx = izc_.ControlToBitmapX(x), by = izc_.ControlToBitmapY(y);
  if (moveImage_) {
    if (panning_) {
      if (host_ && host_->ScrollSupport()) {
        TPoint p{delphi::RoundInt(izc_.BitmapToParentX(bx)), delphi::RoundInt(izc_.BitmapToParentY(by))};
        host_->ScrollSupport()->ScrollToPoint(ViewIndex, p, panStart_.first, panStart_.second);
      }
      SetCursor(crHandClosed);
      if (host_) host_->UpdateNow();
    } else {
      SetCursor(crHandOpen);
    }
    return;
  }
  // A move carries no button; mbLeft is passed because the tool refuses any other.
  if (ActiveLayerTakesMouse(shift) || !zoomTool_.HandleMouse(2, mbLeft, shift, x, y)) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
    AutoScroll(x, y);
    // The lens is centred on the pointer through its own host; holding Shift leaves it where it
    // is.
    if (lens_ && !(shift & ssShift) && (LensOptions & loMoveLens)) {
      if (auto* w = lens_->Host(); w && w->ScrollSupport()) w->ScrollSupport()->CenterOn(lens_->ViewIndex, bx, by);
    }
    if (auto* a = GetActiveLayer()) a->DoMouseMove(shift, bx, by);
    if (OnDMouseMove) OnDMouseMove(this, shift, bx, by);
  }
}

void TZControl::AutoScroll(int x, int y) {
  if (!(LayerHostFlags & lhAutoScroll) || !host_) return;
  // The view's own 16-pixel rim does not scroll. With Left 0, px is at least 16 here, so scrolling
  // left stops at the picture's edge.
  if (!(x > 15 && x <= Width - 16 && y > 15 && y <= Height - 16)) return;
  int px = Left + x, py = Top + y;
  auto scroll = [this](bool vertical, int code) {
    host_->ScrollCommand(vertical, code);
    host_->UpdateNow();
  };
  if (px < 16) scroll(false, sbLineUp);
  if (py < 16) scroll(true, sbLineUp);
  // With a client width of 400, Left -200 and x 590, px is 390, beyond 384, so the window scrolls
  // on.
  if (px > host_->ClientWidth() - 16) scroll(false, sbLineDown);
  if (py > host_->ClientHeight() - 16) scroll(true, sbLineDown);
}

void TZControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
  if (auto* a = GetActiveLayer()) a->DoDblClick();
}

TZPopupMenu* TZControl::GetPopupMenu() {
  TZPopupMenu* result = nullptr;
  if (!LayerTakesButton(mbRight) && (LayerHostFlags & lhContextMenu) && host_ && host_->BuildPopup(*this))
    result = &SharedPopup();
  // Applied after this click was decided, so it affects the next one: flags 14 become 9, with the
  // menu back on and the right button no longer sent to the layer.
  if (LayerHostFlags & lhMenuOnce) LayerHostFlags = static_cast<std::uint8_t>((LayerHostFlags & ~6) | 1);
  return result;
}

void TZControl::BuildPopupMenu(TZMenuItem& menu) {
  layerSupport_.AppendLayerMenu(menu);
  if (menu.Count() > 0) menu.AddSeparator();
  if (HasBackBuffer()) {
    auto canvas = NewMenuItem(ViewText("Canvas"), 0, false, true, nullptr, 0, "", 0, -1);
    // The items capture this view, so they must not be run after it is destroyed.
    canvas->Add(NewMenuItem(ViewText("Copy to Clipboard"), 0, false, true,
                            [this](TZComponent*) { CopyBufferToClipboard(); }, 0, "", 0, -1));
    canvas->Add(NewMenuItem(ViewText("Save to File"), 0, false, true, [this](TZComponent*) { SaveBufferToFile(); }, 0,
                            "", 0, -1));
    menu.Add(std::move(canvas));
  }
  if (GetLayerCount() > 0)
    menu.Add(NewMenuItem(ViewText("Layer toolbar"), 0, layerSupport_.ToolbarVisible() && AutoToolbar(), true,
                         [this](TZComponent*) { ToggleLayerToolbar(); }, 0, "", 0, -1));
}

void TZControl::CopyBufferToClipboard() {
  if (HasBackBuffer() && host_) host_->PutOnClipboard(backBuffer_);
}

void TZControl::SaveBufferToFile() {
  std::string name;
  if (HasBackBuffer() && host_ && host_->AskSaveFileName(name)) backBuffer_.WriteToFile(name);
}

void TZControl::ToggleLayerToolbar() {
  // The same test sets the menu's tick, so choosing the item reverses what the tick showed.
  SetAutoToolbar(!(layerSupport_.ToolbarVisible() && AutoToolbar()));
}

// Called on the lens, it reports to the master's host; a view that is nobody's lens does nothing.
void TZControl::NotifyLensChange(int code) {
  if (lensMaster_ && lensMaster_->host_) lensMaster_->host_->LensChangeCode(code);
}
