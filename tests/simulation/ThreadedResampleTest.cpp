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
    for (auto [dw, dh] : {std::pair{41, 23}, {200, 130}, {97, 3}, {97, 400}, {6, 4}, {1, 1}}) {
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
  // Shapes that take either pass first, a single source column or row, a
  // single destination pixel, a shrink to a sixteenth, and source rows of
  // odd length or longer than the blocks the shrinking pass works in.
  struct {
    int SrcW, SrcH, DstW, DstH;
  } cases[] = {{40, 30, 80, 60}, {40, 30, 13, 9},  {40, 30, 40, 30}, {40, 30, 40, 90}, {40, 30, 120, 10},
               {40, 30, 3, 100}, {1, 30, 7, 12},   {40, 1, 9, 5},    {1, 1, 5, 4},     {40, 30, 1, 1},
               {64, 48, 4, 3},   {37, 29, 9, 7},   {300, 9, 19, 4}};
  for (const auto& k : cases) {
    TDibImage src, dst;
    Pattern(src, k.SrcW, k.SrcH);
    CreateDib32(dst, k.DstW, k.DstH);
    ResampleBitmap32Threaded(src, dst, {0, 0, k.SrcW, k.SrcH}, {0, 0, k.DstW, k.DstH}, true, 4);
    int worst = 0;
    for (int y = 0; y < k.DstH; ++y)
      for (int x = 0; x < k.DstW; ++x)
        for (int c = 0; c < 4; ++c)
          worst = std::max(worst, std::abs(int(dst.GetScanLine(y)[x * 4 + c]) - SlowLanczos(src, k.DstW, k.DstH, x, y, c)));
    EXPECT_LE(worst, 2) << k.SrcW << " x " << k.SrcH << " to " << k.DstW << " x " << k.DstH;
  }
}

TEST(ThreadedResample, DraftShrinkIsTheAreaMean) {
  TDibImage src, dst;
  Pattern(src, 97, 61);
  CreateDib32(dst, 13, 7);
  ResampleBitmap32Threaded(src, dst, {0, 0, 97, 61}, {0, 0, 13, 7}, false, 2);
  // How much of source pixel s destination pixel d covers, ratio source pixels to one.
  const auto cover = [](int d, int s, double ratio) {
    return std::max(0.0, std::min((d + 1) * ratio, s + 1.0) - std::max(d * ratio, double(s)));
  };
  int worst = 0;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      for (int c = 0; c < 4; ++c) {
        double v = 0, area = 0;
        for (int sy = 0; sy < 61; ++sy)
          for (int sx = 0; sx < 97; ++sx) {
            const double a = cover(x, sx, 97.0 / 13) * cover(y, sy, 61.0 / 7);
            v += a * src.GetScanLine(sy)[sx * 4 + c], area += a;
          }
        worst = std::max(worst, std::abs(int(dst.GetScanLine(y)[x * 4 + c]) - int(std::lround(v / area))));
      }
  EXPECT_LE(worst, 1);
}

TEST(ThreadedResample, ClippedDestinationKeepsTheMappingOfTheWholeRectangle) {
  // A destination rectangle hanging over every edge of its picture draws the
  // same pixels as the same rectangle drawn whole into a larger picture.
  TDibImage src;
  Pattern(src, 50, 40);
  for (bool hq : {false, true}) {
    TDibImage whole, clipped;
    CreateDib32(whole, 90, 70);
    CreateDib32(clipped, 60, 40);
    ResampleBitmap32Threaded(src, whole, {0, 0, 50, 40}, {0, 0, 90, 70}, hq, 1);
    ResampleBitmap32Threaded(src, clipped, {0, 0, 50, 40}, {-20, -15, 70, 55}, hq, 3);
    int differ = 0;
    for (int y = 0; y < 40; ++y)
      differ += std::memcmp(clipped.GetScanLine(y), whole.GetScanLine(y + 15) + 20 * 4, 60 * 4) != 0;
    EXPECT_EQ(differ, 0) << hq;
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
