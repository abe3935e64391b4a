/*
 * Checks how a region of one colour is found, how its weave is moved on the card, and how a
 * compound weave is previewed and sent to the 3D view. Flood selection yields a mask and its
 * offset; the area tests build on it by selecting a region, shifting the weave and filling the
 * card again. The preview tests compose a result from warp and weft orders, then pass it to a view
 * that only records its calls. Cards and previews are stored top row first, while picks count from
 * the bottom, so several checks turn the row index round.
 */
#include "jacquard/WeaveArea.h"

#include <gtest/gtest.h>

#include "JacquardFixture.h"
#include "jacquard/CompoundPreview.h"
#include "jacquard/Fabric3DObject.h"

namespace {

using namespace jacfix;

TEST(WeaveAreaTest, ASingleCellIsItsOwnRegion) {
  auto map = Map8(3, 3, 4, 1);
  map->SetByte(1, 1, 2);
  TZDataBitMap mask;
  int left = -1, top = -1;
  ASSERT_TRUE(FloodSelectRegion(*map, mask, 1, 1, 2, left, top));
  EXPECT_EQ(mask.Width(), 1);
  EXPECT_EQ(mask.Height(), 1);
  // In the mask 0 marks a cell of the region and 255 a cell outside it.
  EXPECT_EQ(mask.GetByte(0, 0), 0);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(top, 1);
  // Entries run blue, green, red. Index 255 gets a colour of its own for the outside, while the
  // other index checked keeps the map's colour.
  EXPECT_EQ(mask.Palette()[255], (TPalEntry{127, 0, 255, 0}));
  EXPECT_EQ(mask.Palette()[2], map->Palette()[2]);
  EXPECT_FALSE(FloodSelectRegion(*map, mask, 1, 1, 1, left, top)) << "the cell is not of that colour";
  // Column 3 is one past the end of a map 3 wide, so the start lies outside.
  EXPECT_FALSE(FloodSelectRegion(*map, mask, 3, 0, 1, left, top));
}

TEST(WeaveAreaTest, AnLShapeAtTheEdgesKeepsItsBoxWith255Outside) {
  // Rows as stored: the L runs down column 0 and along the last row.
  auto map = Map8(4, 4, 4, 0);
  for (int y = 0; y < 4; ++y) map->SetByte(0, y, 3);
  for (int x = 0; x < 4; ++x) map->SetByte(x, 3, 3);
  TZDataBitMap mask;
  int left = -1, top = -1;
  ASSERT_TRUE(FloodSelectRegion(*map, mask, 3, 3, 3, left, top));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
  ASSERT_EQ(mask.Width(), 4);
  ASSERT_EQ(mask.Height(), 4);
  // The box covers the whole map, yet only 4 + 4 - 1 = 7 of its 16 cells belong to the L.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(mask.GetByte(x, y), (x == 0 || y == 3) ? 0 : 255) << x << "," << y;
}

TEST(WeaveAreaTest, ACombOf2000By2000FillsWhole) {
  // Teeth every other column, joined by the first row: about 2 million cells.
  const int n = 2000;
  auto map = Map8(n, n, 4, 0);
  for (int x = 0; x < n; ++x) map->SetByte(x, 0, 1);
  for (int x = 0; x < n; x += 2)
    for (int y = 0; y < n; ++y) map->SetByte(x, y, 1);
  TZDataBitMap mask;
  int left = -1, top = -1;
  // The start is the far end of the last tooth, so the fill must climb 2000 cells to the first row
  // before it can reach any other tooth. A fill that called itself once per cell could run out of
  // stack here.
  ASSERT_TRUE(FloodSelectRegion(*map, mask, n - 2, n - 1, 1, left, top));
  ASSERT_EQ(mask.Width(), n);
  ASSERT_EQ(mask.Height(), n);
  EXPECT_EQ(left, 0);
  std::int64_t inside = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) inside += mask.GetByte(x, y) == 0;
  // 1000 teeth of 2000 cells, plus the 1000 cells of the first row that lie between teeth:
  // 2,001,000.
  EXPECT_EQ(inside, std::int64_t(n / 2) * n + n / 2);
  EXPECT_EQ(mask.GetByte(1, 1), 255) << "between two teeth";
}

// A card of 8 ends by 4 rows that starts out all weft up. Colour 1 covers ends 0 to 5 and has a
// weave; ends 6 and 7 keep colour 0, so a fill that strays past the region shows in the last two
// characters of CardRow.
struct AreaMoveTest : ::testing::Test {
  TFabricDocument d;
  void SetUp() override {
    d.FinalWeaveMap = Map8(8, 4, 256, CardWeftUp);
    d.FinalDesignPreview = Map8(8, 4, 4, 0);
    // Colour 1 covers ends 0..5 of every pick.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) d.FinalDesignPreview->SetByte(x, y, 1);
    d.JacquardCellWeaves[1][0][0] = Weave({"0111"});  // a 4-column weave, one warp-up point
  }
  // Writes warp up as '0' and everything else as '1', the notation Weave takes, so a card row can
  // be compared with the weave's text.
  std::string CardRow(int row) const {
    std::string s;
    for (int x = 0; x < 8; ++x) s += d.FinalWeaveMap->GetByte(x, row) == CardWarpUp ? '0' : '1';
    return s;
  }
};

TEST_F(AreaMoveTest, ThreeLeftsEqualOneRight) {
  TAreaMove a, b;
  ASSERT_TRUE(SelectMovedArea(d, 2, 1, a));
  EXPECT_EQ(a.Colour, 1);
  EXPECT_EQ(a.Mask->Width(), 6);
  ASSERT_TRUE(FillMovedWeaveArea(d, a));
  EXPECT_EQ(CardRow(0), "01110111") << "the region's ends only; 6 and 7 keep their 255";
  for (int i = 0; i < 3; ++i) {
    // Direction 1 moves the weave one column left: 0111 becomes 1110, 1101, then 1011. With a
    // width of 4, three lefts land where one right does.
    ShiftMovedArea(a, 1);
    FillMovedWeaveArea(d, a);
  }
  const std::string lefts = CardRow(2);
  // A new selection starts from an unshifted weave, whatever the card holds by now, so b needs a
  // single step to reach the same picture.
  ASSERT_TRUE(SelectMovedArea(d, 2, 1, b));
  ShiftMovedArea(b, 0);
  FillMovedWeaveArea(d, b);
  EXPECT_EQ(b.ShiftX, 3) << "a negative shift wraps to the weave's last column";
  EXPECT_EQ(CardRow(2), lefts);
  EXPECT_EQ(CardRow(2), "10111011");
  // Outside the card, or on a card without extended design, nothing is selected.
  TAreaMove c;
  // End 9 is beyond the card's 8 ends.
  EXPECT_FALSE(SelectMovedArea(d, 9, 0, c));
  d.FinalDesignPreview.reset();
  EXPECT_FALSE(SelectMovedArea(d, 2, 1, c));
}

// The order of what the 3D view is asked.
struct TRecording3DView : TFabric3DObject {
  // The names of the calls in the order they arrive; the methods with empty bodies leave no trace.
  std::vector<std::string> Calls;
  std::vector<std::uint8_t> Matrix;
  void Init(std::uintptr_t, int, int) override { Calls.push_back("Init"); }
  void Resize(int, int) override { Calls.push_back("Resize"); }
  void MouseDown(int, int, int, int) override {}
  void MouseMove(int, int, int) override {}
  void MouseUp(int, int, int, int) override {}
  void SetWeave(const std::vector<std::uint8_t>& m, int, int) override {
    Matrix = m;
    Calls.push_back("SetWeave");
  }
  void SetWarpYarnColor(TColor, int i) override {
    // Yarn colours are set one index at a time. Recording index 0 alone gives one entry per
    // series, however many yarns there are.
    if (i == 0) Calls.push_back("SetWarpYarnColor");
  }
  void SetWeftYarnColor(TColor, int i) override {
    if (i == 0) Calls.push_back("SetWeftYarnColor");
  }
  void SetWarpColorIndices(const std::vector<std::int32_t>&, int) override { Calls.push_back("SetWarpColorIndices"); }
  void SetWeftColorIndices(const std::vector<std::int32_t>&, int) override { Calls.push_back("SetWeftColorIndices"); }
  void SetRepeatCount(int, int) override {}
  void FitZoom(int, int) override {}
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

struct CompoundPreviewTest : ::testing::Test {
  // The order of these members matters: design and d both refer to dm, so dm must be constructed
  // first.
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();
  void SetUp() override {
    Design(d, 4, 4, 3);
    d.JacquardWarpLayers = 2;
    d.JacquardWeftLayers = 2;
    // Colour 0: warp 0 over lat 0 and 1 always up ("0"), warp 1 always down ("1").
    for (int l = 0; l < 2; ++l) {
      d.JacquardCellWeaves[0][0][std::size_t(l)] = Weave({"0"});
      d.JacquardCellWeaves[0][1][std::size_t(l)] = Weave({"1"});
    }
  }
  // Pick 0 is the last stored row. Each palette index becomes a letter counted from 'a', so warp
  // colour 0 reads as 'a' and weft index 16 as 'q'.
  std::string Row(const TZDataBitMap& m, int pickFromBottom) const {
    std::string s;
    for (int x = 0; x < m.Width(); ++x) s += char('a' + m.GetByte(x, m.Height() - 1 - pickFromBottom));
    return s;
  }
};

TEST_F(CompoundPreviewTest, TwoWarpsTwoLatsAndTheWarpOrderSwapped) {
  TZDataBitMap result;
  const auto ab = CompoundOrder(d, "AB", 2);
  ASSERT_TRUE(BuildResultLayer(design, 0, ab, ab, result));
  ASSERT_EQ(result.Width(), 2);
  ASSERT_EQ(result.Height(), 2);
  // Warp 0 on top shows warp colour 0 ('a'); warp 1 under gives the pick's weft 16 + lat.
  EXPECT_EQ(Row(result, 0), std::string("a") + char('a' + 16));
  // The second pick is woven by lat 1, hence index 17 where the first pick had 16.
  EXPECT_EQ(Row(result, 1), std::string("a") + char('a' + 17));
  EXPECT_EQ(result.Palette()[16], (TPalEntry{BlueOf(d.WeftColours[0]), GreenOf(d.WeftColours[0]), RedOf(d.WeftColours[0]), 0}));
  // Lower-case letters count like capitals, so "ba" puts warp 1 in the first column.
  ASSERT_TRUE(BuildResultLayer(design, 0, CompoundOrder(d, "ba", 2), ab, result));
  EXPECT_EQ(Row(result, 0), std::string(1, char('a' + 16)) + "a") << "the warps' columns swapped";
  // Letters past the colour's warps count as "A"; so does anything else.
  EXPECT_EQ(CompoundOrder(d, "AC?", 2), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(FirstColourLetters(d, 3), "ABC");
  // A colour with a weave missing has no preview.
  EXPECT_FALSE(CompoundWeavesComplete(d, 1));
  EXPECT_FALSE(BuildResultLayer(design, 1, ab, ab, result));
  EXPECT_EQ(LimitResultColour(d, 3), 2) << "one below the colour count";
  EXPECT_EQ(LimitResultColour(d, -1), 0);
}

TEST_F(CompoundPreviewTest, ACompoundEightByEightGivesEightByEight) {
  std::vector<std::string> rows;
  for (int y = 0; y < 8; ++y) {
    std::string r(8, '1');
    // The '0's run down the diagonal from the top left, so the bottom row, which is the first
    // pick, has its '0' at column 7.
    r[std::size_t(y)] = '0';
    rows.push_back(r);
  }
  d.JacquardCellWeaves[2][0][0] = Weave(rows);
  // With this flag the single weave in slot [0][0] already stands for all layers. It is taken at
  // its own 8 x 8, not interleaved over two warps and two lats.
  d.CompoundWeaveColours[2] = true;
  TZDataBitMap result;
  ASSERT_TRUE(BuildResultLayer(design, 2, CompoundOrder(d, "AB", 2), CompoundOrder(d, "AB", 2), result));
  EXPECT_EQ(result.Width(), 8);
  EXPECT_EQ(result.Height(), 8);
  TRecording3DView view;
  SendResultLayerTo3DView(view, result, d, {0, 1}, {0, 1});
  // BuildFabric comes last, once the weave, the yarn colours and the colour indices are in place.
  EXPECT_EQ(view.Calls, (std::vector<std::string>{"SetWeave", "SetWarpYarnColor", "SetWeftYarnColor",
                                                  "SetWarpColorIndices", "SetWeftColorIndices", "BuildFabric"}));
  ASSERT_EQ(view.Matrix.size(), 64u);
  // Row 0 of the matrix is the first pick: the weave's bottom row, warp up at column 7.
  EXPECT_EQ(view.Matrix[7], 1);
  // Column 0 is up only in the weave's top row, which is the last pick and not this one.
  EXPECT_EQ(view.Matrix[0], 0);
}

}  // namespace
