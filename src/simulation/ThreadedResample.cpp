// Separable resampling with one set of weights for the whole rectangles:
// every destination row filters down the source columns, then across (or
// across the source rows, then down, when that is less work), with exactly
// the numbers any other band split would use, so the result is the same for
// every thread count. The tables hold a fixed tap count per axis, padded with
// zero weights, so the inner loops run one length; the four channels of a
// pixel are filtered together as one small float vector, and the pass down
// the source bytes (long when shrinking) runs in 16-bit fixed point on SSE2.
#include "simulation/ThreadedResample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "simulation/BandWorkers.h"

namespace {

// The four channels of one pixel as floats (one SSE register on x86-64).
#if defined(__SSE2__)
using TPixelF = __m128;  // GCC and Clang give it the vector operators

TPixelF LoadBytes(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero));
}

void StoreBytes(std::uint8_t* p, TPixelF v) {
  // Clamped at 0, rounded half up by truncation, held at 255 by the saturating packs.
  const __m128i i = _mm_cvttps_epi32(_mm_add_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(0.5f)));
  const __m128i b = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
  const std::int32_t w = _mm_cvtsi128_si32(b);
  std::memcpy(p, &w, sizeof w);
}
#else
using TPixelF = float __attribute__((vector_size(16)));
using TPixelB = std::uint8_t __attribute__((vector_size(4)));

TPixelF LoadBytes(const std::uint8_t* p) {
  TPixelB b;
  std::memcpy(&b, p, sizeof b);
  return __builtin_convertvector(b, TPixelF);
}

void StoreBytes(std::uint8_t* p, TPixelF v) {
  // Round half away from zero after clamping, as lround, without its call.
  for (int c = 0; c < 4; ++c) p[c] = std::uint8_t(std::clamp(v[c], 0.0f, 255.0f) + 0.5f);
}
#endif

TPixelF LoadFloats(const float* p) {
  TPixelF v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void StoreFloats(float* p, TPixelF v) { std::memcpy(p, &v, sizeof v); }

TPixelF Broadcast(float v) { return TPixelF{v, v, v, v}; }

// The taps of one axis for the destination indexes [D0, D0 + size): index d
// reads Count source pixels from First[d - D0] on, with Count weights.
struct TAxisTaps {
  int Count = 0;
  std::vector<int> First;      // First .. First + Count - 1 all inside the readable source
  std::vector<float> Weights;  // Count per index, zero where an index needs fewer
  int SpanFirst = 0, SpanEnd = 0;  // the source indexes any tap reads
  bool Nearest() const { return Count == 1; }  // every index one source pixel of weight 1
  const float* WeightsOf(int i) const { return Weights.data() + std::size_t(i) * std::size_t(Count); }
  // The weights as 16-bit fixed point with FixedBits fraction bits, two taps
  // an int32 (low half the even tap), for the integer sweep down the bytes;
  // FixedBits 0 when not made.
  int FixedBits = 0;
  std::vector<std::int32_t> FixedPairs;
  int PairCount() const { return (Count + 1) / 2; }
  const std::int32_t* PairsOf(int i) const { return FixedPairs.data() + std::size_t(i) * std::size_t(PairCount()); }
};

// Fills FixedPairs with as many fraction bits as 16-bit weights and a 32-bit
// sum of 255s allow; every index's weights sum to exactly one, so flat areas
// stay exact. Leaves FixedBits 0 when the weights do not fit well.
void MakeFixedWeights(TAxisTaps& taps) {
  double maxAbs = 0, maxSum = 0;
  const int n = int(taps.First.size());
  for (int i = 0; i < n; ++i) {
    double sum = 0;
    for (int j = 0; j < taps.Count; ++j) {
      const double a = std::fabs(taps.WeightsOf(i)[j]);
      maxAbs = std::max(maxAbs, a), sum += a;
    }
    maxSum = std::max(maxSum, sum);
  }
  int bits = 22;
  while (bits > 0 && (maxAbs * (1 << bits) > 32000 || maxSum * 255 * (1 << bits) > 1e9)) --bits;
  if (bits < 12 || n == 0) return;
  std::vector<int> q(std::size_t(taps.Count) + 1);
  taps.FixedPairs.assign(std::size_t(n) * std::size_t(taps.PairCount()), 0);
  for (int i = 0; i < n; ++i) {
    const float* w = taps.WeightsOf(i);
    int sum = 0, big = 0;
    for (int j = 0; j < taps.Count; ++j) {
      q[std::size_t(j)] = int(std::lround(double(w[j]) * (1 << bits)));
      sum += q[std::size_t(j)];
      if (std::fabs(w[j]) > std::fabs(w[big])) big = j;
    }
    q[std::size_t(big)] += (1 << bits) - sum;
    if (std::abs(q[std::size_t(big)]) > 32767) return;
    q[std::size_t(taps.Count)] = 0;
    std::int32_t* out = taps.FixedPairs.data() + std::size_t(i) * std::size_t(taps.PairCount());
    for (int j = 0; j < taps.Count; j += 2)
      out[j / 2] = std::int32_t(std::uint32_t(std::uint16_t(q[std::size_t(j)])) |
                                (std::uint32_t(std::uint16_t(q[std::size_t(j + 1)])) << 16));
  }
  taps.FixedBits = bits;
}

// Taps of destination indexes [d0, d1) of an axis of dstSize pixels drawn
// from the source span [srcStart, srcStart + srcSize); the indexes read are
// held inside [lo, hi), the weights of those outside folded onto the edge.
TAxisTaps BuildTaps(int srcStart, int srcSize, int dstSize, int d0, int d1, int lo, int hi, bool lanczos) {
  TAxisTaps taps;
  const int n = d1 - d0;
  std::vector<int> f0s(static_cast<std::size_t>(n));
  std::vector<std::vector<double>> all(static_cast<std::size_t>(n));
  const double scale = double(dstSize) / srcSize;
  std::vector<double> w;
  for (int d = d0; d < d1; ++d) {
    w.clear();
    int first = 0;
    if (lanczos) {
      const double centre = (d + 0.5) / scale - 0.5;  // in source pixels from srcStart
      const double stretch = scale < 1 ? 1 / scale : 1;
      const double support = 3 * stretch;
      first = int(std::floor(centre - support)) + 1;
      const int last = int(std::ceil(centre + support)) - 1;
      for (int s = first; s <= last; ++s) w.push_back(LanczosKernel((s - centre) / stretch));
    } else if (scale >= 1) {
      first = std::min(int(std::floor((d + 0.5) / scale)), srcSize - 1);
      w.push_back(1);
    } else {
      // Draft shrink: the mean of the source pixels the destination pixel covers.
      const double a = d / scale, b = (d + 1) / scale;
      first = int(std::floor(a));
      const int last = std::max(first, int(std::ceil(b)) - 1);
      for (int s = first; s <= last; ++s) w.push_back(std::min<double>(b, s + 1) - std::max<double>(a, s));
    }
    std::vector<double>& folded = all[std::size_t(d - d0)];
    int f0 = 0;
    bool any = false;
    for (std::size_t i = 0; i < w.size(); ++i) {
      const int s = std::clamp(srcStart + first + int(i), lo, hi - 1);
      if (!any) f0 = s, any = true;
      if (s - f0 >= int(folded.size())) folded.resize(std::size_t(s - f0 + 1), 0.0);
      folded[std::size_t(s - f0)] += w[i];
    }
    double sum = 0;
    for (double v : folded) sum += v;
    if (sum == 0) sum = 1;
    for (double& v : folded) v /= sum;
    f0s[std::size_t(d - d0)] = f0;
    taps.Count = std::max(taps.Count, int(folded.size()));
  }
  // Folded taps lie inside [lo, hi), so Count <= hi - lo and a short index
  // can always start early enough for its padded run to stay inside.
  taps.First.resize(std::size_t(n));
  taps.Weights.assign(std::size_t(n) * std::size_t(taps.Count), 0.0f);
  taps.SpanFirst = hi, taps.SpanEnd = lo;
  for (int i = 0; i < n; ++i) {
    const int f = std::min(f0s[std::size_t(i)], hi - taps.Count);
    taps.First[std::size_t(i)] = f;
    float* out = taps.Weights.data() + std::size_t(i) * std::size_t(taps.Count) + (f0s[std::size_t(i)] - f);
    for (double v : all[std::size_t(i)]) *out++ = float(v);
    taps.SpanFirst = std::min(taps.SpanFirst, f);
    taps.SpanEnd = std::max(taps.SpanEnd, f + taps.Count);
  }
  return taps;
}

TPixelF LoadPixel(const std::uint8_t* p) { return LoadBytes(p); }
TPixelF LoadPixel(const float* p) { return LoadFloats(p); }
void StorePixel(std::uint8_t* p, TPixelF v) { StoreBytes(p, v); }
void StorePixel(float* p, TPixelF v) { StoreFloats(p, v); }

// One sweep of Down over M rows (M known, so the accumulators stay in
// registers): out = partial (when Add) + the weighted rows.
template <int M, bool Add, typename T, typename Out>
void DownSweep(const T* const* r, const float* w, int span, const float* partial, Out* out) {
  TPixelF wi[M];
  for (int i = 0; i < M; ++i) wi[i] = Broadcast(w[i]);
  int k = 0;
  for (; k + 2 <= span; k += 2) {
    TPixelF a0 = Add ? LoadFloats(partial + std::size_t(k) * 4) : TPixelF{0, 0, 0, 0};
    TPixelF a1 = Add ? LoadFloats(partial + std::size_t(k) * 4 + 4) : TPixelF{0, 0, 0, 0};
#pragma GCC unroll 4
    for (int i = 0; i < M; ++i) {
      const T* p = r[i] + std::size_t(k) * 4;
      a0 += wi[i] * LoadPixel(p);
      a1 += wi[i] * LoadPixel(p + 4);
    }
    StorePixel(out + std::size_t(k) * 4, a0);
    StorePixel(out + std::size_t(k) * 4 + 4, a1);
  }
  for (; k < span; ++k) {
    TPixelF a = Add ? LoadFloats(partial + std::size_t(k) * 4) : TPixelF{0, 0, 0, 0};
#pragma GCC unroll 4
    for (int i = 0; i < M; ++i) a += wi[i] * LoadPixel(r[i] + std::size_t(k) * 4);
    StorePixel(out + std::size_t(k) * 4, a);
  }
}

// out[k] = the weighted sum of rows[i][k] over count rows, for span pixels;
// four rows a sweep through the float row sum, the last sweep writing out
// (which may be sum itself).
template <typename T, typename Out>
void Down(const T* const* rows, const float* w, int count, int span, float* sum, Out* out) {
  const auto sweep = [&]<bool Add, typename O>(int i0, O* to) {
    switch (std::min(4, count - i0)) {
      case 1: return DownSweep<1, Add>(rows + i0, w + i0, span, sum, to);
      case 2: return DownSweep<2, Add>(rows + i0, w + i0, span, sum, to);
      case 3: return DownSweep<3, Add>(rows + i0, w + i0, span, sum, to);
      default: return DownSweep<4, Add>(rows + i0, w + i0, span, sum, to);
    }
  };
  const int lastSweep = (count - 1) / 4 * 4;
  if (lastSweep == 0) return sweep.template operator()<false>(0, out);
  sweep.template operator()<false>(0, sum);
  for (int i0 = 4; i0 < lastSweep; i0 += 4) sweep.template operator()<true>(i0, sum);
  sweep.template operator()<true>(lastSweep, out);
}

#if defined(__SSE2__)
// One sweep of DownFixed over P pairs of rows, four pixels at a time: the
// first sweep starts from zero, the last writes floats, the others keep the
// integer sums in partial.
template <int P>
void DownFixedSweep(const std::uint8_t* const* rows, const std::int32_t* pairs, int count, int i0, int k0, int span,
                    bool first, bool last, __m128 scale, __m128i* partial, float* out) {
  const __m128i zero = _mm_setzero_si128();
  __m128i w[P];
  const std::uint8_t* ra[P];
  const std::uint8_t* rb[P];
  for (int p = 0; p < P; ++p) {
    const int i = i0 + 2 * p;
    w[p] = _mm_set1_epi32(pairs[i / 2]);
    // An odd last row pairs with itself, at weight 0.
    ra[p] = rows[i] + std::size_t(k0) * 4, rb[p] = rows[std::min(i + 1, count - 1)] + std::size_t(k0) * 4;
  }
  for (int k = 0; k + 4 <= span; k += 4, partial += 4) {
    __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    if (!first) a0 = partial[0], a1 = partial[1], a2 = partial[2], a3 = partial[3];
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ra[p] + std::size_t(k) * 4));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rb[p] + std::size_t(k) * 4));
      const __m128i lo = _mm_unpacklo_epi8(x, y), hi = _mm_unpackhi_epi8(x, y);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w[p]));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w[p]));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w[p]));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w[p]));
    }
    if (last) {
      float* o = out + std::size_t(k) * 4;
      StoreFloats(o, _mm_mul_ps(_mm_cvtepi32_ps(a0), scale));
      StoreFloats(o + 4, _mm_mul_ps(_mm_cvtepi32_ps(a1), scale));
      StoreFloats(o + 8, _mm_mul_ps(_mm_cvtepi32_ps(a2), scale));
      StoreFloats(o + 12, _mm_mul_ps(_mm_cvtepi32_ps(a3), scale));
    } else {
      partial[0] = a0, partial[1] = a1, partial[2] = a2, partial[3] = a3;
    }
  }
}

// Down the byte rows in integers: two rows a multiply-add of 16-bit weights,
// up to eight rows a sweep through a block of integer sums that stays in the
// first-level cache; out gets floats. The last span % 4 pixels go one by one.
void DownFixed(const std::uint8_t* const* rows, const std::int32_t* pairs, int count, int bits, int span, float* out) {
  constexpr int Block = 256;  // pixels
  alignas(16) __m128i partial[Block];
  const __m128 scale = _mm_set1_ps(1.0f / float(1 << bits));
  const int whole = span / 4 * 4;
  for (int b0 = 0; b0 < whole; b0 += Block) {
    const int n = std::min(Block, whole - b0);
    for (int i0 = 0; i0 < count; i0 += 8) {
      const bool first = i0 == 0, last = i0 + 8 >= count;
      float* o = out + std::size_t(b0) * 4;
      switch (std::min(4, (count - i0 + 1) / 2)) {
        case 1: DownFixedSweep<1>(rows, pairs, count, i0, b0, n, first, last, scale, partial, o); break;
        case 2: DownFixedSweep<2>(rows, pairs, count, i0, b0, n, first, last, scale, partial, o); break;
        case 3: DownFixedSweep<3>(rows, pairs, count, i0, b0, n, first, last, scale, partial, o); break;
        default: DownFixedSweep<4>(rows, pairs, count, i0, b0, n, first, last, scale, partial, o); break;
      }
    }
  }
  const __m128i zero = _mm_setzero_si128();
  for (int k = whole; k < span; ++k) {
    __m128i a = zero;
    for (int i = 0; i < count; i += 2) {
      std::int32_t pa, pb;
      std::memcpy(&pa, rows[i] + std::size_t(k) * 4, 4);
      std::memcpy(&pb, rows[std::min(i + 1, count - 1)] + std::size_t(k) * 4, 4);
      const __m128i ab = _mm_unpacklo_epi8(_mm_cvtsi32_si128(pa), _mm_cvtsi32_si128(pb));
      a = _mm_add_epi32(a, _mm_madd_epi16(_mm_unpacklo_epi8(ab, zero), _mm_set1_epi32(pairs[i / 2])));
    }
    StoreFloats(out + std::size_t(k) * 4, _mm_mul_ps(_mm_cvtepi32_ps(a), scale));
  }
}
#endif

// One row across: out[x] from the float pixels of source (which starts at
// source index X.SpanFirst). N is the tap count when known at compile time
// (the loop then unrolls), 0 when only X.Count says it.
template <int N, typename Out>
void AcrossN(const float* source, const TAxisTaps& X, int outW, Out* out) {
  const int count = N ? N : X.Count;
  for (int x = 0; x < outW; ++x, out += 4) {
    const float* px = source + std::size_t(X.First[std::size_t(x)] - X.SpanFirst) * 4;
    const float* w = X.WeightsOf(x);
    TPixelF acc = Broadcast(w[0]) * LoadFloats(px);
#pragma GCC unroll 8
    for (int j = 1; j < count; ++j) acc += Broadcast(w[j]) * LoadFloats(px + 4 * j);
    StorePixel(out, acc);
  }
}

template <typename Out>
void Across(const float* source, const TAxisTaps& X, int outW, Out* out) {
  switch (X.Count) {
    case 1: return AcrossN<1>(source, X, outW, out);
    case 2: return AcrossN<2>(source, X, outW, out);
    case 3: return AcrossN<3>(source, X, outW, out);
    case 4: return AcrossN<4>(source, X, outW, out);
    case 5: return AcrossN<5>(source, X, outW, out);
    case 6: return AcrossN<6>(source, X, outW, out);
    case 7: return AcrossN<7>(source, X, outW, out);
    case 8: return AcrossN<8>(source, X, outW, out);
    default: return AcrossN<0>(source, X, outW, out);
  }
}

struct TResampleJob {
  static constexpr int DownBlock = 512;  // pixels, 8 KiB of floats
  const TDibImage& Src;
  TDibImage& Dst;
  TAxisTaps X, Y;
  int Dx0 = 0, Dy0 = 0, OutW = 0;

  // Draft enlargement: every destination pixel is one source pixel.
  void Nearest(int first, int last) const {
    for (int y = first; y <= last; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(Src.GetScanLine(Y.First[std::size_t(y)]));
      auto* out = reinterpret_cast<std::uint32_t*>(Dst.GetScanLine(y + Dy0)) + Dx0;
      for (int x = 0; x < OutW; ++x) out[x] = row[X.First[std::size_t(x)]];
    }
  }

  // Each destination row: down the source columns it reads into one float
  // row, then across it. Nothing is shared between rows.
  void DownThenAcross(int first, int last) const {
    const int span = X.SpanEnd - X.SpanFirst;
    std::vector<float> column(std::size_t(span) * 4);
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(Y.Count));
    for (int y = first; y <= last; ++y) {
      const int fy = Y.First[std::size_t(y)];
#if defined(__SSE2__)
      if (Y.FixedBits) {
        for (int i = 0; i < Y.Count; ++i) rows[std::size_t(i)] = Src.GetScanLine(fy + i) + std::size_t(X.SpanFirst) * 4;
        DownFixed(rows.data(), Y.PairsOf(y), Y.Count, Y.FixedBits, span, column.data());
        Across(column.data(), X, OutW, Dst.GetScanLine(y + Dy0) + std::size_t(Dx0) * 4);
        continue;
      }
#endif
      // Blocks of the float row small enough to stay in the first-level cache
      // through all the sweeps of a long (shrinking) kernel.
      for (int b0 = 0; b0 < span; b0 += DownBlock) {
        for (int i = 0; i < Y.Count; ++i)
          rows[std::size_t(i)] = Src.GetScanLine(fy + i) + std::size_t(X.SpanFirst + b0) * 4;
        float* c = column.data() + std::size_t(b0) * 4;
        Down(rows.data(), Y.WeightsOf(y), Y.Count, std::min(DownBlock, span - b0), c, c);
      }
      Across(column.data(), X, OutW, Dst.GetScanLine(y + Dy0) + std::size_t(Dx0) * 4);
    }
  }

  // Across the source rows the band needs, each once into a ring of Y.Count
  // rows (the first source row of a destination row never goes back), then
  // down the ring.
  void AcrossThenDown(int first, int last) const {
    const int span = X.SpanEnd - X.SpanFirst, n = Y.Count;
    const std::size_t stride = std::size_t(OutW) * 4;
    std::vector<float> ring(stride * std::size_t(n)), source(std::size_t(span) * 4), sum(stride);
    std::vector<int> held(std::size_t(n), -1);
    std::vector<const float*> rows(static_cast<std::size_t>(n));
    for (int y = first; y <= last; ++y) {
      const int fy = Y.First[std::size_t(y)];
      for (int i = 0; i < n; ++i) {
        const int r = fy + i;
        const std::size_t slot = std::size_t(r % n);
        float* out = ring.data() + slot * stride;
        rows[std::size_t(i)] = out;
        if (held[slot] == r) continue;
        held[slot] = r;
        const std::uint8_t* p = Src.GetScanLine(r) + std::size_t(X.SpanFirst) * 4;
        for (int k = 0; k < span; ++k) StoreFloats(source.data() + std::size_t(k) * 4, LoadBytes(p + std::size_t(k) * 4));
        Across(source.data(), X, OutW, out);
      }
      Down(rows.data(), Y.WeightsOf(y), n, OutW, sum.data(), Dst.GetScanLine(y + Dy0) + std::size_t(Dx0) * 4);
    }
  }
};

void Resample(const TDibImage& src, TDibImage& dst, TDibRect sr, TDibRect dr, bool hq, TBandWorkerPool* pool,
              int threadCount) {
  if (!src.IsValid() || !dst.IsValid() || src.GetBitCount() != 32 || dst.GetBitCount() != 32) return;
  if (sr.IsEmpty() || dr.IsEmpty()) return;
  // The source pixels that may be read; the mapping stays that of the full rectangles.
  const int sx0 = std::max(sr.Left, 0), sx1 = std::min(sr.Right, src.GetWidth());
  const int sy0 = std::max(sr.Top, 0), sy1 = std::min(sr.Bottom, src.GetHeight());
  if (sx1 <= sx0 || sy1 <= sy0) return;
  const int dx0 = std::max(dr.Left, 0), dx1 = std::min(dr.Right, dst.GetWidth());
  const int dy0 = std::max(dr.Top, 0), dy1 = std::min(dr.Bottom, dst.GetHeight());
  if (dx1 <= dx0 || dy1 <= dy0) return;
  TResampleJob job{src, dst,
                   BuildTaps(sr.Left, sr.Width(), dr.Width(), dx0 - dr.Left, dx1 - dr.Left, sx0, sx1, hq),
                   BuildTaps(sr.Top, sr.Height(), dr.Height(), dy0 - dr.Top, dy1 - dr.Top, sy0, sy1, hq),
                   dx0, dy0, dx1 - dx0};
  const int rows = dy1 - dy0;
  // Which pass goes first hangs on the rectangles alone, never on the bands.
  const double spanX = job.X.SpanEnd - job.X.SpanFirst, spanY = job.Y.SpanEnd - job.Y.SpanFirst;
  // A tap across costs about twice a tap down, which streams whole rows.
  const double downFirst = double(rows) * (spanX * job.Y.Count + 2.0 * job.OutW * job.X.Count);
  const double acrossFirst = spanY * (spanX + 2.0 * job.OutW * job.X.Count) + double(rows) * job.OutW * job.Y.Count;
  TBandWorkerPool::TSliceFn band;
  if (job.X.Nearest() && job.Y.Nearest()) {
    band = [&](int first, int last) { job.Nearest(first, last); };
  } else if (downFirst <= acrossFirst) {
#if defined(__SSE2__)
    MakeFixedWeights(job.Y);
#endif
    band = [&](int first, int last) { job.DownThenAcross(first, last); };
  } else {
    band = [&](int first, int last) { job.AcrossThenDown(first, last); };
  }
  if (pool) {
    pool->Run(rows, band);
  } else if (threadCount <= 1) {
    band(0, rows - 1);
  } else {
    TBandWorkerPool own(threadCount);
    own.Run(rows, band);
  }
}

}  // namespace

double LanczosKernel(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1;
  if (x >= 3) return 0;
  const double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

void ResampleBitmap32Threaded(const TDibImage& src, TDibImage& dst, TDibRect srcRect, TDibRect dstRect,
                              bool highQuality, int threadCount) {
  Resample(src, dst, srcRect, dstRect, highQuality, nullptr, threadCount);
}

void ResampleBitmap32Threaded(const TDibImage& src, TDibImage& dst, TDibRect srcRect, TDibRect dstRect,
                              bool highQuality, TBandWorkerPool& pool) {
  Resample(src, dst, srcRect, dstRect, highQuality, &pool, pool.ThreadCount());
}
