#include "jacquard/CardViews.h"

#include <gtest/gtest.h>

#include "JacquardFixture.h"

namespace {

using namespace jacfix;

std::uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }

// A 4 x 3 card: warp colours 0-15 in entries 0-15 as (i * 10, 0, 0), weft
// colours as (0, i * 10, 0) in 16-31, red warp-up points (34), white weft-up.
struct CardViewsTest : ::testing::Test {
  TFabricDocument d;
  void SetUp() override {
    TPalArray pal(256);
    for (int i = 0; i < 256; ++i) pal[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    for (int i = 0; i < 16; ++i) {
      pal[std::size_t(i)] = TPalEntry{0, 0, std::uint8_t(i * 10), 0};
      pal[std::size_t(16 + i)] = TPalEntry{0, std::uint8_t(i * 10), 0, 0};
    }
    pal[34] = TPalEntry{0, 0, 255, 0};
    auto map = [&](int w, int h, std::uint8_t fill) {
      auto m = std::make_shared<TZDataBitMap>();
      m->AllocateInMemory(w, h, pf8bit, false, pal);
      m->FillBytes(fill);
      return m;
    };
    d.FinalWeaveMap = map(4, 3, CardWeftUp);
    d.FinalWeavePickStrip = map(9, 3, 255);
    d.FinalWeaveEndStrip = map(4, 4, 255);
    for (int e = 0; e < 4; ++e) {
      d.FinalWeaveEndStrip->SetByte(e, 0, 0);
      d.FinalWeaveEndStrip->SetByte(e, 1, 0);
    }
    for (int p = 0; p < 3; ++p) d.FinalWeavePickStrip->SetByte(0, 2 - p, 16), d.FinalWeavePickStrip->SetByte(1, 2 - p, 16);
  }
  void SetCard(int e, int p, std::uint8_t v) { d.FinalWeaveMap->SetByte(e, d.FinalWeaveMap->Height() - 1 - p, v); }
};

TEST_F(CardViewsTest, CellColoursInPlainYarnAndBlendedModes) {
  SetCard(1, 0, CardWarpUp);
  d.FinalWeaveEndStrip->SetByte(1, 0, 2);        // end 1 weaves warp colour 2
  d.FinalWeavePickStrip->SetByte(0, 2 - 2, 17);  // pick 2 weaves weft colour 1
  auto preview = Map8(4, 3, 4, 0);               // grey palette: entry 3 is (3, 3, 3)
  preview->SetByte(1, 2, 3);
  d.FinalDesignPreview = preview;
  struct {
    TCardLook look;
    int end, pick;
    std::uint32_t expected;
  } cases[] = {
      {{false, false, 128}, 1, 0, Rgb(255, 0, 0)},   // plain: the card palette's warp-up red
      {{false, false, 128}, 0, 0, Rgb(255, 255, 255)},
      {{true, false, 128}, 1, 0, Rgb(20, 0, 0)},      // yarn: warp colour 2 of the end
      {{true, false, 128}, 0, 2, Rgb(0, 10, 0)},      // yarn: weft colour 1 of the pick
      {{false, true, 0}, 1, 0, Rgb(3, 3, 3)},         // opacity 0: the design alone
      {{false, true, 255}, 1, 0, Rgb(255, 0, 0)},     // opacity 255: the card alone
      // 128: w = 129 * 255 / 256 = 128; red 255 * 128 / 255 + 3 * 127 / 255 = 129.5 -> 129
      {{false, true, 128}, 1, 0, Rgb((255 * 128 + 3 * 127) / 255, (0 + 3 * 127) / 255, (3 * 127) / 255)},
      // yarn colours blended: warp colour 2 of the end over the design, a weft colour over black
      {{true, true, 128}, 1, 0, Rgb((20 * 128 + 3 * 127) / 255, (3 * 127) / 255, (3 * 127) / 255)},
      {{true, true, 128}, 0, 2, Rgb(0, (10 * 128 + 0) / 255, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CardCellArgb(d, c.look, c.end, c.pick), c.expected) << c.end << "," << c.pick << " o" << c.look.Opacity;
    // The painted view agrees with the single cell.
    std::vector<std::uint32_t> px(12);
    PaintCardCells(d, c.look, 0, 0, TArgbRows{px.data(), 4, 4, 3});
    EXPECT_EQ(px[std::size_t((2 - c.pick) * 4 + c.end)], c.expected);
  }
  // A 24-bit preview gives its own red, green and blue.
  auto rgb = std::make_shared<TZDataBitMap>();
  rgb->AllocateInMemory(4, 3, pf24bit, false);
  rgb->FillBytes(0);
  std::uint8_t* p = rgb->Row0() + 2 * rgb->Stride() + 3;  // end 1, pick 0
  p[0] = 30, p[1] = 20, p[2] = 10;                        // blue, green, red
  d.FinalDesignPreview = rgb;
  EXPECT_EQ(CardCellArgb(d, {false, true, 0}, 1, 0), Rgb(10, 20, 30));
  std::vector<std::uint32_t> px(12);
  PaintCardCells(d, {false, true, 0}, 0, 0, TArgbRows{px.data(), 4, 4, 3});
  EXPECT_EQ(px[2 * 4 + 1], Rgb(10, 20, 30));
}

TEST(CardBlendTest, EveryChannelPairAtEveryOpacityIsTheRoundedDownDivision) {
  // Red, green and blue go through different words of the packed arithmetic:
  // each gets the pair (a, b) in its own place, the other two a fixed pair.
  for (int m = 0; m < 256; ++m) {
    const int w = ((m + 1) * 255) / 256;
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b) {
        const int v = (a * w + b * (255 - w)) / 255, u = (255 * w + 7 * (255 - w)) / 255;
        const std::uint32_t got = BlendOverDesign(Rgb(a, 255, a), Rgb(b, 7, b), m);
        const std::uint32_t green = BlendOverDesign(Rgb(255, a, 7), Rgb(7, b, 255), m);
        if (got != Rgb(v, u, v) || (green >> 8 & 0xFF) != std::uint32_t(v)) {
          FAIL() << "m " << m << " a " << a << " b " << b;
        }
      }
  }
}

TEST_F(CardViewsTest, CorrectionsWriteWarpUpAndWeftUpOnTheCardOnly) {
  EXPECT_TRUE(PressCard(d, 2, 1, true));
  EXPECT_EQ(Card(d, 2, 1), CardWarpUp);
  EXPECT_TRUE(PressCard(d, 2, 1, false));
  EXPECT_EQ(Card(d, 2, 1), CardWeftUp);
  EXPECT_FALSE(PressCard(d, 4, 0, true));
  EXPECT_FALSE(PressCard(d, 0, -1, true));
}

TEST_F(CardViewsTest, PickStripEditsRepeatUpwardsAndRespectLockedWefts) {
  d.FinalWeavePickStrip = Map8(9, 6, 256, 255);
  for (int p = 0; p < 6; ++p) {
    d.FinalWeavePickStrip->SetByte(0, 5 - p, 16), d.FinalWeavePickStrip->SetByte(1, 5 - p, 16);
    d.FinalWeavePickStrip->SetByte(5, 5 - p, std::uint8_t(230 + p));
  }
  TCardStripInput in;
  // Ctrl at pick 1 of the density column: picks 0 and 1 repeat upwards.
  EXPECT_EQ(PressPickStrip(d, in, 5, 1, true), TStripPress::Changed);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(PickStrip(d, p, 5), 230 + p % 2) << p;
  // The regulator toggles and says so; the status reads it.
  EXPECT_EQ(PressPickStrip(d, in, 3, 2, false), TStripPress::RegulatorChanged);
  EXPECT_EQ(PickStrip(d, 2, 3), 32);
  EXPECT_EQ(PickStripStatusText(d, 3, 2), "Duite : 3 regulateur actif");
  PressPickStrip(d, in, 3, 2, false);
  EXPECT_EQ(PickStrip(d, 2, 3), 255);
  // A locked weft stays; another takes the current weft colour.
  in.WeftColour = 3;
  in.WeftLocks[0] = true;
  EXPECT_EQ(PressPickStrip(d, in, 0, 4, false), TStripPress::None);
  EXPECT_EQ(PickStrip(d, 4, 0), 16);
  in.WeftLocks[0] = false;
  EXPECT_EQ(PressPickStrip(d, in, 1, 4, false), TStripPress::Changed);
  EXPECT_EQ(PickStrip(d, 4, 0), 19);
  EXPECT_EQ(PickStrip(d, 4, 1), 19);
  EXPECT_EQ(PickStripStatusText(d, 0, 4), "Duite : 5 lat 4");
  // Towel columns only in towel mode.
  EXPECT_EQ(PressPickStrip(d, in, 9, 0, false), TStripPress::None);
}

TEST_F(CardViewsTest, EndStripCtrlRepeatsTheFirstEndsAcrossBothWarpRows) {
  d.FinalWeaveEndStrip = Map8(8, 4, 256, 255);
  for (int e = 0; e < 8; ++e)
    for (int r = 0; r < 2; ++r) d.FinalWeaveEndStrip->SetByte(e, r, std::uint8_t(e));
  d.ColourLetters[1] = "B";
  TCardStripInput in;
  EXPECT_TRUE(PressEndStrip(d, in, 2, 0, true));
  for (int e = 0; e < 8; ++e)
    for (int r = 0; r < 2; ++r) EXPECT_EQ(d.FinalWeaveEndStrip->GetByte(e, r), e % 3) << e << "," << r;
  // A locked warp stays.
  in.WarpColour = 5;
  in.WarpLocks[1] = true;
  EXPECT_FALSE(PressEndStrip(d, in, 1, 1, false));
  EXPECT_EQ(d.FinalWeaveEndStrip->GetByte(1, 0), 1);
  EXPECT_EQ(EndStripStatusText(d, 1), "Fil : 2 (B)");
  EXPECT_TRUE(PressEndStrip(d, in, 2, 0, false));
  EXPECT_EQ(d.FinalWeaveEndStrip->GetByte(2, 1), 5);
  EXPECT_FALSE(PressEndStrip(d, in, 2, 3, false)) << "the dent row is not edited";
}

TEST(CardStripLinesTest, EverySeparationLinesthPickAndEndIsRed) {
  // A view of 25 picks at position 0: boundary i from the top is pick 25 - i.
  std::vector<int> red;
  for (int i = 0; i <= 25; ++i)
    if (PickStripLineIsRed(25, 0, i, 10)) red.push_back(25 - i);
  EXPECT_EQ(red, (std::vector<int>{20, 10, 0}));
  EXPECT_TRUE(PickStripLineIsRed(25, 5, 0, 10)) << "picks 5..29 shown: the top is pick 30";
  EXPECT_FALSE(PickStripLineIsRed(25, 0, 5, 0));
  EXPECT_TRUE(EndStripLineIsRed(7, 3, 10, false, 20));
  EXPECT_TRUE(EndStripLineIsRed(0, 10, 10, true, 20)) << "counted from the right";
  EXPECT_FALSE(EndStripLineIsRed(0, 0, 10, true, 25));
}

}  // namespace
