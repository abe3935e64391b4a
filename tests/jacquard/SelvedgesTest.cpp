/*
 * Generates cards from small designs and checks the selvedge map that comes with them, then the
 * checks of selvedge codes, the cutting of a weave to its repeat and the tidying of the regulator
 * sequence. The tests write their settings straight into the document that dm holds, and design
 * reads them from there on the next call. Lines and picks are counted from the bottom, while weave
 * strings list their rows from the top.
 */
#include <gtest/gtest.h>

#include "JacquardFixture.h"
#include "jacquard/JacquardDesign.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

// Members are built in the order they are declared: design takes dm, and d binds to the document
// inside dm, so dm must stay ahead of both.
struct SelvedgesTest : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();

  // Selvedge-map cell i of card pick p from the bottom.
  std::uint8_t Selvedge(int i, int p) { return d.FinalSelvedgeMap->GetByte(i, d.FinalSelvedgeMap->Height() - 1 - p); }
  // Column 11 of the pick strip carries the selvedge weave of a line as 230 + k, so weave 3 is
  // stored as 233.
  void LineSelvedge(int line, int k) { d.DesignPickStrip->SetByte(11, d.DesignPickStrip->Height() - 1 - line, std::uint8_t(230 + k)); }
};

TEST_F(SelvedgesTest, EachSelvedgeWeaveAdvancesOnlyOnItsOwnPicks) {
  Design(d, 4, 3, 1);
  d.JacquardCellWeaves[0][0][0] = Weave({"0"});
  d.SelvedgeWeaves[0] = Weave({"01", "10"});
  d.SelvedgeWeaves[1] = Weave({"0000"});
  LineSelvedge(1, 1);
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalSelvedgeMap && d.FinalSelvedgeMap->Allocated());
  EXPECT_EQ(d.FinalSelvedgeMap->Width(), 4) << "as wide as the widest selvedge weave";
  EXPECT_EQ(d.FinalSelvedgeMap->Height(), 3);
  // Weave 0 rows from the bottom: "10", then "01" on the next of its own picks.
  EXPECT_EQ((std::vector<int>{Selvedge(0, 0), Selvedge(1, 0), Selvedge(2, 0)}), (std::vector<int>{255, 0, 255}));
  EXPECT_EQ((std::vector<int>{Selvedge(0, 1), Selvedge(3, 1)}), (std::vector<int>{0, 0}));
  // Pick 2 is the second pick of weave 0, so it reads "01". Were the weave row taken from the pick
  // number, 2 mod 2 = 0 would give "10" again.
  EXPECT_EQ((std::vector<int>{Selvedge(0, 2), Selvedge(1, 2)}), (std::vector<int>{0, 255}));
}

TEST_F(SelvedgesTest, ComplexLinesGiveOneSelvedgeRowPerLat) {
  d.JacquardFabricKind = 1;
  d.JacquardWeftLayers = 3;
  Design(d, 2, 2, 1, {0, 1}, {0});
  d.DesignPickStrip->SetByte(2, 0, 202);  // the top line has three lats
  // The table is derived from the pick strip, so it has to be built again after the third lat is
  // added. The lines now have 2 and 3 lats, which makes the 5 picks expected below.
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
  for (int s = 0; s < 3; ++s) d.JacquardCellWeaves[0][0][std::size_t(s)] = Weave({"0"});
  // The only 0 is in the bottom row, so a pick showing 0 is one that reads the start of the weave.
  d.SelvedgeWeaves[0] = Weave({"1", "1", "1", "1", "0"});
  d.LatRegulatorFlags[1] = 1;
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalSelvedgeMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  EXPECT_EQ(d.FinalSelvedgeMap->Height(), 5);
  EXPECT_EQ(Selvedge(0, 0), 0);
  EXPECT_EQ(Selvedge(0, 1), 255);
  // With the double-selvedge option a regulator pick (lat 1) does not advance the weave.
  design.DoubleSelvedgesOnRegulator = true;
  design.GenerateCarton(false, false);
  EXPECT_EQ((std::vector<int>{Selvedge(0, 0), Selvedge(0, 1), Selvedge(0, 2)}), (std::vector<int>{0, 255, 255}));
  EXPECT_EQ(Selvedge(0, 3), 255);
}

TEST_F(SelvedgesTest, MissingSelvedgeWeavesAreReportedAndRemovedWeavesClearTheMap) {
  Design(d, 2, 2, 1);
  d.JacquardCellWeaves[0][0][0] = Weave({"0"});
  d.SelvedgeWeaves[0] = Weave({"0"});
  // The line now names weave 3, while only weave 0 is set.
  LineSelvedge(0, 3);
  design.GenerateCarton(false, true);
  EXPECT_EQ(ui.Messages, std::vector<std::string>{LangText("IDS_1804")}) << "shown even when quiet";
  EXPECT_TRUE(d.FinalWeaveMap->Allocated()) << "the card stays as generated";
  LineSelvedge(0, 0);
  design.GenerateCarton(false, true);
  ASSERT_TRUE(d.FinalSelvedgeMap->Allocated());
  d.SelvedgeWeaves[0].reset();
  design.GenerateCarton(false, true);
  // The map object stays and only its image is gone, so the test asks Allocated() and not the
  // pointer.
  EXPECT_FALSE(d.FinalSelvedgeMap->Allocated());
}

TEST_F(SelvedgesTest, SelvedgeCodeChecksNameOnlyExistingWeaves) {
  Design(d, 2, 2, 1);
  d.SelvedgeWeaves[2] = Weave({"0"});
  // Both lines still name weave 0, which is not set here; the check passes once each of them names
  // weave 2.
  EXPECT_FALSE(design.CheckLineSelvedgeCodes());
  LineSelvedge(0, 2);
  LineSelvedge(1, 2);
  EXPECT_TRUE(design.CheckLineSelvedgeCodes());
  d.SelvedgeWeaveRepeat = 2;
  d.SelvedgeWeaveSequence[0] = 2;
  d.SelvedgeWeaveSequence[1] = 3;
  EXPECT_FALSE(design.CheckSelvedgeWeaveSequence());
  d.SelvedgeWeaveSequence[1] = 2;
  EXPECT_TRUE(design.CheckSelvedgeWeaveSequence());
}

TEST_F(SelvedgesTest, CompressionKeepsTheSmallestDividingRepeat) {
  struct TCase {
    const char* Name;
    int Ends, Picks;
    std::function<int(int, int)> Point;  // (pick, end)
    int KeptEnds, KeptPicks;
  };
  // The kept size must divide the full one and suit all rows at once. Periods 2 and 3 meet only at
  // 6, so the second case keeps its 6 ends. In the third, period 2 does not divide 5, so all 5
  // ends stay.
  const TCase cases[] = {
      {"rows every 2 ends, columns every 3 picks", 6, 6, [](int a, int l) { return (l % 2) ^ (a % 3 == 0); }, 2, 3},
      {"rows of periods 2 and 3", 6, 2, [](int a, int l) { return a == 0 ? l % 2 : l % 3 == 0; }, 6, 2},
      {"a b a b a over 5 ends", 5, 1, [](int, int l) { return l % 2; }, 5, 1},
  };
  for (const auto& c : cases) {
    d.JacquardMode = true;
    d.DraftingRepeat = c.Ends;
    d.PegPlanPicks = c.Picks;
    ResizeMatrix(d.WeaveMatrix, c.Picks, c.Ends);
    for (int a = 0; a < c.Picks; ++a)
      for (int l = 0; l < c.Ends; ++l) d.WeaveMatrix[std::size_t(a)][std::size_t(l)] = std::uint8_t(c.Point(a, l));
    design.CompressWeaveRepeat();
    EXPECT_EQ(d.DraftingRepeat, c.KeptEnds) << c.Name;
    EXPECT_EQ(d.PegPlanPicks, c.KeptPicks) << c.Name;
    ASSERT_EQ(d.WeaveMatrix.size(), std::size_t(c.KeptPicks)) << c.Name;
    // The points are compared from pick 0 and end 0, so the repeat must be cut from that corner
    // and not shifted.
    for (int a = 0; a < c.KeptPicks; ++a)
      for (int l = 0; l < c.KeptEnds; ++l) EXPECT_EQ(d.WeaveMatrix[std::size_t(a)][std::size_t(l)], c.Point(a, l)) << c.Name;
    EXPECT_EQ(d.ShaftCount, 0);
  }
}

TEST_F(SelvedgesTest, ARegulatorRepeatWithoutANormalPickBecomesOneNormalPick) {
  d.RegulatorRepeat = 1;
  d.RegulatorSequence[0] = 1;
  // In the sequence 1 stands for a regulator pick and 0 for a normal one.
  dm.NormalizeRegulatorSequence();
  EXPECT_EQ(d.RegulatorSequence[0], 0);
  d.RegulatorRepeat = 2;
  d.RegulatorSequence[1] = 1;
  // Entry 0 is still 0 from the first call, so the sequence is 0, 1. It has a normal pick and must
  // come back unchanged.
  dm.NormalizeRegulatorSequence();
  EXPECT_EQ(d.RegulatorRepeat, 2);
  EXPECT_EQ(d.RegulatorSequence[1], 1);
}

}  // namespace
