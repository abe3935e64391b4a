#include "production/WarpingGrid.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/FabricDocument.h"

namespace {

TEST(WarpingGrid, EvaluationKeepsTheCountsThatSplitTheEndsWithinTheCreel) {
  const auto options = EvaluateBeamCounts(2080, 200, 12, 704);
  struct {
    int beams, e, r, s;
  } expected[] = {{4, 50, 10, 20}, {5, 40, 10, 16}, {8, 25, 10, 10}, {10, 20, 10, 8}};
  ASSERT_EQ(options.size(), std::size(expected));
  for (std::size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(options[i].Beams, expected[i].beams);
    EXPECT_TRUE(options[i].Divides);
    EXPECT_EQ(options[i].RepeatEnds, expected[i].e) << expected[i].beams;
    EXPECT_EQ(options[i].Repeats, expected[i].r) << expected[i].beams;
    EXPECT_EQ(options[i].Rest, expected[i].s) << expected[i].beams;
  }
  // 3 beams split 2100 ends but not the repeat of 200: add 1 end or remove 2.
  const auto odd = EvaluateBeamCounts(2100, 200, 3, 704);
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_FALSE(odd[0].Divides);
  EXPECT_EQ(odd[0].Beams, 3);
  EXPECT_EQ(odd[0].Add, 1);
  EXPECT_EQ(odd[0].Remove, 2);
  EXPECT_TRUE(EvaluateBeamCounts(2080, 0, 12, 704).empty());
}

TEST(WarpingGrid, EvaluationWithMultiplesTriesEveryMultipleThatFitsTheSpindles) {
  const auto options = EvaluateBeamMultiples(2080, 200, 4, 704);
  ASSERT_EQ(options.size(), 3u);  // 4 beams, multiples 1 to 704 div 200
  EXPECT_EQ(options[0].RepeatEnds, 200);
  EXPECT_EQ(options[2].RepeatEnds, 600);
  EXPECT_EQ(options[2].Repeats, 0);
  EXPECT_EQ(options[2].Rest, 520);
}

// 22 ends of the repeat A A B B.
std::unique_ptr<TFabricDocument> GridFabric() {
  auto d = std::make_unique<TFabricDocument>(1);
  d->TotalEnds = 22;
  d->WarpRepeat = 4;
  const std::uint8_t repeat[] = {0, 0, 1, 1};
  for (std::size_t i = 0; i < MaxSequenceEntries; ++i) d->WarpSequence[i] = repeat[i % 4];
  d->ColourLetters[0] = "A", d->ColourLetters[1] = "B";
  d->CurrentColourway = 0;
  d->WarpYarnFiles[0][0] = "/yarns/laine rouge.fil";
  d->WarpYarnFiles[0][1] = "C:/yarns/coton.fil";
  return d;
}

TEST(WarpingGrid, BeamsAreDealtFromTheLastEndWithTheirColourCounts) {
  auto d = GridFabric();
  auto g = CalculateWarpingGrid(*d, 2, 1, 2);
  ASSERT_TRUE(g);
  const TWarpingValues& v = g->Values;
  EXPECT_EQ(v.RepeatEnds, 2);  // 4 div 2
  EXPECT_EQ(v.BeamEnds, 11);
  EXPECT_EQ(v.Repeats, 5);
  EXPECT_EQ(v.Rest, 1);
  ASSERT_EQ(g->Rows, 2 + 2 + 2);
  ASSERT_EQ(g->Columns, 2 + 2 + 2);
  EXPECT_EQ(g->At(0, 1), "R");
  // The last end (21, an A) is beam 1, column 1; the one before it beam 2.
  EXPECT_EQ(WarpingGridEnd(v, 1, 1), 21);
  EXPECT_EQ(g->At(1, 1), "A");
  EXPECT_EQ(g->At(2, 1), "A");
  EXPECT_EQ(g->At(1, 2), "B");
  // Per beam: 5 repeats of one A and one B, and the rest of one column (A).
  EXPECT_EQ(g->At(0, 4), "A");
  EXPECT_EQ(g->At(0, 5), "B");
  EXPECT_EQ(g->At(1, 4), "6");
  EXPECT_EQ(g->At(1, 5), "5");
  EXPECT_EQ(g->At(2, 4), "6");
  // The legend: yarn names without their extension, and the letters.
  EXPECT_EQ(g->At(4, 0), "laine rouge");
  EXPECT_EQ(g->At(5, 0), "coton");
  EXPECT_EQ(g->At(5, 1), "B");
  EXPECT_TRUE(WarpingGridRepeatStart(v, 1, 1));
  EXPECT_FALSE(WarpingGridRepeatStart(v, 1, 2));
  EXPECT_TRUE(WarpingGridRepeatStart(v, 2, 1));
}

TEST(WarpingGrid, MultiplierSetsTheBeamRepeatAndAnEmptyRepeatIsRefused) {
  auto d = GridFabric();
  d->TotalEnds = 2080;
  d->WarpRepeat = 200;
  for (int beams : {4, 8}) {
    auto g = CalculateWarpingGrid(*d, beams, 2, 2);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Values.RepeatEnds, 400) << beams;
  }
  EXPECT_FALSE(CalculateWarpingGrid(*d, 0, 1, 2));
  EXPECT_FALSE(CalculateWarpingGrid(*d, 201, 1, 2));  // 200 div 201 = 0
  // A beam repeat longer than the warp leaves the cells before the first end empty.
  auto wide = CalculateWarpingGrid(*d, 12, 50, 2);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->At(1, 1), "B");
  EXPECT_EQ(wide->At(1, 10000), "");
}

TEST(WarpingGrid, LayoutFileRoundTripsAndRefusesDamage) {
  auto d = GridFabric();
  auto g = CalculateWarpingGrid(*d, 2, 1, 2);
  ASSERT_TRUE(g);
  g->At(1, 0) = "Beam 1";
  const auto bytes = WriteWarpingGridFile(*g);
  // Signature, then N P E R S ends colours rows columns, each an int32.
  ASSERT_GE(bytes.size(), 40u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12),
            (std::vector<std::uint8_t>{'B', 'M', 'S', '1', 2, 0, 0, 0, 11, 0, 0, 0}));
  auto back = ReadWarpingGridFile(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Cells, g->Cells);
  EXPECT_EQ(back->Values.Rest, 1);
  EXPECT_EQ(back->Values.TotalEnds, 22);
  for (std::size_t cut : {std::size_t(3), std::size_t(20), bytes.size() - 1})
    EXPECT_FALSE(ReadWarpingGridFile(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)))) << cut;
  auto huge = bytes;
  huge[32] = 0xFF, huge[33] = 0xFF, huge[34] = 0xFF;  // rows
  EXPECT_FALSE(ReadWarpingGridFile(huge));
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(ReadWarpingGridFile(longer));
}

}  // namespace
