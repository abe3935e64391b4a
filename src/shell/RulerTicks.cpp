// Ticks at 1, 2, 5 times a power of ten units, whichever keeps the labels
// readable, counted from the start edge or, inverted, from the far edge.
#include "shell/RulerTicks.h"

#include <cmath>

double RulerUnitFactor(TRulerUnits units) {
  switch (units) {
    case TRulerUnits::Millimetres: return 0.1;
    case TRulerUnits::Inches: return 2.54;
    default: return 1.0;
  }
}

std::optional<TRulerUnits> RulerUnitsOfKnownDensityFactor(long double factor) {
  // The factor may come back from a file as an extended value: compare loosely.
  const double f = double(factor);
  if (std::fabs(f - 1.0) < 1e-6) return TRulerUnits::Centimetres;
  if (std::fabs(f - 0.1) < 1e-6) return TRulerUnits::Millimetres;
  if (std::fabs(f - 2.54) < 1e-6) return TRulerUnits::Inches;
  return std::nullopt;
}

TRulerUnits RulerUnitsOfDensityFactor(long double factor) {
  return RulerUnitsOfKnownDensityFactor(factor).value_or(TRulerUnits::Centimetres);
}

std::vector<TRulerScaleTick> RulerTicks(double dotPerUnit, double viewPos, int length, bool inverted) {
  std::vector<TRulerScaleTick> ticks;
  if (!(dotPerUnit > 0) || !std::isfinite(dotPerUnit) || !std::isfinite(viewPos) || length <= 0) return ticks;
  // Label step: the smallest 1/2/5 x 10^n units at least 40 pixels long.
  double step = std::pow(10.0, std::floor(std::log10(40.0 / dotPerUnit)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (step * m * dotPerUnit >= 40.0) {
      step *= m;
      break;
    }
  const double minor = step / 10.0;
  const double endValue = viewPos + length / dotPerUnit;
  const double firstStep = std::floor(viewPos / minor), lastStep = std::ceil(endValue / minor);
  // A tiny density can push the steps past what a tick index holds.
  if (!(std::fabs(firstStep) < 1e15) || !(std::fabs(lastStep) < 1e15)) return ticks;
  const long long first = (long long)firstStep, last = (long long)lastStep;
  if (last - first > 100000) return ticks;
  for (long long i = first; i <= last; ++i) {
    double value = double(i) * minor;
    double pos = (value - viewPos) * dotPerUnit;
    if (pos < 0 || pos > length) continue;
    int level = i % 10 == 0 ? 0 : i % 5 == 0 ? 1 : 2;
    if (level == 2 && minor * dotPerUnit < 3) continue;
    ticks.push_back({inverted ? length - pos : pos, level, value});
  }
  return ticks;
}
