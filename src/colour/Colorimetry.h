// The one process-wide viewing condition (illuminant and observer) and the
// computations under it: reflectance spectrum to XYZ, XYZ to CIELAB, and the
// mean of repeated measurements. Main thread only, like the original unit.
#pragma once

#include <array>
#include <cstdint>

#include "colour/ColourTypes.h"
#include "colour/SpectralReferences.h"

struct TColourSelection {
  std::uint8_t CurrentIlluminant = IlluminantD65;
  std::int32_t CurrentObserver = 2;
  TWhitePoint CurrentWhitePoint{};
  // 0: colour-matching functions x illuminant spectrum, 1: weighting factors.
  std::uint8_t TristimulusMethod = 1;
  // Which reference curves are current (indices into TSpectralReferences).
  int SpectrumIlluminant = IlluminantD65;
  int WeightingIlluminant = IlluminantD65;
  int WeightingObserverSlot = 0;
  int ColourMatchingObserver = 2;

  const std::array<TSpectralCurveSingle, 3>& CurrentColourMatching() const;
  const TSpectralCurveSingle& CurrentIlluminantSpectrum() const;
  const TWeightingTriple& CurrentWeighting() const;
};

const TColourSelection& CurrentSelection();
inline std::uint8_t CurrentIlluminant() { return CurrentSelection().CurrentIlluminant; }
inline std::int32_t CurrentObserver() { return CurrentSelection().CurrentObserver; }
inline TWhitePoint CurrentWhitePoint() { return CurrentSelection().CurrentWhitePoint; }

// Internal to the colour science: the start-up and the weighting switch set it.
TColourSelection& MutableSelection();

void SelectIlluminantObserver(std::uint8_t illuminant, std::int32_t observer);

// Tristimulus values of a reflectance curve (1.0 = perfect white) under the
// current selection, Y = 100 for a perfect white over the curve's own range.
// A curve without a usable grid, or whose range holds no weight, gives
// false and X = Y = Z = 0.
bool SpectrumToXYZ(const TSpectralCurve& curve, float& X, float& Y, float& Z);
void XYZToLab(float& L, float& a, float& b, float X, float Y, float Z, float Xn, float Yn, float Zn);
bool SpectrumToLab(const TSpectralCurve& curve, float& L, float& a, float& b);
// Target := sample-by-sample mean of the first count curves, on the grid of
// the first one. Count 0 (or no curve) leaves Target unchanged.
void AverageSpectra(const TTabSpectralCurve& curves, int count, TSpectralCurveSingle& target);
