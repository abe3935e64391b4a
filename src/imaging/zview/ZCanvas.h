// The drawing surface that layer paint handlers reach through the view: a
// pen, a brush and a font as the forms set them, and the primitives in
// device pixels with the edge rules the drawing code relies on (a rectangle
// or ellipse covers Left..Right - 1, a line leaves out its end point). The
// user-interface layer implements it on the view's back buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/ZTypes.h"
#include "imaging/zview/ZViewTypes.h"

class TZBitmap;

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : std::uint8_t { pmCopy, pmNot, pmXor, pmNotXor };
enum TBrushStyle : std::uint8_t { bsSolid, bsClear };
enum TFillStyle : std::uint8_t { fsSurface, fsBorder };

struct TZPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

struct TZBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct TZFont {
  std::string Name = "Sans";
  int Size = 8;
  TColor Color = clBlack;
  bool Bold = false;
};

class TZCanvas {
public:
  virtual ~TZCanvas() = default;

  TZPen Pen;
  TZBrush Brush;
  TZFont Font;
  TPoint PenPos;

  void MoveTo(int x, int y) { PenPos = {x, y}; }
  // From PenPos to (x, y), the end point left out; PenPos moves there.
  virtual void LineTo(int x, int y) = 0;
  virtual void Pixel(int x, int y, TColor color) = 0;
  virtual void Polyline(const std::vector<TPoint>& points) = 0;
  virtual void Polygon(const std::vector<TPoint>& points) = 0;
  virtual void PolyBezier(const std::vector<TPoint>& points) = 0;
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  virtual void RoundRect(int x1, int y1, int x2, int y2, int w, int h) = 0;
  // Counter-clockwise from the ray through (x3, y3) to the ray through (x4, y4).
  virtual void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
  virtual void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
  virtual void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
  // Left..Right - 1, Top..Bottom - 1 with the brush.
  virtual void FillRect(const TRect& rect) = 0;
  virtual void FloodFill(int x, int y, TColor color, TFillStyle style) = 0;
  virtual void Draw(int x, int y, const TZGraphic& graphic) = 0;
  // Into Left..Right - 1, Top..Bottom - 1.
  virtual void StretchDraw(const TRect& rect, const TZGraphic& graphic) = 0;
  virtual void TextOut(int x, int y, const std::string& text) = 0;
};

// The points of a line from (x1, y1) towards (x2, y2), the end point left
// out; proc returning false stops the walk. False when it was stopped.
bool LineDDA(int x1, int y1, int x2, int y2, const std::function<bool(int, int)>& proc);

// The on/off run lengths of a one-pixel pen style; empty for solid.
std::vector<int> PenStylePattern(TPenStyle style);

// Fills the 4-connected area at (x, y) of a 32-bit bitmap with fill: with
// fsBorder every pixel up to the border colour, with fsSurface every pixel of
// the colour. Colours are 0x00BBGGRR. False when the start pixel is outside
// or already a border (or not the surface colour).
bool FloodFillBitmap(TZBitmap& bitmap, int x, int y, TColor color, TFillStyle style, TColor fill);
