#include <gtest/gtest.h>

#include "JacquardFixture.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ShadedWeave.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

struct ColourShadeCardTest : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();
  const std::vector<std::string> Satin = {"1101", "0111", "1110", "1011"};

  // Two compound colours, colour 0 shaded; the layer's shade varies by cell.
  void ShadeDesign(int w, int h, const std::vector<int>& lats, const std::vector<int>& warps) {
    Design(d, w, h, 2, lats, warps);
    d.JacquardFabricKind = 4;
    d.JacquardWarpLayers = int(warps.size());
    d.JacquardWeftLayers = int(lats.size());
    d.SeparationPalette = {TRGBQuad{}, TRGBQuad{}};
    d.SeparationPixels.assign(std::size_t(w), std::vector<std::uint16_t>(std::size_t(h), 0));
    for (int c = 0; c < 2; ++c) {
      d.CompoundWeaveColours[std::size_t(c)] = true;
      d.JacquardCellWeaves[std::size_t(c)][0][0] = Weave(c == 0 ? Satin : std::vector<std::string>{"01", "10"});
    }
    d.LisageShadeMarks[0][0][0] = 1;
    design.CardOptions.Irregular = false;
  }
};

TEST_F(ColourShadeCardTest, ShadeZeroKeepsTheCellWeaveAnd255TakesTheLastLevel) {
  ShadeDesign(8, 8, {0}, {0});
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) d.SeparationPixels[std::size_t(x)][std::size_t(y)] = std::uint16_t(x < 4 ? 0 : 255 << 8);
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  TShadedWeave s;
  s.Build(*Weave(Satin));
  for (int p = 0; p < 8; ++p)
    for (int x = 0; x < 8; ++x) {
      const int level = x < 4 ? 0 : s.LevelCount - 1;
      // the shaded weave reads row 3 - (3 - p mod 4) from the top of its level
      const bool warp = s.LevelImage->GetByte(level * 4 + x % 4, p % 4) == 0;
      EXPECT_EQ(Card(d, x, p), warp ? CardWarpUp : CardWeftUp) << x << "," << p;
    }
}

TEST_F(ColourShadeCardTest, ACompoundCardOfTwoWarpsAndThreeLatsReadsEachCellsShade) {
  ShadeDesign(4, 3, {0, 1, 2}, {0, 1});
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 3; ++y)
      d.SeparationPixels[std::size_t(x)][std::size_t(y)] = std::uint16_t(((x * 70 + y * 40) % 256) << 8 | ((x + y) % 2));
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  ASSERT_EQ(d.FinalWeaveMap->Width(), 8);
  ASSERT_EQ(d.FinalWeaveMap->Height(), 9);
  TShadedWeave s;
  s.Build(*Weave(Satin));
  const auto twill = Weave({"01", "10"});
  for (int p = 0; p < 9; ++p)
    for (int x = 0; x < 8; ++x) {
      const std::uint16_t cell = d.SeparationPixels[std::size_t(x / 2)][std::size_t(2 - p / 3)];
      bool warp;
      if ((cell & 0xFF) == 0) warp = s.GetPoint(x, 3 - p % 4, std::uint8_t(255 - (cell >> 8))) == 0;
      else warp = WeaveCellFromBottom(*twill, x, p) == 0;
      EXPECT_EQ(Card(d, x, p), warp ? CardWarpUp : CardWeftUp) << x << "," << p;
    }
}

TEST_F(ColourShadeCardTest, ADesignWithoutItsSeparatedLayerIsRefused) {
  ShadeDesign(4, 4, {0}, {0});
  d.SeparationPixels.resize(3);
  design.GenerateCarton(false, false);
  EXPECT_FALSE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated());
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"This is not a color shaded picture !"});
}

}  // namespace

namespace {

TEST_F(ColourShadeCardTest, AColourThatIsNotCompoundIsRefusedWithAMessageNotSilently) {
  ShadeDesign(8, 8, {0}, {0});
  d.CompoundWeaveColours[1] = false;
  design.GenerateCarton(false, false);
  EXPECT_FALSE(d.FinalWeaveMap && d.FinalWeaveMap->Allocated());
  ASSERT_FALSE(ui.Messages.empty());
}

}  // namespace
