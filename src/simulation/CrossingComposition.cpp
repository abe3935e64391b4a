// One pass over the band; a pixel's crossing is looked up only where its
// indexes differ from the row above's, and pixels are chosen four at a time.
#include "simulation/CrossingComposition.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <emmintrin.h>

#include "simulation/BandWorkers.h"

namespace {

// What a pixel shows: set from its end and pick, so rows with the same
// indexes show the same kinds.
enum : std::uint8_t { ShowsNone = 0, ShowsWeft = 1, ShowsWarp = 2 };

void KindsOf(const std::uint16_t* e, const std::uint16_t* p, const TCrossingMatrix& m, int x0, int x1,
             std::uint8_t* kind, int& rowPick, const std::uint8_t*& row) {
  const std::int32_t picks = m.Picks(), ends = m.Ends();
  for (int x = x0; x < x1; ++x) {
    const std::uint16_t end = e[x], pick = p[x];
    if (end == NoYarnIndex) {
      kind[x] = pick != NoYarnIndex ? ShowsWeft : ShowsNone;
      continue;
    }
    if (pick == NoYarnIndex) {
      kind[x] = ShowsWarp;
      continue;
    }
    if (pick != rowPick) {
      rowPick = pick;
      row = pick < picks ? m.Row(pick) : nullptr;
    }
    const bool weftOver = (row && end < ends) ? row[m.Column(end)] != 0 : m.At(pick, end) != 0;
    kind[x] = weftOver ? ShowsWeft : ShowsWarp;
  }
}

// Eight pixels under one pick that has a crossing row, each on an end of
// the built range (the usual group at a pick's first row): their kinds are
// read from the pick's row without a branch. False for any other group.
inline bool KindsUnderOnePick(const std::uint16_t* e, const std::uint16_t* p, const TCrossingMatrix& m, int x,
                              std::uint8_t* kind, int& rowPick, const std::uint8_t*& row) {
  const std::uint16_t pick = p[x];
  if (pick == NoYarnIndex || pick >= m.Picks() || m.Ends() < 1 || m.Ends() > NoYarnIndex) return false;
  const __m128i picks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
  const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + x));
  const __m128i samePick = _mm_cmpeq_epi16(picks, _mm_set1_epi16(std::int16_t(pick)));
  // end <= Ends() - 1 as unsigned numbers (NoYarnIndex is past every end).
  const __m128i past = _mm_subs_epu16(ends, _mm_set1_epi16(std::int16_t(std::uint16_t(m.Ends() - 1))));
  const __m128i inRange = _mm_cmpeq_epi16(past, _mm_setzero_si128());
  if (_mm_movemask_epi8(_mm_and_si128(samePick, inRange)) != 0xFFFF) return false;
  if (pick != rowPick) {
    rowPick = pick;
    row = m.Row(pick);
  }
  for (int i = x; i < x + 8; ++i) kind[i] = row[m.Column(e[i])] != 0 ? ShowsWeft : ShowsWarp;
  return true;
}

// Four pixels from their kinds (the low four bytes of k): the weft, the
// warp, or (for no yarn) none.
inline __m128i Select4(__m128i k8, const std::uint32_t* weftC, const std::uint32_t* warpC, __m128i none) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k = _mm_unpacklo_epi16(k8, zero);
  const __m128i isWeft = _mm_cmpeq_epi32(k, _mm_set1_epi32(ShowsWeft));
  const __m128i isWarp = _mm_cmpeq_epi32(k, _mm_set1_epi32(ShowsWarp));
  const __m128i isNone = _mm_cmpeq_epi32(k, zero);
  const __m128i a = _mm_and_si128(isWeft, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weftC)));
  const __m128i b = _mm_and_si128(isWarp, _mm_loadu_si128(reinterpret_cast<const __m128i*>(warpC)));
  return _mm_or_si128(_mm_or_si128(a, b), _mm_and_si128(isNone, none));
}

template <bool OnBackground>
void ComposeRows(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, int layerTop,
                 const TCrossingMatrix& m, std::uint32_t background, int first, int last,
                 TCrossingCarry* carry = nullptr) {
  if (!warp.Valid() || !weft.Valid() || !band.IsValid() || band.GetBitCount() != 32) return;
  const int w = std::min({band.GetWidth(), warp.Width(), weft.Width()});
  last = std::min({last, band.GetHeight() - 1, warp.Height() - 1 + layerTop, weft.Height() - 1 + layerTop});
  first = std::max({first, 0, layerTop});
  if (w <= 0 || first > last) return;
  // The kinds of the row before: where eight pixels have the indexes of
  // the row above (warp ends run down the band, a pick spans several rows)
  // their kinds are kept instead of looked up again.
  thread_local std::vector<std::uint8_t> ownKinds;
  std::vector<std::uint8_t>& kinds = carry ? carry->Kinds : ownKinds;
  if (kinds.size() < std::size_t(w)) kinds.resize(std::size_t(w));
  std::uint8_t* kind = kinds.data();
  const bool carried = carry && carry->Row == first - 1 && carry->Ends.size() >= std::size_t(w) &&
                       carry->Picks.size() >= std::size_t(w);
  const int w8 = w & ~7;
  for (int y = first; y <= last; ++y) {
    std::uint32_t* out = PixelRow(band, y);
    const int ly = y - layerTop;
    const std::uint32_t* warpC = PixelRow(*warp.Colour, ly);
    const std::uint32_t* weftC = PixelRow(*weft.Colour, ly);
    const std::uint16_t* e = IndexRow(*warp.Index, ly);
    const std::uint16_t* p = IndexRow(*weft.Index, ly);
    const std::uint16_t* eUp = y > first ? IndexRow(*warp.Index, ly - 1) : carried ? carry->Ends.data() : nullptr;
    const std::uint16_t* pUp = y > first ? IndexRow(*weft.Index, ly - 1) : carried ? carry->Picks.data() : nullptr;
    int rowPick = -1;
    const std::uint8_t* row = nullptr;
    for (int x = 0; x < w8; x += 8) {
      bool same = false;
      if (eUp) {
        const __m128i de = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + x)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(eUp + x)));
        const __m128i dp = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(pUp + x)));
        same = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(de, dp), _mm_setzero_si128())) == 0xFFFF;
      }
      if (!same) {
        // Looked up as before, the pixels written at once; the kinds are
        // kept for the row below.
        if (!KindsUnderOnePick(e, p, m, x, kind, rowPick, row)) KindsOf(e, p, m, x, x + 8, kind, rowPick, row);
        for (int i = x; i < x + 8; ++i) {
          if (kind[i] == ShowsWeft) out[i] = weftC[i];
          else if (kind[i] == ShowsWarp) out[i] = warpC[i];
          else if constexpr (OnBackground) out[i] = background;
        }
        continue;
      }
      std::uint64_t k8;
      std::memcpy(&k8, kind + x, 8);
      const __m128i k16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(k8)), _mm_setzero_si128());
      const __m128i none0 = OnBackground ? _mm_set1_epi32(int(background))
                                         : _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
      const __m128i none1 = OnBackground ? none0 : _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x + 4));
      const __m128i lo = Select4(k16, weftC + x, warpC + x, none0);
      const __m128i hi = Select4(_mm_unpackhi_epi64(k16, k16), weftC + x + 4, warpC + x + 4, none1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), hi);
    }
    KindsOf(e, p, m, w8, w, kind, rowPick, row);
    for (int x = w8; x < w; ++x) {
      if (kind[x] == ShowsWeft) out[x] = weftC[x];
      else if (kind[x] == ShowsWarp) out[x] = warpC[x];
      else if constexpr (OnBackground) out[x] = background;
    }
  }
  if (carry) {
    const std::uint16_t* e = IndexRow(*warp.Index, last - layerTop);
    const std::uint16_t* p = IndexRow(*weft.Index, last - layerTop);
    carry->Ends.assign(e, e + w);
    carry->Picks.assign(p, p + w);
    carry->Row = last;
  }
}

}  // namespace

void ComposeCrossingRows(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft, const TCrossingMatrix& m,
                         int first, int last) {
  ComposeRows<false>(band, warp, weft, 0, m, 0, first, last);
}

void ComposeCrossingRowsOnBackground(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft,
                                     const TCrossingMatrix& m, std::uint32_t background, int first, int last) {
  ComposeRows<true>(band, warp, weft, 0, m, background, first, last);
}

void ComposeCrossingRowsOnBackgroundFrom(TDibImage& band, const TYarnLayer& warp, const TYarnLayer& weft,
                                         int layerTop, const TCrossingMatrix& m, std::uint32_t background, int first,
                                         int last, TCrossingCarry* carry) {
  ComposeRows<true>(band, warp, weft, layerTop, m, background, first, last, carry);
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
