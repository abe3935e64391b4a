/*
 * Checks how a layer turns letter sequences and weaves into one repeat. The sequences say which
 * warp or weft each thread belongs to, the weaves' sizes then fix the size of the result, and the
 * finished picture can be cropped to its smallest repeat or tiled. Refusals are observed through a
 * scripted user interface that collects the messages.
 */
#include "jacquard/WeaveLayer.h"

#include <gtest/gtest.h>

#include "JacquardFixture.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

TEST(Sequence, AnalyseListsLettersInLetterOrderWithTheirCounts) {
  TSequence s;
  ASSERT_TRUE(s.Analyse("BAB"));
  EXPECT_EQ(s.GetDistinctCount(), 2);
  EXPECT_EQ(s.DistinctLetters[0], 0);
  EXPECT_EQ(s.DistinctCounts[0], 1);
  // The text starts with B, yet A comes first in the list: the order is by letter, not by
  // appearance. Positions keeps the order of the text.
  EXPECT_EQ(s.DistinctLetters[1], 1);
  EXPECT_EQ(s.DistinctCounts[1], 2);
  EXPECT_EQ((std::vector<int>{s.Positions[0], s.Positions[1], s.Positions[2]}), (std::vector<int>{1, 0, 1}));
  TSequence lower, upper;
  lower.Analyse("ab");
  upper.Analyse("AB");
  EXPECT_EQ(lower.Positions, upper.Positions);
  EXPECT_EQ(lower.DistinctCounts, upper.DistinctCounts);
}

TEST(Sequence, ATextLongerThanFiftyLettersIsRefused) {
  TScopedScriptedUI ui;
  TSequence s;
  ASSERT_TRUE(s.Analyse(std::string(50, 'A')));
  EXPECT_FALSE(s.Analyse(std::string(51, 'B')));
  EXPECT_EQ(ui.Messages.size(), 1u);
  // The refusal comes before anything is overwritten, so Length and Positions still describe the
  // fifty A's.
  EXPECT_EQ(s.Length, 50) << "the last sequence stays";
  EXPECT_EQ(s.Positions[0], 0);
  TWeaveLayer layer;
  EXPECT_FALSE(layer.SetSequences("AB", std::string(51, 'A')));
  EXPECT_EQ(ui.Messages.size(), 2u);
}

// A result of w x h whose cell (x, pick y from the bottom) is f(x, y).
template <class F>
std::unique_ptr<TZDataBitMap> Result(int w, int h, F f) {
  auto m = std::make_unique<TZDataBitMap>();
  m->AllocateInMemory(w, h, pf8bit, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m->SetByte(x, h - 1 - y, std::uint8_t(f(x, y)));
  return m;
}

TEST(WeaveLayer, CropKeepsTheSmallestRepeatOfRowsAndColumns) {
  struct TCase {
    const char* Name;
    std::function<int(int, int)> Cell;
    int Width, Height;
  };
  // In the second case even rows repeat every 2 columns and odd rows every 3, so the width is
  // their least common multiple, 6. In the third one differing column at the very end rules out
  // any shorter width, while the equal rows still shrink to 1.
  const TCase cases[] = {
      {"alternating rows repeating every 4 picks", [](int x, int y) { return (x + (y % 4 == 3)) % 2 ? 255 : 0; }, 2, 4},
      {"rows of periods 2 and 3", [](int x, int y) { return y % 2 ? x % 3 : x % 2; }, 6, 2},
      {"no horizontal repeat", [](int x, int y) { return x == 499 ? 1 : 0; }, 500, 1},
  };
  for (const auto& c : cases) {
    auto result = Result(500, 500, c.Cell);
    TZDataBitMap& m = *result;
    TWeaveLayer::CropToRepeat(m);
    EXPECT_EQ(m.Width(), c.Width) << c.Name;
    EXPECT_EQ(m.Height(), c.Height) << c.Name;
    // The size alone is not enough: the block kept must be the one at the bottom left, or the
    // weave would start at another thread.
    for (int y = 0; y < m.Height(); ++y)
      for (int x = 0; x < m.Width(); ++x)
        ASSERT_EQ(m.GetByte(x, m.Height() - 1 - y), c.Cell(x, y)) << c.Name << ": the block of end 1 and pick 1";
  }
}

TEST(WeaveLayer, TileRepeatsTheResultAcrossAndUp) {
  auto result = Result(2, 4, [](int x, int y) { return x + 2 * y; });
  TZDataBitMap& m = *result;
  TWeaveLayer::TileResult(m, 3);
  ASSERT_EQ(m.Width(), 6);
  ASSERT_EQ(m.Height(), 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(m.GetByte(x, 11 - y), x % 2 + 2 * (y % 4));
}

TEST(WeaveLayer, PaletteTakesTheYarnColoursAsBlueGreenRed) {
  TWeaveLayer layer;
  layer.SetWarpColor(0, 255);
  layer.SetWeftColor(2, RGBColor(1, 2, 3));
  layer.BuildPalette();
  // A colour of 255 is pure red, since red sits in the low byte, while the palette entry runs
  // blue, green, red.
  EXPECT_EQ(layer.Palette[0], (TPalEntry{0, 0, 255, 0}));
  // Weft colours follow the 16 warp entries, so weft 2 lands at 16 + 2 = 18.
  EXPECT_EQ(layer.Palette[18], (TPalEntry{3, 2, 1, 0}));
  EXPECT_EQ(layer.Palette[40], (TPalEntry{}));
}

// Warps A and B alternate; A's weave is 7 wide and B's 50: the two come round
// together after 350 ends of each, 700 in all, more than the old 500.
TEST(WeaveLayer, ACompoundRepeatOfSevenHundredIsComposedWhole) {
  TScopedScriptedUI ui;
  TDM dm(std::make_unique<TFabricDocument>(7));
  TJacquardDesign design(dm);
  auto& d = dm.Doc();
  d.JacquardFabricKind = 1;
  d.JacquardWarpLayers = 2;
  Design(d, 4, 2, 1, {0}, {0, 1});
  const std::string a = "0110111";
  std::string b(50, '1');
  b[49] = '0';
  d.JacquardCellWeaves[0][0][0] = Weave({a});
  d.JacquardCellWeaves[0][1][0] = Weave({b});
  ASSERT_TRUE(design.ComposeColourWeave(0));
  const TDibImage& w = *design.ColourWeaves[0];
  ASSERT_EQ(w.GetWidth(), 700);
  ASSERT_EQ(w.GetHeight(), 1);
  for (int x = 0; x < 700; ++x) {
    // Even ends take from a and odd ends from b, each counting only its own: end 99 is number 49
    // of warp B and meets the '0' there.
    const char cell = x % 2 == 0 ? a[std::size_t((x / 2) % 7)] : b[std::size_t((x / 2) % 50)];
    ASSERT_EQ(w.GetByte(x, 0), cell == '0' ? 0 : 255) << x;
  }
  EXPECT_TRUE(ui.Messages.empty());
}

TEST(WeaveLayer, ARepeatPastTheLimitIsRefused) {
  TScopedScriptedUI ui;
  TWeaveLayer layer;
  ASSERT_TRUE(layer.SetSequences("AB", "A"));
  auto weave = [](int w) {
    auto m = std::make_shared<TZDataBitMap>();
    m->AllocateInMemory(w, 1, pf8bit, false);
    m->FillBytes(0);
    return m;
  };
  layer.SetWeave(0, 0, weave(251));
  layer.SetWeave(1, 0, weave(257));
  // 251 and 257 share no factor, so the warps meet only after 64,507 ends each, 129,014 in all.
  EXPECT_FALSE(layer.ComputeResultSize()) << "2 x 251 x 257 ends";
  EXPECT_EQ(ui.Messages.size(), 1u);
  layer.SetWeave(1, 0, weave(2));
  EXPECT_TRUE(layer.ComputeResultSize());
  // Widths 251 and 2 come round together after 502 ends, and the two warps double that to 1004.
  // The layer recovers from a refusal as soon as its weaves allow it.
  EXPECT_EQ(layer.ResultWidth, 2 * 502);
}

}  // namespace
