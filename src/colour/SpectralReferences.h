// The fixed reference data of the colour science, kept for the whole run:
// the two CIE observers, the spectra of the 19 illuminants the program can
// name, weighting factors per illuminant and observer, and their white
// points. Built from tables compiled into the program; only the current
// selection (see Colorimetry.h) moves after start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "colour/ColourTypes.h"
#include "colour/SpectralCurve.h"

struct TWhitePoint {
  float X = 0, Y = 0, Z = 0;
};

struct TWeightingTriple {
  TSpectralCurveSingle Wx, Wy, Wz;
};

// Observer 2 is slot 0, observer 10 slot 1.
inline constexpr int ObserverSlot(int observer) { return observer == 10 ? 1 : 0; }

struct TSpectralReferences {
  // x̄, ȳ, z̄ from 360 to 830 nm at 1 nm, as published.
  std::array<TSpectralCurveSingle, 3> ColourMatching2;
  std::array<TSpectralCurveSingle, 3> ColourMatching10;
  // 360 to 829 nm at 1 nm, 1.0 at 560 nm.
  TSpectralCurveSingle IlluminantD50Fine;
  TSpectralCurveSingle IlluminantD65Fine;
  // 380 to 730 nm at 10 nm, 100 at 560 nm: A, B, C, D55, D75, F1 .. F12.
  std::array<TSpectralCurveSingle, 17> IlluminantSpectra;
  // 360 to 780 nm at 10 nm, [illuminant][observer slot]. Published ASTM E308
  // weights where they exist; the others are computed from the CIE spectra.
  std::array<std::array<TWeightingTriple, 2>, IlluminantCount> WeightingTriples;
  std::array<std::array<TWhitePoint, 2>, IlluminantCount> WhitePoints{};

  // The spectrum that selecting this illuminant makes current (0..18).
  const TSpectralCurveSingle& IlluminantSpectrum(int illuminant) const;
};

// True for the illuminants whose weights are the published ASTM E308 tables
// or those the stored profiles and lists were made with.
bool HasReferenceWeights(int illuminant);

// 10 nm weights computed from the CIE spectrum of the illuminant and the
// observer's 1 nm functions (Wy summing to 100); the source of the triples
// that ASTM E308 does not publish.
TWeightingTriple ComputedWeightingTriple(int illuminant, int observer);

void BuildSpectralReferences();
void FillWhitePointTable();
// Tristimulus method 1 (weighting factors) and the white points filled.
void UseWeightingTables();
void FreeSpectralReferences();

// The reference set; built (with the start-up selection) when absent.
const TSpectralReferences& SpectralReferences();

// Start-up of the colour science: processor count, references, weighting
// method, D65 with the 2° observer current.
void InitialiseColourScience();

// "D50" .. "F12" for 0..18 after taking the index modulo 128, else "".
std::string IlluminantName(std::uint8_t index);

// Processors the system reports, read at start-up; at least 1.
int ProcessorCount();
