/*
 * Renders the next view once into a copy of the back buffer, then plays a sequence of progress
 * values over it. For each value Run asks the window for a synchronous refresh, and PaintFrame,
 * reached while the view paints, copies the part due at that progress into the back buffer.
 * nextView_ and viewRect_ carry the state between the two; PaintFrame does nothing once nextView_
 * is gone.
 */
#include "imaging/zview/ZTransition.h"

#include <algorithm>

#include "imaging/ZBitmap.h"
#include "imaging/zview/ZBitmapControl.h"
#include "platform/DelphiMath.h"

std::vector<int> TransitionFrameSequence(TTransSpeed speed) {
  std::vector<int> p;
  switch (speed) {
    case tsSlow:
      // Integer division repeats values to slow the run: 0 comes four times, 1 to 99 five times
      // each and 100 once, as the last frame.
      for (int i = 1; i <= 500; ++i) p.push_back(i / 5);
      break;
    case tsFast:
      for (int i = 1; i <= 20; ++i) p.push_back(5 * i);
      break;
    default:
      for (int i = 1; i <= 100; ++i) p.push_back(i);
      break;
  }
  return p;
}

void TransitionFrameRects(TTransEffect effect, const TRect& viewRect, int progress, TRect& source, TRect& dest) {
  int w = viewRect.Right - viewRect.Left, h = viewRect.Bottom - viewRect.Top;
  int longer = std::max(w, h), shorter = std::min(w, h);
  // Progress is applied to the longer side and the shorter one follows in proportion. A 400 x 200
  // view at 25 gives dl 100 and ds 50, so rx is 300 and ry 150: trLStretch squeezes the whole
  // source into the left 100 columns, while trLSlide copies just those 100 columns unscaled.
  int dl = delphi::MulDiv(longer, progress, 100);
  int ds = longer > 0 ? delphi::MulDiv(dl, shorter, longer) : 0;
  int dx = w >= h ? dl : ds, dy = w >= h ? ds : dl;
  int rx = w - dx, ry = h - dy;
  source = dest = viewRect;
  switch (effect) {
    case trLStretch: dest.Right -= rx; break;
    case trTStretch: dest.Bottom -= ry; break;
    case trRStretch: dest.Left += rx; break;
    case trBStretch: dest.Top += ry; break;
    case trLSlide: dest.Right -= rx; source.Right -= rx; break;
    case trTSlide: dest.Bottom -= ry; source.Bottom -= ry; break;
    case trRSlide: dest.Left += rx; source.Left += rx; break;
    case trBSlide: dest.Top += ry; source.Top += ry; break;
    default: break;
  }
}

void StretchCopy32(const TZBitmap& from, const TRect& source, TZBitmap& to, const TRect& dest) {
  if (!from.Allocated() || !to.Allocated() || from.PixelFormat() != pf32bit || to.PixelFormat() != pf32bit) return;
  int sw = source.Right - source.Left, sh = source.Bottom - source.Top;
  int dw = dest.Right - dest.Left, dh = dest.Bottom - dest.Top;
  // An empty rectangle copies nothing, which also avoids dividing by zero; a frame at progress 0
  // ends here and leaves the old view untouched.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, to.Width());
  int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, to.Height());
  for (int y = y0; y < y1; ++y) {
    int v = source.Top + static_cast<int>(static_cast<std::int64_t>(y - dest.Top) * sh / dh);
    if (v < 0 || v >= from.Height()) continue;
    auto* in = reinterpret_cast<const std::uint32_t*>(from.Rows()[static_cast<std::size_t>(v)]);
    auto* out = reinterpret_cast<std::uint32_t*>(to.Rows()[static_cast<std::size_t>(y)]);
    for (int x = x0; x < x1; ++x) {
      // Offsets count from the unclipped dest, so clipping does not shift the picture. With sw 400
      // and dw 100, the second column reads source column 4. The product is formed in 64 bits
      // because it can exceed an int.
      int u = source.Left + static_cast<int>(static_cast<std::int64_t>(x - dest.Left) * sw / dw);
      if (u >= 0 && u < from.Width()) out[x] = in[u];
    }
  }
}

TZTransition::TZTransition(TZBitmapControl& view) : view_(view) {}
// Defined here because destroying nextView_ needs the complete TZBitmap, which the header only
// declares.
TZTransition::~TZTransition() = default;

void TZTransition::Run(TZDataBitMap* map) {
  progress_ = -1;
  IZViewHost* host = view_.Host();
  if (Effect == trNone || !host || !host->ScrollSupport() || !view_.HasBackBuffer()) return;
  // The clone supplies a bitmap of the back buffer's size, on which the next view is then drawn.
  nextView_ = view_.BackBuffer().Clone(mmMemory, "", false);
  if (!nextView_) return;
  double sx = view_.ScaleX(), sy = view_.ScaleY();
  int offX = view_.Left, offY = view_.Top;
  if (map && map->Allocated()) {
    TFitScales f = view_.GetFitScales(map->DataWidth(), map->DataHeight());
    switch (view_.Align()) {
      case alStretchAR:
        // Takes the width's scale if the picture's height also fits with it, otherwise the
        // height's, so the whole picture shows undistorted.
        sx = sy = map->DataWidth() * f.ScaleX <= f.AvailWidth &&
                          f.ScaleX * map->DataHeight() * view_.ScaleRatio() <= f.AvailHeight
                      ? f.ScaleX
                      : f.ScaleY;
        offX = offY = 0;
        break;
      case alStretch:
        sx = f.ScaleX;
        sy = f.ScaleY;
        offX = offY = 0;
        break;
      default:
        offX = std::min(view_.Left, std::max(delphi::TruncInt(map->DataWidth() * sx), f.AvailWidth) - f.AvailWidth);
        offY = std::min(view_.Top, std::max(delphi::TruncInt(map->DataHeight() * sy * view_.ScaleRatio()),
                                            f.AvailHeight) - f.AvailHeight);
        break;
    }
  }
  // Only the part that lands in the buffer is rendered, however large the view.
  TRect clip{-offX, -offY, -offX + nextView_->Width() - 1, -offY + nextView_->Height() - 1};
  TRenderResult r = view_.RenderBitmap(map, clip, *nextView_, sx, sy * view_.ScaleRatio(), offX, offY);
  // DrawnRect has inclusive edges and the frame rectangles outside ones, hence the + 1. Tiles fill
  // the whole buffer.
  viewRect_ = view_.Align() == alTile ? TRect{0, 0, nextView_->Width(), nextView_->Height()}
                                      : TRect{r.DrawnRect.Left, r.DrawnRect.Top, r.DrawnRect.Right + 1,
                                              r.DrawnRect.Bottom + 1};
  for (int p : TransitionFrameSequence(Speed)) {
    progress_ = p;
    host->ScrollSupport()->RefreshNow();
  }
  // Ends the animation: from here PaintFrame returns at once.
  nextView_.reset();
  progress_ = -1;
}

void TZTransition::PaintFrame() {
  if (!nextView_) return;
  if (Effect == trUserDefined) {
    // The handler draws the frame itself from both bitmaps; without one the back buffer stays as
    // it is.
    if (view_.OnEffectProgress) {
      TRect scratch{};
      view_.OnEffectProgress(&view_, progress_, scratch, *nextView_, view_.BackBuffer());
    }
    return;
  }
  TRect source, dest;
  TransitionFrameRects(Effect, viewRect_, progress_, source, dest);
  StretchCopy32(*nextView_, source, view_.BackBuffer(), dest);
}
