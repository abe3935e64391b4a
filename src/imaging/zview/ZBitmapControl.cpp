/*
 * Shows a picture at a scale, centred, stretched or tiled, and keeps a linked lens view in step.
 * Requests to zoom or fit go to SetScaleXY, which checks the scales and has ApplyScale bring
 * transform, layout, margins and lens up to date. Paint then calls RenderBitmap, which draws into
 * the back buffer from the picture itself or, through DrawLevel, from a reduced level of it. izc_
 * holds the transform between picture and window, so margins must be set before points are
 * converted. Rectangles include their right and bottom edges. UpdateRect passes pixel changes on
 * to the caches of the linked views.
 */
#include "imaging/zview/ZBitmapControl.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/zview/ZMenu.h"
#include "imaging/zview/ZTransition.h"
#include "platform/BandRunner.h"
#include "platform/DelphiMath.h"

namespace {

// Right and Bottom are inclusive here. A rectangle wholly outside comes back with Right below Left
// or Bottom below Top, which callers detect with IsEmpty.
TRect Clipped(TRect r, int width, int height) {
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, width - 1);
  r.Bottom = std::min(r.Bottom, height - 1);
  return r;
}

bool IsEmpty(const TRect& r) { return r.Right < r.Left || r.Bottom < r.Top; }

// Whether every pixel of area outside frame (inclusive, inside buffer) is
// pixel: a read of the margins costs less than filling them, and stops at
// the first other pixel.
bool MarginsHold(TZBitmap& buffer, const TRect& area, const TRect& frame, std::uint32_t pixel) {
  std::atomic<bool> hold{true};
  const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
  // Tests the pixels from..to, four at a time and then singly: 10 pixels take two vectors and two
  // single reads. An empty span, with to below from, counts as holding.
  auto same = [&](const std::uint8_t* row, int from, int to) {
    const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(from) * 4;
    const int width = to - from + 1;
    int x = 0;
    __m128i all = _mm_set1_epi32(-1);
    for (; x + 4 <= width; x += 4)
      all = _mm_and_si128(all, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * x)), four));
    bool ok = _mm_movemask_epi8(all) == 0xFFFF;
    for (; x < width && ok; ++x) {
      std::uint32_t v;
      std::memcpy(&v, p + 4 * x, 4);
      ok = v == pixel;
    }
    return ok;
  };
  const int rows = area.Bottom - area.Top + 1;
  constexpr std::int64_t PixelsABand = std::int64_t(1) << 18;
  const int bands = ResampleWorkers > 0 ? ResampleWorkers
                                        : static_cast<int>(std::clamp<std::int64_t>(
                                              static_cast<std::int64_t>(rows) * (area.Right - area.Left + 1) / PixelsABand,
                                              1, EffectiveWorkerCount(0)));
  RunBands(rows, bands, [&](int first, int end) {
    for (int y = area.Top + first; y < area.Top + end && hold.load(std::memory_order_relaxed); ++y) {
      const std::uint8_t* row = buffer.Rows()[static_cast<std::size_t>(y)];
      const bool ok = y < frame.Top || y > frame.Bottom
                          ? same(row, area.Left, area.Right)
                          : same(row, area.Left, std::min(area.Right, frame.Left - 1)) &&
                                same(row, std::max(area.Left, frame.Right + 1), area.Right);
      if (!ok) hold = false;
    }
  });
  return hold;
}

}  // namespace

TZBitmapControl::TZBitmapControl(IZViewHost* host)
    : TZControl(host), transition_(std::make_unique<TZTransition>(*this)) {
  transparency_.OnChange = [this](TZTransparency&) {
    if (PictureShown()) Repaint();
  };
  // The host's scroll support paints the background if there is one, otherwise the control's Color
  // does. PlainBackground answers for the same two cases and must be kept in step, since DrawLevel
  // skips fills on its word.
  izc_.PaintBackground = [this](TZBitmap& buffer, const TRect& rect) {
    if (host_ && host_->ScrollSupport()) {
      host_->ScrollSupport()->PaintBackground(buffer, &rect);
      return;
    }
    TRect r = Clipped(rect, buffer.Width(), buffer.Height());
    std::uint32_t bgr = ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
    for (int y = r.Top; y <= r.Bottom; ++y)
      std::fill_n(reinterpret_cast<std::uint32_t*>(buffer.Rows()[static_cast<std::size_t>(y)]) + r.Left,
                  r.Right - r.Left + 1, bgr);
  };
}

TZBitmapControl::~TZBitmapControl() {
  NotifyDestruction();
  // Takes the picture away from the lens, which holds the same raw pointer, before the two are
  // parted.
  SetLens(nullptr);
}

void TZBitmapControl::Repaint() {
  if (host_ && host_->HasHandle()) host_->Invalidate(nullptr);
}

// Gives the last column and row, not the size: 100 pixels give 99. It returns false for a picture
// under two pixels in either direction, though the outputs are set by then; without a picture they
// are untouched.
bool TZBitmapControl::GetImageSize(int& maxX, int& maxY) {
  if (!PictureShown()) return false;
  maxX = bitmap_->DataWidth() - 1;
  maxY = bitmap_->DataHeight() - 1;
  return maxX >= 1 && maxY >= 1;
}

// ---- properties ----

void TZBitmapControl::SetAlign(TBitmapAlign value) {
  align_ = value;
  if (Stretched()) Resize();
  Repaint();
}

void TZBitmapControl::SetAlwaysResample(bool value) {
  alwaysResample_ = value;
  if (PictureShown()) Repaint();
}

void TZBitmapControl::SetTransparency(const TZTransparency& value) {
  transparency_.Assign(value);
  Repaint();
}

void TZBitmapControl::SetZoomFilter(TResamplingFilter value) {
  zoomFilter_ = value;
  if (PictureShown()) Repaint();
}

void TZBitmapControl::SetScaleX(double value) {
  // While whole zoom levels are in use the scale belongs to zoom_, so direct values are ignored.
  if (!useZoom_ && value != scaleX_) SetScaleXY(true, value, scaleY_);
}

void TZBitmapControl::SetScaleY(double value) {
  if (!useZoom_ && value != scaleY_) SetScaleXY(true, scaleX_, value);
}

void TZBitmapControl::SetScaleRatio(double value) {
  scaleRatio_ = value <= 0 || !std::isfinite(value) ? 1.0 : value;
  if (Stretched()) Resize();
  else ApplyScale(true);
}

void TZBitmapControl::SetUseZoom(bool value) {
  useZoom_ = value;
  if (value) SetZoom(zoom_);
}

void TZBitmapControl::SetFitWidth(int value) {
  fitWidth_ = std::max(0, value);
  if (PictureShown()) Resize();
}

void TZBitmapControl::SetDrawBorder(bool value) {
  drawBorder_ = value;
  Repaint();
}

void TZBitmapControl::SetBorderColor(TColor value) {
  borderColor_ = value;
  Repaint();
}

void TZBitmapControl::SetGridScale(int value) {
  gridScale_ = value;
  Repaint();
}

// ---- scales ----

void TZBitmapControl::SetScaleXY(bool check, double sx, double sy) {
  // The fitting code passes check as false, because in the stretched modes the scale comes from
  // the window's size.
  if (check && Stretched()) return;
  bool canChange = true;
  if (OnChangingScale) OnChangingScale(this, sx, sy, canChange);
  // A refusal here or below leaves the old scales and reports nothing; a caller such as SetZoom
  // compares the scales to find out.
  if (!canChange) return;
  // A scale must stay finite and positive, and the zoomed picture a plain integer size.
  if (!(sx > 0 && sy > 0 && std::isfinite(sx) && std::isfinite(sy))) return;
  if (PictureShown() && (bitmap_->DataWidth() * sx > MaxZoomedSide ||
                         bitmap_->DataHeight() * sy * scaleRatio_ > MaxZoomedSide))
    return;
  scaleX_ = sx;
  scaleY_ = sy;
  ApplyScale(true);
}

void TZBitmapControl::CenteringMargins(int targetWidth, int targetHeight, double sx, double sy, int& marginX,
                                       int& marginY) const {
  marginX = marginY = 0;
  if (!PictureShown() || (align_ != alCenter && align_ != alStretchAR)) return;
  double zw = bitmap_->DataWidth() * sx, zh = bitmap_->DataHeight() * sy;
  // The difference is rounded and then halved: a target of 801 and a picture of 400 give a margin
  // of 200, the odd pixel going to the far side.
  if (targetWidth > zw) marginX = static_cast<int>(delphi::Round(targetWidth - zw) / 2);
  if (targetHeight > zh) marginY = static_cast<int>(delphi::Round(targetHeight - zh) / 2);
}

void TZBitmapControl::SetMargins(int marginX, int marginY) {
  double sx, ox, sy, oy;
  int offX, offY;
  izc_.GetTransform(sx, ox, sy, oy, offX, offY);
  // Paint calls this for each picture it draws, and an unchanged margin must not set off the lens
  // update, which makes the master repaint.
  if (offX == marginX && offY == marginY) return;
  izc_.SetTransform(marginX, marginY, sx, ox, sy, oy);
  UpdateLensRect();
}

void TZBitmapControl::ApplyScale(bool setTransformToo) {
  if (setTransformToo) {
    double sx, ox, sy, oy;
    int offX, offY;
    izc_.GetTransform(sx, ox, sy, oy, offX, offY);
    izc_.SetTransform(offX, offY, scaleX_, ox, ShownScaleY(), oy);
  }
  if (host_ && !host_->Loading() && !(ComponentState() & csLoading)) host_->LayoutChanged(*this);
  // The margins follow at once, so that a zoom can centre on a point before the next paint.
  int w = 0, h = 0, mx = 0, my = 0;
  // The base class's size is used, since this class's own rounds up to whole zoomed cells and
  // would put the picture off centre.
  TZControl::GetBufferSize(w, h);
  CenteringMargins(w, h, scaleX_, ShownScaleY(), mx, my);
  SetMargins(mx, my);
  if (OnSetZoom) OnSetZoom(this);
  UpdateLensRect();
  NotifyLensChange(1);
}

void TZBitmapControl::SetZoom(int level) {
  if (Stretched()) return;
  int old = zoom_;
  // The level is kept even while useZoom_ is off, for when it is switched on. Each level is a
  // power of two: 3 stands for a scale of 8.0 and -2 for 0.25.
  zoom_ = std::clamp(level, MinZoomLevel, MaxZoomLevel);
  if (!useZoom_) return;
  double s = std::ldexp(1.0, zoom_);
  SetScaleXY(true, s, s);
  // The change may have been vetoed or refused for size; the level then goes back, so that it
  // still matches the scale.
  if (scaleX_ != s || scaleY_ != s) zoom_ = old;
}

void TZBitmapControl::ZoomBy(int steps) {
  int level;
  if (useZoom_) {
    level = zoom_ + steps;
  } else {
    // A free scale moves to the next power of two, whatever the size of steps. From 3.0, k is 1:
    // out gives level 1 (2.0), in gives level 2 (4.0). From exactly 2.0, out must drop k to 0 or
    // nothing would change. Below 1.0, zooming in goes straight to level 0.
    int k = static_cast<int>(std::floor(std::log2(scaleX_)));
    if (steps < 0) {
      if (std::ldexp(1.0, k) >= scaleX_) --k;
      level = k;
    } else {
      level = std::max(0, k + 1);
    }
    useZoom_ = true;
  }
  SetZoom(level);
}

void TZBitmapControl::ActualSize() {
  useZoom_ = true;
  SetZoom(0);
}

TFitScales TZBitmapControl::GetFitScales(int width, int height) {
  TFitScales f;
  int cw = host_ ? host_->ClientWidth() : Width, ch = host_ ? host_->ClientHeight() : Height;
  f.AvailWidth = cw - 2 * fitWidth_;
  f.AvailHeight = ch - 2 * fitWidth_;
  // The frame takes one pixel on each side. With a client width of 1000, fitWidth_ 10 and a frame,
  // a picture 489 wide gets 978 / 489 = 2.0.
  int b = drawBorder_ ? 2 : 0;
  f.ScaleX = delphi::SafeDivide(f.AvailWidth - b, width, 1.0);
  // Divided by scaleRatio_ because the ratio multiplies the vertical scale when the picture is
  // shown.
  f.ScaleY = delphi::SafeDivide(delphi::SafeDivide(f.AvailHeight - b, height, 1.0), scaleRatio_, 1.0);
  return f;
}

void TZBitmapControl::FitToWindow() {
  if (align_ == alStretch || !PictureShown()) return;
  useZoom_ = false;
  int w = bitmap_->DataWidth(), h = bitmap_->DataHeight();
  TFitScales f = GetFitScales(w, h);
  // Takes the horizontal scale if the height then fits, otherwise the vertical one. In a bare 800
  // x 600 window a 1000 x 1000 picture gets 0.8 across, but would then be 800 high, so 0.6 is
  // used. The small tolerance absorbs rounding errors.
  double s = w * f.ScaleX - f.AvailWidth <= 1e-5 && f.ScaleX * h * scaleRatio_ - f.AvailHeight <= 1e-5 ? f.ScaleX
                                                                                                      : f.ScaleY;
  SetScaleXY(false, s, s);
}

void TZBitmapControl::Resize() {
  TZControl::Resize();
  // The fits pass through ApplyScale, which updates the lens; other alignments keep their scale
  // and only show more or less of the picture.
  if (align_ == alStretchAR && PictureShown() && host_) {
    FitToWindow();
  } else if (align_ == alStretch && PictureShown()) {
    if (bitmap_->DataWidth() > 0 && bitmap_->DataHeight() > 0) {
      TFitScales f = GetFitScales(bitmap_->DataWidth(), bitmap_->DataHeight());
      SetScaleXY(false, f.ScaleX, f.ScaleY);
    }
  } else {
    UpdateLensRect();
  }
}

void TZBitmapControl::Loaded() {
  TZControl::Loaded();
  Resize();
  if (useZoom_) SetZoom(zoom_);
}

void TZBitmapControl::GetBufferSize(int& width, int& height) {
  TZControl::GetBufferSize(width, height);
  // Whole zoomed cells plus one, so that a partly visible cell is drawn whole.
  double sx = scaleX_, sy = ShownScaleY();
  // At scale 8 a width of 100 holds 12 whole cells, so the buffer becomes 13 * 8 = 104 wide.
  if (sx > 1) width = static_cast<int>(delphi::Trunc((delphi::Trunc(width / sx) + 1) * sx));
  if (sy > 1) height = static_cast<int>(delphi::Trunc((delphi::Trunc(height / sy) + 1) * sy));
}

void TZBitmapControl::ZoomMenuClick(int tag) {
  switch (tag) {
    case 0: ZoomBy(1); break;
    case 1: ZoomBy(-1); break;
    case 3: ActualSize(); break;
    case 4: FitToWindow(); break;
    default: break;
  }
}

// ---- showing a picture ----

void TZBitmapControl::SetBitmap(TZDataBitMap* map) {
  // Runs while bitmap_ is still the old picture, so the transition can see both.
  if (map && map->Allocated()) transition_->Run(map);
  // Only the pointer is kept: the picture must stay alive until another, or null, is set.
  bitmap_ = map;
  cache_.Reset();
  levels_.Clear();
  if (PictureShown()) {
    if (Stretched()) Resize();
    else ApplyScale(false);
  }
  if (auto* lens = dynamic_cast<TZBitmapControl*>(lens_)) lens->SetBitmap(map);
  NotifyLensChange(0);
  UpdateLensRect();
  Repaint();
}

void TZBitmapControl::UpdateRect(bool pixelsChanged, const TRect* rect) {
  if (pixelsChanged) MarkLevelsChanged(rect);
  // Each view has its own scale and offsets, so rect, in picture pixels, is converted per view. A
  // missing master or lens is null and fails the cast.
  for (TZControl* v : {static_cast<TZControl*>(this), lensMaster_, lens_}) {
    auto* view = dynamic_cast<TZBitmapControl*>(v);
    if (!view) continue;
    if (pixelsChanged) view->cache_.Dirty = true;
    if (rect) {
      TRect r = *rect;
      BitmapRectToParent(r, view->izc_);
      QueueInvalidate(view, &r);
      FlushInvalidations();
    } else if (view->host_ && view->host_->HasHandle()) {
      view->host_->Invalidate(nullptr);
    }
  }
}

// ---- painting ----

TRenderResult TZBitmapControl::RenderBitmap(TZDataBitMap* map, const TRect& clip, TZBitmap& target, double sx,
                                            double sy, int left, int top) {
  // Draws the part of map that clip shows and reports the margins and the source and drawn
  // rectangles. clip is relative to left and top; a missing picture, an unfit target or a bad
  // scale draws nothing and returns the default result.
  TRenderResult res;
  if (!map || !map->Allocated() || !target.Allocated() || target.PixelFormat() != pf32bit) return res;
  if (!(sx > 0 && sy > 0)) return res;
  int mw = map->DataWidth(), mh = map->DataHeight();
  double zw = mw * sx, zh = mh * sy;
  int rightEdge = static_cast<int>(delphi::Round(zw)), bottomEdge = static_cast<int>(delphi::Round(zh));
  if (align_ == alCenter || align_ == alStretchAR) {
    // Centred in the window, not in the buffer, which is wider by part of a zoomed cell.
    int tw = target.Width(), th = target.Height();
    if (host_ && host_->ClientWidth() > 0 && host_->ClientHeight() > 0) {
      tw = std::min(tw, host_->ClientWidth());
      th = std::min(th, host_->ClientHeight());
    }
    CenteringMargins(tw, th, sx, sy, res.MarginX, res.MarginY);
    rightEdge += res.MarginX;
    bottomEdge += res.MarginY;
  }
  TRect r{clip.Left - res.MarginX, clip.Top - res.MarginY, clip.Right - res.MarginX, clip.Bottom - res.MarginY};
  TRect s;
  // The picture pixels under clip, with some to spare for those partly shown. At scale 2 a clip of
  // 0 to 99 gives 0 to 50 here and 0 to 51 in SrcRect before it is clipped.
  s.Left = delphi::TruncInt(r.Left / sx);
  s.Top = delphi::TruncInt(r.Top / sy);
  s.Right = s.Left + delphi::TruncInt((r.Right - r.Left + 1) / sx);
  s.Bottom = s.Top + delphi::TruncInt((r.Bottom - r.Top + 1) / sy);
  res.SrcRect = Clipped({s.Left, s.Top, s.Right + 1, s.Bottom + 1}, mw, mh);
  res.DrawnRect = Clipped({left + res.MarginX, top + res.MarginY, left + rightEdge - 1, top + bottomEdge - 1},
                          target.Width(), target.Height());
  TRect area = Clipped({clip.Left + left, clip.Top + top, clip.Right + left, clip.Bottom + top}, target.Width(),
                       target.Height());
  if (IsEmpty(area)) return res;

  if (align_ == alTile) {
    if (TransparencyModeNumber(*map, &transparency_) != 0) izc_.FillBackground(&target, area);
    // Tiles are laid from the picture's origin; negative tile indexes lie left of and above it.
    auto tileOf = [](int v, int size) { return static_cast<int>(std::floor(static_cast<double>(v) / size)); };
    int i0 = tileOf(std::max(s.Left, 0), mw), i1 = tileOf(s.Right, mw);
    int j0 = tileOf(std::max(s.Top, 0), mh), j1 = tileOf(s.Bottom, mh);
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) {
        // The visible part in the tile's own pixels: with mw = 100 and s.Right = 250, tile 2
        // starts at 200 and its part runs up to 51.
        TRect part{std::max(s.Left, i * mw) - i * mw, std::max(s.Top, j * mh) - j * mh,
                   std::min(s.Right + 1, i * mw + mw - 1) - i * mw, std::min(s.Bottom + 1, j * mh + mh - 1) - j * mh};
        if (IsEmpty(part)) continue;
        // Each origin is computed from the unrounded size, so errors don't add up: tiles 4.5 wide
        // start at 0, 4 and 9.
        int ox = left + res.MarginX + delphi::TruncInt(i * zw), oy = top + res.MarginY + delphi::TruncInt(j * zh);
        ResampleDataBitmap(map, &target, -ox, -oy, &cache_, alwaysResample_, &transparency_, zoomFilter_, part, sx, sy);
        // Each tile resamples another part; the cache must not hand one tile's result to the next.
        cache_.Dirty = true;
      }
    return res;
  }

  // Far below full size the picture is drawn from a reduced level of it,
  // with the box filter every reduction of the picture takes.
  if (map == bitmap_ && map->Modified()) MarkLevelsChanged(nullptr);
  int factor = 1;
  TZDataBitMap* level =
      map == bitmap_ && align_ != alTile ? levels_.LevelFor(*map, &transparency_, sx, sy, res.SrcRect, factor) : nullptr;

  // An opaque picture drawn one to one over the whole area leaves nothing of
  // the background to see: the fill would only be written over.
  const int type = map->DataType();
  const bool opaque = TransparencyModeNumber(*map, &transparency_) == 0 && type != dtFloat10 && type != dtFloat11 &&
                      type != dtNone;
  bool covered = false;
  if (opaque && sx == 1.0 && sy == 1.0 && !alwaysResample_) {
    // Subtracting origin and margin turns area into picture pixels. With a margin of 20, area
    // starts at -20, outside the picture, and the fill is needed.
    covered = area.Left - left - res.MarginX >= 0 && area.Top - top - res.MarginY >= 0 &&
              area.Right - left - res.MarginX <= map->LastColumn() && area.Bottom - top - res.MarginY <= map->LastRow();
  } else if (opaque && cache_.Bitmap && !IsEmpty(res.SrcRect)) {
    // So too a scaled draw through the cache's own bitmap, which copies
    // every byte of its scaled area.
    const TRect d = ScaledDrawArea(*map, res.SrcRect, sx, sy);
    covered = d.Left <= d.Right && area.Left - left - res.MarginX >= d.Left && area.Top - top - res.MarginY >= d.Top &&
              area.Right - left - res.MarginX <= d.Right && area.Bottom - top - res.MarginY <= d.Bottom;
  }
  // The frame drawn one pixel outside the picture, once it is drawn.
  const bool framed = drawBorder_ && (res.MarginX > 0 || res.MarginY > 0);
  // With a margin of 20 and a picture 100 wide at left 0, the picture takes columns 20 to 119 and
  // the frame 19 and 120, as rightEdge already includes the margin.
  const TRect border = framed ? TRect{left + res.MarginX - 1, top + res.MarginY - 1, left + rightEdge, top + bottomEdge}
                              : TRect{0, 0, -1, -1};
  if (level) {
    DrawLevel(*map, *level, factor, res, target, area, border, left + res.MarginX, top + res.MarginY, sx, sy, opaque);
  } else {
    if (!covered) izc_.FillBackground(&target, area);
    if (!IsEmpty(res.SrcRect))
      ResampleDataBitmap(map, &target, -(left + res.MarginX), -(top + res.MarginY), &cache_, alwaysResample_,
                         &transparency_, zoomFilter_, res.SrcRect, sx, sy);
  }
  if (framed) {
    // A one-pixel frame just outside the picture.
    std::uint32_t c = ((borderColor_ & 0xFF) << 16) | (borderColor_ & 0xFF00) | ((borderColor_ >> 16) & 0xFF);
    int x1 = border.Left, y1 = border.Top, x2 = border.Right, y2 = border.Bottom;
    // The loops limit only the coordinate they run along; the other may lie outside area, so plot
    // tests both.
    auto plot = [&](int x, int y) {
      if (x >= area.Left && x <= area.Right && y >= area.Top && y <= area.Bottom)
        reinterpret_cast<std::uint32_t*>(target.Rows()[static_cast<std::size_t>(y)])[x] = c;
    };
    for (int x = std::max(x1, area.Left); x <= std::min(x2, area.Right); ++x) {
      plot(x, y1);
      plot(x, y2);
    }
    for (int y = std::max(y1, area.Top); y <= std::min(y2, area.Bottom); ++y) {
      plot(x1, y);
      plot(x2, y);
    }
  }
  return res;
}

// Draws the picture from a level reduced by factor. The background is filled first, the level is
// resampled over it, and what it wrote past the picture's own area is turned back into background.
// originX and originY are the buffer position of the picture's first pixel.
void TZBitmapControl::DrawLevel(TZDataBitMap& map, TZDataBitMap& level, int factor, const TRenderResult& res,
                                TZBitmap& target, const TRect& area, const TRect& border, int originX, int originY,
                                double sx, double sy, bool opaque) {
  const TRect& s = res.SrcRect;
  // Level pixel j is the picture's reduced pixel j at that power of two, from cells up to factor x j.
  const TRect levelRect{s.Left / factor, s.Top / factor, s.Right / factor + 1, s.Bottom / factor + 1};
  // A larger scale makes up for the smaller raster: at factor 4 a scale of 0.2 becomes 0.8. A
  // source of 10 to 101 becomes level pixels 2 to 26, the last one to spare.
  const double lx = sx * factor, ly = sy * factor;
  // What the picture itself would cover, and what the level does: its last
  // pixels hold fewer picture pixels and may reach one pixel further.
  const TRect want = ScaledDrawArea(map, s, sx, sy);
  const TRect got = ScaledDrawArea(level, levelRect, lx, ly);
  // An opaque draw through the cache's bitmap writes every pixel of its
  // area: the background is needed only around it, in the margins.
  // The parts of outer outside inner (buffer pixels), at most four.
  auto around = [](const TRect& outer, const TRect& in) {
    // The side strips take only the rows between the top and bottom ones, so no pixel is filled
    // twice; inverted strips are dropped.
    const int top = std::max(outer.Top, in.Top), bottom = std::min(outer.Bottom, in.Bottom);
    std::vector<TRect> parts;
    for (const TRect& b : {TRect{outer.Left, outer.Top, outer.Right, std::min(outer.Bottom, in.Top - 1)},
                           TRect{outer.Left, std::max(outer.Top, in.Bottom + 1), outer.Right, outer.Bottom},
                           TRect{outer.Left, top, std::min(outer.Right, in.Left - 1), bottom},
                           TRect{std::max(outer.Left, in.Right + 1), top, outer.Right, bottom}})
      if (!IsEmpty(b)) parts.push_back(b);
    return parts;
  };
  // Only where the two areas overlap does the level write pixels that are kept; columns or rows
  // beyond want are turned back into background below.
  const TRect both{std::max(want.Left, got.Left), std::max(want.Top, got.Top), std::min(want.Right, got.Right),
                   std::min(want.Bottom, got.Bottom)};
  if (opaque && !IsEmpty(s) && cache_.Bitmap && !IsEmpty(both)) {
    const TRect in{both.Left + originX, both.Top + originY, both.Right + originX, both.Bottom + originY};
    // Margins that hold the background already, as after the last paint of
    // the same, are left as they are: a window of them is megabytes of
    // stores. Only the few pixels between the picture and its frame are
    // filled then, the frame being drawn over anyway.
    const TRect frame = IsEmpty(border) ? in
                                        : TRect{std::min(border.Left, in.Left), std::min(border.Top, in.Top),
                                                std::max(border.Right, in.Right), std::max(border.Bottom, in.Bottom)};
    std::uint32_t background = 0;
    // PlainBackground is asked first, since the margins can only be compared with one known pixel;
    // a background of several colours goes to the fill.
    if (PlainBackground(background) && MarginsHold(target, area, frame, background)) {
      const TRect inside{std::max(area.Left, frame.Left), std::max(area.Top, frame.Top),
                         std::min(area.Right, frame.Right), std::min(area.Bottom, frame.Bottom)};
      if (!IsEmpty(inside))
        for (const TRect& b : around(inside, in)) izc_.FillBackground(&target, b);
    } else {
      for (const TRect& b : around(area, in)) izc_.FillBackground(&target, b);
    }
  } else {
    izc_.FillBackground(&target, area);
  }
  if (IsEmpty(s)) return;
  // The box filter, as for every reduction; at a scale of 1 too, which
  // copies blue, green and red as a reduction of the picture writes them.
  ResampleDataBitmap(&level, &target, -originX, -originY, &cache_, true, &transparency_, sfBox, levelRect, lx, ly);
  // Otherwise RenderBitmap would find Modified set at the next paint and mark all the levels
  // changed again.
  map.SetModified(false);
  // Beyond the picture's own area the background stays, as without levels.
  if (IsEmpty(got)) return;
  std::vector<TRect> beyond;
  if (IsEmpty(want)) {
    beyond.push_back(got);
  } else {
    const int top = std::max(got.Top, want.Top), bottom = std::min(got.Bottom, want.Bottom);
    // If got ends at column 50 and want at 49, the other edges being equal, only the last strip is
    // left, column 50 alone; the inverted ones fail the IsEmpty test below.
    beyond = {{got.Left, got.Top, got.Right, want.Top - 1},
              {got.Left, want.Bottom + 1, got.Right, got.Bottom},
              {got.Left, top, want.Left - 1, bottom},
              {want.Right + 1, top, got.Right, bottom}};
  }
  for (const TRect& b : beyond) {
    TRect r{std::max(b.Left + originX, area.Left), std::max(b.Top + originY, area.Top),
            std::min(b.Right + originX, area.Right), std::min(b.Bottom + originY, area.Bottom)};
    if (!IsEmpty(r)) izc_.FillBackground(&target, r);
  }
}

bool TZBitmapControl::PlainBackground(std::uint32_t& pixel) {
  if (host_ && host_->ScrollSupport()) return host_->ScrollSupport()->PlainBackground(pixel);
  pixel = ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
  return true;
}

void TZBitmapControl::MarkLevelsChanged(const TRect* rect) {
  // Every view of this picture keeps its own levels.
  for (TZControl* v : {static_cast<TZControl*>(this), lensMaster_, lens_}) {
    auto* view = dynamic_cast<TZBitmapControl*>(v);
    if (!view || view->bitmap_ != bitmap_) continue;
    view->levels_.Changed(rect ? *rect : TRect{0, 0, 2147483647, 2147483647});
  }
}

void TZBitmapControl::DrawGrid(const TRect& src) {
  TZCanvas* c = izc_.GetCanvas();
  if (!c) return;
  c->Pen.Color = borderColor_;
  for (int y = src.Top; y <= src.Bottom + 1; ++y) {
    izc_.BitmapMoveTo(src.Left, y);
    izc_.BitmapLineTo(src.Right + 1, y);
  }
  for (int x = src.Left; x <= src.Right + 1; ++x) {
    izc_.BitmapMoveTo(x, src.Top);
    izc_.BitmapLineTo(x, src.Bottom + 1);
  }
}

void TZBitmapControl::DrawPixels() {
  if (!OnDrawPixel && !OnSpecialDrawPixel) return;
  const TRect& d = drawnRect_;
  if (IsEmpty(d)) return;
  auto pixel = [this](int x, int y) {
    return reinterpret_cast<TCB4*>(backBuffer_.Rows()[static_cast<std::size_t>(y)]) + x;
  };
  if (OnDrawPixel)
    for (int y = d.Top; y <= d.Bottom; ++y)
      for (int x = d.Left; x <= d.Right; ++x) OnDrawPixel(this, *pixel(x, y));
  if (OnSpecialDrawPixel) {
    // cx and cy count down to 1 at the right and bottom edges: a drawn width of 3 gives 3, 2, 1.
    int h = d.Bottom - d.Top + 1, w = d.Right - d.Left + 1;
    for (int y = d.Top, cy = h; y <= d.Bottom; ++y, --cy)
      for (int x = d.Left, cx = w; x <= d.Right; ++x, --cx) OnSpecialDrawPixel(this, cx, cy, *pixel(x, y));
  }
}

void TZBitmapControl::Paint() {
  if (transition_->Progress() >= 0) {
    transition_->PaintFrame();
  } else {
    drawnRect_ = {0, 0, -1, -1};
    const TRect& p = izc_.PaintRect;
    if (PictureShown()) {
      TRenderResult r = RenderBitmap(bitmap_, p, backBuffer_, scaleX_, ShownScaleY(), Left, Top);
      drawnRect_ = r.DrawnRect;
      // This comes before the grid, which is placed through izc_ and would otherwise use the
      // margins of the last paint.
      SetMargins(r.MarginX, r.MarginY);
      // The grid appears once a picture pixel is at least gridScale_ wide and high; 0 or less
      // turns it off.
      if (gridScale_ > 0 && gridScale_ <= scaleX_ && gridScale_ <= ShownScaleY() && !IsEmpty(r.SrcRect))
        DrawGrid(r.SrcRect);
      DrawPixels();
    } else {
      izc_.FillBackground(&backBuffer_, {p.Left + Left, p.Top + Top, p.Right + Left, p.Bottom + Top});
    }
  }
  TZControl::Paint();
}

void TZBitmapControl::DrawOverlay() {
  TZCanvas* c = izc_.GetCanvas();
  if (!c || !lens_ || !(LensOptions & loShowRect) || !PictureShown() || IsEmpty(lensRect_)) return;
  // lensRect_ is kept in picture pixels by the lens and converted at each draw, so the frame
  // follows scrolling and zooming of this view.
  TRect r = lensRect_;
  BitmapRectToParent(r, izc_);
  TZPen pen = c->Pen;
  TZBrush brush = c->Brush;
  c->Pen.Color = LensColor;
  c->Pen.Width = 2;
  c->Pen.Style = psSolid;
  c->Brush.Style = bsClear;
  c->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
  c->Pen = pen;
  c->Brush = brush;
}

// ---- zooming by the tool and the wheel ----

void TZBitmapControl::ZoomAt(int kind, int x, int y) {
  layerSupport_.BeginHide();
  // Taken before the zoom, which changes the transform; afterwards the view is centred on this
  // point.
  double bx = izc_.ControlToBitmapX(x), by = izc_.ControlToBitmapY(y);
  double sx = scaleX_, sy = scaleY_;
  if (kind == 1) ZoomBy(1);
  if (kind == 2) ZoomBy(-1);
  bool changed = kind == 3 || sx != scaleX_ || sy != scaleY_;
  if (changed && !Stretched() && host_ && host_->ScrollSupport())
    host_->ScrollSupport()->CenterOn(ViewIndex, bx, by);
  layerSupport_.EndHide();
}

// Kind 1 zooms in until r fills the window, kind 2 zooms out until what the window shows shrinks
// to about the size of r, and kind 3 only centres on r.
void TZBitmapControl::ZoomToRect(int kind, const TRect& r) {
  layerSupport_.BeginHide();
  double x1 = izc_.ControlToBitmapX(r.Left), y1 = izc_.ControlToBitmapY(r.Top);
  double x2 = izc_.ControlToBitmapX(r.Right), y2 = izc_.ControlToBitmapY(r.Bottom);
  // Absolute values let the rectangle be given with its corners in either order; columns 10 and 49
  // make a width of 40.
  int w = static_cast<int>(std::llabs(delphi::Round(x1 - x2))) + 1, h = static_cast<int>(std::llabs(delphi::Round(y1 - y2))) + 1;
  TFitScales f = GetFitScales(w, h);
  double s = 1.0;
  if (kind == 1) {
    s = f.AvailWidth >= w * f.ScaleX && f.AvailHeight >= f.ScaleX * h * scaleRatio_ ? f.ScaleX : f.ScaleY;
  } else if (kind == 2) {
    // A rectangle 200 wide in 800 available asks for a quarter of the present scale. The larger of
    // the two results wins, so the picture shrinks less.
    double a = delphi::SafeDivide(std::abs(r.Right + 1 - r.Left), f.AvailWidth, 0.0) * scaleX_;
    double b = delphi::SafeDivide(std::abs(r.Bottom + 1 - r.Top), f.AvailHeight, 0.0) * scaleY_;
    s = std::max(a, b);
  }
  double sx = scaleX_, sy = scaleY_;
  if (kind != 3) {
    SetScaleXY(true, s, s);
    if (sx != scaleX_ || sy != scaleY_) useZoom_ = false;
  }
  bool changed = kind == 3 || sx != scaleX_ || sy != scaleY_;
  if (changed && !Stretched() && host_ && host_->ScrollSupport())
    host_->ScrollSupport()->CenterOn(ViewIndex, (x1 + x2) / 2, (y1 + y2) / 2);
  layerSupport_.EndHide();
}

void TZBitmapControl::DoMouseWheel(TShiftState shift, TPoint mousePos, bool down) {
  if (!host_) return;
  if (shift & (ssCtrl | ssAlt)) {
    // The picture point under the cursor is noted before the zoom, so that ScrollToPoint can bring
    // it back there.
    double bx = izc_.ParentToBitmapX(mousePos.X), by = izc_.ParentToBitmapY(mousePos.Y);
    ZoomBy(down ? 1 : -1);
    if (host_->ScrollSupport()) host_->ScrollSupport()->ScrollToPoint(ViewIndex, mousePos, bx, by);
  } else {
    host_->ScrollCommand(!(shift & ssShift), down ? sbPageDown : sbPageUp);
  }
}

void TZBitmapControl::MouseMove(TShiftState shift, int x, int y) {
  int left = Left, top = Top;
  TZControl::MouseMove(shift, x, y);
  if ((left != Left || top != Top) && lens_) lens_->UpdateLensRect();
}

// ---- the lens ----

void TZBitmapControl::SetLens(TZControl* view) {
  // A view can't be its own lens: SetBitmap would pass the picture on to itself without end.
  if (view == lens_ || view == this) return;
  if (!view) {
    if (auto* old = dynamic_cast<TZBitmapControl*>(lens_)) {
      old->SetBitmap(nullptr);
      old->ApplyScale(false);
    }
  }
  TZControl::SetLens(view);
  if (auto* lens = dynamic_cast<TZBitmapControl*>(lens_)) lens->SetBitmap(bitmap_);
}

// Runs on the lens and records in its master which picture pixels the lens shows. For a view that
// has no master it does nothing.
void TZBitmapControl::UpdateLensRect() {
  auto* master = dynamic_cast<TZBitmapControl*>(lensMaster_);
  if (!master || !(master->LensOptions & loShowRect) || !PictureShown()) return;
  int maxX = 0, maxY = 0;
  GetImageSize(maxX, maxY);
  int w = backBuffer_.Allocated() ? backBuffer_.Width() : 1, h = backBuffer_.Allocated() ? backBuffer_.Height() : 1;
  TRect r{std::max(0, delphi::TruncInt(izc_.ParentToBitmapX(0))), std::max(0, delphi::TruncInt(izc_.ParentToBitmapY(0))),
          std::min(maxX, delphi::TruncInt(izc_.ParentToBitmapX(w - 1))),
          std::min(maxY, delphi::TruncInt(izc_.ParentToBitmapY(h - 1)))};
  TRect old = master->lensRect_;
  master->lensRect_ = r;
  // The old and new rectangles are joined, so one repaint both erases the former frame and draws
  // the new one.
  TRect u = r;
  if (!IsEmpty(old))
    u = {std::min(old.Left, r.Left), std::min(old.Top, r.Top), std::max(old.Right, r.Right),
         std::max(old.Bottom, r.Bottom)};
  BitmapRectToParent(u, master->izc_);
  // Widened because the frame's pen is two pixels thick and reaches outside the rectangle.
  u = {u.Left - 1, u.Top - 1, u.Right + 2, u.Bottom + 2};
  if (master->host_ && master->host_->HasHandle()) {
    master->host_->Invalidate(&u);
    master->host_->UpdateNow();
  }
}

// ---- the context menu ----

void TZBitmapControl::BuildPopupMenu(TZMenuItem& menu) {
  TZControl::BuildPopupMenu(menu);
  auto zoom = NewMenuItem(ViewText("Zoom"), 0, false, true, nullptr, 0, "", 0, -1);
  // The tags are the cases of ZoomMenuClick. The handlers hold this, so they must not be called
  // once the control is gone.
  auto item = [this](const char* caption, int tag) {
    return NewMenuItem(ViewText(caption), 0, false, true, [this, tag](TZComponent*) { ZoomMenuClick(tag); }, 0, "",
                       tag, -1);
  };
  zoom->Add(item("Zoom in (CRTL+LButton)", 0));
  zoom->Add(item("Zoom out (CRTL+RButton)", 1));
  zoom->Add(item("Actual view", 3));
  zoom->Add(item("Fit to window", 4));
  menu.Add(std::move(zoom));
}
