// The grey-level counts of an 8-bit raster, and the linear stretch of its
// levels over 0..255 that the shaded weaves use.
#pragma once

#include <array>
#include <cstdint>

class TZBitmap;

class THistogramme {
public:
  std::array<std::int64_t, 256> Counts{};

  // Counts the raster; false (nothing counted) when it is not 8-bit.
  bool SetRaster(TZBitmap& raster);
  TZBitmap* Raster() const { return raster_; }
  // Lowest and highest levels present; -1 when the raster is empty.
  int Low() const;
  int High() const;
  // p becomes Round(255 / (high - low) x (p - low)); unchanged when high = low.
  void Stretch();

private:
  TZBitmap* raster_ = nullptr;
};
