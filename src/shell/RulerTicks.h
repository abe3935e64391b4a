// The scale of the rulers along the design and simulation pictures: units,
// their length in centimetres, and where the ticks fall. Kept apart from the
// ruler widget so that the layout is checked without a display.
#pragma once

#include <optional>
#include <vector>

enum class TRulerUnits { Centimetres, Millimetres, Inches };

// The ruler's unit factor: 1, 0.1 or 2.54 (centimetres a unit).
double RulerUnitFactor(TRulerUnits units);
// The units of a density unit factor of 1, 0.1 or 2.54; none for any other factor.
std::optional<TRulerUnits> RulerUnitsOfKnownDensityFactor(long double factor);
// The units of a density unit factor: 0.1 millimetres, 2.54 inches, else centimetres.
TRulerUnits RulerUnitsOfDensityFactor(long double factor);

// Named apart from the document's ruler drawing lines, which are another layout.
struct TRulerScaleTick {
  double Position;  // pixels from the ruler's start edge
  int Level;        // 0 labelled, 1 half, 2 smallest
  double Value;     // units
};
// Ticks over length pixels; the step grows so that labels stay 40 pixels apart.
std::vector<TRulerScaleTick> RulerTicks(double dotPerUnit, double viewPos, int length, bool inverted);
