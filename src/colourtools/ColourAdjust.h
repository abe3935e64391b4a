// Colour adjustment from a printed proof: the colour that was wanted (the
// origin) and the colour the printer gave (the found colour) make a Lab
// offset, weighted per channel, that the yarn designer subtracts from a
// yarn colour. The six values are remembered between openings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "colour/ColourTypes.h"

struct TAdjustValues {
  float LOrigin = 0, AOrigin = 0, BOrigin = 0;
  float LFound = 0, AFound = 0, BFound = 0;
  friend bool operator==(const TAdjustValues&, const TAdjustValues&) = default;
};

// What the last OK of the dialog computed (L*, a*, b* offset).
extern TSingleTriplet AdjustLabCorrection;
// The dialog's six values as it was last closed (0 at start).
extern TAdjustValues AdjustRememberedValues;

inline constexpr float AdjustCoefficientDefault = 1.0f;
inline constexpr float AdjustCoefficientMinimum = 0.0f, AdjustCoefficientMaximum = 100.0f;

// ((Lfound - Lorig) x coefL, (afound - aorig) x coefa, (bfound - borig) x coefb).
TSingleTriplet ComputeAdjustCorrection(const TAdjustValues& v, float coefL, float coefa, float coefb);
// "DelatE 2000 : " and CIEDE2000 between origin and found colour, the number
// in general form with 15 significant digits.
std::string AdjustDeltaEText(const TAdjustValues& v);
// A packed byte-encoded Lab colour with the offset subtracted.
std::uint32_t ApplyAdjustCorrection(std::uint32_t labPixel, const TSingleTriplet& offset = AdjustLabCorrection);
