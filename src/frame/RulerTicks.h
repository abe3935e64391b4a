// The scale of the rulers along the design and simulation pictures: units,
// their length in centimetres, the tick and label spacing that each unit
// chooses from the pixels a unit, where the ticks fall and where the hair line
// is inverted. Kept apart from the ruler widget so that the layout is checked
// without a display.
#pragma once

#include <optional>
#include <vector>

enum class TRulerUnit { ruKilo, ruMeter, ruCenti, ruMilli, ruInch, ruPixel, ruNone };
enum class TRulerDir { rdTop, rdLeft, rdRight, rdBottom };
enum class THairLineStyle { hlsLine, hlsRect };

// The ruler's unit factor: 1, 0.1 or 2.54 (centimetres a unit); 1 for the others.
double RulerUnitFactor(TRulerUnit units);
// The units of a density unit factor of 1, 0.1 or 2.54; none for any other factor.
std::optional<TRulerUnit> RulerUnitsOfKnownDensityFactor(long double factor);
// The units of a density unit factor: 0.1 millimetres, 2.54 inches, else centimetres.
TRulerUnit RulerUnitsOfDensityFactor(long double factor);

// Units a millimetre; pixelsPerInch serves ruPixel.
long double RulerUnitsPerMillimetre(TRulerUnit unit, double pixelsPerInch = 96);
// A length in one unit re-expressed in another.
long double RulerConvertLength(long double length, TRulerUnit from, TRulerUnit to, double pixelsPerInch = 96);

struct TRulerSpacing {
  double LabelFreq = 1;     // units between labels
  double Frequency = 0.2;   // units between ticks
  bool Drawable = true;     // false: no ticks at all (a scale of nothing)
};
// The spacing a unit starts with; other units keep the current one.
TRulerSpacing RulerUnitSpacing(TRulerUnit unit, TRulerSpacing current, double* unitInCentimetres);
// The spacing for dotPerUnit pixels a unit.
TRulerSpacing RulerAdjustTicks(TRulerUnit unit, double dotPerUnit, TRulerSpacing current);

// Named apart from the document's ruler drawing lines, which are another layout.
struct TRulerScaleTick {
  double Position;  // pixels from the ruler's start edge
  int Level;        // 0 labelled, 2 plain tick
  double Value;     // units
};
// Ticks every Frequency units over length pixels from viewPos units, labels
// every LabelFreq, counted from the start edge or, inverted, from the far edge.
std::vector<TRulerScaleTick> RulerTicks(double dotPerUnit, double viewPos, int length, bool inverted,
                                        const TRulerSpacing& spacing);

// Windows-style rectangle: right and bottom are outside.
struct TRulerRect {
  int Left, Top, Right, Bottom;
  friend bool operator==(const TRulerRect&, const TRulerRect&) = default;
};
// The rectangle the hair line inverts on a width x height ruler; labelBand is
// the text height of "0" plus 6. As given: a band may run right to left.
TRulerRect RulerHairLineRect(TRulerDir dir, THairLineStyle style, bool inverted, int pos, int orgShift, int width,
                             int height, int labelBand);
