// One pass over the band with three lookups a pixel; the crossing row of the
// pick is fetched once per run of equal picks.
#include "simulation/CrossingComposition.h"

#include <algorithm>
#include <cstdint>

#include "simulation/BandWorkers.h"

namespace {

template <bool OnBackground>
void ComposeRows(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, const TCrossingMatrix& m,
                 std::uint32_t background, int first, int last) {
  if (!warp.Valid() || !weft.Valid() || !band.IsValid() || band.GetBitCount() != 32) return;
  const int w = std::min({band.GetWidth(), warp.Width(), weft.Width()});
  last = std::min({last, band.GetHeight() - 1, warp.Height() - 1, weft.Height() - 1});
  const std::int32_t picks = m.Picks(), ends = m.Ends();
  for (int y = std::max(first, 0); y <= last; ++y) {
    std::uint32_t* out = PixelRow(band, y);
    const std::uint32_t* warpC = PixelRow(*warp.Colour, y);
    const std::uint32_t* weftC = PixelRow(*weft.Colour, y);
    const std::uint16_t* e = IndexRow(*warp.Index, y);
    const std::uint16_t* p = IndexRow(*weft.Index, y);
    int rowPick = -1;
    const std::uint8_t* row = nullptr;
    for (int x = 0; x < w; ++x) {
      const std::uint16_t end = e[x], pick = p[x];
      if (end == NoYarnIndex) {
        if (pick != NoYarnIndex) out[x] = weftC[x];
        else if constexpr (OnBackground) out[x] = background;
        continue;
      }
      if (pick == NoYarnIndex) {
        out[x] = warpC[x];
        continue;
      }
      if (pick != rowPick) {
        rowPick = pick;
        row = pick < picks ? m.Row(pick) : nullptr;
      }
      const bool weftOver = (row && end < ends) ? row[m.Column(end)] != 0 : m.At(pick, end) != 0;
      // A select, not a branch: which yarn is over follows the weave and
      // changes every few pixels.
      out[x] = weftOver ? weftC[x] : warpC[x];
    }
  }
}

}  // namespace

void ComposeCrossingRows(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, const TCrossingMatrix& m,
                         int first, int last) {
  ComposeRows<false>(band, warp, weft, m, 0, first, last);
}

void ComposeCrossingRowsOnBackground(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft,
                                     const TCrossingMatrix& m, std::uint32_t background, int first, int last) {
  ComposeRows<true>(band, warp, weft, m, background, first, last);
}

void ComposeCrossing(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, const TCrossingMatrix& m,
                     TBandWorkerPool& pool) {
  if (!band.IsValid()) return;
  if (pool.ThreadCount() <= 1) {
    ComposeCrossingRows(band, warp, weft, m, 0, band.GetHeight() - 1);
    return;
  }
  pool.Run(band.GetHeight(), [&](int first, int last) { ComposeCrossingRows(band, warp, weft, m, first, last); });
}

void HideOverhangUnderWarpRows(const TYarnLayer& warp, TYarnLayer& overhang, const TCrossingMatrix& m, int first,
                               int last) {
  if (!warp.Valid() || !overhang.Valid()) return;
  const int w = std::min(warp.Width(), overhang.Width()), h = std::min(warp.Height(), overhang.Height());
  for (int y = std::max(first, 0); y <= last && y < h; ++y) {
    const std::uint16_t* e = IndexRow(*warp.Index, y);
    std::uint16_t* p = IndexRow(*overhang.Index, y);
    std::uint8_t* c = overhang.Colour->GetScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (e[x] == NoYarnIndex || p[x] == NoYarnIndex || m.At(p[x], e[x]) != 0) continue;
      c[4 * x + 3] = 0;
      p[x] = NoYarnIndex;
    }
  }
}

void HideOverhangUnderWarp(const TYarnLayer& warp, TYarnLayer& overhang, const TCrossingMatrix& m) {
  HideOverhangUnderWarpRows(warp, overhang, m, 0, INT32_MAX - 1);
}

void MergeOverhangIntoWeftRows(TYarnLayer& weft, const TYarnLayer& overhang, int first, int last) {
  if (!weft.Valid() || !overhang.Valid()) return;
  const int w = std::min(weft.Width(), overhang.Width()), h = std::min(weft.Height(), overhang.Height());
  for (int y = std::max(first, 0); y <= last && y < h; ++y) {
    const std::uint16_t* p = IndexRow(*overhang.Index, y);
    std::uint16_t* q = IndexRow(*weft.Index, y);
    const std::uint32_t* oc = PixelRow(*overhang.Colour, y);
    std::uint32_t* wc = PixelRow(*weft.Colour, y);
    for (int x = 0; x < w; ++x) {
      if (p[x] == NoYarnIndex) continue;
      q[x] = p[x];
      wc[x] = oc[x];
    }
  }
}

void MergeOverhangIntoWeft(TYarnLayer& weft, const TYarnLayer& overhang) {
  MergeOverhangIntoWeftRows(weft, overhang, 0, INT32_MAX - 1);
}
