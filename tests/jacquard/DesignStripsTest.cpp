/*
 * Checks the strips and usage maps derived from a design image, and the expansion of a motif into
 * its repeat. The strip tests build a design in the document, run the builders on dm and read the
 * resulting maps and number lists back from d. BuildColourUsageMaps is run before
 * BuildDesignStrips where both are used. ExpandDesignRepeat rewrites the motif it is given, so
 * each case there starts from a fresh one.
 */
#include "jacquard/DesignStrips.h"

#include <gtest/gtest.h>

#include "JacquardFixture.h"

namespace {

using namespace jacfix;

struct DesignStripsTest : ::testing::Test {
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();
};

TEST_F(DesignStripsTest, LinesUsingTheSameColoursShareTheirPatternNumber) {
  Design(d, 3, 3, 3);
  // Lines 0 and 2 use colours 0 and 1, line 1 colour 2.
  for (int x = 0; x < 3; ++x) {
    // The two lines hold the same colours in different places, 1 0 0 and 0 0 1, so only the set of
    // colours can make them match.
    SetCell(d, x, 0, x == 0 ? 1 : 0);
    SetCell(d, x, 1, 2);
    SetCell(d, x, 2, x == 2 ? 1 : 0);
  }
  BuildColourUsageMaps(dm);
  ASSERT_TRUE(d.WeftColourUsageMap && d.WarpColourUsageMap);
  // Colours laid out in reverse: colour k in column 2 - k, unused cells 3.
  const TZDataBitMap& weft = *d.WeftColourUsageMap;
  EXPECT_EQ((std::vector<int>{weft.GetByte(0, 2), weft.GetByte(1, 2), weft.GetByte(2, 2)}), (std::vector<int>{3, 1, 0}));
  EXPECT_EQ((std::vector<int>{weft.GetByte(0, 1), weft.GetByte(1, 1), weft.GetByte(2, 1)}), (std::vector<int>{2, 3, 3}));
  EXPECT_EQ(d.DesignPickPatternNumbers, (std::vector<std::int32_t>{0, 1, 0}));
  EXPECT_EQ(weft.GetPalette()[3], (TPalEntry{191, 191, 191, 0}));
  // Ends 0 and 2 both use all three colours, end 1 only 0 and 2.
  EXPECT_EQ(d.DesignEndPatternNumbers, (std::vector<std::int32_t>{0, 1, 0}));
}

TEST_F(DesignStripsTest, ALargePaletteGetsOnePixelUsageStrips) {
  Design(d, 4, 2, 254);
  BuildColourUsageMaps(dm);
  EXPECT_EQ(d.WarpColourUsageMap->Height(), 1);
  EXPECT_EQ(d.WeftColourUsageMap->Width(), 1);
  EXPECT_EQ(d.DesignPickPatternNumbers, (std::vector<std::int32_t>{0, 0}));
}

TEST_F(DesignStripsTest, NewStripsCarryTheirLatsWarpsAndMarks) {
  Design(d, 3, 2, 2);
  InitDesignStripsMultiColour(dm);
  const std::uint8_t row[12] = {200, 201, 202, 203, 255, 255, 255, 255, 255, 255, 230, 230};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d.DesignPickStrip->GetByte(i, 1), row[i]) << i;
  EXPECT_EQ(d.DesignEndStrip->GetByte(2, 1), 101);
  EXPECT_EQ(d.DesignEndStrip->GetByte(2, 2), 255);
  EXPECT_EQ(d.LatTable[0], (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(d.DesignPickStrip->GetPalette()[253], (TPalEntry{0, 0, 255, 0}));
  d.JacquardWeftLayers = 2;
  d.LatFlags[1] = 1;
  BuildColourUsageMaps(dm);
  BuildDesignStrips(dm);
  // With two weft layers and lat 1 flagged, 200 is the only lat left, while the marks in the last
  // two columns stay.
  const std::uint8_t flagged[12] = {200, 255, 255, 255, 255, 255, 255, 255, 255, 255, 230, 230};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d.DesignPickStrip->GetByte(i, 0), flagged[i]) << i;
}

TEST_F(DesignStripsTest, RepeatExpansionPlacesEveryMotif) {
  // A 3 x 3 motif with distinct cells v = 10 * row + column (rows from the top).
  auto motif = [&] {
    // The value tells where a cell came from: 12 is row 1, column 2.
    auto m = Map8(3, 3, 256, 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) m->SetByte(x, y, std::uint8_t(10 * y + x));
    return m;
  };
  {
    auto m = motif();
    ExpandDesignRepeat(dm, *m, {0, 1, 0});
    EXPECT_EQ(m->Width(), 3);
    EXPECT_EQ(m->GetByte(2, 1), 12) << "a straight repeat without mirror is unchanged";
  }
  {
    auto m = motif();
    ExpandDesignRepeat(dm, *m, {1, 3, 0});
    ASSERT_EQ(m->Width(), 18) << "odd steps double the blocks: 6 motifs";
    ASSERT_EQ(m->Height(), 3);
    // Block b starts b rows lower and wraps within the motif's height: in block 2, motif row 0 is
    // at row 2 and row 1 at row 0.
    for (int b = 0; b < 6; ++b)
      for (int i = 0; i < 3; ++i) EXPECT_EQ(m->GetByte(3 * b, (b + i) % 3), 10 * i) << "block " << b << " dropped by " << b;
    EXPECT_EQ(d.DesignColourCount, 256);
  }
  {
    auto m = motif();
    ExpandDesignRepeat(dm, *m, {0, 1, 3});
    ASSERT_EQ(m->Width(), 6);
    ASSERT_EQ(m->Height(), 6);
    EXPECT_EQ(m->GetByte(5, 0), 0) << "mirrored across the width";
    EXPECT_EQ(m->GetByte(0, 5), 0) << "turned upside down below";
    // Both mirrorings together bring the motif's last corner, 22, to the centre, where the four
    // copies meet.
    EXPECT_EQ(m->GetByte(3, 3), 22);
  }
  {
    auto m = motif();
    ExpandDesignRepeat(dm, *m, {2, 2, 0});
    ASSERT_EQ(m->Height(), 6);
    // The halves are whole-number divisions, so 3 / 2 gives 1, and the motif's first cell is found
    // at column 1 of row 3.
    EXPECT_EQ(m->GetByte((0 + 1) % 3, 3), 0) << "the second block row shifted by 3 x 1 / 2 = 1 column";
  }
}

}  // namespace
