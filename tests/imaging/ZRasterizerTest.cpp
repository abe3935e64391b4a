/*
 * Runs RasterizeArea with counting, plain and throwing samplers on small 32-bit bitmaps and reads
 * the pixels back. Workers take row numbers until they run past the bottom, ask the sampler for
 * each pixel and store or blend the answer, so the checks are written to hold for whatever number
 * of workers really ran. The last test shows that an exception reaches the caller and the pool
 * stays usable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "imaging/ZBitmap.h"
#include "imaging/ZRasterizer.h"

namespace {

std::uint32_t RasterPixel(const TZBitmap& b, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, b.Rows()[static_cast<std::size_t>(y)] + x * 4, 4);
  return v;
}

}  // namespace

TEST(ZRasterizer, EachRowOfTheRectangleIsRasterizedOnce) {
  TZBitmap b;
  b.AllocateInMemory(12, 10, pf32bit, false);
  // The sampler may run on several threads at once, hence the atomics; counting only at the left
  // edge gives one count a row.
  std::vector<std::atomic<int>> calls(10);
  TRasterizeStats s = RasterizeArea(b, TRect{2, 4, 10, 7}, [&](int x, int y) {
    if (x == 2) calls[static_cast<std::size_t>(y)]++;
    return static_cast<std::uint32_t>(y * 100 + x);
  }, {}, 8);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(calls[static_cast<std::size_t>(y)].load(), y >= 4 && y < 7 ? 1 : 0) << y;
  // Every worker ends at its first row number past the bottom.
  EXPECT_EQ(s.RowsTaken, 3 + s.Workers);
  EXPECT_EQ(RasterPixel(b, 2, 4), 402u);
  // Right and bottom edges are exclusive: (9, 6) is the last pixel drawn and column 10 stays 0.
  EXPECT_EQ(RasterPixel(b, 9, 6), 609u);
  EXPECT_EQ(RasterPixel(b, 10, 6), 0u);
  EXPECT_EQ(RasterPixel(b, 1, 4), 0u);
  EXPECT_TRUE(b.Modified());
}

TEST(ZRasterizer, AnEmptyWidthOnlyHandsOutRows) {
  TZBitmap b;
  b.AllocateInMemory(8, 8, pf32bit, true);
  std::atomic<int> samples{0};
  TRasterizeStats s = RasterizeArea(b, TRect{5, 1, 5, 6}, [&](int, int) {
    ++samples;
    return 1u;
  }, {}, 4);
  EXPECT_EQ(samples.load(), 0);
  EXPECT_EQ(s.RowsTaken, 5 + s.Workers);
}

TEST(ZRasterizer, OneAndManyWorkersGiveTheSamePixelsAndStayInsideThePicture) {
  auto sampler = [](int x, int y) { return static_cast<std::uint32_t>((x * 7919u) ^ (y * 104729u)); };
  auto blend = [](std::uint32_t& d, std::uint32_t c) { d = (d >> 1) + (c >> 1); };
  TZBitmap one, many;
  for (TZBitmap* b : {&one, &many}) {
    b->AllocateInMemory(64, 50, pf32bit, false);
    // The blend reads the old pixel, so both pictures need the same known fill, and a pixel
    // blended twice would differ.
    std::memset(b->Bits(), 0x40, static_cast<std::size_t>(b->RowBytes()) * 50);
  }
  // A rectangle larger than the picture is cut to it.
  RasterizeArea(one, TRect{-5, -3, 80, 70}, sampler, blend, 1);
  TRasterizeStats s = RasterizeArea(many, TRect{-5, -3, 80, 70}, sampler, blend, 8);
  EXPECT_GE(s.Workers, 1);
  EXPECT_EQ(std::memcmp(one.Bits(), many.Bits(), static_cast<std::size_t>(one.RowBytes()) * 50), 0);
  EXPECT_EQ(RasterPixel(one, 0, 0), (0x40404040u >> 1) + (sampler(0, 0) >> 1));
}

TEST(ZRasterizer, AFailingSamplerIsReportedAfterAllWorkersEndAndThePoolIsKept) {
  TZBitmap b;
  b.AllocateInMemory(16, 16, pf32bit, true);
  EXPECT_THROW(RasterizeArea(b, TRect{0, 0, 16, 16}, [](int, int y) -> std::uint32_t {
    if (y == 9) throw std::runtime_error("bad row");
    return 0;
  }, {}, 4), std::runtime_error);
  int threads = RasterPoolThreadCount();
  // Twenty more draws after the failure must leave the thread count as it was, so no worker was
  // lost or replaced.
  for (int i = 0; i < 20; ++i) RasterizeArea(b, TRect{0, 0, 16, 16}, [](int, int) { return 5u; }, {}, 4);
  EXPECT_EQ(RasterPoolThreadCount(), threads);
  EXPECT_EQ(RasterPixel(b, 15, 15), 5u);
}
