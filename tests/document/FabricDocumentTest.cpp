/*
 * Checks the fabric document as a value: its start contents, the colours that follow from its
 * seed, the lookup of a warp slot for a body end, and copying. The large yarn and name tables take
 * storage only when written, so tests that query storage read through a const view or
 * std::as_const, since that access holds nothing. The last test drives the lazy table alone from
 * several threads.
 */
#include "document/FabricDocument.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>
#include <utility>

#include "document/DM.h"

TEST(FabricDocument, StartsWithTheValuesOfAnEmptyFabric) {
  TFabricDocument d(1);
  struct Case {
    const char* name;
    // Both sides are doubles, so a long double such as 12.93L is rounded the same way on each and
    // can be compared exactly.
    double value, expected;
  } cases[] = {
      {"ShaftCount", double(d.ShaftCount), 4},       {"PegPlanPicks", double(d.PegPlanPicks), 4},
      {"DraftingRepeat", double(d.DraftingRepeat), 4}, {"DentingRepeat", double(d.DentingRepeat), 4},
      {"WarpRepeat", double(d.WarpRepeat), 1},       {"WeftRepeat", double(d.WeftRepeat), 1},
      {"PileHeightRepeat", double(d.PileHeightRepeat), 0}, {"TotalEnds", double(d.TotalEnds), 4480},
      {"ReedDents", double(d.ReedDents), 2198},      {"ColourwayCount", double(d.ColourwayCount), 0},
      {"SelvedgeEndsPerDent", double(d.SelvedgeEndsPerDent), 2}, {"ReedNumber", double(d.ReedNumber), double(12.93L)},
      {"WarpFinishedDensity", double(d.WarpFinishedDensity), double(28.9L)}, {"WeftDensities[15]", double(d.WeftDensities[15]), 20},
      {"PileHeights[3]", double(d.PileHeights[3]), 4}, {"WeftWaste", double(d.WeftWaste), 5},
      {"JacquardWarpLayers", double(d.JacquardWarpLayers), 1}, {"WeavingCostCoeff", double(d.WeavingCostCoeff), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(d.PegPlan, TMatrix(4, std::vector<std::uint8_t>(4, 0)));
  // The pattern 0, 0, 1, 1 must fill the array to its end: 49999 % 4 is 3, which gives 1.
  EXPECT_EQ((std::vector<int>{d.Denting[0], d.Denting[1], d.Denting[2], d.Denting[3], d.Denting[49999]}),
            (std::vector<int>{0, 0, 1, 1, 1}));
  EXPECT_EQ((std::vector<int>{d.LeftSelvedgeDenting[0], d.LeftSelvedgeDenting[2], d.RightSelvedgeDenting[1000]}),
            (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(d.ColourLetters[0], "A");
  EXPECT_EQ(d.ColourLetters[25], "Z");
  EXPECT_EQ(d.ColourLetters[26], "");
  EXPECT_EQ(d.ColourLetters[255], "@");
  EXPECT_EQ(d.ColourwayBarcodes[99], "0");
  // Today's value grows from day to day, so only a lower bound is checked.
  EXPECT_GT(d.DeliveryDate, 45000) << "today";
}

TEST(FabricDocument, StartColoursAreSharedByWarpWeftAndTheFirstSixteenYarns) {
  TFabricDocument d(42);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(d.WeftColours[i], d.WarpColours[i]);
    EXPECT_LE(RedOf(d.WarpColours[i]), 254);
  }
  // Slot 15 is the last start yarn; slot 16, checked below, is the first slot without one.
  const auto& yarn = d.WeftYarnParams[99][15];
  EXPECT_TRUE(yarn.IsVirtual);
  EXPECT_EQ(yarn.CountText, "Nm 40");
  EXPECT_EQ(yarn.Materials[0], (TYarnMaterial{"Coton", 100}));
  EXPECT_EQ(yarn.Twist, 320);
  EXPECT_FALSE(d.WarpYarnParams[0][16].IsVirtual);
  // A second document with the same seed must repeat the start colours.
  TFabricDocument same(42);
  EXPECT_EQ(same.WarpColours, d.WarpColours);
}

TEST(FabricDocument, VirtualYarnsConvertTheirCount) {
  TParamYarnImage y;
  InitVirtualYarn(y, cuTex, 2, 0xFFFFFF, "Laine", 20.0f);
  // Nm is 1000 / tex, divided by the plies: 1000 / 20 = 50, and 50 / 2 = 25.
  EXPECT_DOUBLE_EQ(double(y.Nm), 25.0);
  EXPECT_EQ(y.CountText, "20 Tex/2");
  EXPECT_EQ(y.Twist, 200);
  EXPECT_EQ(y.Colours[9], (std::array<std::uint8_t, 4>{255, 128, 128, 255})) << "white";
  EXPECT_EQ(y.Price, 60000);
}

TEST(FabricDocument, BodyEndColourDependsOnIndependentSelvedges) {
  TFabricDocument d(1);
  d.WarpRepeat = 3;
  d.WarpSequence[0] = 0;
  d.WarpSequence[1] = 1;
  d.WarpSequence[2] = 2;
  d.LeftSelvedgeEnds = 2;
  // Without independent selvedges the sequence starts at the left edge, so body end 0 is end 0 + 2
  // and takes entry 2; with them the body counts from 0.
  EXPECT_EQ(d.WarpSlotOfBodyEnd(0, false), 2);
  EXPECT_EQ(d.WarpSlotOfBodyEnd(0, true), 0);
  EXPECT_EQ(d.WarpSlotOfBodyEnd(60000, true), 60000 % 3) << "past the sequence through the repeat";
}

TEST(FabricDocument, CopiesAreIndependent) {
  TFabricDocument a(3);
  TFabricDocument b = a;
  b.WarpSequence[10] = 7;
  b.WarpYarnParams[5][5].Count = 12;
  b.BlanketCellNames[1][2] = "navy";
  EXPECT_EQ(a.WarpSequence[10], 0);
  EXPECT_EQ(a.WarpYarnParams[5][5].Count, 40.0f);
  EXPECT_EQ(a.BlanketCellNames[1][2], "");
}

TEST(FabricDocument, HoldsOnlyTheYarnRecordsItUsesAndKeepsAllSlotsAddressable) {
  TFabricDocument a(3);
  // The start yarns of every colourway, nothing else.
  for (int c : {0, 57, MaxColourways - 1}) {
    EXPECT_EQ(a.WarpYarnParams[std::size_t(c)].HeldCount(), 16u) << c;
    EXPECT_EQ(a.WeftYarnParams[std::size_t(c)].HeldCount(), 16u) << c;
  }
  const TFabricDocument& view = a;
  EXPECT_FALSE(view.WarpYarnParams[3][MaxYarnSlots - 1].IsVirtual);  // reads as a default record
  EXPECT_EQ(view.WarpYarnParams[3].HeldCount(), 16u);                 // and reading holds nothing
  EXPECT_THROW((void)view.WarpYarnParams[3].at(MaxYarnSlots), std::out_of_range);
  // Writing through the non-const operator creates the record, which raises the count from 16 to
  // 17.
  a.WarpYarnParams[3][MaxYarnSlots - 1].Count = 7;
  EXPECT_EQ(a.WarpYarnParams[3].HeldCount(), 17u);
  std::size_t iterated = 0;
  // A default record has a Count of 0, so the sum finds the 16 start yarns and the one written
  // above.
  for (const auto& y : view.WarpYarnParams[3]) iterated += y.Count > 0;
  EXPECT_EQ(iterated, 17u);
  // Copies hold the same records, by value.
  TFabricDocument b = a;
  EXPECT_EQ(b.WarpYarnParams[3].HeldCount(), 17u);
  b.WarpYarnParams[3][MaxYarnSlots - 1].Count = 9;
  EXPECT_EQ(a.WarpYarnParams[3][MaxYarnSlots - 1].Count, 7.0f);
  a = b;
  EXPECT_EQ(a.WarpYarnParams[3][MaxYarnSlots - 1].Count, 9.0f);
  b.WarpYarnParams[3].Clear();
  EXPECT_EQ(b.WarpYarnParams[3].HeldCount(), 0u);
  // Read through const, so that the lookup does not bring back a record that Clear just dropped.
  EXPECT_EQ(std::as_const(b).WarpYarnParams[3][0].Count, 0.0f);
  b = a;  // a held slot comes back after a clear
  EXPECT_EQ(b.WarpYarnParams[3][0].Count, 40.0f);
}

TEST(FabricDocument, NameAndCellWeaveTablesHoldStorageOnlyOnceWritten) {
  TFabricDocument a(1);
  const TFabricDocument& view = a;
  EXPECT_EQ(view.JacquardCellWeaveNames[5][1][2], "");
  EXPECT_EQ(view.JacquardCellWeaves[5][1][2], nullptr);
  EXPECT_FALSE(view.JacquardCellWeaveNames.Holds());  // reading holds nothing
  EXPECT_FALSE(view.WarpYarnFiles.Holds());
  EXPECT_FALSE(view.BlanketCellNames.Holds());
  a.BlanketCellNames[3][4] = "cell";
  EXPECT_TRUE(view.BlanketCellNames.Holds());
  TFabricDocument b(a);
  EXPECT_EQ(b.BlanketCellNames[3][4], "cell");
  EXPECT_FALSE(std::as_const(b).WarpYarnFiles.Holds());
  b.BlanketCellNames[3][4] = "other";
  EXPECT_EQ(view.BlanketCellNames[3][4], "cell");
  // An unwritten table assigned over a written one reads as defaults again.
  b.BlanketCellNames = TFabricDocument(2).BlanketCellNames;
  // Reading as const keeps the check itself from taking storage for the table again.
  EXPECT_EQ(std::as_const(b).BlanketCellNames[3][4], "");
  EXPECT_TRUE(b.BlanketCellNames == TFabricDocument(3).BlanketCellNames);
}

TEST(FabricDocument, FirstWritesFromSeveralThreadsShareOneTable) {
  for (int round = 0; round < 20; ++round) {
    // A new table in each round makes the first write, and the race to allocate, happen again.
    TLazyHeapArray<int, 64> table;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&table, t] {
        // Each thread owns the slots t, t + 8, t + 16 and so on, so no int is written twice and
        // only the shared allocation is contended; a second table would lose some threads' values.
        for (int i = t; i < 64; i += 8) table[std::size_t(i)] = i + 1;
      });
    // The writers must finish before the table is read below, and before it goes out of scope,
    // since they hold a reference to it.
    for (auto& t : threads) t.join();
    for (int i = 0; i < 64; ++i) ASSERT_EQ(std::as_const(table)[std::size_t(i)], i + 1) << round;
  }
}
