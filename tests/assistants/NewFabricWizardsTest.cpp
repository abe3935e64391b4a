/*
 * Covers the jacquard and dobby assistants that start a new fabric: how they keep the last
 * contexture in ini files and how they turn one into a blank fabric. The settings tests write
 * through one assistant's functions, then read back through the same functions and through
 * TIniFile, which pins the section and key names. The building tests pass the values of Entries to
 * a builder and inspect the document in dm. DirtyOldFabric, where used, must run before the
 * builder, so that a field which was cleared can be told from one that was empty all along.
 */
#include "assistants/NewFabricWizards.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"

namespace {

struct NewFabricWizards : ::testing::Test {
  // The test framework constructs a new fixture for each test, so each gets a folder with a new
  // name and finds no ini file from another test.
  std::string dir = PrivateTempFolder() + "newfabric-" + NewGuidText() + "/";
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  void SetUp() override { ForceDirectories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Warp and weft values differ in every pair, so a builder or reader that swaps the two sides is
  // noticed.
  TNewFabricContexture Entries() const {
    TNewFabricContexture c;
    c.WarpDensity = 28;
    // 31.5 has an exact binary form, so the tests can compare it for equality after a trip through
    // text.
    c.WeftDensity = 31.5L;
    c.WarpTitle = 40;
    c.WeftTitle = 12;
    c.WarpPlies = 2;
    c.WeftPlies = 3;
    c.WarpUnit = 1;
    c.WeftUnit = 4;
    c.WarpMaterial = "Lin";
    c.WeftMaterial = "Soie";
    return c;
  }
  // What the old fabric leaves behind that a new one must drop.
  void DirtyOldFabric() {
    auto& d = dm.Doc();
    d.ColourwayCareCodes[3] = {1, 2, 3, 4, 5};
    d.ColourwayBarcodes[3] = "123";
    d.BlanketCellNames[2][5] = "old";
    d.MissDents[17] = 2;
    d.WarpYarnFiles[4][2] = "old.fil";
    d.WeftYarnFiles[0][20] = "old.fil";
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 12;
    d.WeaveMatrix = {{0, 1}, {1, 0}};
    d.WarpColours[5] = 0x010203;
    d.WeftColours[7] = 0x040506;
  }
};

TEST_F(NewFabricWizards, SettingsStartAtTheFormsValuesAndComeBackAsWritten) {
  // No ini file exists yet, so reading must give the default values instead of failing.
  EXPECT_EQ(ReadJacquardContexture(dir), TNewFabricContexture{});
  EXPECT_EQ(ReadDobbyContexture(dir), TNewFabricContexture{});

  ASSERT_TRUE(WriteJacquardContexture(dir, Entries()));
  TNewFabricContexture jacquard = Entries();
  jacquard.WarpPlies = jacquard.WeftPlies = 1;  // the jacquard file keeps no plies
  EXPECT_EQ(ReadJacquardContexture(dir), jacquard);
  // Each assistant has its file: the dobby one still reads its defaults.
  EXPECT_EQ(ReadDobbyContexture(dir), TNewFabricContexture{});
  ASSERT_TRUE(WriteDobbyContexture(dir, Entries()));
  EXPECT_EQ(ReadDobbyContexture(dir), Entries());

  TIniFile vexa(dir + "Vexa-Weave.ini");
  // The section lists its keys in the order they were written. It has no Filament keys, which is
  // why the plies read back as 1.
  EXPECT_EQ(vexa.ReadSection("Jacquard Default contexture"),
            (std::vector<std::string>{"Warp Density", "Weft Density", "Warp Title", "Weft Title", "Warp Unit count",
                                      "Weft Unit count", "Warp Material", "Weft Material"}));
  EXPECT_EQ(vexa.ReadString("Jacquard Default contexture", "Weft Density"), "31.5");
  TIniFile zavuv(dir + "ZA-Zavuv.ini");
  // The dobby file does keep the plies, under the Filament keys.
  EXPECT_EQ(zavuv.ReadSection("Default contexture"),
            (std::vector<std::string>{"Warp Density", "Weft Density", "Warp Title", "Warp Filament", "Weft Title",
                                      "Weft Filament", "Warp Unit count", "Weft Unit count", "Warp Material",
                                      "Weft Material"}));
  EXPECT_EQ(zavuv.ReadString("Default contexture", "Weft Filament"), "3");
}

TEST_F(NewFabricWizards, SettingsOutsideTheListsFallBackToTheDefaults) {
  WriteFileAtomic(dir + "ZA-Zavuv.ini",
                "[Default contexture]\nWarp Unit count=7\nWeft Unit count=-1\nWarp Density=abc\nWarp Filament=0\n"
                "Weft Filament=99\nWeft Material=Laine\n");
  // Each entry is judged by itself, so one bad value does not spoil the others. Units 7 and -1
  // fall back to 0, the density that is no number becomes 28, plies of 0 and 99 are pulled to the
  // nearest limit, and the valid material is kept.
  const TNewFabricContexture c = ReadDobbyContexture(dir);
  EXPECT_EQ(c.WarpUnit, 0);
  EXPECT_EQ(c.WeftUnit, 0);
  EXPECT_EQ(c.WarpDensity, 28);
  EXPECT_EQ(c.WarpPlies, 1);
  EXPECT_EQ(c.WeftPlies, MaxYarnPlies);
  EXPECT_EQ(c.WeftMaterial, "Laine");
}

TEST_F(NewFabricWizards, ReducedColourJacquardSetsTheContextureAndColourwayOnesYarns) {
  DirtyOldFabric();
  BuildBlankJacquardFabric(dm, Entries(), 0, {});
  const auto& d = dm.Doc();
  EXPECT_EQ(d.FinishedWidth, 150);
  EXPECT_EQ(d.RawWidth, 150);
  // 28 ends per unit of width times the width of 150 gives 4200. With no selvedge ends left, the
  // body has them all.
  EXPECT_EQ(d.TotalEnds, 4200);
  EXPECT_EQ(d.BodyEnds, 4200);
  EXPECT_EQ(d.LeftSelvedgeEnds + d.RightSelvedgeEnds, 0);
  EXPECT_NEAR(double(d.ReedNumber), 4200.0 / 173 / 2, 1e-12);  // about 12.14
  EXPECT_EQ(d.WarpDensity, 28);
  EXPECT_EQ(d.WarpFinishedDensity, 28);
  // The contexture has a single weft density, and it is copied to every entry.
  for (auto density : d.WeftDensities) EXPECT_EQ(density, 31.5L);
  EXPECT_EQ(d.JacquardWarpLayers, 1);
  EXPECT_EQ(d.JacquardWeftLayers, 1);
  EXPECT_EQ(d.SelvedgeWeaveRepeat, 1);
  EXPECT_TRUE(d.WeaveMatrix.empty());
  EXPECT_TRUE(d.PegPlan.empty());
  // The old fabric's codes, names and empty dents are gone.
  EXPECT_EQ(d.ColourwayCareCodes[3], (std::array<std::uint8_t, 5>{}));
  // A cleared barcode is the text "0", not an empty one, and this also goes for colourways that
  // had none before.
  EXPECT_EQ(d.ColourwayBarcodes[3], "0");
  EXPECT_EQ(d.ColourwayBarcodes[99], "0");
  EXPECT_EQ(d.BlanketCellNames[2][5], "");
  EXPECT_EQ(d.MissDents[17], 0);
  EXPECT_EQ(d.WarpYarnFiles[4][2], "");
  // Slot 20 lies past the 16 that get new yarns, so it has to be emptied, not just overwritten.
  EXPECT_EQ(d.WeftYarnFiles[0][20], "");
  // Colourway 1's 16 slots are new virtual yarns of the entries.
  for (int i = 0; i < 16; ++i) {
    // The list of names passed in is empty, and the yarns are then called "White".
    EXPECT_EQ(d.WarpYarnFiles[0][std::size_t(i)], "White") << i;
    EXPECT_EQ(d.WeftYarnFiles[0][std::size_t(i)], "White") << i;
  }
  const TParamYarnImage& warp = d.WarpYarnParams[0][5];
  EXPECT_TRUE(warp.IsVirtual);
  EXPECT_EQ(warp.CountUnit, 1);
  EXPECT_EQ(warp.Plies, 2);
  // The count is compared with float tolerance, whereas the unit and plies must match exactly.
  EXPECT_FLOAT_EQ(warp.Count, 40);
  EXPECT_EQ(warp.Materials[0].Name, "Lin");
  EXPECT_TRUE(warp.Picture);
  const TParamYarnImage& weft = d.WeftYarnParams[0][7];
  EXPECT_EQ(weft.CountUnit, 4);
  EXPECT_EQ(weft.Plies, 3);
  EXPECT_EQ(weft.Materials[0].Name, "Soie");
  // Their colours are the start colours, the same on both sides, none of the old fabric's.
  EXPECT_NE(d.WarpColours[5], 0x010203u);
  EXPECT_NE(d.WeftColours[7], 0x040506u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d.WarpColours[std::size_t(i)], d.WeftColours[std::size_t(i)]) << i;
}

TEST_F(NewFabricWizards, TrueColourJacquardHasWhiteAndBlackWarpsAndCyanMagentaYellowWefts) {
  auto& d = dm.Doc();
  // These colours differ from the expected ones, so the checks below cannot pass on values that
  // were there before.
  d.WarpColours[0] = d.WarpColours[1] = 0x123456;
  d.WeftColours[0] = d.WeftColours[1] = d.WeftColours[2] = 0x654321;
  // The names go by position: the first to the warps and wefts that have no colour of their own,
  // the next three to wefts 0 to 2, the last to warp 1.
  BuildBlankJacquardFabric(dm, Entries(), 1, {"Blanc", "C", "M", "J", "Noir"});
  EXPECT_EQ(d.JacquardWarpLayers, 2);
  EXPECT_EQ(d.JacquardWeftLayers, 3);
  EXPECT_EQ(d.WarpColours[0], 0xFFFFFFu);
  EXPECT_EQ(d.WarpColours[1], 0u);
  EXPECT_EQ(d.WarpYarnFiles[0][0], "Blanc");
  EXPECT_EQ(d.WarpYarnFiles[0][1], "Noir");
  // Slots past the two layers take the white yarn again, as weft slot 3 does below.
  EXPECT_EQ(d.WarpYarnFiles[0][2], "Blanc");
  const std::string names[] = {"C", "M", "J", "Blanc"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.WeftYarnFiles[0][std::size_t(i)], names[i]);
  // The wefts take their display colours, close to the primaries through Lab ($00BBGGRR).
  const TColor primaries[] = {0xFFFF00, 0xFF00FF, 0x00FFFF};
  for (int i = 0; i < 3; ++i) {
    const TColor shown = d.WeftColours[std::size_t(i)];
    // TColor keeps red in the lowest byte, so 0xFFFF00 is cyan. The way through Lab does not
    // return the exact primary, hence a tolerance of 24 in each channel.
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((shown >> shift) & 0xFF), int((primaries[i] >> shift) & 0xFF), 24) << i;
    // The colour is held twice, in the current weft colours and in those of colourway 1, and the
    // two must agree.
    EXPECT_EQ(d.ColourwayWeftColours[0][std::size_t(i)], shown);
  }
  EXPECT_EQ(d.ColourwayWarpColours[0][1], 0u);
}

TEST_F(NewFabricWizards, AnUnknownJacquardKindChangesNoYarnOrLayer) {
  auto& d = dm.Doc();
  // 4 is a layer count that neither known kind sets, so finding it afterwards shows that the
  // layers were left alone.
  d.JacquardWarpLayers = 4;
  BuildBlankJacquardFabric(dm, Entries(), 2, {});
  EXPECT_EQ(d.JacquardWarpLayers, 4);
  EXPECT_EQ(d.WarpYarnFiles[0][0], "");
  // The contexture is applied whatever the kind: 28 times 150 ends.
  EXPECT_EQ(d.TotalEnds, 4200);
}

TEST(DobbyPresetWeave, ThePlainWeaveTheTwillAndTheDoubleTwill) {
  using R = std::vector<std::uint8_t>;
  EXPECT_EQ(DobbyPresetWeave(0), (TMatrix{R{0, 1, 0, 1}, R{1, 0, 1, 0}, R{0, 1, 0, 1}, R{1, 0, 1, 0}}));
  // Each row of the twill is the one above moved right by one cell, wrapping round at the edge.
  EXPECT_EQ(DobbyPresetWeave(1), (TMatrix{R{1, 1, 0, 0}, R{0, 1, 1, 0}, R{0, 0, 1, 1}, R{1, 0, 0, 1}}));
  // This is the twill with every row and column doubled: cell (i, j) is cell (i / 2, j / 2) of
  // preset 1, so (6, 7) comes from (3, 3), which is 1.
  EXPECT_EQ(DobbyPresetWeave(2), (TMatrix{R{1, 1, 1, 1, 0, 0, 0, 0}, R{1, 1, 1, 1, 0, 0, 0, 0}, R{0, 0, 1, 1, 1, 1, 0, 0},
                                          R{0, 0, 1, 1, 1, 1, 0, 0}, R{0, 0, 0, 0, 1, 1, 1, 1}, R{0, 0, 0, 0, 1, 1, 1, 1},
                                          R{1, 1, 0, 0, 0, 0, 1, 1}, R{1, 1, 0, 0, 0, 0, 1, 1}}));
  // A number outside 0 to 2 gives an empty matrix, which callers have to expect.
  EXPECT_TRUE(DobbyPresetWeave(3).empty());
  EXPECT_TRUE(DobbyPresetWeave(-1).empty());
}

TEST(DobbyPresetWeave, ThePreviewRepeatsAFourByFourWeaveTwiceEachWay) {
  // The preview is 8 by 8, so a 4 by 4 weave is read modulo 4: cell (5, 6) shows cell (1, 2) of
  // the twill.
  const TMatrix twill = DobbyPresetWeave(1);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      EXPECT_EQ(DobbyPreviewCellWhite(twill, i, j), twill[std::size_t(i % 4)][std::size_t(j % 4)] != 0) << i << "," << j;
  // An empty weave has no cell to look up, and the answer is then false.
  EXPECT_FALSE(DobbyPreviewCellWhite(TMatrix{}, 0, 0));
}

TEST_F(NewFabricWizards, DobbyFabricTakesThePresetAsPegPlanAndKeepsTheJacquardParts) {
  DirtyOldFabric();
  auto& d = dm.Doc();
  // Both values differ from the 1 that the reduced-colour jacquard builder sets, so a reset would
  // show at the end.
  d.JacquardWeftLayers = 3;
  d.SelvedgeWeaveRepeat = 5;
  BuildBlankDobbyFabric(dm, Entries(), DobbyPresetWeave(2), "Blanc");
  // Shafts, picks and drafting repeat all follow from the size of the preset, here 8 by 8.
  EXPECT_EQ(d.ShaftCount, 8);
  EXPECT_EQ(d.PegPlanPicks, 8);
  EXPECT_EQ(d.DraftingRepeat, 8);
  EXPECT_EQ(d.PegPlan, DobbyPresetWeave(2));
  // The weave goes into the peg plan only, and the matrix left by the old fabric is emptied.
  EXPECT_TRUE(d.WeaveMatrix.empty());
  EXPECT_EQ(d.TotalEnds, 4200);
  EXPECT_EQ(d.WeftDensities[15], 31.5L);
  EXPECT_EQ(d.ColourwayBarcodes[3], "0");
  EXPECT_EQ(d.MissDents[17], 0);
  EXPECT_EQ(d.WarpYarnFiles[0][15], "Blanc");
  EXPECT_EQ(d.WarpYarnParams[0][15].Plies, 2);
  EXPECT_EQ(d.WeftYarnParams[0][0].Plies, 3);
  // Unlike the jacquard assistant it leaves the layers and selvedge weaves alone.
  EXPECT_EQ(d.JacquardWeftLayers, 3);
  EXPECT_EQ(d.SelvedgeWeaveRepeat, 5);
}

}  // namespace
