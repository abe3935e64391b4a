/*
 * Bends a straight yarn picture by copying each row, shifted sideways along a sine, into a wider
 * picture. A holder keeps its own copy of a bitmap with its size; the processor reads one holder,
 * writes another and then shows it. Waves, variation and amplitude must be set before processing,
 * since they start at 0 and 0 waves or amplitude passes the picture through unchanged.
 */
#include "simulation/DistortedYarn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "imaging/DibImage.h"
#include "platform/DelphiMath.h"

TDistordedYarn::TDistordedYarn(const TDibImage& bitmap) : bitmap_(std::make_unique<TDibImage>()) { SetBitmap(bitmap); }

TDistordedYarn::~TDistordedYarn() = default;

void TDistordedYarn::SetBitmap(const TDibImage& bitmap) {
  if (!bitmap_) bitmap_ = std::make_unique<TDibImage>();
  if (bitmap.IsValid()) bitmap_->CloneFrom(bitmap);
  else bitmap_->Clear();
  width_ = bitmap_->GetWidth();
  height_ = bitmap_->GetHeight();
}

void TDistordedYarn::ShowIn(const TYarnView& view) const {
  if (view) view(*bitmap_);
}

TProcessedYarn::TProcessedYarn(TDistordedYarn* source, TYarnView view, TDistordedYarn* target)
    : source_(source), target_(target), view_(std::move(view)), generator_(std::make_shared<std::mt19937>(20u)) {
  // Scales a 32-bit draw to 0..n-1 by multiply and shift. The lambda shares ownership of the
  // generator, and the fixed seed repeats the same sequence for each new object.
  Random = [g = generator_](int n) { return n < 1 ? 0 : int((std::uint64_t((*g)()) * std::uint64_t(n)) >> 32); };
}

void TProcessedYarn::Process(bool labBackground) {
  if (!source_ || !target_) return;
  const TDibImage& src = source_->GetBitmap();
  const int w = src.GetWidth(), h = src.GetHeight();
  if (amplitude_ == 0 || waves_ == 0 || !std::isfinite(amplitude_) || !std::isfinite(waves_) || w <= 0 || h <= 0 ||
      src.GetBitCount() != 32) {
    target_->SetBitmap(src);
    target_->ShowIn(view_);
    return;
  }
  // A shift never reaches past d columns on either side.
  const int d = int(std::clamp<std::int64_t>(delphi::Trunc(std::fabs(amplitude_) + 1), 1, 1 << 16));
  // For an amplitude of 2.6, d is 3 and rows start at columns 1 to 7, which the width w + 7 just
  // holds.
  const int m = d + 1;
  TDibImage temp;
  if (!CreateDib32(temp, w + 2 * d + 1, h)) return;
  const std::uint8_t clear[4] = {255, std::uint8_t(labBackground ? 128 : 255), std::uint8_t(labBackground ? 128 : 255), 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < temp.GetWidth(); ++x) std::memcpy(temp.GetScanLine(y) + 4 * x, clear, 4);
  const auto part = [&](int first, int rows) {
    for (int i = 0; i < rows && first + i < h; ++i) {
      // One full sine period per segment, so it starts at shift 0.
      const int shift = int(delphi::Round(std::sin(2 * std::numbers::pi * i / rows) * amplitude_));
      std::memcpy(temp.GetScanLine(first + i) + 4 * std::size_t(m + shift), src.GetScanLine(first + i), 4 * std::size_t(w));
    }
  };
  const int length = int(std::clamp<std::int64_t>(delphi::Trunc(h / waves_), 0, h));
  const double variation = std::clamp(variation_, 0.0, 1.0);
  std::int64_t n = delphi::Round(waves_);
  int y = 0;
  while (n > 1 && y < h) {
    int first, second;
    if (n == 2) {
      first = (h - y) / 2;
      second = h - y - first;
    } else {
      first = int(delphi::Round(Random(length) * variation + (1 - variation) * length));
      // The pair always adds up to two lengths: with length 100, variation 0.5 and a draw of 40,
      // 70 rows are followed by 130.
      second = 2 * length - first;
    }
    part(y, first);
    part(y + first, second);
    y += first + second;
    n -= 2;
  }
  // An odd last wave takes the remaining rows.
  if (n == 1 && y < h) part(y, h - y);
  target_->SetBitmap(temp);
  target_->ShowIn(view_);
}
