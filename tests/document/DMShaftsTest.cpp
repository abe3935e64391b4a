/*
 * Tests the merging of shafts whose peg plan columns are equal, where the drafting must follow the
 * columns to their new numbers. Small cases are worked by hand, random ones are compared with the
 * slow LiteralReduceShafts, and FindFirstEqualColumns is also called directly. ReduceShafts
 * changes the document in place, so the comparison works on copies taken beforehand.
 */
#include <gtest/gtest.h>

#include <random>

#include "DataModuleFixture.h"
#include "LiteralReduceShafts.h"
#include "document/DM.h"
#include "document/ShaftReduction.h"

TEST(ReduceShafts, MergesALaterIdenticalShaftIntoTheFirstAndClosesUp) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  // Shafts 1 and 3 (0-based 0 and 2) identical.
  d.PegPlanPicks = 3;
  d.ShaftCount = 4;
  // Rows are picks and columns are shafts. Columns 0 and 2 both read 0, 1, 0, so ends on shaft 2
  // go to shaft 0, and old shaft 3 becomes shaft 2.
  d.PegPlan = {{0, 1, 0, 1}, {1, 1, 1, 0}, {0, 0, 0, 1}};
  d.DraftingRepeat = 4;
  for (int i = 0; i < 4; ++i) d.Drafting[i] = i;
  dm->RepeatDrafting();
  dm->ReduceShafts();
  EXPECT_EQ(d.ShaftCount, 3);
  EXPECT_EQ((std::vector<int>{d.Drafting[0], d.Drafting[1], d.Drafting[2], d.Drafting[3]}),
            (std::vector<int>{0, 1, 0, 2}));
  EXPECT_EQ(d.PegPlan, (TMatrix{{0, 1, 1}, {1, 1, 0}, {0, 0, 1}})) << "column 3 moved to column 2";
}

TEST(ReduceShafts, DoesNothingForAJacquardFabricOrASingleShaft) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  // Both columns read 0, 1 and would merge, so it is the jacquard flag alone that keeps the count
  // at 2.
  d.PegPlan = {{0, 0}, {1, 1}};
  d.PegPlanPicks = 2;
  d.ShaftCount = 2;
  d.JacquardMode = true;
  dm->ReduceShafts();
  EXPECT_EQ(d.ShaftCount, 2);
  d.JacquardMode = false;
  d.ShaftCount = 1;
  d.PegPlan = {{0}, {1}};
  dm->ReduceShafts();
  EXPECT_EQ(d.ShaftCount, 1);
}

TEST(ReduceShafts, GivesTheSameResultAsMergingOnePairAtATime) {
  // The fixed seed makes a failing trial number repeatable.
  std::mt19937 rng(20240607);
  for (int trial = 0; trial < 60; ++trial) {
    auto dm = MakeDM();
    auto& d = dm->Doc();
    const int shafts = 2 + int(rng() % 40);
    const int picks = int(rng() % 7);  // 0 picks: every shaft is identical
    const int kinds = 1 + int(rng() % shafts);
    // Columns drawn from a few kinds, so that many are identical; points 0..2.
    TMatrix kind;
    // Here the first index is the kind and the second the pick, the reverse of PegPlan.
    ResizeMatrix(kind, kinds, picks);
    for (auto& k : kind)
      for (auto& v : k) v = std::uint8_t(rng() % 3);
    d.ShaftCount = shafts;
    d.PegPlanPicks = picks;
    ResizeMatrix(d.PegPlan, picks, shafts);
    for (int j = 0; j < shafts; ++j) {
      const auto& k = kind[rng() % kinds];
      for (int p = 0; p < picks; ++p) d.PegPlan[p][j] = k[p];
    }
    // Drafting over the whole array, with ends on no shaft and stale entries past the plan.
    d.DraftingRepeat = 1 + int(rng() % 200);
    for (int i = 0; i < MaxSequenceEntries; ++i) {
      int r = int(rng() % (shafts + 4));
      // Draws run from 0 to shafts + 3. With 5 shafts, 7 and 8 become -1, while 5 and 6 stay as
      // numbers past the plan.
      d.Drafting[i] = r >= shafts + 2 ? -1 : r;
    }
    // Must be copied before ReduceShafts runs, or the reference would start from reduced data.
    TMatrix peg = d.PegPlan;
    std::int32_t count = d.ShaftCount;
    TIntSequence drafting = d.Drafting;
    LiteralReduceShafts(peg, count, picks, drafting.data(), drafting.size());

    dm->ReduceShafts();
    ASSERT_EQ(d.ShaftCount, count) << "trial " << trial;
    ASSERT_EQ(d.PegPlan, peg) << "trial " << trial;
    ASSERT_TRUE(d.Drafting == drafting) << "trial " << trial;
  }
}

TEST(ReduceShafts, ColumnsSharingAHashAreStillComparedPointByPoint) {
  // A hash that tells nothing apart sends every column down the collision path.
  struct TNoHash {
    std::uint64_t operator()(std::uint64_t, std::uint8_t) const { return 0; }
  };
  TMatrix peg = {{0, 1, 0, 1, 1, 0, 1}, {1, 1, 1, 0, 1, 0, 0}};
  // Each entry is the lowest column with the same points. Columns 3 and 6 both read 1, 0, so entry
  // 6 is 3; column 5 has no equal and names itself.
  EXPECT_EQ(FindFirstEqualColumns(peg, 2, 7, TNoHash{}), (std::vector<std::int32_t>{0, 1, 0, 3, 1, 5, 3}));
  EXPECT_EQ(FindFirstEqualColumns(peg, 2, 7), (std::vector<std::int32_t>{0, 1, 0, 3, 1, 5, 3}));
}
