/*
 * Generates cards from grey designs shaded by a single weave and checks their points. The grey of
 * a cell chooses how far the floats of the weave are lengthened, and the weave point found there
 * makes the cell warp up or weft up. GreyDesign prepares the shared document, a test then changes
 * what it is about, and GenerateCarton writes the card, the preview and the pick strip that are
 * read back. Card picks count from the bottom, image rows from the top.
 */
#include <gtest/gtest.h>

#include <random>

#include "JacquardFixture.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ShadedWeave.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

struct ShadedCardTest : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();

  // A grey design of kind 2 shaded by a 4 x 4 satin; greys vary by cell.
  void GreyDesign(int w, int h) {
    Design(d, w, h, 256);
    d.JacquardFabricKind = 2;
    d.JacquardCellWeaves[0][0][0] = Weave(Satin);
    // The sum wraps at 256, which mixes the greys: cell (1, 0) gets 37, and cell (3, 2) gets 111 +
    // 182 = 293, which wraps to 37 as well.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) d.DesignImage->SetByte(x, y, std::uint8_t((x * 37 + y * 91) % 256));
    // Without the irregular effect the card depends on the design and the weave alone, so points
    // can be compared exactly.
    design.CardOptions.Irregular = false;
  }
  // Copies the card out, because the next GenerateCarton replaces it and two cards have to be
  // compared.
  std::vector<std::uint8_t> CardBytes() const {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < d.FinalWeaveMap->Height(); ++y)
      for (int x = 0; x < d.FinalWeaveMap->Width(); ++x) out.push_back(d.FinalWeaveMap->GetByte(x, y));
    return out;
  }
  const std::vector<std::string> Satin = {"1101", "0111", "1110", "1011"};
};

TEST_F(ShadedCardTest, WhiteGivesTheBaseWeaveAndBlackTheLastLevel) {
  GreyDesign(8, 8);
  d.DesignImage->FillBytes(255);
  SetCell(d, 2, 1, 0);
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated());
  EXPECT_TRUE(ui.Messages.empty());
  ASSERT_EQ(d.FinalWeaveMap->Height(), 8);
  // pick k reads design row H - 1 - k, whose weave row from the bottom is 3 - k mod 4
  for (int k = 0; k < 8; ++k)
    for (int x = 0; x < 8; ++x) {
      // This is the black cell, checked after the loop. Satin[1] has a '1' at end 2, so the base
      // weave would give weft up here, and the warp up expected there must come from the grey.
      if (x == 2 && k == 1) continue;
      // Pick 0 reads design row 7, and 7 mod 4 = 3 from the bottom is the top string "1101", so
      // its warp points are at ends 2 and 6.
      const char cell = Satin[std::size_t(k % 4)][std::size_t(x % 4)];
      EXPECT_EQ(Card(d, x, k), cell == '0' ? CardWarpUp : CardWeftUp) << x << "," << k;
    }
  // a 4-end weave has 9 levels; the last one floats the warp over the whole row but one
  EXPECT_EQ(Card(d, 2, 1), CardWarpUp);
  EXPECT_EQ(d.WarpRepeat, 2);
  EXPECT_EQ(d.DentingRepeat, 4);
  EXPECT_EQ(PickStrip(d, 0, 0), 16);
}

// On random greys and weaves, with both shading methods and the double face:
// every pick reads its line's greys through the shaded weave at the cell itself.
TEST_F(ShadedCardTest, EveryCellIsItsGreysShadedWeavePointOnRandomDesigns) {
  const TKeepShadedMethod keep;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const int w = 10 + 13 * int(seed), h = 5 + int(seed);
    GreyDesign(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) d.DesignImage->SetByte(x, y, std::uint8_t(rng() % 256));
    d.JacquardCellWeaves[0][0][0] = RandomWeaveOf(rng, 6, 7);
    // Even seeds take the threshold method, and seeds 3 and 6 the double face, so the double face
    // is met once with each method.
    dm.Settings.ShadedWeaveMethod = seed % 2 == 0;
    design.CardOptions.DoubleFace = seed % 3 == 0;
    design.GenerateCarton(false, false);
    ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    const int sides = design.CardOptions.DoubleFace ? 2 : 1;
    ASSERT_EQ(d.FinalWeaveMap->Height(), h * sides);
    // The reference weave has to be built with the method the card was made with, so the global is
    // set before Build.
    ShadedMethodSmooth = dm.Settings.ShadedWeaveMethod;
    TShadedWeave shaded;
    shaded.Build(*d.JacquardCellWeaves[0][0][0]);
    // Mismatches are counted, so a failing seed gives one message and not one for each cell.
    int wrong = 0;
    for (int k = 0; k < h; ++k)
      for (int s = 0; s < sides; ++s)
        for (int x = 0; x < w; ++x) {
          const bool weftUp = shaded.GetPoint(x, h - 1 - k, d.DesignImage->GetByte(x, h - 1 - k)) != 0;
          // A point other than 0 means weft up. The back pick, s = 1, turns it round, and with two
          // sides line k fills picks 2k and 2k + 1.
          wrong += Card(d, x, sides * k + s) != ((weftUp != (s == 1)) ? CardWeftUp : CardWarpUp);
        }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ShadedCardTest, RefusalsNameTheirReasonUnlessQuiet) {
  const struct {
    const char* Name;
    std::function<void(TFabricDocument&)> Spoil;
    const char* Key;
  } cases[] = {{"two lats", [](TFabricDocument& doc) { doc.JacquardWeftLayers = 2; }, "IDS_1739"},
               {"two warps", [](TFabricDocument& doc) { doc.JacquardWarpLayers = 2; }, "IDS_1739"},
               {"no weave", [](TFabricDocument& doc) { doc.JacquardCellWeaves[0][0][0].reset(); }, "IDS_1740"},
               {"weave too large to shade",
                [](TFabricDocument& doc) { doc.JacquardCellWeaves[0][0][0] = Weave({"0" + std::string(1399, '1')}); },
                "JacShadedWeaveTooLarge"}};
  for (const auto& c : cases)
    for (bool quiet : {true, false}) {
      GreyDesign(4, 4);
      // The rounds share one document, so the layer counts changed by an earlier case are put
      // back; otherwise its refusal would appear again in place of the one under test.
      d.JacquardWarpLayers = d.JacquardWeftLayers = 1;
      // Drops any earlier card, so the check below cannot see a map left from before.
      d.FinalWeaveMap.reset();
      c.Spoil(d);
      ui.Messages.clear();
      design.GenerateCarton(false, quiet);
      EXPECT_FALSE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << c.Name;
      if (quiet) EXPECT_TRUE(ui.Messages.empty()) << c.Name;
      else EXPECT_EQ(ui.Messages, std::vector<std::string>{LangText(c.Key)}) << c.Name;
    }
}

TEST_F(ShadedCardTest, DoubleFaceBackPicksInvertTheFacePicks) {
  GreyDesign(9, 6);
  design.CardOptions.DoubleFace = true;
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated());
  ASSERT_EQ(d.FinalWeaveMap->Height(), 12);
  ASSERT_EQ(d.FinalDesignPreview->Height(), 12);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(PickStrip(d, 2 * k, 0), 16);
    EXPECT_EQ(PickStrip(d, 2 * k + 1, 0), 17);
    for (int x = 0; x < 9; ++x) {
      const std::uint8_t face = Card(d, x, 2 * k), back = Card(d, x, 2 * k + 1);
      EXPECT_NE(face, back) << x << "," << k;
      // Two points that differ and are both one of these two values must be each other's inverse.
      EXPECT_TRUE(face == CardWarpUp || face == CardWeftUp);
      EXPECT_TRUE(back == CardWarpUp || back == CardWeftUp);
    }
  }
  // the preview doubles every design line
  EXPECT_EQ(d.FinalDesignPreview->GetByte(3, 4), d.DesignImage->GetByte(3, 2));
  // Counted from the top, design row 2 fills preview rows 2 * 2 = 4 and 5.
  EXPECT_EQ(d.FinalDesignPreview->GetByte(3, 5), d.DesignImage->GetByte(3, 2));
}

TEST_F(ShadedCardTest, IrregularEffectOfAmplitudeZeroEqualsNoEffect) {
  GreyDesign(16, 12);
  design.GenerateCarton(false, false);
  const auto plain = CardBytes();
  std::mt19937 rng(5);
  // Returns 0 to range - 1 and needs a range above 0. It holds rng by reference, so rng must live
  // through the calls below.
  design.CardOptions.Random = [&rng](int range) { return int(rng() % unsigned(range)); };
  design.CardOptions.Irregular = true;
  // The scale runs backwards: 100 leaves no jitter and 0 gives the full amount.
  design.CardOptions.Moirrage = 100;
  design.GenerateCarton(false, false);
  EXPECT_EQ(CardBytes(), plain);
  // full amplitude: the jitter does move points
  design.CardOptions.Moirrage = 0;
  design.GenerateCarton(false, false);
  EXPECT_NE(CardBytes(), plain);
}

TEST_F(ShadedCardTest, EmptyPicksOfTheWeftPatternGetNoPoint) {
  GreyDesign(4, 3);
  // Black asks for the longest warp floats, so a pick that is weft up at all ends shows that the
  // empty mark overrides the grey.
  d.DesignImage->FillBytes(0);
  d.DesignPickStrip->SetByte(0, 3 - 1 - 1, 253);
  design.GenerateCarton(false, false);
  EXPECT_EQ(PickStrip(d, 1, 0), 253);
  EXPECT_EQ(PickStrip(d, 1, 1), 254);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Card(d, x, 1), CardWeftUp);
}

}  // namespace
