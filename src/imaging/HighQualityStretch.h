// High-quality resizing of 24- and 32-bit pixels: a separable filter,
// bilinear (triangle) or bicubic, widened when the picture shrinks so that
// every source pixel counts. Pixel centres map onto pixel centres and the
// edges are held, so the picture reaches the target's border on every side.
#pragma once

#include <cstddef>
#include <cstdint>

struct TPixelView {
  int Width = 0;
  int Height = 0;
  std::uint8_t* Top = nullptr;  // row 0
  std::ptrdiff_t Step = 0;      // signed distance to the next row down
  int BytesPerPixel = 4;        // 3 (blue, green, red) or 4 (and alpha)
  std::uint8_t* Row(int y) const { return Top + static_cast<std::ptrdiff_t>(y) * Step; }
};

// Fills all of target from all of source; a 24-bit source gives alpha 255.
// Rows are cut into bands of the given worker count; the result does not
// depend on it.
void StretchHighQuality(const TPixelView& source, const TPixelView& target, bool bilinear, int workers = 1);
