/*
 * Tests how rows are shared among the band workers and what the workers write when they clear the
 * simulation buffers. BandSlice cuts the rows into inclusive ranges, TBandWorkerPool runs a
 * function over those ranges, and FillSimulationBuffers uses such a pool on the buffers. The last
 * test checks the byte count that the buffers keep.
 */
#include "simulation/BandWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "imaging/DibImage.h"
#include "simulation/SimulationBuffers.h"

TEST(BandWorkers, SlicesGiveTheLastSliceTheRest) {
  // Each slice gets rows / n rows and the last also the remainder: 10 over 4 gives 2, 2, 2 and 4.
  // With 3 over 4 the quotient is 0, so the first slices are empty, written as last = first - 1,
  // and the last takes all three.
  struct {
    int rows, n;
    std::vector<TRowSlice> slices;
  } cases[] = {
      {10, 4, {{0, 1}, {2, 3}, {4, 5}, {6, 9}}},
      {3, 4, {{0, -1}, {0, -1}, {0, -1}, {0, 2}}},
      {7, 1, {{0, 6}}},
  };
  for (const auto& c : cases)
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(BandSlice(c.rows, c.n, i), c.slices[std::size_t(i)]) << c.rows << " " << i;
}

TEST(BandWorkers, OneThreadCreatesNoThreadAndCountIsCapped) {
  TBandWorkerPool one(1);
  EXPECT_EQ(one.ThreadsCreated(), 0);
  int calls = 0;
  one.Run(5, [&](int f, int l) {
    // A plain int is enough, since a pool of one has no thread of its own and calls the function
    // on this one.
    ++calls;
    EXPECT_EQ(f, 0);
    EXPECT_EQ(l, 4);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_LE(SimulationThreadCount(128), MaxSimulationThreads);
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
  EXPECT_LE(SimulationThreadCount(128), int(std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_EQ(SimulationThreadCount(0), 1);
  EXPECT_EQ(SimulationThreadCount(-3), 1);
}

TEST(BandWorkers, PoolCoversEveryRowOnceAndRethrows) {
  TBandWorkerPool pool(4);
  for (int rows : {1, 3, 10, 1001}) {
    // Atomic because slices count at the same time; a row left out would show 0 and one done twice
    // 2.
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(rows));
    pool.Run(rows, [&](int f, int l) {
      for (int r = f; r <= l; ++r) hits[std::size_t(r)]++;
    });
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);
  }
  EXPECT_THROW(pool.Run(8, [](int f, int) {
    // Row 0 opens one slice only, so a single worker throws, and Run has to pass that on to its
    // caller.
    if (f == 0) throw std::runtime_error("band");
  }),
               std::runtime_error);
  int after = 0;
  std::mutex m;
  // The same pool is used again: a worker lost to the exception would leave rows out, and the sum
  // would miss 8.
  pool.Run(8, [&](int f, int l) {
    std::lock_guard lock(m);
    after += l - f + 1;
  });
  EXPECT_EQ(after, 8);
}

namespace {

std::uint32_t PixelAt(const TDibImage& d, int x, int y) { return reinterpret_cast<const std::uint32_t*>(d.GetScanLine(y))[x]; }
std::uint16_t IndexAt(const TDibImage& d, int x, int y) { return reinterpret_cast<const std::uint16_t*>(d.GetScanLine(y))[x]; }

}  // namespace

TEST(BandWorkers, FillsWriteLabWhiteAndNoYarnEverywhere) {
  // 1001 x 701 is large enough for the streaming-store path of the fill.
  struct { int w, h; } sizes[] = {{13, 5}, {1001, 701}};
  for (auto size : sizes)
    for (bool semi : {false, true})
      for (int threads : {1, 3, 4}) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " semi " << semi << " threads " << threads);
        const int w = size.w, h = size.h;
        TSimulationBuffers b;
        ASSERT_EQ(b.Allocate(w, h, true, true), TBufferAllocResult::Ok);
        // A marker value, so a fill that touches the overhang image without being asked is
        // noticed.
        FillDib(b.OverhangColourImage, 0x12345678u);
        TBandWorkerPool pool(threads);
        FillSimulationBuffers(b, false, {0xFFFFFF, semi, nullptr, {}}, pool);
        // From the low byte up: lightness 255, then 128 and 128 for the neutral colour axes, then
        // alpha, which is 0xC8 = 200 when semi-transparent.
        const std::uint32_t white = semi ? 0xC88080FFu : 0xFF8080FFu;
        // Faults are added up and checked once, as the large size has 701,701 pixels and one
        // message for each would drown the log.
        int wrong = 0, overhangTouched = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            wrong += PixelAt(b.BandBitmap, x, y) != white;
            wrong += PixelAt(b.WarpColourImage, x, y) != white;
            wrong += PixelAt(b.WeftColourImage, x, y) != white;
            wrong += IndexAt(b.WarpIndexImage, x, y) != NoYarnIndex;
            wrong += IndexAt(b.WeftIndexImage, x, y) != NoYarnIndex;
            overhangTouched += PixelAt(b.OverhangColourImage, x, y) != 0x12345678u;  // no overhang layer asked
          }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(overhangTouched, 0);
        // The same buffers again, now with the overhang layer, so the marker must be gone from
        // each pixel.
        FillSimulationBuffers(b, true, {0xFFFFFF, semi, nullptr, {}}, pool);
        int overhangWrong = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            overhangWrong += (PixelAt(b.OverhangColourImage, x, y) != white) + (IndexAt(b.OverhangIndexImage, x, y) != NoYarnIndex);
        EXPECT_EQ(overhangWrong, 0);
      }
}

TEST(BandWorkers, OtherBackgroundsGoThroughTheConversion) {
  TBackgroundFill fill{0x0000FF, false, nullptr, [](TColor) { return std::array<std::uint8_t, 3>{10, 20, 30}; }};
  // The three converted bytes go in from the low end: 10 is 0A, 20 is 14, 30 is 1E, with an opaque
  // FF on top.
  EXPECT_EQ(BackgroundPixel(fill), 0xFF1E140Au);
  fill.SemiTransparent = true;
  EXPECT_EQ(BackgroundPixel(fill) >> 24, 200u);
}

TEST(BandWorkers, BuffersCountWhatTheyHold) {
  TSimulationBuffers b;
  ASSERT_EQ(b.Allocate(31, 7, true, false), TBufferAllocResult::Ok);
  // At 31 pixels a row of 16-bit indices is 62 bytes, not a multiple of four, so both sides must
  // treat row padding alike.
  EXPECT_EQ(b.AllocatedBytes(), TSimulationBuffers::BytesPerRow(31, true, false) * 7);
  // Allocated again without Release: the count must be that of the new images alone, not the sum.
  ASSERT_EQ(b.Allocate(31, 7, false, true), TBufferAllocResult::Ok);
  EXPECT_EQ(b.AllocatedBytes(), TSimulationBuffers::BytesPerRow(31, false, true) * 7);
  b.Release();
  EXPECT_EQ(b.AllocatedBytes(), 0);
  EXPECT_EQ(b.Allocate(0, 7, false, false), TBufferAllocResult::PictureFailed);
}
