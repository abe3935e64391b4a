// Separable resampling with one set of weights for the whole rectangles:
// a band of destination rows filters the source rows it needs across, then
// down, with exactly the numbers any other band split would use, so the
// result is the same for every thread count.
#include "simulation/ThreadedResample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "simulation/BandWorkers.h"

namespace {

struct TTap {
  int First = 0;  // first source index (already clamped into the source)
  std::vector<float> Weights;
};

// The taps of one axis in one block, for the inner loops.
struct TFlatTaps {
  std::vector<int> First, Count, Offset;
  std::vector<float> Weights;
  bool Nearest = true;  // every tap a single source pixel of weight 1
  explicit TFlatTaps(const std::vector<TTap>& taps) {
    for (const TTap& t : taps) {
      First.push_back(t.First);
      Count.push_back(int(t.Weights.size()));
      Offset.push_back(int(Weights.size()));
      Weights.insert(Weights.end(), t.Weights.begin(), t.Weights.end());
      Nearest = Nearest && t.Weights.size() == 1;
    }
  }
};

// Taps of every destination index of one axis: dstSize pixels from the
// source span [srcStart, srcStart + srcSize), indexes held inside [lo, hi).
std::vector<TTap> BuildTaps(int srcStart, int srcSize, int dstSize, int lo, int hi, bool lanczos) {
  std::vector<TTap> taps(std::size_t(std::max(dstSize, 0)));
  if (srcSize <= 0 || dstSize <= 0 || hi <= lo) return taps;
  const double scale = double(dstSize) / srcSize;
  for (int d = 0; d < dstSize; ++d) {
    TTap& t = taps[std::size_t(d)];
    std::vector<double> w;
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
    // Indexes outside the source take its edge pixel: fold those weights in.
    std::vector<double> folded;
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
    t.First = f0;
    for (double v : folded) t.Weights.push_back(float(v / sum));
  }
  return taps;
}

std::uint8_t ToByte(float v) {
  // Round half away from zero, as lround, without its call.
  const float r = v < 0 ? 0 : v > 255 ? 255 : v + 0.5f;
  return std::uint8_t(r);
}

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
  const TFlatTaps xt(BuildTaps(sr.Left, sr.Width(), dr.Width(), sx0, sx1, hq));
  const TFlatTaps yt(BuildTaps(sr.Top, sr.Height(), dr.Height(), sy0, sy1, hq));
  const int outW = dx1 - dx0;
  const int xBase = dx0 - dr.Left, yBase = dy0 - dr.Top;

  auto band = [&](int first, int last) {
    if (xt.Nearest && yt.Nearest) {
      // Draft enlargement: every destination pixel is one source pixel.
      for (int y = first; y <= last; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(src.GetScanLine(yt.First[std::size_t(y + yBase)]));
        auto* out = reinterpret_cast<std::uint32_t*>(dst.GetScanLine(y + dy0)) + dx0;
        for (int x = 0; x < outW; ++x) out[x] = row[xt.First[std::size_t(x + xBase)]];
      }
      return;
    }
    // Source rows the band needs.
    int r0 = sy1, r1 = sy0 - 1;
    for (int y = first; y <= last; ++y) {
      const std::size_t t = std::size_t(y + yBase);
      r0 = std::min(r0, yt.First[t]);
      r1 = std::max(r1, yt.First[t] + yt.Count[t] - 1);
    }
    if (r1 < r0) return;
    const std::size_t stride = std::size_t(outW) * 4;
    std::vector<float> across(std::size_t(r1 - r0 + 1) * stride);
    for (int r = r0; r <= r1; ++r) {
      const std::uint8_t* row = src.GetScanLine(r);
      float* out = across.data() + std::size_t(r - r0) * stride;
      for (int x = 0; x < outW; ++x) {
        const std::size_t t = std::size_t(x + xBase);
        const float* w = xt.Weights.data() + xt.Offset[t];
        const std::uint8_t* p = row + std::size_t(xt.First[t]) * 4;
        float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        for (int i = 0, n = xt.Count[t]; i < n; ++i, p += 4) {
          a0 += w[i] * p[0], a1 += w[i] * p[1], a2 += w[i] * p[2], a3 += w[i] * p[3];
        }
        out[4 * x] = a0, out[4 * x + 1] = a1, out[4 * x + 2] = a2, out[4 * x + 3] = a3;
      }
    }
    std::vector<float> acc(stride);
    for (int y = first; y <= last; ++y) {
      const std::size_t t = std::size_t(y + yBase);
      const float* w = yt.Weights.data() + yt.Offset[t];
      std::fill(acc.begin(), acc.end(), 0.0f);
      for (int i = 0, n = yt.Count[t]; i < n; ++i) {
        const float* a = across.data() + std::size_t(yt.First[t] - r0 + i) * stride;
        const float wi = w[i];
        for (std::size_t k = 0; k < stride; ++k) acc[k] += wi * a[k];
      }
      std::uint8_t* out = dst.GetScanLine(y + dy0) + std::size_t(dx0) * 4;
      for (std::size_t k = 0; k < stride; ++k) out[k] = ToByte(acc[k]);
    }
  };
  const int rows = dy1 - dy0;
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
