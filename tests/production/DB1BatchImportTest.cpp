/*
 * Runs a batch of small cards through the conversion and checks the files it leaves behind. A
 * model fabric is saved first, and each card is then combined with it into a fabric named after
 * the card in the destination folder. One target exists beforehand, so the scripted user interface
 * has to answer a question about it. The fabric open in the program takes part only through its
 * settings and must come out unchanged. The last test covers the naming of the targets alone.
 */
#include "production/DB1BatchImport.h"

#include "ProductionFixture.h"
#include "platform/UserInterface.h"
#include "production/StaubliCard.h"

namespace {

TEST(DB1BatchImport, ConvertsCardsAsksBeforeReplacingAndLeavesTheOpenFabricAlone) {
  TScopedScriptedUI ui;
  const std::string folder = TestFolder("batch");
  ASSERT_TRUE(ForceDirectories(folder + "yarns") && ForceDirectories(folder + "dest"));
  TDM program{MakeFabric(TFabricRecipe{})};
  program.Settings.DefaultYarnFolder = folder + "yarns";
  // The model fabric file, written by a data module of its own.
  {
    TFabricRecipe recipe;
    recipe.Weft = {1, 0};
    recipe.WeftColours = 2;
    TDM model{MakeFabric(recipe)};
    model.Doc().WeaveName = "Model weave";
    model.Settings = program.Settings;
    ASSERT_TRUE(model.SaveFabricFile(folder + "model.zqf"));
  }
  // Three cards: card k raises shaft k + 1 on its only pick.
  std::vector<std::string> cards;
  for (int k = 0; k < 3; ++k) {
    const std::string name = folder + std::string(1, char('A' + k)) + ".db1";
    std::vector<std::uint8_t> bytes = Hex("00 00 00 00 01  00 00 00 00 00 00 00 00  00 01");
    // Only the first byte differs between the cards: 1, 2 and 4 for A, B and C.
    bytes[0] = std::uint8_t(1u << k);
    ASSERT_TRUE(WriteFileAtomic(name, bytes));
    cards.push_back(name);
  }
  // Not a fabric at all, so any write to this target would show.
  ASSERT_TRUE(WriteFileAtomic(folder + "dest/B.zqf", std::string("kept")));
  // Gives the open fabric an edit and a Modified flag that the batch could lose.
  program.Doc().PegPlan[0][3] = 0;
  program.SetModified(true);
  const auto before = program.Doc().PegPlan;

  ui.Answers = {TAnswer::No};
  ui.DefaultAnswer = TAnswer::Yes;
  std::vector<int> steps;
  const TDB1BatchResult r =
      ConvertDB1Cards(program, folder + "model.zqf", cards, folder + "dest", StaubliStandard, [&](int p) { steps.push_back(p); });

  ASSERT_FALSE(ui.Questions.empty());
  EXPECT_NE(ui.Questions[0].text.find("B.zqf"), std::string::npos);
  EXPECT_EQ(r.Written, (std::vector<std::string>{folder + "dest/A.zqf", folder + "dest/C.zqf"}));
  EXPECT_EQ(r.Skipped, (std::vector<std::string>{folder + "dest/B.zqf"}));
  EXPECT_EQ(FileText(folder + "dest/B.zqf"), "kept");
  // Progress is the card's index times 100 / 3, rounded down, and returns to 0 at the end. The
  // skipped card has its step too.
  EXPECT_EQ(steps, (std::vector<int>{0, 33, 66, 0}));
  // The open fabric and its Modified flag are as they were.
  EXPECT_TRUE(program.Modified());
  EXPECT_EQ(program.Doc().PegPlan, before);

  // Each converted fabric has its card's peg plan and the rest of the model.
  for (const auto& [file, shaft] : {std::pair{std::string("A.zqf"), 0}, std::pair{std::string("C.zqf"), 2}}) {
    TDM check{MakeFabric(TFabricRecipe{})};
    check.Settings = program.Settings;
    ASSERT_TRUE(check.LoadFabricFile(folder + "dest/" + file));
    EXPECT_EQ(check.Doc().ShaftCount, 24) << file;
    EXPECT_EQ(check.Doc().PegPlanPicks, 1) << file;
    // A raised shaft is 0 in the peg plan and the others are 1: A has its 0 at shaft 0, C at shaft
    // 2.
    for (int s = 0; s < 24; ++s) EXPECT_EQ(check.Doc().PegPlan[0][s], s == shaft ? 0 : 1) << file << " " << s;
    EXPECT_EQ(check.Doc().WeaveName, "Model weave") << file;
  }
}

TEST(DB1BatchImport, TargetIsTheCardNameWithTheFabricExtension) {
  // The card's own folder is dropped, the destination may end in a slash or not, and the extension
  // is replaced in either case of letters.
  EXPECT_EQ(DB1TargetFile("/d", "/cards/A.db1"), "/d/A.zqf");
  EXPECT_EQ(DB1TargetFile("/d/", "CARD 12.DB1"), "/d/CARD 12.zqf");
}

}  // namespace
