// Thin wrappers over Little CMS's CIEDE2000 and CIE94.
#include "colour/ColourDifference.h"

#include <lcms2.h>

float DeltaE2000(double L1, double a1, double b1, double L2, double a2, double b2, double Kl, double Kc, double Kh) {
  // The stored differences were computed with b* = 0 moved off the axis.
  if (b1 == 0.0) b1 = 0.000001;
  if (b2 == 0.0) b2 = 0.000001;
  const cmsCIELab c1{L1, a1, b1}, c2{L2, a2, b2};
  return static_cast<float>(cmsCIE2000DeltaE(&c1, &c2, Kl, Kc, Kh));
}

float DeltaE94(float L1, float a1, float b1, float L2, float a2, float b2) {
  const cmsCIELab c1{L1, a1, b1}, c2{L2, a2, b2};
  return static_cast<float>(cmsCIE94DeltaE(&c1, &c2));
}
