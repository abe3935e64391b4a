#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "SimulationFixture.h"
#include "SimulationTestSupport.h"
#include "simulation/SimulationBuffers.h"

namespace {

struct TCacheReset {
  TCacheReset() { SimulationBufferCache::Clear(); }
  ~TCacheReset() { SimulationBufferCache::Clear(); }
};

}  // namespace

TEST(SimulationBufferCache, ARunOfTheSameSizeTakesTheBlocksTheLastOneLeft) {
  TCacheReset reset;
  auto doc = TwillFabric();
  // Blocks of one layout may change roles between runs.
  std::set<std::uint8_t*> bits[2];
  std::int64_t held[2] = {};
  for (int i = 0; i < 2; ++i) {
    SimulateFabric(*doc, TestSettings(), PlentyOfMemory(), RepeatRequest(1), false, [&](TSimulationContext& run) {
      held[i] = SimulationBufferCache::HeldBytes();
      const TSimulationBuffers& b = run.Buffers;
      for (const TDibImage* d : {&b.BandBitmap, &b.WarpColourImage, &b.WeftColourImage, &b.WarpIndexImage,
                                 &b.WeftIndexImage})
        bits[i].insert(d->Bits());
      return true;
    });
  }
  EXPECT_EQ(held[0], 0);
  EXPECT_EQ(held[1], 0);  // the second run took every kept block
  EXPECT_EQ(bits[0], bits[1]);
  EXPECT_GT(SimulationBufferCache::HeldBytes(), 0);  // kept after the run

  // A run of another width frees them before it allocates its own.
  auto wide = TwillFabric();
  wide->TotalEnds = 2000;
  TSimulationRequest r = RepeatRequest(1);
  r.YarnSize = 14;
  SimulateFabric(*wide, TestSettings(), PlentyOfMemory(), r, false, [&](TSimulationContext& run) {
    EXPECT_EQ(SimulationBufferCache::HeldBytes(), 0);
    EXPECT_NE(run.Buffers.Width(), 0);
    return true;
  });
}

TEST(SimulationBufferCache, APartialZoneUsesTheFirstRowsOfTheZoneBlocks) {
  TCacheReset reset;
  TSimulationBuffers b;
  ASSERT_EQ(b.Allocate(40, 30, true, true), TBufferAllocResult::Ok);
  const std::int64_t zone = b.AllocatedBytes();
  std::uint8_t* band = b.BandBitmap.Bits();
  std::memset(b.BandWorkBitmap.Bits(), 0x5A, b.BandWorkBitmap.ImageSize());
  ASSERT_EQ(b.Allocate(40, 7, true, true), TBufferAllocResult::Ok);
  EXPECT_EQ(b.BandBitmap.Bits(), band);
  EXPECT_EQ(b.Height(), 7);
  EXPECT_EQ(b.BandBitmap.Header().biHeight, -7);
  EXPECT_LT(b.AllocatedBytes(), zone);
  EXPECT_EQ(SimulationBufferCache::HeldBytes(), 0);
  // The work bitmap, which the band's clear leaves alone, starts zeroed.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(PixelAt(b.BandWorkBitmap, x, y), 0u);

  // Without the work and overhang layers those blocks are kept, not used.
  ASSERT_EQ(b.Allocate(40, 30, false, false), TBufferAllocResult::Ok);
  EXPECT_FALSE(b.BandWorkBitmap.IsValid());
  EXPECT_FALSE(b.OverhangColourImage.IsValid());
  EXPECT_GT(SimulationBufferCache::HeldBytes(), 0);
  b.Release();
  EXPECT_EQ(b.AllocatedBytes(), 0);
  SimulationBufferCache::KeepOnly(41, 30);
  EXPECT_EQ(SimulationBufferCache::HeldBytes(), 0);
}
