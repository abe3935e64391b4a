// The pictures of weaves in the lisage and selvedge grids: each point a red
// (warp up) or white square framed in black, 8 x 8 pixels a point when the
// weave fits its cell, else drawn straight at the cell's size by averaging
// the framed squares each pixel covers. No picture of the full size is ever
// made, so a weave of thousands of points costs a few hundred kilobytes.
#pragma once

#include <cstdint>
#include <vector>

class TDibImage;

struct TWeaveThumbnail {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // ARGB, rows top-down (weave row 0 on top)
  bool Empty() const { return Width <= 0 || Height <= 0; }
  std::uint32_t At(int x, int y) const { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
};

inline constexpr int WeaveThumbnailPointSize = 8;

// The size of the thumbnail of a w x h weave in a cell columnWidth wide and
// targetHeight high: the 8-pixel picture when it fits, else the largest size
// of the picture's shape that fits.
void WeaveThumbnailSize(int w, int h, int targetHeight, int columnWidth, int& width, int& height);

// Empty for a missing weave or one without points.
TWeaveThumbnail RenderWeaveThumbnail(const TDibImage* weave, int targetHeight, int columnWidth);

// The full picture at 8 x 8 pixels a point.
TWeaveThumbnail RenderWeavePicture(const TDibImage& weave);
