/*
 * Counts how often each grey level occurs in an 8-bit raster and spreads the levels in use over
 * 0..255. Counting also keeps a plain pointer to the raster, so the raster must outlive a later
 * stretch. The stretch takes its limits from those counts, rewrites the pixels in place and counts
 * again.
 */
#include "document/Histogramme.h"

#include "imaging/ZBitmap.h"
#include "platform/DelphiMath.h"

bool THistogramme::SetRaster(TZBitmap& raster) {
  Counts.fill(0);
  raster_ = nullptr;
  if (!raster.Allocated() || raster.PixelFormat() != pf8bit) return false;
  raster_ = &raster;
  for (int y = 0; y < raster.Height(); ++y)
    for (int x = 0; x < raster.Width(); ++x) ++Counts[raster.GetByte(x, y)];
  return true;
}

int THistogramme::Low() const {
  for (int i = 0; i < 256; ++i)
    if (Counts[i]) return i;
  return -1;
}

int THistogramme::High() const {
  for (int i = 255; i >= 0; --i)
    if (Counts[i]) return i;
  return -1;
}

void THistogramme::Stretch() {
  int low = Low(), high = High();
  // A single level would make the divisor below zero.
  if (!raster_ || low < 0 || high == low) return;
  std::array<std::uint8_t, 256> map{};
  long double scale = 255.0L / (high - low);
  // With levels 50 to 100 the scale is 5.1, so level 60 becomes 51 and level 100 becomes 255.
  for (int p = low; p <= high; ++p) map[p] = std::uint8_t(delphi::Round(double(scale * (p - low))));
  for (int y = 0; y < raster_->Height(); ++y)
    for (int x = 0; x < raster_->Width(); ++x) raster_->SetByte(x, y, map[raster_->GetByte(x, y)]);
  SetRaster(*raster_);
}
