/*
 * Checks how towel mode is started on a design with two warps: the layer image and the loop rows
 * made for it, the palette of that image, the question asked before an existing layer is replaced,
 * and the rules that enable the controls. SetUp provides the design and the colours but no layer,
 * so the first initialisation has nothing to ask. The scripted user interface gives the answers
 * and records the questions. The last test needs no document and checks the limits of the machine
 * page.
 */
#include <gtest/gtest.h>

#include "document/DM.h"
#include "document/DMServices.h"
#include "imaging/ZDataBitMap.h"
#include "platform/UserInterface.h"
#include "production/JacquardMachinePage.h"
#include "jacquard/TowelModeRules.h"

namespace {

struct TowelMode : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  // Bound before SetUp calls NewJacquardFabric, so the tests rely on dm keeping the same document
  // object.
  TFabricDocument& d = dm.Doc();
  void SetUp() override {
    dm.NewJacquardFabric();
    // A design of 6 lines and two warps, with its 12-column weft pattern.
    for (auto* map : {&d.DesignImage, &d.DesignPickStrip}) {
      *map = std::make_shared<TZDataBitMap>();
      (*map)->AllocateInMemory(map == &d.DesignImage ? 8 : 12, 6, pf8bit, false, TPalArray(256));
    }
    d.JacquardWarpLayers = 2;
    // The three channels of each colour differ, so swapped red and blue would show in the palette:
    // k = 15 gives 0x102030 for the warp and 0x0A0B1B for the weft.
    for (int k = 0; k < 16; ++k) {
      d.WarpColours[std::size_t(k)] = TColor(0x010203 * (k + 1));
      d.WeftColours[std::size_t(k)] = TColor(0x0A0B0C + k);
    }
  }
  // The entry stores blue first, so the arguments are turned round here and the tests can write
  // red, green, blue.
  static TPalEntry Entry(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return TPalEntry{b, g, r, 0}; }
};

TEST_F(TowelMode, InitialisationMakesTheLayerWithoutLoopsAndItsPalette) {
  ASSERT_TRUE(InitTowelMode(dm, 5));
  EXPECT_TRUE(ui.Questions.empty()) << "no layer yet: nothing to ask";
  const TZDataBitMap& layer = *d.TowelLayerImage;
  ASSERT_EQ(layer.Width(), 2);
  ASSERT_EQ(layer.Height(), 6);
  EXPECT_EQ(layer.PixelFormat(), pf8bit);
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(layer.GetByte(0, y), 255) << y;
    EXPECT_EQ(layer.GetByte(1, y), 230) << y;
  }
  ASSERT_EQ(d.TowelLayerRows.size(), 6u);
  for (const auto& row : d.TowelLayerRows)
    for (std::uint8_t loop : row) EXPECT_EQ(loop, 0);
  // The colours lie in blocks: system colours from 0, random ones from 64 to 99, the warp from
  // 100, the weft from 200, the lat marks from 230 to 245, and the two zone colours at 254 and
  // 255.
  const TPalArray p = layer.GetPalette();
  ASSERT_EQ(p.size(), 256u);
  const auto& system = SystemPaletteEntries();
  EXPECT_EQ(p[0], system[0]);
  EXPECT_EQ(p[19], system[19]);
  EXPECT_EQ(p[20], Entry(0, 0, 0)) << "past the system palette: black";
  EXPECT_EQ(p[63], Entry(0, 0, 0));
  for (int k = 0; k < 16; ++k) {
    const TColor w = d.WarpColours[std::size_t(k)], f = d.WeftColours[std::size_t(k)];
    EXPECT_EQ(p[std::size_t(100 + k)], Entry(RedOf(w), GreenOf(w), BlueOf(w))) << k;
    EXPECT_EQ(p[std::size_t(200 + k)], Entry(RedOf(f), GreenOf(f), BlueOf(f))) << k;
  }
  // The lat marks: white, cyan, black, blue... yellow.
  EXPECT_EQ(p[230], Entry(255, 255, 255));
  EXPECT_EQ(p[231], Entry(0, 255, 255));
  EXPECT_EQ(p[234], Entry(192, 220, 192));
  EXPECT_EQ(p[244], Entry(240, 251, 255));
  EXPECT_EQ(p[245], Entry(255, 255, 0));
  EXPECT_EQ(p[254], Entry(0, 0, 255));
  EXPECT_EQ(p[255], Entry(255, 255, 255));
  // These are the first and last entries of the gaps 116 to 199, 216 to 229 and 246 to 253.
  for (int i : {116, 199, 216, 229, 246, 253}) EXPECT_EQ(p[std::size_t(i)], Entry(0, 0, 0)) << i;
  // With no channel above 254, a random colour can never equal the pure white of entry 255.
  for (int i = 64; i < 100; ++i) {
    EXPECT_LE(p[std::size_t(i)].Red, 254);
    EXPECT_LE(p[std::size_t(i)].Green, 254);
    EXPECT_LE(p[std::size_t(i)].Blue, 254);
  }
  // The layer keeps the colours it was made with when the colourway changes.
  d.ColourwayWarpColours[0][0] = 0x00FF00;
  d.WarpColourCount = 1;
  dm.SelectColourway();
  // Makes sure the colourway did change the document; otherwise the unchanged palette below would
  // prove nothing.
  ASSERT_EQ(d.WarpColours[0], TColor(0x00FF00));
  EXPECT_EQ(d.TowelLayerImage->GetPalette(), p);
}

TEST_F(TowelMode, TwoSeedsDifferOnlyInTheRandomEntries) {
  const TPalArray a = BuildTowelPalette(d, 1), b = BuildTowelPalette(d, 2);
  int differing = 0;
  for (int i = 0; i < 256; ++i) {
    if (i < 64 || i >= 100) EXPECT_EQ(a[std::size_t(i)], b[std::size_t(i)]) << i;
    else differing += a[std::size_t(i)] == b[std::size_t(i)] ? 0 : 1;
  }
  // 36 entries are random, so this lets up to 5 of them agree by chance.
  EXPECT_GT(differing, 30);
  EXPECT_EQ(BuildTowelPalette(d, 1), a) << "a seed gives its colours again";
}

TEST_F(TowelMode, ALaterInitialisationAsksAndNoKeepsLayerAndLoops) {
  SetTowelMode(dm, true, 3);
  ASSERT_TRUE(d.TowelMode);
  // This shared pointer keeps the first layer alive to the end, so a later layer cannot get the
  // same address and the comparison with EXPECT_NE holds.
  const auto layer = d.TowelLayerImage;
  ASSERT_TRUE(layer);
  EXPECT_TRUE(ui.Questions.empty());
  // A loop and a pile mark are set by hand, since a freshly made layer has neither and would give
  // itself away.
  d.TowelLayerRows[2][1] = 1;
  layer->SetByte(0, 2, 254);
  ui.Answers = {TAnswer::No};
  EXPECT_FALSE(InitTowelMode(dm, 4));
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, LangText("IDS_191"));
  EXPECT_EQ(d.TowelLayerImage, layer);
  EXPECT_EQ(d.TowelLayerRows[2][1], 1);
  EXPECT_EQ(layer->GetByte(0, 2), 254);
  // Off and on again: the same layer, nothing asked.
  SetTowelMode(dm, false, 5);
  EXPECT_FALSE(d.TowelMode);
  // Switching on makes a layer only when there is none, so this call neither asks nor uses its
  // seed on the old one.
  SetTowelMode(dm, true, 5);
  EXPECT_EQ(d.TowelLayerImage, layer);
  EXPECT_EQ(ui.Questions.size(), 1u);
  // Yes replaces both.
  ui.Answers = {TAnswer::Yes};
  EXPECT_TRUE(InitTowelMode(dm, 4));
  EXPECT_NE(d.TowelLayerImage, layer);
  EXPECT_EQ(d.TowelLayerRows[2][1], 0);
}

TEST_F(TowelMode, OneWarpIsNoTowelFabric) {
  d.TowelMode = true;
  d.JacquardWarpLayers = 1;
  EXPECT_FALSE(TTowelRules::ModeEnabled(d));
  // One warp switches the mode off, while with two warps, as below, the mode is left as it stands.
  TTowelRules::FollowWarpLayers(d);
  EXPECT_FALSE(d.TowelMode);
  d.JacquardWarpLayers = 2;
  d.TowelMode = true;
  TTowelRules::FollowWarpLayers(d);
  EXPECT_TRUE(d.TowelMode);
  EXPECT_TRUE(TTowelRules::ModeEnabled(d));
  EXPECT_TRUE(TTowelRules::InitEnabled(d));
  EXPECT_TRUE(TTowelRules::LoopHeightEnabled(d));
  // From here the conditions are taken away in turn: initialisation needs the pick strip, the loop
  // height needs the mode to be on, and the creel table needs a fabric that is not jacquard.
  d.DesignPickStrip.reset();
  EXPECT_FALSE(TTowelRules::InitEnabled(d));
  d.TowelMode = false;
  EXPECT_FALSE(TTowelRules::LoopHeightEnabled(d));
  EXPECT_FALSE(TTowelRules::CreelTableEnabled(d)) << "a jacquard fabric";
  d.JacquardMode = false;
  EXPECT_TRUE(TTowelRules::CreelTableEnabled(d));
}

TEST(JacquardMachinePage, RulesOfTheMachineControls) {
  using R = TJacquardMachinePageRules;
  for (int type = 0; type < 10; ++type) {
    const bool staubli = type == 0 || type == 1;
    // Types 0 and 1 bring a depth of 24 down to 16, while the others keep it. The harness plan
    // needs both one of these types and depth 16, so 24 closes it for all ten.
    EXPECT_EQ(R::DepthAfterTypeChange(type, 24), staubli ? 16 : 24) << type;
    EXPECT_EQ(R::OneZoneEnabled(type), staubli) << type;
    EXPECT_EQ(R::HarnessPlanEnabled(type, 16), staubli) << type;
    EXPECT_FALSE(R::HarnessPlanEnabled(type, 24)) << type;
  }
  for (int loom = 0; loom < 13; ++loom) EXPECT_EQ(R::ControllerEnabled(loom), loom == 3) << loom;
  // "Armure 3" carries 30 (painted 31); "Distributeur 5" carries 4.
  EXPECT_EQ(R::SelvedgeHookWeave(30), 30);
  // The distributor weave is coded as 200 + its number, so 4 becomes 204, while the selvedge weave
  // above keeps its number.
  EXPECT_EQ(R::DistributorHookCode(4), 204);
  // Counts from 1 to 65536 are accepted, so 0 and 65537 are the nearest refused values on either
  // side.
  for (std::int64_t hooks : {0LL, -1LL, 65537LL, 70000LL}) EXPECT_FALSE(R::HookCountAccepted(hooks)) << hooks;
  for (std::int64_t hooks : {1LL, 1344LL, 12288LL, 65536LL}) EXPECT_TRUE(R::HookCountAccepted(hooks)) << hooks;
}

}  // namespace
