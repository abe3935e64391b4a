#include "production/WarpCentring.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/DM.h"
#include "document/FabricDocument.h"

namespace {

// 105 ends of a 10-end colour repeat 0..9, a straight 4-shaft drafting with
// the fourth end on no shaft, and plain alternating dents.
std::unique_ptr<TDM> CentringFabric() {
  auto dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(1));
  TFabricDocument& d = dm->Doc();
  d.TotalEnds = 105;
  d.WarpRepeat = 10;
  for (int i = 0; i < 10; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i);
  d.ShaftCount = 4;
  d.DraftingRepeat = 4;
  d.Drafting[0] = 0, d.Drafting[1] = 1, d.Drafting[2] = 2, d.Drafting[3] = -1;
  d.DentingRepeat = 2;
  d.Denting[0] = 0, d.Denting[1] = 1;
  dm->RepeatWarpSequence();
  dm->RepeatDrafting();
  dm->RepeatDenting();
  return dm;
}

TEST(WarpCentring, MovesWrapAndAutomaticCentringSplitsTheLeftoverEnds) {
  auto dm = CentringFabric();
  const TFabricDocument& d = dm->Doc();
  TWarpCentring c;
  c.AutoCentre(d);
  EXPECT_EQ(c.Offset, 2);  // 5 leftover ends: 2 and 3
  EXPECT_EQ(c.DraftOffset, 2);
  c.Reset();
  c.MoveLeft(d);
  EXPECT_EQ(c.Offset, 104);
  c.Reset();
  c.Step = 3;
  c.MoveRight(d);
  EXPECT_EQ(c.Offset, 3);
  EXPECT_EQ(c.Colour(d, 0), 3);
  EXPECT_EQ(c.Colour(d, 9), 2);
  EXPECT_EQ(c.Shaft(d, 0), -1);  // end 3 of the drafting
  EXPECT_EQ(c.Shaft(d, 1), 0);
}

TEST(WarpCentring, ApplyingWithoutAMoveLeavesTheFabricAsItWas) {
  auto dm = CentringFabric();
  const TFabricDocument& d = dm->Doc();
  ApplyWarpCentring(*dm, TWarpCentring{});
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(d.WarpSequence[std::size_t(i)], i % 10) << i;
    EXPECT_EQ(d.Drafting[std::size_t(i)], i % 4 == 3 ? -1 : i % 4) << i;
    EXPECT_EQ(d.Denting[std::size_t(i)], i % 2) << i;
  }
}

TEST(WarpCentring, ApplyShiftsTheRepeatsInOneUndoStep) {
  auto dm = CentringFabric();
  TFabricDocument& d = dm->Doc();
  TWarpCentring c;
  c.MoveRight(d);
  ApplyWarpCentring(*dm, c);
  EXPECT_EQ(d.WarpSequence[0], 1);
  EXPECT_EQ(d.WarpSequence[9], 0);
  EXPECT_EQ(d.WarpSequence[19], 0);  // repeated over the warp
  EXPECT_EQ(d.Drafting[2], -1);       // the end on no shaft moved with its neighbours
  EXPECT_EQ(d.Drafting[3], 0);
  EXPECT_EQ(d.Denting[0], 1);
  EXPECT_EQ(d.Denting[1], 0);
  dm->RestoreUndoSnapshot();
  EXPECT_EQ(d.WarpSequence[0], 0);
  EXPECT_EQ(d.Drafting[3], -1);
}

TEST(WarpCentring, WithoutTheDraftingOnlyTheColoursMove) {
  auto dm = CentringFabric();
  TFabricDocument& d = dm->Doc();
  TWarpCentring c;
  c.MoveRight(d);  // drafting and dents rebuilt at offset 1
  c.MoveDrafting = false;
  c.MoveRight(d);
  c.MoveRight(d);
  EXPECT_EQ(c.Offset, 3);
  EXPECT_EQ(c.DraftOffset, 1);
  ApplyWarpCentring(*dm, c);
  EXPECT_EQ(d.WarpSequence[0], 3);
  EXPECT_EQ(d.Drafting[0], 1);  // written back at the offset of their last rebuild
  EXPECT_EQ(d.Denting[0], 1);
}

TEST(WarpCentring, ShiftedDentsKeepAlternatingOverAnOddRepeat) {
  // Three ends 0 1 0: the refill continues them inverted (1 0 1), so the
  // warp alternates; taking the repeat modulo would put two ends of one
  // parity side by side.
  auto dm = CentringFabric();
  TFabricDocument& d = dm->Doc();
  d.DentingRepeat = 3;
  d.Denting[0] = 0, d.Denting[1] = 1, d.Denting[2] = 0;
  dm->RepeatDenting();
  TWarpCentring c;
  c.MoveRight(d);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(c.Dent(d, i), (i + 1) % 2) << i;
  ApplyWarpCentring(*dm, c);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d.Denting[std::size_t(i)], (i + 1) % 2) << i;
}

}  // namespace
