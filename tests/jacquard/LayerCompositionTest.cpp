// Multi-layer composition: small set-ups worked out by hand, a repeat beyond
// the old 500-cell window checked against the composition loop written out
// here cell by cell, and the 3D calls seen by a recording fake.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/Fabric3DObject.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/LayerComposition.h"
#include "jacquard/WeavePicture.h"
#include "platform/UserInterface.h"

namespace {

// Writes 0 (warp up) for '0' and 255 (weft up) for other characters. The first string fixes the
// width, so the list must not be empty and no later string may be longer than the first.
void LayerBase(TZDataBitMap& w, const std::vector<std::string>& rowsFromTop) {
  AllocateWeave(w, int(rowsFromTop[0].size()), int(rowsFromTop.size()));
  for (std::size_t y = 0; y < rowsFromTop.size(); ++y)
    for (std::size_t x = 0; x < rowsFromTop[y].size(); ++x) w.Rows()[y][x] = rowsFromTop[y][x] == '0' ? 0 : 255;
}

// Gives each warp and weft pair within the current yarn counts a one-cell weave, which is enough
// for a complete set-up. Pairs beyond the counts are left alone, so raising a count afterwards
// needs more weaves.
void LayerAll(TLayerComposition& c, std::uint8_t value) {
  for (int i = 0; i < c.WarpYarnCount; ++i)
    for (int j = 0; j < c.WeftYarnCount; ++j) AllocateWeave(c.LayerWeave(i, j), 1, 1, value);
}

// Result values row by row from the top.
std::vector<std::vector<int>> LayerCells(const TZDataBitMap& m) {
  // The cells are copied out as ints, so a snapshot taken before a second Compose stays valid for
  // comparison, and a failed test prints numbers instead of characters.
  std::vector<std::vector<int>> rows;
  for (int y = 0; y < m.Height(); ++y) {
    rows.emplace_back();
    for (int x = 0; x < m.Width(); ++x) rows.back().push_back(m.Rows()[std::size_t(y)][x]);
  }
  return rows;
}

using LayerGrid = std::vector<std::vector<int>>;

// The mixed case: (A, A) Masse, (B, B) Fond, (A, B) and (B, A) plain.
void LayerMixed(TLayerComposition& c) {
  // The first index is the warp yarn, the second the weft yarn. With all four pairs behaving
  // differently, swapped indexes or a wrong row order show up in the result.
  AllocateWeave(c.LayerWeave(0, 0), 1, 1, 0);
  AllocateWeave(c.LayerWeave(1, 1), 1, 1, 255);
  LayerBase(c.LayerWeave(0, 1), {"10", "01"});
  LayerBase(c.LayerWeave(1, 0), {"10", "01"});
}

// Stands in for the 3D view and keeps what it is handed, so a test can check matrices, colours and
// call order without drawing. Colour and order setters store their values but add nothing to
// Calls; an expected call list therefore says nothing about when they ran.
class RecordingFabric3D : public TFabric3DObject {
public:
  std::vector<std::string> Calls;
  std::vector<std::uint8_t> Matrix;
  int Width = 0, Height = 0, RepeatX = 0, RepeatY = 0;
  // Sized to 16 beforehand because the setters write with at(): a yarn index of 16 or more throws
  // instead of growing the vector.
  std::vector<TColor> WarpSlots = std::vector<TColor>(16), WeftSlots = std::vector<TColor>(16);
  std::vector<std::int32_t> WarpOrder, WeftOrder;

  void Init(std::uintptr_t, int, int) override { Calls.push_back("Init"); }
  void Resize(int, int) override { Calls.push_back("Resize"); }
  void MouseDown(int, int, int, int) override {}
  void MouseMove(int, int, int) override {}
  void MouseUp(int, int, int, int) override {}
  void SetWeave(const std::vector<std::uint8_t>& m, int w, int h) override {
    Calls.push_back("SetWeave");
    Matrix = m;
    Width = w;
    Height = h;
  }
  void SetWarpYarnColor(TColor c, int i) override { WarpSlots.at(std::size_t(i)) = c; }
  void SetWeftYarnColor(TColor c, int i) override { WeftSlots.at(std::size_t(i)) = c; }
  // Keeps the first n entries only, so v must hold at least n of them.
  void SetWarpColorIndices(const std::vector<std::int32_t>& v, int n) override {
    WarpOrder.assign(v.begin(), v.begin() + n);
  }
  void SetWeftColorIndices(const std::vector<std::int32_t>& v, int n) override {
    WeftOrder.assign(v.begin(), v.begin() + n);
  }
  void SetRepeatCount(int x, int y) override {
    Calls.push_back("SetRepeatCount");
    RepeatX = x;
    RepeatY = y;
  }
  void FitZoom(int, int) override { Calls.push_back("FitZoom"); }
  void SetSeparation(float) override {}
  void SetLayerMode(int) override {}
  void SetMoving(bool) override {}
  void BuildFabric() override { Calls.push_back("BuildFabric"); }
  void Render() override {}
  void ShowFrontSide() override {}
  void ShowBackSide() override {}
  void RotateFabric(bool) override {}
  void ZoomIn() override {}
  void ZoomOut() override {}
};

}  // namespace

// Result values below 16 name the warp yarn on top, and 16 plus the yarn index names a weft. All
// warp up no longer depends on the pick, so the repeat shrinks to one row, 0 1; all weft up
// shrinks to one column, with pick 2 (17) above pick 1 (16).
TEST(LayerComposition, AllMasseGivesTheWarpOfEachEndAndAllFondTheWeftOfEachPick) {
  TLayerComposition c;
  LayerAll(c, 0);
  ASSERT_TRUE(c.LayerSetupComplete());
  ASSERT_TRUE(c.Compose());
  EXPECT_EQ(LayerCells(c.ResultWeave()), (LayerGrid{{0, 1}}));
  LayerAll(c, 255);
  ASSERT_TRUE(c.Compose());
  EXPECT_EQ(LayerCells(c.ResultWeave()), (LayerGrid{{17}, {16}}));
}

TEST(LayerComposition, MixedBaseWeavesGiveAFourByFourRepeat) {
  TLayerComposition c;
  LayerMixed(c);
  // Two letters times a two-cell plain weave make four ends and four picks. On pick 1, weft A, the
  // A ends are Masse and give 0 twice, while the two B ends read the plain weave's bottom row
  // "01": the first gives warp 1, the second weft 16.
  ASSERT_TRUE(c.Compose());
  // From the top: pick 4 down to pick 1; ends 1 and 3 are warp A, picks 1 and 3 weft A.
  EXPECT_EQ(LayerCells(c.ResultWeave()), (LayerGrid{{17, 17, 0, 17}, {0, 16, 0, 1}, {0, 17, 17, 17}, {0, 1, 0, 16}}));
  // Row 0 is pick 4, so 3 - y turns a raster row into a pick index counted from the bottom.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(c.CellYarns(x, y), (TYarnPair{x % 2, (3 - y) % 2})) << x << "," << y;
  c.Enlarge = 2;
  ASSERT_TRUE(c.Compose());
  ASSERT_EQ(c.ResultWeave().Width(), 8);
  // Pairs follow the tiled raster too.
  EXPECT_EQ(c.CellYarns(7, 0), (TYarnPair{1, 1}));
  // Cell (7, 0) repeats cell (3, 0), value 17, so it takes the weft float colour of pair B, B. The
  // bottom left cell holds warp 0 and takes the warp float colour of pair A, A.
  EXPECT_EQ(c.MarkerColor(7, 0), c.WeftFloatMarkColors[1][1]);
  EXPECT_EQ(c.MarkerColor(0, 7), c.WarpFloatMarkColors[0][0]);
}

TEST(LayerComposition, RepeatFollowsTheSequenceLengths) {
  TLayerComposition c;
  LayerAll(c, 0);
  ASSERT_TRUE(c.SetSequenceTexts("aab", "AB"));
  ASSERT_TRUE(c.Compose());
  EXPECT_EQ(LayerCells(c.ResultWeave()), (LayerGrid{{0, 0, 1}}));
  // Changing the counts this way also rewrites both texts to one letter per yarn, so the earlier
  // aab is gone.
  c.SetLayerCounts(0, 3, 1);
  EXPECT_EQ(c.WarpText, "ABC");
  EXPECT_EQ(c.WeftText, "A");
  EXPECT_FALSE(c.LayerSetupComplete());  // yarn C has no base weave yet
  AllocateWeave(c.LayerWeave(2, 0), 1, 1, 0);
  ASSERT_TRUE(c.Compose());
  EXPECT_EQ(LayerCells(c.ResultWeave()), (LayerGrid{{0, 1, 2}}));
}

TEST(LayerComposition, LetterBeyondTheYarnsIsRefusedAndTheResultStays) {
  TScopedScriptedUI ui;
  TLayerComposition c;
  LayerMixed(c);
  ASSERT_TRUE(c.Compose());
  const auto before = LayerCells(c.ResultWeave());
  // C is a valid letter, so the text is accepted and the set-up counts as complete. Compose is
  // what compares letters with the yarn counts: a warp letter too high gives IDS_16, a weft letter
  // IDS_17.
  ASSERT_TRUE(c.SetSequenceTexts("AC", "AB"));
  ASSERT_TRUE(c.LayerSetupComplete());
  EXPECT_FALSE(c.Compose());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], FlipWeaveText("IDS_16"));
  ASSERT_TRUE(c.SetSequenceTexts("AB", "BD"));
  EXPECT_FALSE(c.Compose());
  EXPECT_EQ(ui.Messages.back(), FlipWeaveText("IDS_17"));
  EXPECT_EQ(LayerCells(c.ResultWeave()), before);
}

TEST(LayerComposition, SetUpIsCompleteOnlyWithEveryBaseWeaveAndLetterTextsOfAtMostFifty) {
  TScopedScriptedUI ui;
  TLayerComposition c;
  EXPECT_FALSE(c.LayerSetupComplete());
  EXPECT_FALSE(c.Compose());
  LayerAll(c, 0);
  EXPECT_TRUE(c.LayerSetupComplete());
  // The text is assigned directly, past the checks of SetSequenceTexts, to reach the set-up check
  // itself. Q is the seventeenth letter, one beyond the sixteen possible yarns.
  for (const char* text : {"", "AQ", "A B", "A1"}) {
    c.WarpText = text;
    EXPECT_FALSE(c.LayerSetupComplete()) << text;
  }
  c.WarpText = "AB";
  EXPECT_TRUE(c.SetSequenceTexts(std::string(50, 'a'), "B"));
  EXPECT_FALSE(c.SetSequenceTexts(std::string(51, 'A'), "B"));
  // One message has come from the refused Compose and the refused 51-letter text together. The
  // refused text also leaves the earlier 50 letters in place, still in lower case.
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(c.WarpText, std::string(50, 'a'));
  EXPECT_FALSE(c.SetYarnCounts(17, 1));
  EXPECT_FALSE(c.SetYarnCounts(1, 0));
  // Dropping a cell onto itself keeps it; onto another copies it.
  LayerBase(c.LayerWeave(0, 1), {"01"});
  c.CopyLayerWeave(0, 1, 0, 1);
  EXPECT_EQ(c.LayerWeave(0, 1).Width(), 2);
  c.CopyLayerWeave(0, 1, 1, 1);
  EXPECT_TRUE(WeavesEqual(c.LayerWeave(1, 1), c.LayerWeave(0, 1)));
}

TEST(LayerComposition, EnlargeTilesTheCroppedResult) {
  TLayerComposition c;
  ASSERT_TRUE(c.SetYarnCounts(1, 1));
  ASSERT_TRUE(c.SetSequenceTexts("A", "A"));
  LayerBase(c.LayerWeave(0, 0), {"0111", "1011", "1101", "1110", "0011", "0001"});
  ASSERT_TRUE(c.Compose());
  ASSERT_EQ(c.ResultWeave().Width(), 4);
  ASSERT_EQ(c.ResultWeave().Height(), 6);
  const auto small = LayerCells(c.ResultWeave());
  c.Enlarge = 2;
  ASSERT_TRUE(c.Compose());
  ASSERT_EQ(c.ResultWeave().Width(), 8);
  ASSERT_EQ(c.ResultWeave().Height(), 12);
  const auto big = LayerCells(c.ResultWeave());
  // Small cell (x % 4, y % 6) must come back at each tile: big cell (7, 11), for example, equals
  // small cell (3, 5).
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(big[std::size_t(y)][std::size_t(x)], small[std::size_t(y % 6)][std::size_t(x % 4)]);
}

TEST(LayerComposition, UseResultTurnsUnreachedCellsIntoWeftUp) {
  TLayerComposition c;
  LayerAll(c, 0);
  // The set-up check still passes, since it looks at the pairs within the yarn counts and not at
  // where the maps point.
  c.WarpMap[1] = 5;  // letter B names a yarn without base weaves: its ends stay 31
  ASSERT_TRUE(c.Compose());
  EXPECT_EQ(LayerCells(c.ResultWeave()), (LayerGrid{{0, 31}}));
  EXPECT_EQ(c.CellYarns(1, 0), (TYarnPair{5, 0}));
  TZDataBitMap weave;
  ASSERT_TRUE(c.UseResult(weave));
  ASSERT_EQ(weave.Width(), 2);
  EXPECT_EQ(weave.Rows()[0][0], 0);
  EXPECT_EQ(weave.Rows()[0][1], 255);
  // Painting puts the end's warp or the pick's weft on top.
  ASSERT_TRUE(c.PaintResult(1, 0, true));
  // The painted warp is 1, the end's own letter B, although CellYarns reports the mapped yarn 5
  // for the same cell.
  EXPECT_EQ(c.ResultWeave().Rows()[0][1], 1);
  ASSERT_TRUE(c.PaintResult(0, 0, false));
  EXPECT_EQ(c.ResultWeave().Rows()[0][0], 16);
  EXPECT_FALSE(c.PaintResult(2, 0, true));
}

TEST(LayerComposition, RepeatOfSevenHundredEndsEqualsTheCellByCellComposition) {
  TLayerComposition c;
  ASSERT_TRUE(c.SetYarnCounts(7, 2));
  ASSERT_TRUE(c.SetSequenceTexts("ABCDEFG", "AB"));
  // The fixed seed gives the same 100 cells on each run, so the expected width of 700 and any
  // mismatch can be reproduced.
  std::mt19937 random(38);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 2; ++j) AllocateWeave(c.LayerWeave(i, j), 1, 1, std::uint8_t((i + j) % 2 ? 255 : 0));
  // Warp A over weft A: 100 ends of random cells; warp B over weft B: 3 picks.
  AllocateWeave(c.LayerWeave(0, 0), 100, 1);
  for (int x = 0; x < 100; ++x) c.LayerWeave(0, 0).Rows()[0][x] = random() % 2 ? 255 : 0;
  LayerBase(c.LayerWeave(1, 1), {"1", "0", "0"});
  ASSERT_TRUE(c.Compose());
  const TZDataBitMap& r = c.ResultWeave();
  // Warp A appears on one end in seven, so its 100-cell weave needs 700 ends to repeat. Weft B
  // appears on every second pick, so its three-pick weave needs 6.
  ASSERT_EQ(r.Width(), 700);
  ASSERT_EQ(r.Height(), 6);

  // The composition as the editor wrote it, on two repeats each way.
  const int W = 1400, H = 12;
  std::vector<std::vector<int>> slow(std::size_t(W), std::vector<int>(std::size_t(H), 31));  // [end][pick from bottom]
  const std::string warp = "ABCDEFG", weft = "AB";
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 7; ++i) {
      const TZDataBitMap& b = c.LayerWeave(i, j);
      // Counts only the picks on which this pair occurs. For weft B, picks 1, 3 and 5 counted from
      // zero use weave picks 0, 1 and 2; using p itself would step through the weave at the wrong
      // pace.
      int picksUsed = 0;
      for (int p = 0; p < H; ++p) {
        int endsUsed = 0;
        for (int x = 0; x < W; ++x)
          if (warp[std::size_t(x) % 7] - 'A' == i && weft[std::size_t(p) % 2] - 'A' == j) {
            // Weave rows are stored from the top while picks count from the bottom, hence the
            // reversal. With three rows, the first used pick reads row 2 and the third reads row
            // 0.
            const int v = b.Rows()[std::size_t(b.Height() - 1 - picksUsed % b.Height())][endsUsed % b.Width()];
            slow[std::size_t(x)][std::size_t(p)] = v != 0 ? weft[std::size_t(p) % 2] - 'A' + 16 : warp[std::size_t(x) % 7] - 'A';
            ++endsUsed;
          }
        if (endsUsed > 0) ++picksUsed;
      }
    }
  // Differences are counted and checked once, as a check per cell could print up to 16800
  // failures.
  int mismatches = 0;
  for (int p = 0; p < H; ++p)
    for (int x = 0; x < W; ++x)
      if (slow[std::size_t(x)][std::size_t(p)] != r.Rows()[std::size_t(r.Height() - 1 - p % r.Height())][x % r.Width()])
        ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

TEST(LayerComposition, ThreeDViewsGetTheMatricesWithRowZeroPickOne) {
  TLayerComposition c;
  LayerMixed(c);
  c.SetWarpColor(1, RGBColor(200, 0, 0));
  c.SetWeftColor(0, RGBColor(0, 0, 200));
  ASSERT_TRUE(c.Compose());
  RecordingFabric3D fake;
  c.ShowResultIn3D(fake, 2);
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"SetWeave", "SetRepeatCount", "BuildFabric"}));
  ASSERT_EQ(fake.Width, 4);
  ASSERT_EQ(fake.Height, 4);
  // Pick 1 first: 0, 1, 0 are warps on top, 16 a weft.
  EXPECT_EQ(fake.Matrix, (std::vector<std::uint8_t>{1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 1, 0}));
  // Four ends shown twice make 8; the repeat count passed on is in threads, not in copies of the
  // weave.
  EXPECT_EQ(fake.RepeatX, 8);
  EXPECT_EQ(fake.RepeatY, 8);
  EXPECT_EQ(fake.WarpSlots[1], RGBColor(200, 0, 0));
  EXPECT_EQ(fake.WarpSlots[0], RGBColor(30, 30, 30));
  EXPECT_EQ(fake.WeftSlots[0], RGBColor(0, 0, 200));
  EXPECT_EQ(fake.WarpOrder, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(fake.WeftOrder, (std::vector<std::int32_t>{0, 1}));

  RecordingFabric3D plain;
  TZDataBitMap weave;
  LayerBase(weave, {"01", "11"});
  ShowWeaveIn3D(plain, weave, RGBColor(1, 2, 3), RGBColor(4, 5, 6), 3);
  // The bottom row "11" is weft up and comes first as 0 0; the top row "01" follows as 1 0.
  EXPECT_EQ(plain.Matrix, (std::vector<std::uint8_t>{0, 0, 1, 0}));
  EXPECT_EQ(plain.RepeatX, 6);
  EXPECT_EQ(plain.RepeatY, 6);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(plain.WarpSlots[std::size_t(i)], RGBColor(1, 2, 3));
    EXPECT_EQ(plain.WeftSlots[std::size_t(i)], RGBColor(4, 5, 6));
  }
}

TEST(LayerComposition, BaseWeaveFromAPictureKeepsItsCellsAndRefusesOtherDepths) {
  TLayerComposition c;
  TDibImage picture;
  ASSERT_TRUE(picture.CreateDib(3, 2, 8, BI_RGB, 256));
  picture.SetGreyPalette();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.SetByte(x, y, (x + y) % 2 ? 255 : 0);
  ASSERT_TRUE(c.SetLayerWeaveFromDib(1, 2, picture));
  TZDataBitMap expected;
  LayerBase(expected, {"010", "101"});
  EXPECT_TRUE(WeavesEqual(c.LayerWeave(1, 2), expected));
  TDibImage rgb;
  ASSERT_TRUE(rgb.CreateDib(3, 2, 24));
  EXPECT_FALSE(c.SetLayerWeaveFromDib(0, 0, rgb));
  // A refused picture must leave the cell unallocated, or the set-up check would take it for a
  // usable weave.
  EXPECT_FALSE(c.LayerWeave(0, 0).Allocated());
  EXPECT_FALSE(c.SetLayerWeaveFromDib(16, 0, picture));
}

TEST(LayerComposition, YarnMapsOfADesignColourChooseTheBaseWeavesOfEachLetter) {
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  dm.Doc().JacquardWarpLayers = 2;
  // Colour 3 weaves both warp letters with warp yarn 1; entries out of range keep the identity.
  design.SetWarpCellIndex(3, 0, 1);
  design.SetWarpCellIndex(3, 1, 1);
  design.SetLatCellIndex(3, 0, 99);
  TLayerComposition c;
  c.SetYarnMaps(design, 3);
  EXPECT_EQ(c.WarpMap[0], 1);
  EXPECT_EQ(c.WeftMap[0], 0);
  // Yarn 0's weaves are all weft up and should not be read: if the map were ignored, the first end
  // would show 16 instead of 0.
  AllocateWeave(c.LayerWeave(0, 0), 1, 1, 255);
  AllocateWeave(c.LayerWeave(0, 1), 1, 1, 255);
  LayerBase(c.LayerWeave(1, 0), {"01"});
  AllocateWeave(c.LayerWeave(1, 1), 1, 1, 0);
  c.WeftText = "A";
  ASSERT_TRUE(c.Compose());
  // Both ends come from yarn 1's plain row over weft A, and keep their own letters.
  EXPECT_EQ(LayerCells(c.ResultWeave()), (LayerGrid{{0, 16}}));
  // The two ends share one count through yarn 1's weave, so the second reads its second cell and
  // shows weft 16. Counted per letter, both would read the first cell and give 0 1.
  EXPECT_EQ(c.CellYarns(1, 0), (TYarnPair{1, 0}));
}
