// Small builders shared by the simulation tests: solid Lab yarn pictures and
// crossing matrices written out by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/DibImage.h"

inline std::uint32_t LabPixel(std::uint8_t L, std::uint8_t a, std::uint8_t b, std::uint8_t alpha = 255) {
  return std::uint32_t(L) | std::uint32_t(a) << 8 | std::uint32_t(b) << 16 | std::uint32_t(alpha) << 24;
}

inline void FillSolid(TDibImage& dib, int w, int h, std::uint32_t pixel) {
  CreateDib32(dib, w, h);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(dib.GetScanLine(y));
    for (int x = 0; x < w; ++x) row[x] = pixel;
  }
}

inline std::uint32_t PixelAt(const TDibImage& dib, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(dib.GetScanLine(y))[x];
}

#include "simulation/BandWorkers.h"
#include "simulation/CrossingMatrix.h"
#include "simulation/RenderLayers.h"

// A 16-bit index image of "no yarn".
inline void MakeIndex(TDibImage& dib, int w, int h) {
  CreateDib16(dib, w, -h);
  FillIndexImageNone(dib);
}
inline std::uint16_t IndexAt(const TDibImage& dib, int x, int y) { return IndexRow(dib, y)[x]; }
inline void SetIndex(TDibImage& dib, int x, int y, std::uint16_t v) { IndexRow(dib, y)[x] = v; }

// A crossing matrix whose weave repeat is exactly the given cells (rows =
// picks from the bottom, columns = ends), so that pick -1 wraps to the last row.
inline void BuildCrossings(TCrossingMatrix& m, const std::vector<std::uint8_t>& cells, int picks, int ends) {
  TCrossingSource s;
  s.PegPlanPicks = picks;
  s.DraftingRepeat = ends;
  s.WeftRepeatColours = {0};
  ResizeMatrix(s.WeaveMatrix, picks, ends);
  for (int p = 0; p < picks; ++p)
    for (int e = 0; e < ends; ++e) s.WeaveMatrix[p][e] = cells[std::size_t(p * ends + e)];
  m.Build(s, 0, 0, ends, picks);
}
