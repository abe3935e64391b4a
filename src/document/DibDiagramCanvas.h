// The technical diagram's canvas over a 32-bit DIB: filled rectangles and
// ellipses in the brush colour, so the diagram can be drawn off screen.
#pragma once

#include "document/DM.h"

class TDibImage;

class TDibDiagramCanvas : public IDiagramCanvas {
public:
  explicit TDibDiagramCanvas(TDibImage& image) : image_(image) {}
  void SetBrushColor(TColor colour) override { brush_ = colour; }
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;

private:
  TDibImage& image_;
  TColor brush_ = 0xFFFFFF;
};

// A document colour ($00BBGGRR) as an opaque 32-bit DIB pixel value (0xAARRGGBB).
std::uint32_t ColorToDib32(TColor colour);
