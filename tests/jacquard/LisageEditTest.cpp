/*
 * Exercises the lisage grid, which shows for each colour a block of warp columns and lat rows,
 * together with the edits made through it. A layout built from the document turns a column and row
 * into a colour, warp and lat; the edit functions then change the weaves, names, links and flags
 * stored under those indexes. Tests read the document back directly. The layout is built anew
 * after a change that alters the merging of cells or the number of blocks.
 */
#include "jacquard/LisageEdit.h"

#include <gtest/gtest.h>

#include "JacquardFixture.h"
#include "jacquard/LisageGrid.h"

namespace {

using namespace jacfix;

std::vector<std::string> LisageRows(const TDibImage& w) {
  std::vector<std::string> rows;
  for (int y = 0; y < w.GetHeight(); ++y) {
    std::string s;
    for (int x = 0; x < w.GetWidth(); ++x) s += w.GetByte(x, y) == 0 ? '0' : '1';
    rows.push_back(s);
  }
  return rows;
}

// Four colours with two warps and three lats are the base of each test, and the expected rows and
// columns follow from these numbers. Cell and Name return references into the document, so tests
// can assign through them and compare pointers.
struct LisageEditTest : ::testing::Test {
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();
  void SetUp() override {
    Design(d, 8, 8, 4);
    d.JacquardWarpLayers = 2;
    d.JacquardWeftLayers = 3;
  }
  TLisageGridLayout Grid() const { return TLisageGridLayout::Of(d); }
  std::shared_ptr<TDibImage>& Cell(int c, int w, int l) { return d.JacquardCellWeaves[std::size_t(c)][std::size_t(w)][std::size_t(l)]; }
  std::string& Name(int c, int w, int l) { return d.JacquardCellWeaveNames[std::size_t(c)][std::size_t(w)][std::size_t(l)]; }
};

TEST_F(LisageEditTest, GeometryOfTwoWarpsThreeLatsAndFourColours) {
  const TLisageGridLayout g = Grid();
  // Three leading columns plus two warps make 5. A block has three rows above its three lats, so
  // four colours give 4 * 6 = 24 rows.
  EXPECT_EQ(g.ColumnCount(), 5);
  EXPECT_EQ(g.RowCount(), 24);
  // Lat 2 in row 3 and lat 0 in row 5 of every block.
  for (int b = 0; b < 4; ++b) {
    // Lats run downwards from the highest, so the last row of a block is lat 0.
    EXPECT_EQ(g.LatOfRow(b * 6 + 3), 2);
    EXPECT_EQ(g.LatOfRow(b * 6 + 5), 0);
    EXPECT_EQ(g.RowOfLat(b, 0), b * 6 + 5);
  }
  EXPECT_EQ(g.Kind(0, 0), TLisageCell::Empty);
  EXPECT_EQ(g.Kind(3, 0), TLisageCell::Header);
  EXPECT_EQ(g.Kind(2, 6), TLisageCell::Separator);
  EXPECT_EQ(g.Kind(4, 7), TLisageCell::WarpLink);
  EXPECT_EQ(g.Kind(0, 8), TLisageCell::Label);
  EXPECT_EQ(g.Kind(1, 8), TLisageCell::PreviewButton);
  EXPECT_EQ(g.Kind(3, 8), TLisageCell::WarpCheck);
  EXPECT_EQ(g.Kind(0, 9), TLisageCell::LatLabel);
  EXPECT_EQ(g.Kind(1, 9), TLisageCell::LatLink);
  EXPECT_EQ(g.Kind(2, 9), TLisageCell::LatUseCheck);
  // Row 11 is row 5 of block 1, hence lat 0, and column 4 is warp 1 after the three leading
  // columns.
  EXPECT_EQ(g.WeaveCell(4, 11), (TLisageCellRef{1, 1, 0}));
  EXPECT_EQ(g.RowHeight(7), 20);
  EXPECT_EQ(g.RowHeight(9), 60);
  EXPECT_EQ(g.ColumnWidth(3, 400), (400 - 58) / 2);
  // An equal share would be (100 - 58) / 2 = 21, so the minimum of 60 applies.
  EXPECT_EQ(g.ColumnWidth(3, 100), 60);
  EXPECT_EQ(g.Spans().size(), 3u) << "the separators of blocks 1 to 3";
  // A design of 300 colours has no 8-bit palette: one block.
  d.DesignImage = std::make_shared<TZDataBitMap>();
  d.DesignImage->AllocateInMemory(4, 4, pf24bit, false);
  d.DesignColourCount = 300;
  EXPECT_EQ(Grid().Blocks(), 1);
  EXPECT_EQ(Grid().RowCount(), 6);
}

TEST_F(LisageEditTest, CompoundTwiceRestoresTheCellsAndWeaves) {
  Cell(1, 1, 2) = Weave({"01", "10"});
  Cell(1, 0, 0) = Weave({"0"});
  SetCompoundColour(d, 1, true);
  TLisageGridLayout g = Grid();
  EXPECT_EQ(g.WeaveCell(4, 9), (TLisageCellRef{1, 0, 0})) << "a merged cell addresses [b][0][0]";
  // The merged area starts at row 9, column 3, and covers three lats by two warps. It adds one
  // span to the three separators.
  EXPECT_EQ(g.SpanAt(4, 10), (TLisageSpan{9, 3, 3, 2}));
  EXPECT_EQ(g.Spans().size(), 4u);
  SetCompoundColour(d, 1, false);
  g = Grid();
  EXPECT_EQ(g.WeaveCell(4, 9), (TLisageCellRef{1, 1, 2}));
  EXPECT_EQ(g.Spans().size(), 3u);
  // Merging changes only how cells are addressed; the weave of warp 1, lat 2 stays stored and
  // shows again afterwards.
  EXPECT_EQ(LisageRows(*Cell(1, 1, 2)), (std::vector<std::string>{"01", "10"}));
  // A photo-realistic design addresses [0][0][0] everywhere.
  d.JacquardFabricKind = 3;
  EXPECT_EQ(Grid().WeaveCell(4, 15), (TLisageCellRef{0, 0, 0}));
}

TEST_F(LisageEditTest, LinkValuesCopyTheLinkedWeavesAndRefuseOutOfRange) {
  const TLisageGridLayout g = Grid();
  Cell(0, 0, 2) = Weave({"0011"});
  Cell(0, 1, 1) = Weave({"1"});
  Name(0, 0, 1) = "Keep";
  const int lat1Row = g.RowOfLat(0, 1);
  std::vector<TLisageCellRef> changed;
  // Typed link numbers start at 1, so "3" stores index 2. Lat 1 takes over lat 2's weave for both
  // warps, which is why two cells are reported as changed.
  ASSERT_TRUE(ApplyLisageLinkEdit(design, g, 1, lat1Row, "3", &changed));
  EXPECT_EQ(design.LatCellIndex(0, 1), 2);
  ASSERT_TRUE(WeaveInUse(Cell(0, 0, 1)));
  EXPECT_EQ(LisageRows(*Cell(0, 0, 1))[0], "0011");
  // Sharing one image would let a later edit of either lat alter the other.
  EXPECT_NE(Cell(0, 0, 1), Cell(0, 0, 2)) << "a copy";
  EXPECT_FALSE(WeaveInUse(Cell(0, 1, 1))) << "an empty source empties the target";
  EXPECT_EQ(Name(0, 0, 1), "Keep");
  EXPECT_EQ(changed.size(), 2u);
  // Linked to itself, a lat keeps its weaves.
  ASSERT_TRUE(ApplyLisageLinkEdit(design, g, 1, g.RowOfLat(0, 2), "3"));
  EXPECT_TRUE(WeaveInUse(Cell(0, 0, 2)));
  // Out of the fabric's lats, or no integer: nothing.
  for (const char* text : {"0", "4", "17", "99", "x", "", "2x"}) {
    EXPECT_FALSE(ApplyLisageLinkEdit(design, g, 1, lat1Row, text)) << text;
    EXPECT_EQ(design.LatCellIndex(0, 1), 2) << text;
  }
  // A warp link: warp 1 takes warp 0's weaves for every lat; 3 is past the two warps.
  Cell(0, 0, 0) = Weave({"01"});
  // Spaces around the number are accepted, whereas "2x" above is refused as a whole. Column 4 is
  // warp 1 and takes the weaves of warp 0.
  ASSERT_TRUE(ApplyLisageLinkEdit(design, g, 4, 1, " 1 "));
  EXPECT_EQ(design.WarpCellIndex(0, 1), 0);
  EXPECT_EQ(LisageRows(*Cell(0, 1, 0))[0], "01");
  EXPECT_FALSE(ApplyLisageLinkEdit(design, g, 4, 1, "3"));
  EXPECT_FALSE(ApplyLisageLinkEdit(design, g, 3, 9, "1")) << "not a link cell";
}

TEST_F(LisageEditTest, DropsFillTheLatsLinkedToTheTargetAndEveryWarpWhenAsked) {
  const TLisageGridLayout g = Grid();
  ASSERT_TRUE(ApplyLisageLinkEdit(design, g, 1, g.RowOfLat(0, 0), "3"));  // lat 0 follows lat 2
  auto twill = Weave({"011", "101", "110"});
  DropLisageWeave(design, {0, 1, 2}, *twill, "Serge");
  EXPECT_EQ(Name(0, 1, 2), "Serge");
  // The drop on lat 2 reaches lat 0 through the link, weave and name alike, but only for warp 1.
  ASSERT_TRUE(WeaveInUse(Cell(0, 1, 0)));
  EXPECT_EQ(LisageRows(*Cell(0, 1, 0)), LisageRows(*twill));
  EXPECT_EQ(Name(0, 1, 0), "Serge");
  EXPECT_FALSE(WeaveInUse(Cell(0, 0, 2))) << "one warp only";
  // The lat's flag sends the drop to every warp of it.
  d.LisageWeftChecks[1][1] = 1;
  DropLisageWeave(design, {1, 0, 1}, *twill, "Serge");
  EXPECT_TRUE(WeaveInUse(Cell(1, 0, 1)));
  EXPECT_TRUE(WeaveInUse(Cell(1, 1, 1)));
  // Colours from 32 on never have it.
  d.LisageWeftChecks[40][1] = 1;
  EXPECT_FALSE(LatAllWarps(d, 40, 1));
  // A cell onto itself, or from an empty cell, changes nothing.
  EXPECT_TRUE(CopyLisageCell(design, {0, 1, 2}, {0, 1, 2}).empty());
  EXPECT_TRUE(CopyLisageCell(design, {2, 0, 0}, {0, 1, 2}).empty());
  EXPECT_EQ(Name(0, 1, 2), "Serge");
  const auto moved = CopyLisageCell(design, {0, 1, 2}, {3, 0, 1});
  // Colour 3 has no links and no flag set, so the copy touches its target alone.
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(Name(3, 0, 1), "Serge");
}

TEST_F(LisageEditTest, ResetSolidWeavesAndNames) {
  Cell(2, 1, 1) = Weave({"0101"});
  ResetLisage(d);
  for (int c = 0; c < 4; ++c)
    for (int w = 0; w < 2; ++w)
      for (int l = 0; l < 3; ++l) {
        ASSERT_TRUE(WeaveInUse(Cell(c, w, l)));
        EXPECT_EQ(Cell(c, w, l)->GetWidth(), 1);
        EXPECT_EQ(Cell(c, w, l)->GetByte(0, 0), 255);
      }
  // Warp 2 lies beyond the two in use and keeps a null pointer, so code reading the table must not
  // count on an image there.
  EXPECT_FALSE(Cell(0, 2, 0)) << "only the fabric's warps";
  SetSolidLisageWeave(d, {1, 0, 0}, 0);
  EXPECT_EQ(Cell(1, 0, 0)->GetByte(0, 0), 0);
  EXPECT_EQ(Name(1, 0, 0), "Masse");
  SetSolidLisageWeave(d, {1, 0, 0}, 255);
  EXPECT_EQ(Name(1, 0, 0), "Fond");
  // " Modifiée" once; a new name from the editor wins.
  const std::string once = EditedWeaveName("Satin", "Satin");
  EXPECT_EQ(once, "Satin Modifiée");
  // Feeding the marked name back in shows that the suffix is not added twice.
  EXPECT_EQ(EditedWeaveName(once, once), once);
  EXPECT_EQ(EditedWeaveName("Satin", "Toile"), "Toile");
  // The resulting weave of colour 2 (0-based).
  PutResultingWeave(d, 2, *Weave({"01", "10"}));
  // The name counts colours from 1, so index 2 reads 3. The weave goes to warp 0, lat 0, where a
  // compound colour looks for it.
  EXPECT_EQ(Name(2, 0, 0), "Armure resultante 3");
  EXPECT_TRUE(d.CompoundWeaveColours[2]);
}

TEST_F(LisageEditTest, ColourShadeFlagsAndCheckTables) {
  EXPECT_FALSE(ToggleCellShadeFlag(d, {0, 0, 0})) << "not a colour-shade design";
  d.JacquardFabricKind = 4;
  EXPECT_FALSE(ToggleCellShadeFlag(d, {0, 0, 0})) << "no weave";
  Cell(0, 0, 0) = Weave({"0"});
  // Starts at 1 to show that switching the flag on also sets the cell's shade value back to 0.
  d.LisageShadeValues[0][0][0] = 1;
  ASSERT_TRUE(ToggleCellShadeFlag(d, {0, 0, 0}));
  EXPECT_TRUE(CellShadeFlag(d, {0, 0, 0}));
  EXPECT_EQ(d.LisageShadeValues[0][0][0], 0);
  ToggleCellShadeFlag(d, {0, 0, 0});
  EXPECT_FALSE(CellShadeFlag(d, {0, 0, 0}));
  SetWarpRowCheck(d, 3, 1, true);
  EXPECT_TRUE(WarpRowCheck(d, 3, 1));
  EXPECT_EQ(d.LisageWarpChecks[3][1], 1);
}

TEST_F(LisageEditTest, SwatchesOfTheCompoundList) {
  auto swatches = CompoundSwatchPalette(d);
  ASSERT_EQ(swatches.size(), 4u);
  EXPECT_EQ(swatches[3], RGBColor(3, 3, 3));
  d.JacquardFabricKind = 4;
  EXPECT_TRUE(CompoundSwatchPalette(d).empty()) << "a colour-shade design without its palette";
  // The quad stores blue, green, red, so 10, 20, 30 comes out as RGBColor(30, 20, 10). With a
  // single entry, colour 1 already lies past the palette.
  d.SeparationPalette = {TRGBQuad{10, 20, 30, 0}};
  swatches = CompoundSwatchPalette(d);
  EXPECT_EQ(swatches[0], RGBColor(30, 20, 10));
  EXPECT_EQ(swatches[1], RGBColor(1, 1, 1)) << "past the colour-shade palette: grey";
  d.DesignColourCount = 0;
  EXPECT_TRUE(CompoundSwatchPalette(d).empty());
}

}  // namespace
