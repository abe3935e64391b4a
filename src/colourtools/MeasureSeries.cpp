// Series arithmetic of the measurement page and the typed-reading conversion.
#include "colourtools/MeasureSeries.h"

#include <cmath>
#include <cstdio>

#include "colour/Colorimetry.h"
#include "colour/InterpTriplNonLinearCtrlPts.h"

TMeasureSeries::TMeasureSeries() = default;
TMeasureSeries::~TMeasureSeries() = default;

void TMeasureSeries::Record(float L, float a, float b, const TSpectralCurveSingle* spectrum, bool multiple,
                            bool correctYarn) {
  // Capped at the top of the L scale: a reading of 97 is stored as 100, not 102.
  if (correctYarn) L = std::min(100.0f, L + YarnLightnessCorrection);
  // A full series cannot grow: the reading starts the next one.
  if (!multiple || count_ >= MeasureSeriesMaximum) count_ = 0;
  const int i = count_++;
  if (spectrum) {
    // The curve object is created once per position and overwritten by later series.
    if (!spectra_[i]) spectra_[i] = std::make_unique<TSpectralCurveSingle>();
    spectra_[i]->Assign(*spectrum);
  }
  // Written for every reading, with or without a spectrum. Otherwise a curve left by an earlier
  // series would enter AverageSpectrum.
  hasSpectrum_[i] = spectrum != nullptr;
  L_[i] = L;
  a_[i] = a;
  b_[i] = b;
}

TSingleTriplet TMeasureSeries::Average() const {
  if (count_ == 0) return {};
  // Sums in single precision, so the last digits can differ from PreciseAverage, which adds the
  // same readings in double.
  float sl = 0, sa = 0, sb = 0;
  for (int i = 0; i < count_; ++i) {
    sl += L_[i];
    sa += a_[i];
    sb += b_[i];
  }
  return {sl / float(count_), sa / float(count_), sb / float(count_)};
}

std::optional<std::array<double, 3>> TMeasureSeries::PreciseAverage() const {
  // Leaves before the division by a zero count.
  if (count_ == 0) return std::nullopt;
  double sl = 0, sa = 0, sb = 0;
  for (int i = 0; i < count_; ++i) {
    sl += L_[i];
    sa += a_[i];
    sb += b_[i];
  }
  return std::array<double, 3>{sl / count_, sa / count_, sb / count_};
}

bool TMeasureSeries::AverageSpectrum(TSpectralCurveSingle& target) const {
  // Holds borrowed pointers; the curves stay owned by spectra_. Readings without a spectrum do not
  // count in the divisor: 5 readings with 3 spectra average over 3.
  TTabSpectralCurve curves;
  for (int i = 0; i < count_; ++i)
    if (hasSpectrum_[i] && spectra_[i]) curves.push_back(spectra_[i].get());
  if (curves.empty()) return false;
  AverageSpectra(curves, int(curves.size()), target);
  return true;
}

std::string TMeasureSeries::CounterText(bool multiple, const std::string& measuresText) const {
  if (!multiple) return {};
  return std::to_string(count_) + measuresText;
}

std::string TMeasureSeries::ReadingText(float L, float a, float b) {
  char text[128];
  std::snprintf(text, sizeof text, "L=%2.2f   a=%2.2f   b=%2.2f   ", double(L), double(a), double(b));
  return text;
}

std::optional<TSingleTriplet> ConvertDataColorReading(float L, float a, float b,
                                                      const TInterpTriplNonLinearCtrlPts* points) {
  // A set with fewer points than CornerCount is refused, which includes the empty set a failed
  // conversion file leaves behind.
  if (!points || points->PointCount < TInterpTriplNonLinearCtrlPts::CornerCount) return std::nullopt;
  if (!std::isfinite(L) || !std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
  // Moves only a value exactly on a limit: 100 becomes 99.9, while 99.95 passes unchanged.
  auto inside = [](float v, float lo, float hi, float step) {
    if (v == hi) return hi - step;
    if (v == lo) return lo + step;
    return v;
  };
  const TSingleTriplet source{inside(L, 0.0f, 100.0f, 0.1f), inside(a, -127.0f, 128.0f, 0.1f),
                              inside(b, -127.0f, 128.0f, 0.1f)};
  TSingleTriplet target;
  points->Interpolate(source, target);
  // Rounds in double before returning to single: 54.3267 becomes 54.33.
  auto round2 = [](float v) { return float(std::nearbyint(double(v) * 100.0) / 100.0); };
  return TSingleTriplet{round2(target.X), round2(target.Y), round2(target.Z)};
}
