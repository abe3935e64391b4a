// Arithmetic of the colour adjustment; the form only moves values in and out.
#include "colourtools/ColourAdjust.h"

#include <cstdio>

#include "colour/CMProfile.h"

// Default offset of ApplyAdjustCorrection, read anew at each call that passes none.
TSingleTriplet AdjustLabCorrection;
TAdjustValues AdjustRememberedValues;

TSingleTriplet ComputeAdjustCorrection(const TAdjustValues& v, float coefL, float coefa, float coefb) {
  TSingleTriplet offset;
  TCMProfile::LabCorrection(offset, v.LOrigin, v.AOrigin, v.BOrigin, v.LFound, v.AFound, v.BFound, coefL, coefa,
                            coefb);
  return offset;
}

std::string AdjustDeltaEText(const TAdjustValues& v) {
  // The coefficients of the correction play no part here: the three weights are fixed at 1.
  const float de = TCMProfile::DeltaE2000(v.LOrigin, v.AOrigin, v.BOrigin, v.LFound, v.AFound, v.BFound, 1, 1, 1);
  char number[64];
  // The float is widened first, so its binary rounding can show: 0.1f prints as 0.100000001490116.
  std::snprintf(number, sizeof number, "%.15g", double(de));
  return std::string("DelatE 2000 : ") + number;
}

std::uint32_t ApplyAdjustCorrection(std::uint32_t labPixel, const TSingleTriplet& offset) {
  return TCMProfile::ApplyLabCorrection(labPixel, offset);
}
