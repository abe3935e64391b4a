/*
 * Checks the editing rules of the point paper: how its views are sized and scrolled, what a mouse
 * press writes into the warp and weft strips, and how inserted bands or removed lats move the data
 * tied to lines and ends. The press and band functions return an empty text on success and a
 * message key such as IDS_3 on refusal, so the tests look at both the key and the bytes left
 * behind. The drag record lives in the fixture, so successive Weft calls act as one mouse drag
 * until it is reset. Lines count from the bottom, while the maps are stored from the top row down.
 */
#include "jacquard/PointPaperEdit.h"

#include <gtest/gtest.h>

#include "JacquardFixture.h"

namespace {

using namespace jacfix;

struct PointPaperEditTest : ::testing::Test {
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();
  TLattageInput in;
  TWeftDrag drag;

  std::uint8_t WeftByte(int line, int c) const { return d.DesignPickStrip->GetByte(c, d.DesignPickStrip->Height() - 1 - line); }
  std::uint8_t WarpByte(int end, int row) const { return d.DesignEndStrip->GetByte(end, row); }
  // The fixed false is the Alt state; the Alt test calls PressWeftPattern directly.
  std::string Weft(int x, int y, TLattageButton b = TLattageButton::Left, bool ctrl = false, bool keyC = false) {
    return PressWeftPattern(d, in, x, y, b, ctrl, keyC, false, drag);
  }
};

TEST(PointPaperLayoutTest, ViewsShowWholeCellsAndScrollOnlyPastTheDesign) {
  TPointPaperLayoutIn in;
  in.Zoom = 8;
  in.WarpViewWidth = 403;
  in.ViewHeight = 600;
  in.DesignEnds = 500;
  in.DesignLines = 400;
  // A cell cut off at the edge does not count: 396 / 8 gives 49 columns. The scroll limit is the
  // design less the visible part, 500 - 49 = 451 ends and 400 - 75 = 325 lines.
  TPointPaperLayout out = LayOutPointPaper(in);
  EXPECT_EQ(out.MaxWidth, 396);
  EXPECT_EQ(out.WarpColumn, 49);
  EXPECT_EQ(out.WarpMax, 451);
  EXPECT_EQ(out.WeftRow, 75);
  EXPECT_EQ(out.WeftMax, 325);
  EXPECT_EQ(out.WeftColumns, 12);
  EXPECT_EQ(out.RentrageHeight, 10 * 8 + 16 + 4);

  // A design smaller than the view limits the visible cells to its own size and makes both scroll
  // limits 0, so the drag below cannot move away from 0.
  in.DesignEnds = in.DesignLines = 5;
  in.WarpViewWidth = 1600;
  out = LayOutPointPaper(in);
  EXPECT_EQ(out.MecColumn, 5);
  EXPECT_EQ(out.MecRow, 5);
  EXPECT_EQ(out.WarpMax, 0);
  EXPECT_EQ(out.WeftMax, 0);
  int warp = 0, weft = 0;
  PointPaperOverviewDrag(warp, weft, 3, -2, out.WarpMax, out.WeftMax);
  EXPECT_EQ(warp, 0);
  EXPECT_EQ(weft, 0);

  in.TowelMode = true;
  in.ShowWeftUse = true;
  in.PickUseColumns = 4;
  // The 12 usual columns, 3 for the towel data, and 4 + 1 for the weft use.
  EXPECT_EQ(LayOutPointPaper(in).WeftColumns, 12 + 3 + 5);
}

TEST(PointPaperLayoutTest, TowelCardsShowFourteenPickColumns) {
  TCartonLayoutIn in;
  // A zoom of 0 counts as not yet chosen and is replaced by 10.
  in.Zoom = 0;
  in.EndStripWidth = 204;
  in.ViewHeight = 300;
  in.CardEnds = 100;
  in.CardPicks = 10;
  TCartonLayout out = LayOutCarton(in);
  EXPECT_EQ(out.Zoom, 10);
  EXPECT_EQ(out.PickColumns, 8);
  EXPECT_EQ(out.EndColumn, 20);
  EXPECT_EQ(out.EndMax, 80);
  // Ten picks fit into the 30 rows of the view, so there is nothing to scroll.
  EXPECT_EQ(out.PickMax, 0);
  in.TowelMode = true;
  out = LayOutCarton(in);
  EXPECT_EQ(out.PickColumns, 14);
  EXPECT_EQ(out.PickStripWidth, 16 + 140 + 4);
}

TEST(PointPaperLayoutTest, ZoomReleaseStopsAtItsLimits) {
  // The last argument is the upper limit and 1 the lower. A step that would pass a limit stops on
  // it: 12 lands on 16, and 20 lands on 30 when the limit is 30.
  EXPECT_EQ(PointPaperZoomOnRelease(16, true, false, 16), 16);
  EXPECT_EQ(PointPaperZoomOnRelease(1, false, true, 16), 1);
  EXPECT_EQ(PointPaperZoomOnRelease(8, true, false, 16), 16);
  EXPECT_EQ(PointPaperZoomOnRelease(12, true, false, 16), 16);
  EXPECT_EQ(PointPaperZoomOnRelease(3, false, true, 16), 1);
  EXPECT_EQ(PointPaperZoomOnRelease(20, true, false, 30), 30);
}

TEST(PointPaperLayoutTest, OverviewDragMovesWarpWithXAndWeftAgainstY) {
  int warp = 10, weft = 10;
  PointPaperOverviewDrag(warp, weft, 3, 2, 100, 100);
  // Lines count upwards while the mouse's y grows downwards, so y is subtracted: 10 - 2 = 8.
  EXPECT_EQ(warp, 13);
  EXPECT_EQ(weft, 8);
}

TEST_F(PointPaperEditTest, WarpPatternRefusesGapsAndTooHighWarps) {
  Design(d, 10, 4, 2, {0}, {0, 1});
  d.JacquardWarpLayers = 2;
  in.WarpColour = 1;
  EXPECT_EQ(PressWarpPattern(d, in, 2, 2, TLattageButton::Left, false), "");
  // The strip stores 100 plus the warp number, and 255 for an empty place.
  EXPECT_EQ(WarpByte(2, 2), 101);
  // Emptying place 1 makes a press at place 3 leave a gap in the end's list, which is refused.
  d.DesignEndStrip->SetByte(3, 1, 255);
  EXPECT_EQ(PressWarpPattern(d, in, 3, 3, TLattageButton::Left, false), "IDS_3");
  EXPECT_EQ(WarpByte(3, 3), 255);
  // With two warp layers the valid numbers are 0 and 1. The colour stays at 2 for the right-button
  // press that follows, to show that it is not looked at there.
  in.WarpColour = 2;
  EXPECT_EQ(PressWarpPattern(d, in, 4, 0, TLattageButton::Left, false), "IDS_1");
  EXPECT_EQ(WarpByte(4, 0), 100);
  // The right button needs no valid warp and cuts the end's list.
  EXPECT_EQ(PressWarpPattern(d, in, 5, 1, TLattageButton::Right, false), "");
  for (int r = 1; r < 10; ++r) EXPECT_EQ(WarpByte(5, r), 255);
  EXPECT_EQ(WarpByte(5, 0), 100);
}

TEST_F(PointPaperEditTest, CtrlOnTheWarpPatternRepeatsTheEndsUpToThePress) {
  Design(d, 10, 4, 2);
  d.JacquardWarpLayers = 4;
  // Four different warps make the repeat visible: end 9 copies end 9 mod 4 = 1, so it holds 101.
  for (int e = 0; e < 4; ++e) d.DesignEndStrip->SetByte(e, 0, std::uint8_t(100 + e));
  EXPECT_EQ(PressWarpPattern(d, in, 3, 0, TLattageButton::Left, true), "");
  EXPECT_EQ(WarpByte(4, 0), 100);
  EXPECT_EQ(WarpByte(9, 0), 101);
  in.ReplicationMode = true;
  EXPECT_EQ(PressWarpPattern(d, in, 3, 0, TLattageButton::Left, true), "IDS_2");
}

TEST_F(PointPaperEditTest, WeftPatternWritesStripAndLatTable) {
  Design(d, 4, 6, 2, {0, 1});
  d.JacquardWeftLayers = 3;
  in.WeftColour = 3;
  // Three weft layers allow the numbers 0 to 2, so 3 is refused and the strip keeps its byte.
  EXPECT_EQ(Weft(0, 2), "IDS_5");
  EXPECT_EQ(WeftByte(2, 0), 200);
  in.WeftColour = 2;
  EXPECT_EQ(Weft(0, 2), "");
  // The strip holds 200 plus the number, while LatTable holds the plain number; a press has to
  // keep the two in step.
  EXPECT_EQ(WeftByte(2, 0), 202);
  EXPECT_EQ(d.LatTable[2][0], 2);
  // Columns 0 and 1 are filled and 2 is empty, so column 3 would leave a gap.
  EXPECT_EQ(Weft(3, 2), "IDS_7");
  EXPECT_EQ(WeftByte(2, 3), 255);
  // In this mode the weft number is not checked and the pressed column does not matter: column 0
  // gets 253 and the other lat columns are emptied.
  in.NoWeftMode = true;
  in.WeftColour = 7;
  EXPECT_EQ(Weft(4, 1), "");
  EXPECT_EQ(WeftByte(1, 0), 253);
  for (int c = 1; c < 10; ++c) EXPECT_EQ(WeftByte(1, c), 255);
}

TEST_F(PointPaperEditTest, CtrlOnTheWeftPatternRepeatsLinesUpwards) {
  Design(d, 4, 6, 2, {0});
  d.JacquardWeftLayers = 2;
  in.WeftColour = 1;
  Weft(0, 1);
  EXPECT_EQ(Weft(0, 1, TLattageButton::Left, true), "");
  EXPECT_EQ(WeftByte(2, 0), 200);
  EXPECT_EQ(WeftByte(3, 0), 201);
  EXPECT_EQ(WeftByte(5, 0), 201);
  EXPECT_EQ(d.LatTable[3][0], 1);
}

TEST_F(PointPaperEditTest, KeyCEditsOnlyTheLatTableAndRefusesUnknownLats) {
  Design(d, 4, 3, 2, {0, 1});
  d.JacquardWeftLayers = 3;
  in.WeftColour = 2;
  EXPECT_EQ(Weft(1, 0, TLattageButton::Left, false, true), "");
  EXPECT_EQ(d.LatTable[0][1], 2);
  // The strip code stays at lat 1; the key changes nothing but the colour that this lat is given
  // in LatTable.
  EXPECT_EQ(WeftByte(0, 1), 201);
  in.WeftColour = 3;
  EXPECT_EQ(Weft(1, 0, TLattageButton::Left, false, true), "IDS_5");
  EXPECT_EQ(d.LatTable[0][1], 2);
}

TEST_F(PointPaperEditTest, DensityAndSelvedgeDragsStayInTheirColumn) {
  Design(d, 4, 3, 2, {0});
  in.DensityItem = 4;
  in.SelvedgeItem = 2;
  Weft(10, 0);
  EXPECT_TRUE(drag.Density);
  // The drag started in column 10, so the value goes there although the mouse is now over column
  // 3.
  Weft(3, 1);  // the drag moved over a lat column
  EXPECT_EQ(WeftByte(1, 10), 234);
  EXPECT_EQ(WeftByte(1, 3), 255);
  // Without the reset the next press would still count as part of the density drag and would not
  // reach column 11.
  drag = {};
  Weft(11, 2);
  EXPECT_EQ(WeftByte(2, 11), 232);
}

TEST_F(PointPaperEditTest, ReplicationCopiesTheLineToItsClass) {
  Design(d, 4, 4, 2, {0});
  d.JacquardWeftLayers = 2;
  in.ReplicationMode = true;
  in.PickClasses = {0, 1, 0, 1};  // map rows, top-down
  in.WeftColour = 1;
  Weft(1, 0);  // line 0 = map row 3
  EXPECT_EQ(WeftByte(2, 1), 201);  // line 2 = map row 1
  EXPECT_EQ(d.LatTable[2][1], 1);
  EXPECT_EQ(WeftByte(1, 1), 255);
}

TEST_F(PointPaperEditTest, LineBandMovesTheLinesAboveAndWeavesLatZero) {
  Design(d, 3, 10, 5, {1});
  for (int k = 0; k < 10; ++k) {
    // A period of 3 does not divide the band's 2 lines, so lines that failed to move would show
    // up.
    SetCell(d, 0, k, k % 3);
    d.LatTable[std::size_t(k)][0] = 1;
  }
  ASSERT_EQ(InsertPointPaperBand(d, true, 3, 2, 4), "");
  ASSERT_EQ(d.DesignImage->Height(), 12);
  ASSERT_EQ(d.DesignPickStrip->Height(), 12);
  ASSERT_EQ(d.LatTable.size(), 12u);
  // The flip uses 11 because the design now has 12 lines.
  auto cell = [&](int x, int k) { return d.DesignImage->GetByte(x, 11 - k); };
  for (int k = 0; k < 3; ++k) EXPECT_EQ(cell(0, k), k % 3);
  for (int k = 3; k < 5; ++k) {
    EXPECT_EQ(cell(0, k), 4);
    // A new line starts with lat 0 as its single weft, although the other lines here use lat 1.
    EXPECT_EQ(WeftByte(k, 0), 200);
    EXPECT_EQ(WeftByte(k, 1), 255);
    EXPECT_EQ(WeftByte(k, 11), 230);
    EXPECT_EQ(d.LatTable[std::size_t(k)][0], 0);
  }
  for (int k = 5; k < 12; ++k) {
    EXPECT_EQ(cell(0, k), (k - 2) % 3);
    EXPECT_EQ(WeftByte(k, 0), 201);
    EXPECT_EQ(d.LatTable[std::size_t(k)][0], 1);
  }
}

TEST_F(PointPaperEditTest, LineBandMovesTheTowelDataWithTheirLines) {
  Design(d, 3, 4, 2, {0, 1});
  d.TowelMode = true;
  d.TowelLayerImage = Map8(2, 4, 256, 255);
  d.TowelLayerRows.assign(4, {});
  // Line k (from the bottom): a loop zone on odd lines, pile height k + 1, a pile end on lat k % 2.
  for (int k = 0; k < 4; ++k) {
    d.TowelLayerImage->SetByte(0, 3 - k, k % 2 ? 254 : 255);
    d.TowelLayerImage->SetByte(1, 3 - k, std::uint8_t(230 + k));
    // TowelLayerRows is indexed by line from the bottom, unlike the image beside it, which is
    // stored from the top down; an insertion has to treat the two differently.
    d.TowelLayerRows[std::size_t(k)][std::size_t(k % 2)] = 1;
  }
  ASSERT_EQ(InsertPointPaperBand(d, true, 1, 2, 0), "");
  ASSERT_EQ(d.TowelLayerImage->Height(), 6);
  ASSERT_EQ(d.TowelLayerRows.size(), 6u);
  auto zone = [&](int k) { return int(d.TowelLayerImage->GetByte(0, 5 - k)); };
  auto height = [&](int k) { return int(d.TowelLayerImage->GetByte(1, 5 - k)); };
  // New lines 0..5: old line 0, the band's two lines (flat, height 1, no pile end), old lines 1..3.
  const int old[6] = {0, -1, -1, 1, 2, 3};
  for (int k = 0; k < 6; ++k) {
    const int o = old[k];
    EXPECT_EQ(zone(k), o < 0 ? 255 : (o % 2 ? 254 : 255)) << k;
    EXPECT_EQ(height(k), o < 0 ? 230 : 230 + o) << k;
    for (int j = 0; j < 2; ++j) EXPECT_EQ(d.TowelLayerRows[std::size_t(k)][std::size_t(j)], o >= 0 && j == o % 2) << k;
  }
  // The pile columns stay editable on the grown design.
  EXPECT_EQ(Weft(14, 5), "");
  EXPECT_EQ(height(5), 230);
}

TEST_F(PointPaperEditTest, BandsGrowTheSeparatedLayerOfAColourShadeDesign) {
  // Columns of the layer run from the top line down; cell (x, row) holds 0x100 * (x + 1) + row.
  auto shadeDesign = [&] {
    Design(d, 2, 3, 4);
    d.SeparationPalette.assign(4, TRGBQuad{});
    // The outer index is the column x, so a band of lines goes into each inner vector, while a
    // band of ends adds whole vectors.
    d.SeparationPixels.assign(2, std::vector<std::uint16_t>(3));
    for (int x = 0; x < 2; ++x)
      for (int r = 0; r < 3; ++r) d.SeparationPixels[std::size_t(x)][std::size_t(r)] = std::uint16_t(0x100 * (x + 1) + r);
  };
  shadeDesign();
  // One line after the bottom one: between rows 1 and 2 from the top.
  ASSERT_EQ(InsertPointPaperBand(d, true, 1, 1, 3), "");
  for (int x = 0; x < 2; ++x) {
    const std::uint16_t b = std::uint16_t(0x100 * (x + 1));
    // The new cell holds the band's colour, 3, and sits above the bottom line, which moves from
    // row 2 to row 3.
    EXPECT_EQ(d.SeparationPixels[std::size_t(x)], (std::vector<std::uint16_t>{b, std::uint16_t(b + 1), 3, std::uint16_t(b + 2)}));
  }
  shadeDesign();
  ASSERT_EQ(InsertPointPaperBand(d, false, 1, 2, 2), "");
  ASSERT_EQ(d.SeparationPixels.size(), 4u);
  EXPECT_EQ(d.SeparationPixels[0], (std::vector<std::uint16_t>{0x100, 0x101, 0x102}));
  EXPECT_EQ(d.SeparationPixels[1], (std::vector<std::uint16_t>{2, 2, 2}));
  EXPECT_EQ(d.SeparationPixels[2], (std::vector<std::uint16_t>{2, 2, 2}));
  EXPECT_EQ(d.SeparationPixels[3], (std::vector<std::uint16_t>{0x200, 0x201, 0x202}));
}

TEST_F(PointPaperEditTest, ColumnBandLeavesTheNewEndWithoutWarp) {
  Design(d, 3, 2, 3, {0}, {1});
  SetCell(d, 0, 0, 1);
  SetCell(d, 1, 0, 2);
  ASSERT_EQ(InsertPointPaperBand(d, false, 1, 1, 0), "");
  ASSERT_EQ(d.DesignImage->Width(), 4);
  EXPECT_EQ(d.DesignImage->GetByte(0, 1), 1);
  EXPECT_EQ(d.DesignImage->GetByte(1, 1), 0);
  EXPECT_EQ(d.DesignImage->GetByte(2, 1), 2);
  // Unlike a new line, which gets lat 0, a new end gets no warp at all; the old end 1 keeps its
  // warp as end 2.
  EXPECT_EQ(WarpByte(1, 0), 255);
  EXPECT_EQ(WarpByte(2, 0), 101);
}

TEST_F(PointPaperEditTest, BandsPastTheDesignsColoursOrTheCardsLimitAreRefused) {
  Design(d, 3, 10, 5);
  // Five colours are numbered 0 to 4, so 5 is just outside.
  EXPECT_EQ(InsertPointPaperBand(d, true, 3, 2, 5), "IDS_44");
  // The limit applies to the grown side: 10 lines plus the full maximum go past it.
  EXPECT_EQ(InsertPointPaperBand(d, true, 3, MaxPointPaperSide, 0), "IDS_45");
  EXPECT_EQ(InsertPointPaperBand(d, false, 0, 1000000, 0), "IDS_45");
  EXPECT_EQ(d.DesignImage->Height(), 10);
  EXPECT_EQ(d.DesignImage->Width(), 3);
}

TEST_F(PointPaperEditTest, RemovingLatOneLeavesTheOthers) {
  Design(d, 2, 3, 2, {0, 1, 2});
  d.JacquardWeftLayers = 3;
  TJacquardDesign jd(dm);
  jd.LatRemovalMask[1] = true;
  jd.RemoveMarkedLats(0, 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(WeftByte(k, 0), 200);
    // Lat 2 moves into the freed column but keeps its code 202; the codes are not renumbered, and
    // the end of the list is filled with 255.
    EXPECT_EQ(WeftByte(k, 1), 202);
    EXPECT_EQ(WeftByte(k, 2), 255);
  }
}

TEST(PointPaperCopyTest, CopyMapRowsSkipsCellsOutsideEitherMap) {
  auto src = Map8(3, 3, 4, 1);
  auto dst = Map8(2, 2, 4, 0);
  // The request reaches past both the 3 x 3 source and the 2 x 2 target; cells missing from either
  // are skipped, so (0, 0) keeps its 0.
  CopyMapRows(*src, *dst, 1, 1, 5, 5, 1, 0);
  EXPECT_EQ(dst->GetByte(0, 0), 0);
  EXPECT_EQ(dst->GetByte(0, 1), 1);
  EXPECT_EQ(dst->GetByte(1, 1), 1);
}

}  // namespace

namespace {

TEST_F(PointPaperEditTest, WeftStatusNamesTheLatCodeAndTheLatTablesColour) {
  Design(d, 4, 3, 2, {0, 1});
  d.ColourLetters[0] = "A";
  d.ColourLetters[2] = "C";
  d.LatTable[1][1] = 2;  // the C key's edit: the code stays lat 2
  EXPECT_EQ(WeftStatusText(d, 1, 1), "Coup : 2 | Lat 2 | Trame C");
  EXPECT_EQ(WeftStatusText(d, 0, 1), "Coup : 2 | Lat 1 | Trame A");
  EXPECT_EQ(WeftStatusText(d, 10, 0), "Coup : 1 densité 1");
  // Column 5 holds no lat, so the text stops after the pick.
  EXPECT_EQ(WeftStatusText(d, 5, 2), "Coup : 3");
}

TEST_F(PointPaperEditTest, AltTogglesThePileEndOfALatSlotAndLeavesTheStrip) {
  Design(d, 4, 3, 2, {0, 1});
  d.TowelMode = true;
  d.TowelLayerImage = Map8(2, 3, 256, 255);
  EXPECT_EQ(PressWeftPattern(d, in, 1, 2, TLattageButton::Left, false, false, true, drag), "");
  // Stops the test here if the press has not provided a row for each line, since the next checks
  // index them directly.
  ASSERT_GE(d.TowelLayerRows.size(), 3u);
  EXPECT_EQ(d.TowelLayerRows[2][1], 1);
  EXPECT_EQ(d.TowelLayerRows[0][1], 0);
  EXPECT_EQ(WeftByte(2, 1), 201);
  // The same press again clears the mark.
  PressWeftPattern(d, in, 1, 2, TLattageButton::Left, false, false, true, drag);
  EXPECT_EQ(d.TowelLayerRows[2][1], 0);
}

}  // namespace
