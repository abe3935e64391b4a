// Small builders shared by the simulation tests: solid Lab yarn pictures and
// crossing matrices written out by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/DibImage.h"

inline std::uint32_t LabPixel(std::uint8_t L, std::uint8_t a, std::uint8_t b, std::uint8_t alpha = 255) {
  return std::uint32_t(L) | std::uint32_t(a) << 8 | std::uint32_t(b) << 16 | std::uint32_t(alpha) << 24;
}

inline void FillSolid(TDibImage& dib, int w, int h, std::uint32_t pixel) {
  CreateDib32(dib, w, h);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(dib.GetScanLine(y));
    for (int x = 0; x < w; ++x) row[x] = pixel;
  }
}

inline std::uint32_t PixelAt(const TDibImage& dib, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(dib.GetScanLine(y))[x];
}
