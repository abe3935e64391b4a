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
#include "simulation/SimulationContext.h"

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

// A prepared run built by hand: every end 3 px wide, every pick 3 px high,
// solid-Lab yarn pictures exactly that thick, so that no float is wider than
// its yarn and every pixel follows from the crossing rules alone.
struct TTinyRun {
  TSimulationContext run;

  TTinyRun(const std::vector<std::vector<std::uint8_t>>& weave, int ends, int picks,
           const std::vector<std::uint8_t>& endColours, const std::vector<std::uint8_t>& pickColours, int threads = 1,
           std::int32_t startEnd = 0, std::int32_t startPick = 0) {
    TSimulationState& s = run.State;
    s.StartEnd = startEnd;
    s.StartPick = startPick;
    run.Settings.ThreadCount = threads;
    s.TotalWidthPx = 3 * ends;
    s.TotalHeightPx = 3 * picks;
    s.ZoneHeightPx = s.TotalHeightPx;
    s.ZoneCount = 1;
    s.ZoneFirstPick = {0, picks};
    s.ZoneLastPick = {picks, picks};
    s.RenderedEndCount = ends;
    s.RenderedPickCount = picks;
    for (int e = 0; e < ends; ++e) {
      s.EndPlacements.push_back({0, 3 * e, 3 * e, 3, 3, endColours[e]});
      s.EndSlots.push_back({.Width = 3, .DentIndex = e, .EndsInDent = 1});
      s.EndRandomOffsets.push_back(100);
      s.EndColourBytes.push_back(endColours[e]);
    }
    for (int p = 0; p < picks; ++p) {
      s.PickPlacements.push_back({0, 3 * p, 3, pickColours[p]});
      s.PickSlots.push_back({.Width = 3, .DentIndex = p, .EndsInDent = 1});
      s.PickRandomOffsets.push_back(100);
      s.PickColourBytes.push_back(pickColours[p]);
    }
    for (int c = 0; c < 32; ++c) {
      auto warp = std::make_shared<TDibImage>(), weft = std::make_shared<TDibImage>();
      FillSolid(*warp, 3, int(s.TotalHeightPx) + 10, WarpColourOf(c));
      FillSolid(*weft, int(s.TotalWidthPx) + 10, 3, WeftColourOf(c));
      s.ScaledWarpPictures[c] = warp;
      s.ScaledWeftPictures[c] = weft;
    }
    TCrossingSource src;
    src.PegPlanPicks = int(weave.size());
    src.DraftingRepeat = int(weave[0].size());
    src.WeaveMatrix = weave;
    src.WeftRepeatColours = pickColours;
    s.CrossingMatrix.Build(src, startEnd, startPick, ends + 1, picks + 1 + src.PegPlanPicks);
    run.Buffers.Allocate(int(s.TotalWidthPx), int(s.ZoneHeightPx), false, false);
  }

  static std::uint32_t WarpColourOf(int c) { return LabPixel(std::uint8_t(10 + 5 * c), 100, 110, 255); }
  static std::uint32_t WeftColourOf(int c) { return LabPixel(std::uint8_t(200 - 3 * c), 150, 160, 255); }

  std::uint32_t Expected(int x, int y, const std::vector<std::vector<std::uint8_t>>& weave) const {
    const TSimulationState& s = run.State;
    const int e = x / 3, p = y / 3;
    const int weftColour = s.PickColourBytes[p];
    const bool weftOver = weftColour != 255 && weave[p % weave.size()][e % weave[0].size()] != 0;
    if (weftOver) return (WeftColourOf(weftColour) & 0xFFFFFF) | std::uint32_t(WeftSlotAlpha(weftColour)) << 24;
    const int warpColour = s.EndColourBytes[e];
    return (WarpColourOf(warpColour) & 0xFFFFFF) | std::uint32_t(WarpSlotAlpha(warpColour)) << 24;
  }
};


inline std::uint32_t* PixelRowOf(TDibImage& dib, int y) { return reinterpret_cast<std::uint32_t*>(dib.GetScanLine(y)); }
