// One pass over the band; a pixel's crossing is looked up only where its
// indexes differ from the row above's (and, on the wide path, from an earlier
// row under a pick of the same matrix row), and pixels are chosen four at a
// time, or sixteen with AVX2.
#include "simulation/CrossingComposition.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include <emmintrin.h>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define WEAVE_WIDE_CROSSING 1
#define WEAVE_AVX2 __attribute__((target("avx2")))
#endif

#include "simulation/BandWorkers.h"

namespace {

// The processor's AVX2, checked once at run time; tests may turn it off.
std::atomic<bool>& WideVectors() {
#ifdef WEAVE_WIDE_CROSSING
  static std::atomic<bool> on{__builtin_cpu_supports("avx2") != 0};
#else
  static std::atomic<bool> on{false};
#endif
  return on;
}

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

// The kinds of eight pixels without a branch a pixel (the ends, 2 pixels of
// yarn in 5, and the picks with gaps between them would mispredict one):
// only the pixels with both yarns read the matrix. False, with nothing
// written, when such a pixel's end or pick lies outside the built range.
inline bool KindsOfEight(const std::uint16_t* e, const std::uint16_t* p, const TCrossingMatrix& m, int x,
                         std::uint8_t* kind) {
  const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + x));
  const __m128i picks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
  const __m128i ones = _mm_set1_epi16(-1), zero = _mm_setzero_si128();
  const __m128i eNone = _mm_cmpeq_epi16(ends, ones), pNone = _mm_cmpeq_epi16(picks, ones);
  const __m128i both = _mm_andnot_si128(_mm_or_si128(eNone, pNone), ones);
  __m128i over = zero;  // where the weft is over the warp
  if (_mm_movemask_epi8(both) != 0) {
    if (m.Ends() < 1 || m.Picks() < 1) return false;
    // index <= count - 1 as unsigned numbers (NoYarnIndex is past every index).
    const auto top = [](std::int32_t count) {
      return _mm_set1_epi16(std::int16_t(std::uint16_t(std::min<std::int32_t>(count - 1, NoYarnIndex - 1))));
    };
    const __m128i eIn = _mm_cmpeq_epi16(_mm_subs_epu16(ends, top(m.Ends())), zero);
    const __m128i pIn = _mm_cmpeq_epi16(_mm_subs_epu16(picks, top(m.Picks())), zero);
    if (_mm_movemask_epi8(_mm_andnot_si128(_mm_and_si128(eIn, pIn), both)) != 0) return false;
    // The other pixels read crossing 0, 0 and their answer is dropped.
    alignas(16) std::uint16_t es[8], ps[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(es), _mm_and_si128(both, ends));
    _mm_store_si128(reinterpret_cast<__m128i*>(ps), _mm_and_si128(both, picks));
    alignas(8) std::uint8_t o[8];
    for (int i = 0; i < 8; ++i) o[i] = m.Row(ps[i])[m.Column(es[i])];
    std::uint64_t o8;
    std::memcpy(&o8, o, 8);
    const __m128i o16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(o8)), zero);
    over = _mm_andnot_si128(_mm_cmpeq_epi16(o16, zero), both);
  }
  // Weft: no end and a pick, or both with the weft over; warp: an end and
  // no pick, or both with the warp over; none: neither.
  const __m128i weft = _mm_or_si128(_mm_andnot_si128(pNone, eNone), over);
  const __m128i warp = _mm_or_si128(_mm_andnot_si128(eNone, pNone), _mm_andnot_si128(over, both));
  const __m128i k16 = _mm_or_si128(_mm_and_si128(weft, _mm_set1_epi16(ShowsWeft)),
                                   _mm_and_si128(warp, _mm_set1_epi16(ShowsWarp)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(kind + x), _mm_packus_epi16(k16, k16));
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

#ifdef WEAVE_WIDE_CROSSING
// The kept kinds for rows under the pick of matrix row key, made empty when
// new (or narrower than the row).
TCrossingCarry::TPickRow* PickRowOf(TCrossingCarry& carry, const std::uint8_t* key, int w) {
  constexpr int Kept = 8;
  TCrossingCarry::TPickRow* found = nullptr;
  for (auto& r : carry.PickRows)
    if (r.MatrixRow == key) found = &r;
  if (found && found->Kinds.size() >= std::size_t(w)) return found;
  if (!found) {
    const bool room = carry.PickRows.size() < std::size_t(Kept);
    if (room) carry.PickRows.emplace_back();
    found = room ? &carry.PickRows.back() : &carry.PickRows[std::size_t(carry.NextPickRow++ % Kept)];
  }
  TCrossingCarry::TPickRow& r = *found;
  r.MatrixRow = key;
  r.Kinds.resize(std::size_t(w));
  r.Ends.resize(std::size_t(w));
  r.NoPick.resize(std::size_t(w));
  r.Valid.assign(std::size_t(w + 15) / 16, 0);
  return &r;
}

// Pixels 0 .. x1 - 1 (x1 a multiple of 16) of one row, sixteen at a time
// with AVX2: the same kinds and the same pixels as the eight-at-a-time loop.
// With carry, a group unlike the row above may take its kinds from an
// earlier row under a pick of the same matrix row.
template <bool OnBackground>
WEAVE_AVX2 void ComposeGroupsWide(std::uint32_t* out, const std::uint32_t* warpC, const std::uint32_t* weftC,
                                  const std::uint16_t* e, const std::uint16_t* p, const std::uint16_t* eUp,
                                  const std::uint16_t* pUp, const TCrossingMatrix& m, std::uint32_t background,
                                  std::uint8_t* kind, int x1, int w, TCrossingCarry* carry, int& rowPick,
                                  const std::uint8_t*& row) {
  const __m256i weftK = _mm256_set1_epi32(ShowsWeft), warpK = _mm256_set1_epi32(ShowsWarp),
                bg = _mm256_set1_epi32(int(background)), ones = _mm256_set1_epi16(-1);
  // The row's pick: that of its first pixel with weft.
  bool pickSeen = carry == nullptr;
  TCrossingCarry::TPickRow* kept = nullptr;
  __m256i pickV = ones;
  for (int x = 0; x < x1; x += 16) {
    const __m256i ev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + x));
    const __m256i pv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x));
    bool same = false;
    if (eUp) {
      const __m256i de = _mm256_xor_si256(ev, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(eUp + x)));
      const __m256i dp = _mm256_xor_si256(pv, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pUp + x)));
      const __m256i d = _mm256_or_si256(de, dp);
      same = _mm256_testz_si256(d, d) != 0;
    }
    __m128i k16;
    if (same) {
      k16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kind + x));
    } else {
      const __m256i noPick = _mm256_cmpeq_epi16(pv, ones);
      if (!pickSeen && !_mm256_testc_si256(noPick, ones)) {
        pickSeen = true;
        const int lane = __builtin_ctz(~std::uint32_t(_mm256_movemask_epi8(noPick))) / 2;
        const std::uint16_t pick = p[x + lane];
        if (pick < m.Picks()) {
          kept = PickRowOf(*carry, m.Row(pick), w);
          pickV = _mm256_set1_epi16(std::int16_t(pick));
        }
      }
      // Every pixel without weft or under the row's pick.
      const bool underPick = kept && _mm256_testc_si256(_mm256_or_si256(noPick, _mm256_cmpeq_epi16(pv, pickV)), ones);
      const int g = x >> 4;
      bool found = false;
      if (underPick && kept->Valid[std::size_t(g)]) {
        const __m256i a =
            _mm256_cmpeq_epi16(ev, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept->Ends.data() + x)));
        const __m256i b =
            _mm256_cmpeq_epi16(noPick, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept->NoPick.data() + x)));
        found = _mm256_testc_si256(_mm256_and_si256(a, b), ones) != 0;
      }
      if (found) {
        k16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept->Kinds.data() + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kind + x), k16);
      } else {
        bool looked = true;  // both halves by the matrix's own rows
        for (int h = 0; h < 16; h += 8)
          if (!KindsOfEight(e, p, m, x + h, kind)) {
            looked = false;
            KindsOf(e, p, m, x + h, x + h + 8, kind, rowPick, row);
          }
        // Eight bytes a load, as they were stored (one wider load would
        // wait for both stores to reach the cache).
        k16 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kind + x)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kind + x + 8)));
        if (underPick && looked) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(kept->Kinds.data() + x), k16);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept->Ends.data() + x), ev);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept->NoPick.data() + x), noPick);
          kept->Valid[std::size_t(g)] = 1;
        }
      }
    }
    for (int h = 0; h < 16; h += 8) {
      const __m256i k = _mm256_cvtepu8_epi32(h ? _mm_unpackhi_epi64(k16, k16) : k16);
      const __m256i none =
          OnBackground ? bg : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x + h));
      // Kinds are none, weft or warp: the weft over none, the warp over both.
      __m256i v = _mm256_blendv_epi8(none, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weftC + x + h)),
                                     _mm256_cmpeq_epi32(k, weftK));
      v = _mm256_blendv_epi8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(warpC + x + h)),
                             _mm256_cmpeq_epi32(k, warpK));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + h), v);
    }
  }
}
#endif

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
  if (carry && !carried) {
    carry->PickRows.clear();
    carry->NextPickRow = 0;
  }
  const int w8 = w & ~7;
#ifdef WEAVE_WIDE_CROSSING
  const int w16 = WideVectors().load(std::memory_order_relaxed) ? w & ~15 : 0;
#else
  const int w16 = 0;
#endif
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
#ifdef WEAVE_WIDE_CROSSING
    if (w16 > 0)
      ComposeGroupsWide<OnBackground>(out, warpC, weftC, e, p, eUp, pUp, m, background, kind, w16, w, carry, rowPick,
                                      row);
#endif
    for (int x = w16; x < w8; x += 8) {
      bool same = false;
      if (eUp) {
        const __m128i de = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + x)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(eUp + x)));
        const __m128i dp = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(pUp + x)));
        same = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(de, dp), _mm_setzero_si128())) == 0xFFFF;
      }
      // Otherwise looked up; the kinds are kept for the row below.
      if (!same && !KindsOfEight(e, p, m, x, kind)) KindsOf(e, p, m, x, x + 8, kind, rowPick, row);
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

bool UseWideSimulationVectors(bool on) {
#ifdef WEAVE_WIDE_CROSSING
  on = on && __builtin_cpu_supports("avx2");
#else
  on = false;
#endif
  return WideVectors().exchange(on);
}

bool WideSimulationVectors() { return WideVectors().load(); }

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
