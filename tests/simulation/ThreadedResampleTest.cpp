#include "simulation/ThreadedResample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "simulation/BandWorkers.h"

namespace {

void Pattern(TDibImage& d, int w, int h) {
  CreateDib32(d, w, h);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = d.GetScanLine(y);
    for (int x = 0; x < w; ++x, p += 4) {
      p[0] = std::uint8_t((x * 37 + y * 11) & 255);
      p[1] = std::uint8_t(128 + 100 * std::sin(x * 0.3 + y * 0.1));
      p[2] = std::uint8_t((x * y) & 255);
      p[3] = std::uint8_t(x % 5 == 0 ? 200 : 255);
    }
  }
}

// Lanczos 3 written out the slow way: every pixel a double-precision sum
// over its full 2D footprint, edges held.
std::uint8_t SlowLanczos(const TDibImage& src, int dw, int dh, int x, int y, int c) {
  const int sw = src.GetWidth(), sh = src.GetHeight();
  auto taps = [](int d, double scale, int n, std::vector<std::pair<int, double>>& out) {
    const double centre = (d + 0.5) / scale - 0.5, stretch = scale < 1 ? 1 / scale : 1;
    double sum = 0;
    for (int s = int(std::floor(centre - 3 * stretch)); s <= int(std::ceil(centre + 3 * stretch)); ++s) {
      const double t = std::fabs((s - centre) / stretch);
      const double w = t < 1e-12 ? 1 : t >= 3 ? 0 : 3 * std::sin(M_PI * t) * std::sin(M_PI * t / 3) / (M_PI * M_PI * t * t);
      out.push_back({std::clamp(s, 0, n - 1), w});
      sum += w;
    }
    for (auto& p : out) p.second /= sum;
  };
  std::vector<std::pair<int, double>> tx, ty;
  taps(x, double(dw) / sw, sw, tx);
  taps(y, double(dh) / sh, sh, ty);
  double v = 0;
  for (auto [sy, wy] : ty)
    for (auto [sx, wx] : tx) v += wx * wy * src.GetScanLine(sy)[sx * 4 + c];
  return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

TEST(ThreadedResample, AnyThreadCountGivesTheSamePixels) {
  TDibImage src;
  Pattern(src, 97, 61);
  for (bool hq : {false, true})
    for (auto [dw, dh] : {std::pair{41, 23}, {200, 130}, {97, 3}}) {
      TDibImage one, many;
      CreateDib32(one, dw, dh);
      CreateDib32(many, dw, dh);
      ResampleBitmap32Threaded(src, one, {0, 0, 97, 61}, {0, 0, dw, dh}, hq, 1);
      for (int threads : {2, 3, 8}) {
        ResampleBitmap32Threaded(src, many, {0, 0, 97, 61}, {0, 0, dw, dh}, hq, threads);
        EXPECT_EQ(std::memcmp(one.Bits(), many.Bits(), one.ImageSize()), 0) << hq << " " << dw << " " << threads;
      }
    }
}

TEST(ThreadedResample, LanczosMatchesADoublePrecisionReference) {
  TDibImage src;
  Pattern(src, 40, 30);
  for (auto [dw, dh] : {std::pair{80, 60}, {13, 9}, {40, 30}}) {
    TDibImage dst;
    CreateDib32(dst, dw, dh);
    ResampleBitmap32Threaded(src, dst, {0, 0, 40, 30}, {0, 0, dw, dh}, true, 4);
    int worst = 0;
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x)
        for (int c = 0; c < 4; ++c)
          worst = std::max(worst, std::abs(int(dst.GetScanLine(y)[x * 4 + c]) - SlowLanczos(src, dw, dh, x, y, c)));
    EXPECT_LE(worst, 2) << dw << " x " << dh;
  }
}

TEST(ThreadedResample, DraftAndRectangles) {
  TDibImage src, dst;
  CreateDib32(src, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<std::uint32_t*>(src.GetScanLine(y))[x] = x < 2 ? 0x10101010u : 0x30303030u;
  CreateDib32(dst, 6, 6);
  FillDib(dst, 0xFFFFFFFFu);
  // Shrinking by 2 averages each 2 x 2 block; only the destination rectangle changes.
  ResampleBitmap32Threaded(src, dst, {0, 0, 4, 4}, {1, 1, 3, 3}, false, 3);
  const auto at = [&](int x, int y) { return reinterpret_cast<std::uint32_t*>(dst.GetScanLine(y))[x]; };
  EXPECT_EQ(at(1, 1), 0x10101010u);
  EXPECT_EQ(at(2, 2), 0x30303030u);
  EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(at(3, 3), 0xFFFFFFFFu);
  // Fewer rows than threads: the result is the same as with one thread.
  TDibImage a, b;
  CreateDib32(a, 5, 2);
  CreateDib32(b, 5, 2);
  ResampleBitmap32Threaded(src, a, {0, 0, 4, 4}, {0, 0, 5, 2}, true, 1);
  ResampleBitmap32Threaded(src, b, {0, 0, 4, 4}, {0, 0, 5, 2}, true, 8);
  EXPECT_EQ(std::memcmp(a.Bits(), b.Bits(), a.ImageSize()), 0);
  EXPECT_DOUBLE_EQ(LanczosKernel(0), 1);
  EXPECT_NEAR(LanczosKernel(1), 0, 1e-12);
  EXPECT_EQ(LanczosKernel(3.5), 0);
}
