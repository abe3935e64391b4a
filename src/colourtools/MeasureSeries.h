// The picker's series of measurements: up to 50 readings averaged into one
// colour that becomes the picker's colour when the user validates it, the
// yarn correction of instrument readings, and the typed readings of the
// third instrument brought onto the charts' scale by the conversion points.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "colour/ColourTypes.h"
#include "colour/SpectralCurve.h"

class TInterpTriplNonLinearCtrlPts;

inline constexpr int MeasureSeriesMaximum = 50;
// Yarn readings come out darker than the yarn looks in the fabric.
inline constexpr float YarnLightnessCorrection = 5.0f;

class TMeasureSeries {
public:
  TMeasureSeries();
  ~TMeasureSeries();

  // Records one reading. correctYarn applies the yarn correction (the
  // caller passes it for the devices' readings only); without multiple the
  // reading starts a new series, and so does a 51st reading. A spectrum is
  // copied into the reading's slot.
  void Record(float L, float a, float b, const TSpectralCurveSingle* spectrum, bool multiple, bool correctYarn);
  int Count() const { return count_; }
  TSingleTriplet Reading(int index) const { return {L_[index], a_[index], b_[index]}; }
  // Mean of the series in Single, as the measured-colour panel shows it.
  TSingleTriplet Average() const;
  // The mean in double precision, what "Valider" makes the current colour;
  // nothing for an empty series.
  std::optional<std::array<double, 3>> PreciseAverage() const;
  // Mean of the spectra of this series' readings that have one (target
  // untouched and false when none has).
  bool AverageSpectrum(TSpectralCurveSingle& target) const;
  void Reset() { count_ = 0; }

  // The counter label: the count followed by measuresText while multiple
  // is checked, else empty.
  std::string CounterText(bool multiple, const std::string& measuresText) const;
  // "L=%2.2f   a=%2.2f   b=%2.2f   " of a reading.
  static std::string ReadingText(float L, float a, float b);

private:
  int count_ = 0;
  std::array<float, MeasureSeriesMaximum> L_{}, a_{}, b_{};
  // Slots are kept across series and reused; hasSpectrum_ tells which
  // positions of the current series filled theirs.
  std::array<std::unique_ptr<TSpectralCurveSingle>, MeasureSeriesMaximum> spectra_;
  std::array<bool, MeasureSeriesMaximum> hasSpectrum_{};
};

// A typed reading of the third instrument on the charts' scale: values on
// the limits moved inside (L* 100 -> 99.9, 0 -> 0.1, a*/b* 128 -> 127.9,
// -127 -> -126.9), mapped through the points and rounded to two decimals.
// Nothing without a usable set of points.
std::optional<TSingleTriplet> ConvertDataColorReading(float L, float a, float b,
                                                      const TInterpTriplNonLinearCtrlPts* points);
