// The tables are computed in long double and stored as float.
#include "view3d/CosSin.h"

#include <cmath>
#include <numbers>

void TCosSin::InitCos() {
  for (int d = -360; d <= 360; ++d)
    CosTable[d + 360] = static_cast<float>(std::cos(static_cast<long double>(d) * std::numbers::pi_v<long double> / 180));
}

void TCosSin::InitSin() {
  for (int d = -360; d <= 360; ++d)
    SinTable[d + 360] = static_cast<float>(std::sin(static_cast<long double>(d) * std::numbers::pi_v<long double> / 180));
}
