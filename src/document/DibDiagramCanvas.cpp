// Rectangles and ellipses filled into a 32-bit DIB.
#include "document/DibDiagramCanvas.h"

#include "imaging/DibImage.h"

// Both shapes convert the brush colour to one pixel value first, swapping red and blue: 0x0000FF
// (red) becomes 0xFFFF0000.
std::uint32_t ColorToDib32(TColor colour) {
  return 0xFF000000u | (std::uint32_t(RedOf(colour)) << 16) | (std::uint32_t(GreenOf(colour)) << 8) | BlueOf(colour);
}

void TDibDiagramCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  FillRectDib32(image_, x1, y1, x2, y2, ColorToDib32(brush_));
}

void TDibDiagramCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  // Past this check rx and ry are at least 0.5, so the divisions below never meet zero.
  if (image_.GetBitCount() != 32 || x2 <= x1 || y2 <= y1) return;
  // Pixel centres inside the ellipse inscribed in the box.
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0, rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
  const std::uint32_t value = ColorToDib32(brush_);
  for (int y = std::max(y1, 0); y < std::min(y2, image_.GetHeight()); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image_.GetScanLine(y));
    for (int x = std::max(x1, 0); x < std::min(x2, image_.GetWidth()); ++x) {
      // In a 4 x 4 box at 0, corner pixel 0,0 gives 0.5625 + 0.5625 = 1.125 and stays unpainted;
      // pixel 1,0 gives 0.625 and is filled.
      double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) row[x] = value;
    }
  }
}
