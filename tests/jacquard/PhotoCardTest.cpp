/*
 * Checks how a true-colour picture becomes a weave card, from colour separation and adjustment
 * through the shading of a base weave by grey level to the finished card. PhotoDesign fills the
 * document, GenerateCarton writes the card's maps and strips back into that same document, and the
 * tests read them there, or read the scripted interface's messages when a card is refused. The
 * lower-level functions are checked against worked values or, for the shaded layer, against a
 * second computation cell by cell.
 */
#include <gtest/gtest.h>

#include <random>

#include "JacquardFixture.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/PhotoCard.h"
#include "jacquard/ShadedWeave.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

struct PhotoCardTest : ::testing::Test {
  TScopedScriptedUI ui;
  // Has to stay ahead of design and d, which are initialised from it in declaration order.
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();

  // A 24-bit design of one colour (bytes blue, green, red), shaded by a 4 x 4 satin.
  void PhotoDesign(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Lays out the document first; the 24-bit picture replaces its design image further down.
    Design(d, w, h, 1);
    d.JacquardFabricKind = 3;
    auto picture = std::make_shared<TZDataBitMap>();
    picture->AllocateInMemory(w, h, pf24bit, false);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* px = picture->Rows()[std::size_t(y)] + 3 * x;
        px[0] = b;
        px[1] = g;
        px[2] = r;
      }
    d.DesignImage = picture;
    d.JacquardCellWeaves[0][0][0] = Weave({"1101", "0111", "1110", "1011"});
    design.CardOptions.Irregular = false;
  }
};

TEST_F(PhotoCardTest, ClampAndSeparationFollowTheirFormulas) {
  EXPECT_EQ(ClampByte(-5), 0);
  EXPECT_EQ(ClampByte(300), 255);
  EXPECT_EQ(ClampByte(77), 77);
  // Black is the given percentage of the smallest of the three inverted channels, cut to a whole
  // number, and is then taken off each of them. For 10, 20, 30 at 33 %: inverted 245, 235, 225;
  // 225 x 33 / 100 = 74.25, so K is 74.
  const struct {
    int R, G, B, Black;
    TCmyk Expected;
  } cases[] = {{255, 255, 255, 100, {0, 0, 0, 0}},     {0, 0, 0, 100, {0, 0, 0, 255}},
               {0, 0, 0, 0, {255, 255, 255, 0}},       {55, 155, 205, 100, {150, 50, 0, 50}},
               {55, 155, 205, 50, {175, 75, 25, 25}},  {10, 20, 30, 33, {245 - 74, 235 - 74, 225 - 74, 74}}};
  for (const auto& c : cases) {
    const TCmyk k = RgbToCmyk(c.R, c.G, c.B, c.Black);
    EXPECT_EQ(std::vector<int>({k.C, k.M, k.Y, k.K}), std::vector<int>({c.Expected.C, c.Expected.M, c.Expected.Y, c.Expected.K}))
        << c.R << "," << c.G << "," << c.B << " black " << c.Black;
  }
}

TEST_F(PhotoCardTest, AdjustmentTurnsHueAndTakesSaturationLightnessAndContrast) {
  // Positive saturation and lightness settings take away, negative ones add: lightness -20 turns
  // 100 into 100 + 51 = 151. The contrast product is cut toward zero before 128 is added: 10 at
  // -30 gives -118 x 70 / 100 = -82.6, so 128 - 82 = 46, not 45.
  const struct {
    std::uint8_t R, G, B;
    int Hue, Sat, Light, Contrast;
    std::uint8_t ER, EG, EB;
  } cases[] = {
      {255, 0, 0, 120, 0, 0, 0, 0, 255, 0},      // red turned 120 degrees is green
      {255, 0, 0, -120, 0, 0, 0, 0, 0, 255},     // and back the other way is blue
      {255, 0, 0, 0, 100, 0, 0, 128, 128, 128},  // STB 100 takes all saturation
      {100, 100, 100, 0, 0, -20, 0, 151, 151, 151},  // LTB -20 adds 20 % lightness
      {200, 10, 128, 0, 0, 0, 30, 221, 0, 128},  // 128 + (v - 128) x 130 / 100
      {200, 10, 128, 0, 0, 0, -30, 178, 46, 128},
      {12, 34, 56, 0, 0, 0, 0, 12, 34, 56},
  };
  for (const auto& c : cases) {
    // AdjustRgb changes its arguments in place, so it works on copies and the failure text can
    // still show the input.
    std::uint8_t r = c.R, g = c.G, b = c.B;
    AdjustRgb(r, g, b, c.Hue, c.Sat, c.Light, c.Contrast);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({c.ER, c.EG, c.EB}))
        << int(c.R) << "," << int(c.G) << "," << int(c.B) << " " << c.Hue << " " << c.Sat << " " << c.Light << " " << c.Contrast;
  }
}

TEST_F(PhotoCardTest, ShiftWeaveColumnsRotatesEachRowRight) {
  auto weave = Weave({"0111", "1011"});
  TDibImage shifted;
  ShiftWeaveColumns(*weave, shifted, 1);
  // The 0 of row 0 moves from column 0 to 1, that of row 1 from column 1 to 2. Column 0 takes over
  // the last column, a 1, which is stored as 255.
  EXPECT_EQ(shifted.GetByte(1, 0), 0);
  EXPECT_EQ(shifted.GetByte(2, 1), 0);
  EXPECT_EQ(shifted.GetByte(0, 0), 255);
}

// On random greys and weaves, across the row and column shading, the column
// shifts and both methods: each layer cell is the shaded weave's point there.
TEST_F(PhotoCardTest, AShadedLayerIsTheShadedWeavesPointAtEachCellOnRandomGreys) {
  const TKeepShadedMethod keep;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // Seeding with the loop number makes a failure repeatable from the seed in the trace.
    std::mt19937 rng(seed);
    const int w = 7 + 11 * int(seed), h = 3 + int(seed);
    auto grey = Map8(w, h, 256, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) grey->SetByte(x, y, std::uint8_t(rng() % 256));
    const auto weave = RandomWeaveOf(rng, 6, 7);
    const bool vertical = seed % 2 == 0;
    const int shift = int(seed % 3);
    // This setting is not passed as an argument, so it must be in place before both
    // BuildShadedLayer and Build, or the two sides would be compared under different methods.
    ShadedMethodSmooth = seed % 4 == 3;
    std::shared_ptr<TZDataBitMap> layer;
    BuildShadedLayer(*grey, layer, *weave, vertical, shift);
    TDibImage shifted;
    ShiftWeaveColumns(*weave, shifted, shift);
    TShadedWeave shaded;
    shaded.Vertical = vertical;
    shaded.Build(shifted);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) wrong += layer->GetByte(x, y) != shaded.GetPoint(x, y, grey->GetByte(x, y));
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PhotoCardTest, APhotoCardHasTwoEndsAndThreePicksADesignCell) {
  PhotoDesign(100, 80, 90, 160, 220);
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  EXPECT_EQ(d.FinalWeaveMap->Width(), 200);
  EXPECT_EQ(d.FinalWeaveMap->Height(), 240);
  EXPECT_EQ(d.FinalDesignPreview->Width(), 200);
  EXPECT_EQ(d.FinalDesignPreview->Height(), 240);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(PickStrip(d, 3 * 5 + j, 0), 16 + j);
  // Even card ends take warp 0 and odd ends warp 1, which becomes the warp repeat of 2 checked
  // below.
  EXPECT_EQ(d.FinalWeaveEndStrip->GetByte(6, 0), 0);
  EXPECT_EQ(d.FinalWeaveEndStrip->GetByte(7, 0), 1);
  // The scripted answer has to be queued before the call that asks for it.
  ui.Answers = {TAnswer::Yes};
  design.ApplyFinalWeaveToFabric();
  EXPECT_EQ(d.WarpRepeat, 2);
  EXPECT_EQ(d.WarpSequence[0], 0);
  EXPECT_EQ(d.WarpSequence[1], 1);
}

TEST_F(PhotoCardTest, TheBlackWarpGetsItsPointsOnEmptyPicks) {
  PhotoDesign(8, 4, 0, 0, 0);
  d.DesignPickStrip->SetByte(0, 4 - 1 - 2, 253);  // line 2
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated());
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(PickStrip(d, 6 + j, 0), 253);
    int black = 0;
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Card(d, 2 * x, 6 + j), CardWeftUp) << "no white point on an empty pick";
      // Odd card ends are the black warp; on an empty pick it still needs some raised points,
      // while the even, white ends stay down.
      black += Card(d, 2 * x + 1, 6 + j) == CardWarpUp;
    }
    EXPECT_GT(black, 0) << j;
  }
}

TEST_F(PhotoCardTest, ABaseWeaveTooLargeToShadeIsRefusedAndLeavesNoCard) {
  PhotoDesign(4, 4, 1, 2, 3);
  // One row of 1400 points with a single 0.
  d.JacquardCellWeaves[0][0][0] = Weave({"0" + std::string(1399, '1')});
  for (bool quiet : {true, false}) {
    // Messages pile up across calls, so the list is emptied before each pass; quiet silences the
    // message but not the refusal.
    ui.Messages.clear();
    design.GenerateCarton(false, quiet);
    EXPECT_FALSE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated());
    if (quiet) EXPECT_TRUE(ui.Messages.empty());
    else EXPECT_EQ(ui.Messages, std::vector<std::string>{LangText("JacShadedWeaveTooLarge")});
  }
}

TEST_F(PhotoCardTest, AnEightBitDesignIsRefused) {
  PhotoDesign(4, 4, 1, 2, 3);
  // Swapping the picture after PhotoDesign leaves the rest of the setup valid, so the 8-bit format
  // is the one reason to refuse.
  d.DesignImage = Map8(4, 4, 2, 0);
  for (bool quiet : {true, false}) {
    ui.Messages.clear();
    design.GenerateCarton(false, quiet);
    EXPECT_FALSE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated());
    if (quiet) EXPECT_TRUE(ui.Messages.empty());
    else EXPECT_EQ(ui.Messages, std::vector<std::string>{"This is not a True-colors picture !"});
  }
}

}  // namespace
