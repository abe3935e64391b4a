// Tick spacing by unit: labels every centimetre (inch) with ticks at a fifth
// (tenth) once a unit is 30 pixels long, fewer labels below that; millimetres
// label every ten and thin out below 3 pixels a millimetre.
#include "frame/RulerTicks.h"

#include <cmath>

double RulerUnitFactor(TRulerUnit units) {
  switch (units) {
    case TRulerUnit::ruMilli: return 0.1;
    case TRulerUnit::ruInch: return 2.54;
    default: return 1.0;
  }
}

std::optional<TRulerUnit> RulerUnitsOfKnownDensityFactor(long double factor) {
  // The factor may come back from a file as an extended value: compare loosely.
  const double f = double(factor);
  if (std::fabs(f - 1.0) < 1e-6) return TRulerUnit::ruCenti;
  if (std::fabs(f - 0.1) < 1e-6) return TRulerUnit::ruMilli;
  if (std::fabs(f - 2.54) < 1e-6) return TRulerUnit::ruInch;
  return std::nullopt;
}

TRulerUnit RulerUnitsOfDensityFactor(long double factor) {
  return RulerUnitsOfKnownDensityFactor(factor).value_or(TRulerUnit::ruCenti);
}

long double RulerUnitsPerMillimetre(TRulerUnit unit, double pixelsPerInch) {
  switch (unit) {
    case TRulerUnit::ruKilo: return 0.000001L;
    case TRulerUnit::ruMeter: return 0.001L;
    case TRulerUnit::ruCenti: return 0.1L;
    case TRulerUnit::ruInch: return 1 / 25.4L;
    case TRulerUnit::ruPixel: return pixelsPerInch > 0 && std::isfinite(pixelsPerInch) ? pixelsPerInch / 25.4L : 96 / 25.4L;
    default: return 1;
  }
}

long double RulerConvertLength(long double length, TRulerUnit from, TRulerUnit to, double pixelsPerInch) {
  return length / RulerUnitsPerMillimetre(from, pixelsPerInch) * RulerUnitsPerMillimetre(to, pixelsPerInch);
}

TRulerSpacing RulerUnitSpacing(TRulerUnit unit, TRulerSpacing current, double* unitInCentimetres) {
  switch (unit) {
    case TRulerUnit::ruCenti: current.LabelFreq = 1, current.Frequency = 0.2, *unitInCentimetres = 1; break;
    case TRulerUnit::ruInch: current.LabelFreq = 1, current.Frequency = 0.1, *unitInCentimetres = 2.54; break;
    case TRulerUnit::ruMilli: current.LabelFreq = 10, current.Frequency = 2, *unitInCentimetres = 0.1; break;
    default: break;
  }
  return current;
}

TRulerSpacing RulerAdjustTicks(TRulerUnit unit, double d, TRulerSpacing current) {
  const bool metricOrInch = unit == TRulerUnit::ruCenti || unit == TRulerUnit::ruInch || unit == TRulerUnit::ruMilli;
  if (!metricOrInch) return current;
  // A fabric of density 0 gives no pixels a unit: no scale to draw.
  if (!(d > 0) || !std::isfinite(d)) {
    current.Drawable = false;
    return current;
  }
  current.Drawable = true;
  if (unit == TRulerUnit::ruMilli) {
    if (d / 10 < 0.3) {
      current.LabelFreq = std::nearbyint(3 / d + 0.5) * 10;
      current.Frequency = current.LabelFreq / 5;
    } else {
      current.LabelFreq = 10;
      current.Frequency = 2;
    }
    return current;
  }
  const double tick = unit == TRulerUnit::ruCenti ? 0.2 : 0.1;
  if (d >= 30) {
    current.LabelFreq = 1;
    current.Frequency = tick;
  } else {
    current.LabelFreq = std::nearbyint(30 / d + 0.5);
    current.Frequency = current.LabelFreq * tick;
  }
  return current;
}

std::vector<TRulerScaleTick> RulerTicks(double dotPerUnit, double viewPos, int length, bool inverted,
                                        const TRulerSpacing& spacing) {
  std::vector<TRulerScaleTick> ticks;
  if (!spacing.Drawable || !(dotPerUnit > 0) || !std::isfinite(dotPerUnit) || !std::isfinite(viewPos) || length <= 0)
    return ticks;
  const double step = spacing.Frequency;
  if (!(step > 0) || !std::isfinite(step) || !(spacing.LabelFreq > 0) || !std::isfinite(spacing.LabelFreq))
    return ticks;
  // Every how many ticks a label falls.
  const double every = std::nearbyint(spacing.LabelFreq / step);
  const long long labelEvery = every >= 1 && every < 1e9 ? (long long)every : 1;
  const double endValue = viewPos + length / dotPerUnit;
  const double firstStep = std::floor(viewPos / step), lastStep = std::ceil(endValue / step);
  // A tiny density can push the steps past what a tick index holds.
  if (!(std::fabs(firstStep) < 1e15) || !(std::fabs(lastStep) < 1e15)) return ticks;
  const long long first = (long long)firstStep, last = (long long)lastStep;
  if (last - first > 100000) return ticks;
  for (long long i = first; i <= last; ++i) {
    double value = double(i) * step;
    double pos = (value - viewPos) * dotPerUnit;
    if (pos < 0 || pos > length) continue;
    int level = i % labelEvery == 0 ? 0 : 2;
    ticks.push_back({inverted ? length - pos : pos, level, value});
  }
  return ticks;
}

TRulerRect RulerHairLineRect(TRulerDir dir, THairLineStyle style, bool inverted, int p, int o, int w, int h, int a) {
  const bool band = style == THairLineStyle::hlsRect;
  switch (dir) {
    case TRulerDir::rdTop:
      return {band ? (inverted ? w - o : o + 1) : p - 1, h - a - 1, p, h - 8};
    case TRulerDir::rdBottom:
      return band ? TRulerRect{inverted ? w - o : o + 1, 8, p, a + 1} : TRulerRect{p - 1, 8, p, a};
    case TRulerDir::rdLeft:
      return {w - a, band ? (inverted ? h - o : o + 1) : p - 1, w - 8, p};
    case TRulerDir::rdRight:
      return {8, band ? (inverted ? h - o : o + 1) : p - 1, a, p};
  }
  return {0, 0, 0, 0};
}
