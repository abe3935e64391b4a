// What the drawing and crossing steps of a band share: a drawing layer (a
// 32-bit Lab picture with its 16-bit index image of run indexes) and row
// access to the index images.
#pragma once

#include <algorithm>
#include <cstdint>

#include "imaging/DibImage.h"
#include "simulation/SimulationBuffers.h"

struct TYarnLayer {
  TDibImage* Colour = nullptr;
  TDibImage* Index = nullptr;  // 16-bit, NoYarnIndex = none
  bool Valid() const {
    return Colour && Index && Colour->IsValid() && Index->IsValid() && Colour->GetBitCount() == 32 &&
           Index->GetBitCount() == 16;
  }
  int Width() const { return Valid() ? std::min(Colour->GetWidth(), Index->GetWidth()) : 0; }
  int Height() const { return Valid() ? std::min(Colour->GetHeight(), Index->GetHeight()) : 0; }
};

inline std::uint16_t* IndexRow(TDibImage& image, int y) { return reinterpret_cast<std::uint16_t*>(image.GetScanLine(y)); }
inline const std::uint16_t* IndexRow(const TDibImage& image, int y) {
  return reinterpret_cast<const std::uint16_t*>(image.GetScanLine(y));
}
inline std::uint32_t* PixelRow(TDibImage& image, int y) { return reinterpret_cast<std::uint32_t*>(image.GetScanLine(y)); }
inline const std::uint32_t* PixelRow(const TDibImage& image, int y) {
  return reinterpret_cast<const std::uint32_t*>(image.GetScanLine(y));
}
