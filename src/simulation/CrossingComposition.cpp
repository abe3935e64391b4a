// One pass over the band with three lookups a pixel; the crossing row of the
// pick is fetched once per run of equal picks.
#include "simulation/CrossingComposition.h"

#include <algorithm>

#include "imaging/DibImage.h"
#include "platform/BandRunner.h"

namespace {

int CommonWidth(const TDibImage& band, const TYarnLayer& a, const TYarnLayer& b) {
  return std::min({band.GetWidth(), a.Colour->GetWidth(), b.Colour->GetWidth(), a.Index->Width(), b.Index->Width()});
}
int CommonHeight(const TDibImage& band, const TYarnLayer& a, const TYarnLayer& b) {
  return std::min(
      {band.GetHeight(), a.Colour->GetHeight(), b.Colour->GetHeight(), a.Index->Height(), b.Index->Height()});
}

}  // namespace

void ComposeCrossingRows(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, const TCrossingView& m,
                         int first, int last) {
  if (!warp.Valid() || !weft.Valid() || !band.IsValid() || band.GetBitCount() != 32) return;
  const int w = CommonWidth(band, warp, weft);
  last = std::min(last, CommonHeight(band, warp, weft) - 1);
  const std::int64_t firstEnd = m.FirstEnd(), columns = m.Columns();
  for (int y = std::max(first, 0); y <= last; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
    const auto* warpC = reinterpret_cast<const std::uint32_t*>(warp.Colour->GetScanLine(y));
    const auto* weftC = reinterpret_cast<const std::uint32_t*>(weft.Colour->GetScanLine(y));
    const std::uint32_t* e = warp.Index->Row(y);
    const std::uint32_t* p = weft.Index->Row(y);
    std::uint32_t rowPick = NoYarnIndex;
    const std::uint8_t* row = nullptr;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t end = e[x], pick = p[x];
      if (end == NoYarnIndex) {
        if (pick != NoYarnIndex) out[x] = weftC[x];
        continue;
      }
      if (pick == NoYarnIndex) {
        out[x] = warpC[x];
        continue;
      }
      if (pick != rowPick) {
        rowPick = pick;
        row = m.RowOf(pick);
      }
      const std::int64_t c = std::int64_t(end) - firstEnd;
      const bool weftOver = row && c >= 0 && c < columns && row[c] != 0;
      out[x] = weftOver ? weftC[x] : warpC[x];
    }
  }
}

void ComposeCrossing(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, const TCrossingView& m,
                     int workers) {
  if (!band.IsValid()) return;
  if (workers <= 1) {
    ComposeCrossingRows(band, warp, weft, m, 0, band.GetHeight() - 1);
    return;
  }
  RunBands(band.GetHeight(), workers, [&](int first, int end) { ComposeCrossingRows(band, warp, weft, m, first, end - 1); });
}

void HideOverhangUnderWarp(const TYarnLayer& warp, TYarnLayer& overhang, const TCrossingView& m) {
  if (!warp.Valid() || !overhang.Valid()) return;
  const int w = std::min({warp.Index->Width(), overhang.Index->Width(), overhang.Colour->GetWidth()});
  const int h = std::min({warp.Index->Height(), overhang.Index->Height(), overhang.Colour->GetHeight()});
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* e = warp.Index->Row(y);
    std::uint32_t* p = overhang.Index->Row(y);
    std::uint8_t* c = overhang.Colour->GetScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (e[x] == NoYarnIndex || p[x] == NoYarnIndex || m.At(p[x], e[x]) != 0) continue;
      c[4 * x + 3] = 0;
      p[x] = NoYarnIndex;
    }
  }
}

void MergeOverhangIntoWeft(TYarnLayer& weft, const TYarnLayer& overhang) {
  if (!weft.Valid() || !overhang.Valid()) return;
  const int w = std::min({weft.Index->Width(), weft.Colour->GetWidth(), overhang.Index->Width(), overhang.Colour->GetWidth()});
  const int h = std::min({weft.Index->Height(), weft.Colour->GetHeight(), overhang.Index->Height(), overhang.Colour->GetHeight()});
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* p = overhang.Index->Row(y);
    std::uint32_t* q = weft.Index->Row(y);
    const auto* oc = reinterpret_cast<const std::uint32_t*>(overhang.Colour->GetScanLine(y));
    auto* wc = reinterpret_cast<std::uint32_t*>(weft.Colour->GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (p[x] == NoYarnIndex) continue;
      q[x] = p[x];
      wc[x] = oc[x];
    }
  }
}
