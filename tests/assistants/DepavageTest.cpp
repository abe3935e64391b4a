// The converter's samples, matching, cleaning, reduction and thumbnails.
#include "assistants/Depavage.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"

namespace {

// Rows from the top, '0' raised (0), anything else 255.
TCellMap Cells(const std::vector<std::string>& rows) {
  // The first row sets the width; a shorter row would be read past its end, so rows must have
  // equal length.
  TCellMap m(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < m.Height; ++y)
    for (int x = 0; x < m.Width; ++x) m.At(x, y) = rows[std::size_t(y)][std::size_t(x)] == '0' ? 0 : 255;
  return m;
}

// Weave w tiled over w x h from the bottom-left corner.
TCellMap Tiled(const TCellMap& b, int w, int h) {
  // The row is counted from the bottom in both maps. With h 10 and a weave 4 high, the top row is
  // 9 above the bottom, 9 % 4 is 1, and so it takes weave row 4 - 1 - 1 = 2.
  TCellMap m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.At(x, y) = b.At(x % b.Width, b.Height - 1 - ((h - 1 - y) % b.Height));
  return m;
}

// Prints the last digit of each cell, so 255 reads as 5 and small design values read as
// themselves.
std::string Row(const TCellMap& m, int y) {
  std::string s;
  for (int x = 0; x < m.Width; ++x) s += char('0' + m.At(x, y) % 10);
  return s;
}

const TCellMap Twill4 = Cells({"0111", "1011", "1101", "1110"});
const TCellMap Plain = Cells({"01", "10"});

}  // namespace

TEST(Depavage, SelectionSnapsToWholeCellsInsideThePicture) {
  struct Case {
    double x1, y1, x2, y2;
    TSampleRect expected;
  } cases[] = {
      {2.4, 3.7, 5.2, 6.05, {2, 3, 5, 5}},  // 5.2 + 0.9 is 6.1: cells 2..5
      {2.4, 3.7, 5.05, 6.2, {2, 3, 4, 6}},
      {-3, -1, 50, 60, {0, 0, 19, 9}},
      {7.5, 2, 3.5, 1, {3, 1, 7, 1}},       // drawn from right to left
      {25, 12, 30, 15, {19, 9, 19, 9}},     // past the picture: the last cell
  };
  for (const auto& c : cases) {
    double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    // The corners are passed as variables because SnapSelection moves them to the snapped edges.
    // The far edge is rounded down after adding 0.9: 6.05 becomes 6.95, then 6, so the last cell
    // is 5, while 6.2 becomes 7.1, then 7, and the last cell is 6.
    const TSampleRect r = SnapSelection(x1, y1, x2, y2, 20, 10);
    EXPECT_EQ(r, c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_EQ(x1, r.Left);
    // Right and Bottom are the last cells included, so the far edges lie one further on.
    EXPECT_EQ(x2, r.Right + 1);
    EXPECT_EQ(y2, r.Bottom + 1);
  }
}

TEST(Depavage, ASampleBecomesItsSmallestRepeatInThePicturesPhase) {
  // The height 10 is no multiple of 4, so a phase counted from the top instead of the bottom would
  // show.
  const TCellMap picture = Tiled(Twill4, 16, 10);
  for (TSampleRect r : {TSampleRect{5, 2, 12, 9}, TSampleRect{0, 0, 7, 7}, TSampleRect{3, 1, 10, 6}}) {
    // The samples start at different columns and rows, and the last is only 6 rows high, yet each
    // gives the same weave because the repeat is turned back to the picture's phase.
    const TCellMap b = BasicWeaveFromSample(picture, r);
    EXPECT_EQ(b, Twill4) << r.Left << "," << r.Top << ": tiling it gives the picture back";
  }
  // A sample at column 5 of the 4-end weave, as cut, is the weave turned left by one end.
  const TCellMap cut = Cells({"1011", "1101", "1110", "0111"});
  EXPECT_EQ(Row(BasicWeaveFromSample(Tiled(Twill4, 16, 8), {5, 0, 8, 3}), 0), Row(Twill4, 0));
  // The picture's last column is 15, so a right edge at 20 gives an empty map and not a cut
  // sample.
  EXPECT_EQ(BasicWeaveFromSample(picture, {14, 0, 20, 3}), TCellMap()) << "past the picture";
  (void)cut;
}

TEST(Depavage, WindowsOfTheThresholdFindEachWeavesAreaAndTheLargerWeaveWins) {
  // Left half twill, right half plain, 16 x 8.
  TCellMap picture = Tiled(Twill4, 16, 8);
  const TCellMap plain = Tiled(Plain, 16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) picture.At(x, y) = plain.At(x, y);
  const std::vector<TCellMap> weaves = {Twill4, Plain};
  const auto order = SortWeavesByArea(weaves);
  // The order lists weave indices by growing area: Plain with 4 cells, then Twill4 with 16. Later
  // weaves write over earlier ones, which is how the larger one wins.
  EXPECT_EQ(order, (std::vector<int>{1, 0}));
  const TCellMap design = ConvertWeavePicture(picture, weaves, order, 3, false);
  // Design values are the weave index plus 1, which leaves 0 for cells that no weave matched.
  EXPECT_EQ(Row(design, 3), "1111111122222222");
  // Raw: every cell that agrees with the tiled weave, the twill written last.
  const TCellMap raw = ConvertWeavePicture(picture, weaves, order, 3, true);
  EXPECT_EQ(raw.At(0, 7), 1);
  // This cell lies in the plain half, but without windows a chance agreement with the tiled twill
  // is enough for the twill to take it.
  EXPECT_EQ(raw.At(9, 0), plain.At(9, 0) == Tiled(Twill4, 16, 8).At(9, 0) ? 1 : 2);
  // An area that no weave matches stays 0 and goes to weave 2 once the background is removed.
  TCellMap odd = picture;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 3; ++x) odd.At(x, y) = 255;
  TCellMap d = ConvertWeavePicture(odd, weaves, order, 3, false);
  EXPECT_EQ(d.At(1, 4), 0);
  std::vector<TColor> palette = {RGBColor(255, 255, 255), RGBColor(255, 0, 0), RGBColor(0, 255, 0)};
  // The last argument is the weave for unmatched cells, counted from 1. The white first palette
  // entry goes, so the values drop by one: an unmatched cell becomes 1 and the twill's 1 becomes
  // 0.
  RemoveDesignBackground(d, palette, 2);
  EXPECT_EQ(d.At(1, 4), 1);
  EXPECT_EQ(d.At(5, 4), 0);
  EXPECT_EQ(palette, (std::vector<TColor>{RGBColor(255, 0, 0), RGBColor(0, 255, 0)}));
}

TEST(Depavage, WindowSizeIsTheThresholdOrTheWeavePlusOne) {
  // One wrong cell: a window around it fails, so the cells that only such windows reach stay 0.
  const TCellMap b8 = Cells({"01111111", "10111111", "11011111", "11101111", "11110111", "11111011", "11111101", "11111110"});
  // The window's side is one more than the smaller of the threshold 3 and the weave's size: 3 + 1
  // for the 8-end weave, 2 + 1 for Plain.
  for (auto [weave, side] : {std::pair{b8, 4}, std::pair{Plain, 3}}) {
    TCellMap picture = Tiled(weave, 24, 24);
    // The exclusive or turns 0 into 255 and 255 into 0, so the cell is wrong whatever the weave
    // has there.
    picture.At(12, 12) ^= 255;
    const TCellMap d = ConvertWeavePicture(picture, {weave}, {0}, 3, false);
    int unmatched = 0;
    for (auto v : d.Cells) unmatched += v == 0;
    EXPECT_EQ(unmatched, 1) << "every other cell lies in a good window of side " << side;
    EXPECT_EQ(d.At(12, 12), 0);
    // A window starting on the wrong cell ends here, but one starting a column later also covers
    // this cell and matches.
    EXPECT_EQ(d.At(12 + side - 1, 12), 1);
  }
}

TEST(Depavage, IsolatedSquaresTakeTheColourAroundThem) {
  const std::vector<TColor> palette = {RGBColor(255, 255, 255), RGBColor(200, 0, 0), RGBColor(0, 0, 200)};
  TCellMap d(10, 10, 1);
  d.At(4, 4) = 2;
  CleanIsolatedSquares(d, palette, 1);
  EXPECT_EQ(d.At(4, 4), 1);
  // A 2 x 2 block goes at size 2; the same block on the edge of a large area of its value stays.
  for (bool joined : {false, true}) {
    TCellMap m(12, 12, 1);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        if ((x >= 4 && x < 6 && y >= 4 && y < 6) || (joined && x >= 6)) m.At(x, y) = 2;
    CleanIsolatedSquares(m, palette, 2);
    // When joined, the block is the left edge of an area 6 columns wide and must survive; alone it
    // must vanish.
    EXPECT_EQ(m.At(4, 4) == 1 && m.At(5, 5) == 1, !joined) << joined;
    // The cell beside the block keeps its value in both cases, so the 2s have not spread.
    EXPECT_EQ(m.At(3, 4), 1);
    if (joined) {
      EXPECT_EQ(m.At(8, 8), 2);
    }
  }
}

TEST(Depavage, ReductionTakesEachBlocksMostFrequentValue) {
  TCellMap d(4, 2, 0);
  // The rows are 1 1 2 3 and 1 2 3 2, so the left block holds three 1s and one 2.
  d.Cells = {1, 1, 2, 3, 1, 2, 3, 2};
  const TCellMap r = ReduceDesignByBlocks(d, 2, 2);
  ASSERT_EQ(r.Width, 2);
  ASSERT_EQ(r.Height, 1);
  EXPECT_EQ(r.At(0, 0), 1);
  EXPECT_EQ(r.At(1, 0), 2) << "two 2s and two 3s: the smaller";
  EXPECT_EQ(ReduceDesignByBlocks(TCellMap(120, 4), 2, 1).Width, 60);
  EXPECT_EQ(ReduceDesignByBlocks(d, 1, 1), d);
}

TEST(Depavage, PeriodsOfTheFabricAndTheWeavePicture) {
  const std::uint8_t s[] = {0, 1, 0, 1, 0, 1, 2};
  // The first 6 values repeat 0, 1. The seventh breaks the pattern, so the period is then the
  // whole length.
  EXPECT_EQ(SmallestSequencePeriod(s, 6), 2);
  EXPECT_EQ(SmallestSequencePeriod(s, 7), 7);
  EXPECT_EQ(SmallestSequencePeriod(s, 1), 1);
  TFabricDocument d;
  d.DraftingRepeat = 3;
  d.PegPlanPicks = 2;
  d.WeaveMatrix = {{0, 1, 1}, {1, 0, 0}};
  const TCellMap m = WeavePictureOfFabric(d);
  // A nonzero matrix entry becomes 255, which Row prints as 5.
  EXPECT_EQ(Row(m, 1), "055") << "pick 1 is the bottom row";
  EXPECT_EQ(Row(m, 0), "500");
}

TEST(Depavage, BandedResamplingDoesNotDependOnTheBandCount) {
  TBitmap32 src;
  src.Width = 37;
  src.Height = 29;
  // The multiplication scatters the colours so that neighbouring pixels differ and a seam between
  // bands would change the result. The shift clears the top byte, which the mask then fills.
  for (int i = 0; i < 37 * 29; ++i) src.Pixels.push_back(0xFF000000u | std::uint32_t(i * 2654435761u >> 8));
  for (bool hq : {true, false}) {
    // The 23 target rows do not divide evenly into 7 bands, so uneven bands are covered too.
    TBitmap32 one{17, 23, {}}, many{17, 23, {}};
    ResampleBitmap32Banded(src, one, hq, 1);
    ResampleBitmap32Banded(src, many, hq, 7);
    EXPECT_EQ(one.Pixels, many.Pixels) << hq;
  }
  const TBitmap32 thumb = WeaveThumbnail(TCellMap(24, 12, 0), 4);
  EXPECT_EQ(thumb.Height, 80);
  EXPECT_EQ(thumb.Width, 160);
  const TBitmap32 small = WeaveThumbnail(Plain, 4);
  EXPECT_EQ(small.Width, 16) << "kept as drawn when smaller";
  // Two ends on 16 pixels make 8 pixels a cell, so x 12 and y 9 fall in the second end of the
  // second row, which is raised in Plain.
  EXPECT_EQ(small.Pixels[std::size_t(9 * 16 + 12)], 0xFFFF0000u) << "a raised cell is red";
}

TEST(Depavage, ImportMakesAComplexDesignWithEachWeaveAsItsColoursWeave) {
  TDM dm(std::make_unique<TFabricDocument>(7));
  TCellMap design(6, 4, 1);
  design.At(0, 0) = 0;
  // Weaves and colours go by the design value: 0 takes Twill4 and 1 takes Plain. The single 0 set
  // above makes both values occur.
  ImportDesignIntoFabric(dm, design, std::vector<TColor>{RGBColor(255, 0, 0), RGBColor(0, 255, 0)}, {Twill4, Plain});
  const auto& d = dm.Doc();
  EXPECT_EQ(d.JacquardFabricKind, 1);
  EXPECT_EQ(d.DesignColourCount, 2);
  EXPECT_EQ(d.DesignImage->GetByte(0, 0), 0);
  EXPECT_EQ(d.DesignImage->GetByte(3, 2), 1);
  // An assertion, since the next line follows this pointer.
  ASSERT_TRUE(d.JacquardCellWeaves[1][0][0]);
  EXPECT_EQ(d.JacquardCellWeaves[1][0][0]->GetWidth(), 2);
  EXPECT_EQ(d.JacquardCellWeaves[0][0][0]->GetByte(1, 0), 255);
  EXPECT_TRUE(d.CompoundWeaveColours[1]);
}
