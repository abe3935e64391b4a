// The animated change of picture of a bitmap view: the new view is rendered
// off-screen once, then frames grow it over the old view from one side,
// stretched or revealed, or hand each frame to the form. The frames run
// synchronously through the window's RefreshNow.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/ZTypes.h"

class TZBitmap;
class TZBitmapControl;
class TZDataBitMap;

enum TTransEffect : std::uint8_t {
  trNone, trUserDefined, trLStretch, trTStretch, trRStretch, trBStretch, trLSlide, trTSlide, trRSlide, trBSlide
};
enum TTransSpeed : std::uint8_t { tsNormal, tsSlow, tsFast };

// The Progress of each frame: 100 frames 1..100, 500 frames i div 5, or 20 frames 5..100.
std::vector<int> TransitionFrameSequence(TTransSpeed speed);
// Source (in the next view) and destination (in the back buffer) of one
// frame; viewRect and the results are window rectangles (Right, Bottom outside).
void TransitionFrameRects(TTransEffect effect, const TRect& viewRect, int progress, TRect& source, TRect& dest);
// Nearest-pixel stretch of source of one 32-bit bitmap onto dest of another
// (window rectangles), clipped to both.
void StretchCopy32(const TZBitmap& from, const TRect& source, TZBitmap& to, const TRect& dest);

class TZTransition {
public:
  explicit TZTransition(TZBitmapControl& view);
  ~TZTransition();

  TTransEffect Effect = trNone;
  TTransSpeed Speed = tsNormal;
  void Assign(const TZTransition& other) {
    Effect = other.Effect;
    Speed = other.Speed;
  }

  int Progress() const { return progress_; }
  const TRect& ViewRect() const { return viewRect_; }
  TZBitmap* NextView() const { return nextView_.get(); }

  // Called with the new picture before it is shown.
  void Run(TZDataBitMap* map);
  // Paints the current frame instead of the picture.
  void PaintFrame();

private:
  TZBitmapControl& view_;
  std::unique_ptr<TZBitmap> nextView_;
  TRect viewRect_{};
  int progress_ = -1;
};
