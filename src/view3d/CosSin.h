// Sine and cosine of whole degrees -360..360, computed once per fabric model
// so that the ring and strand loops of the yarn meshes never call sin or cos.
#pragma once

#include <array>

class TCosSin {
public:
  void InitCos();
  void InitSin();
  // d in -360..360; anything else is reduced by 360 first.
  float Sin(int d) const { return SinTable[Index(d)]; }
  float Cos(int d) const { return CosTable[Index(d)]; }

  std::array<float, 721> SinTable{};
  std::array<float, 721> CosTable{};

private:
  static int Index(int d) { return (d < -360 || d > 360 ? d % 360 : d) + 360; }
};
