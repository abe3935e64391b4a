// The analyser's grid tools on small grids drawn as text ('0' set, '.' empty).
#include "assistants/AnalyseGridEdits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assistants/WeaveAnalysis.h"

namespace {

using TEditRows = std::vector<std::string>;

// The first row gives the width, so rows must not be empty and no row may be longer than the
// first. The first text row is the top of the grid.
void EditGrid(TZDataBitMap& g, const TEditRows& rows) {
  AllocateGrid(g, int(rows[0].size()), int(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) g.Rows()[y][x] = rows[y][x] == '0' ? GridSet : GridEmpty;
}

// The inverse of EditGrid. Whatever is not GridSet reads as '.', so a stray value looks the same
// as an empty cell.
TEditRows EditRows(const TZDataBitMap& g) {
  TEditRows rows;
  for (int y = 0; y < g.Height(); ++y) {
    std::string s;
    for (int x = 0; x < g.Width(); ++x) s += g.Rows()[std::size_t(y)][x] == GridSet ? '0' : '.';
    rows.push_back(s);
  }
  return rows;
}

}  // namespace

// Columns count from 1 at the left and picks from 1 at the bottom, so in the start grid pick 1 is
// the row ".0.". Inserting puts the new lines before the start position; column 4 of a 3-wide grid
// therefore appends.
TEST(AnalyseGridEdits, InsertAndDeleteEndsAndPicksCountPicksFromTheBottom) {
  struct {
    const char* name;
    bool (*edit)(TZDataBitMap&, int, int);
    int start, count;
    TEditRows expected;
  } cases[] = {
      {"insert columns at 2", InsertColumns, 2, 2, {"0..00", "...0."}},
      {"insert columns after the last", InsertColumns, 4, 1, {"000.", ".0.."}},
      {"delete the leftmost end", DeleteColumns, 1, 1, {"00", "0."}},
      {"delete past the right edge", DeleteColumns, 2, 9, {"0", "."}},
      {"insert picks at pick 1", InsertPicks, 1, 1, {"000", ".0.", "..."}},
      {"insert picks above pick 1", InsertPicks, 2, 2, {"000", "...", "...", ".0."}},
      {"delete pick 1", DeletePicks, 1, 1, {"000"}},
      {"delete everything keeps the top pick", DeletePicks, 1, 5, {"000"}},
  };
  for (const auto& c : cases) {
    TZDataBitMap g;
    EditGrid(g, {"000", ".0."});
    // A count that runs past the edge is cut and still succeeds: deleting 9 columns from column 2
    // removes the two that exist.
    EXPECT_TRUE(c.edit(g, c.start, c.count)) << c.name;
    EXPECT_EQ(EditRows(g), c.expected) << c.name;
  }
  // Outside the grid or no count: nothing changes.
  for (auto [start, count] : {std::pair{0, 1}, {5, 1}, {1, 0}, {2, -3}}) {
    TZDataBitMap g;
    EditGrid(g, {"000", ".0."});
    // Start 0 lies before the first line and 5 beyond the append position 4. The other two pairs
    // have a valid start, so there the count alone causes the refusal.
    EXPECT_FALSE(InsertColumns(g, start, count));
    EXPECT_FALSE(DeletePicks(g, start, count));
    EXPECT_EQ(EditRows(g), (TEditRows{"000", ".0."}));
  }
}

TEST(AnalyseGridEdits, ResizesKeepCellsInPlaceAndHeightsAlignOnTheBottom) {
  TZDataBitMap g;
    EditGrid(g, {"0.", ".0"});
  // Width changes at the right edge: the new column is empty and the old cells keep their x.
  ResizeGridWidth(g, 3);
  EXPECT_EQ(EditRows(g), (TEditRows{"0..", ".0."}));
  ResizeGridWidth(g, 1);
  EXPECT_EQ(EditRows(g), (TEditRows{"0", "."}));
  EditGrid(g, {"0.", ".0"});
  // Height changes at the top, so pick 1 stays the bottom row: growing adds an empty row above,
  // and shrinking to 1 keeps ".0".
  ResizeGridHeight(g, 3);
  EXPECT_EQ(EditRows(g), (TEditRows{"..", "0.", ".0"}));
  ResizeGridHeight(g, 1);
  EXPECT_EQ(EditRows(g), (TEditRows{".0"}));
}

TEST(AnalyseGridEdits, PlainTwillAndSatinFills) {
  TZDataBitMap plain;
    EditGrid(plain, {"....", "....", "....", "...."});
  // The bottom-left cell is set, and each row up swaps set and empty.
  FillPlain(plain);
  EXPECT_EQ(EditRows(plain), (TEditRows{".0.0", "0.0.", ".0.0", "0.0."}));

  TZDataBitMap twill;
    EditGrid(twill, {"....", "....", "....", "00.."});
  // The bottom pick is the model. "00.." moves to ".00.", "..00" and then "0..0", where the last
  // set end wraps round to the left.
  FillTwill(twill);
  // Each pick up moves the model one end to the right: a twill rising one end a pick.
  EXPECT_EQ(EditRows(twill), (TEditRows{"0..0", "..00", ".00.", "00.."}));

  TZDataBitMap satin;
    EditGrid(satin, {".....", ".....", ".....", "..0..", "0...."});
  // The two lowest picks give the step: set ends 0 and 2 make a step of 2, so on 5 ends the picks
  // go 0, 2, 4, 1, 3 from the bottom.
  ASSERT_TRUE(FillSatin(satin));
  EXPECT_EQ(EditRows(satin), (TEditRows{"...0.", ".0...", "....0", "..0..", "0...."}));

  TZDataBitMap noStep;
    EditGrid(noStep, {"...", "...", "0.."});
  // The second pick is empty, so there is no step to read. The fill refuses and leaves the grid as
  // it was.
  EXPECT_FALSE(FillSatin(noStep));
  EXPECT_EQ(EditRows(noStep), (TEditRows{"...", "...", "0.."}));
}

TEST(AnalyseGridEdits, ShiftsAreCyclicAndInvertSwapsSetAndEmpty) {
  TZDataBitMap g;
    EditGrid(g, {"0..", ".0."});
  ShiftColumns(g, true);
  EXPECT_EQ(EditRows(g), (TEditRows{".0.", "..0"}));
  // Two shifts back after one forward leave the grid one column left of the start, so the first
  // row's set cell wraps to the right edge.
  ShiftColumns(g, false);
  ShiftColumns(g, false);
  EXPECT_EQ(EditRows(g), (TEditRows{"..0", "0.."}));
  // With two rows a shift either way is a swap, so this checks the wrap but not the direction.
  ShiftRows(g, true);
  EXPECT_EQ(EditRows(g), (TEditRows{"0..", "..0"}));
  InvertGrid(g);
  EXPECT_EQ(EditRows(g), (TEditRows{".00", "00."}));
}

TEST(AnalyseGridEdits, SelectionsAreNormalisedAndClippedAndPastesTile) {
  // Drawn from bottom right to top left. Swapping the corners gives 1,0 to 4,3, and the inclusive
  // far corner is then cut to the last column 2 and row 1.
  TRect r{4, 3, 1, 0};
  ASSERT_TRUE(ClipSelectionRect(r, 3, 2));
  EXPECT_EQ(r, (TRect{1, 0, 2, 1}));
  TRect beyond{3, 0, 5, 1};
  EXPECT_FALSE(ClipSelectionRect(beyond, 3, 2));

  TZDataBitMap source;
    EditGrid(source, {"0.", ".."});
  TZDataBitMap clip;
  // Both corners are included, so this copies two columns and one row.
  CopyGridRect(source, TRect{0, 0, 1, 0}, clip);
  EXPECT_EQ(EditRows(clip), (TEditRows{"0."}));
  TZDataBitMap g;
    EditGrid(g, {".......", "......."});
  // The tiling starts at the corner of the paste area and not at the grid's: from column 1 the
  // clip's set cell falls on columns 1, 3 and 5.
  PasteTiled(g, 1, 0, 6, 2, clip);
  EXPECT_EQ(EditRows(g), (TEditRows{".0.0.0.", ".0.0.0."}));
  // Past the grid: cut.
  TZDataBitMap one;
  EditGrid(one, {"0"});
  PasteTiled(g, 6, 1, 4, 4, one);
  EXPECT_EQ(EditRows(g), (TEditRows{".0.0.0.", ".0.0.00"}));
}
