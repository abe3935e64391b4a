#include "document/DM.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DataModuleFixture.h"
#include "document/DMServices.h"
#include "imaging/DibImage.h"
#include "imaging/ZBitmap.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

TEST(DataModule, ANewDobbyFabricHasAStraightDraftAndOneColourway) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.ShaftCount = 3;
  d.ColourwayCount = 0;
  d.WarpRepeat = 5;
  d.TowelMode = true;
  dm->Settings.DefaultYarnFolder = "/data/yarns";
  dm->NewDobbyFabric();
  EXPECT_FALSE(d.JacquardMode);
  EXPECT_EQ(d.DraftingRepeat, 3);
  EXPECT_EQ(d.PegPlanPicks, 3);
  EXPECT_EQ((std::vector<int>{d.Drafting[0], d.Drafting[1], d.Drafting[2], d.Drafting[3], d.Drafting[49999]}),
            (std::vector<int>{0, 1, 2, 0, 49999 % 3}));
  EXPECT_EQ(d.ColourwayCount, 1);
  EXPECT_EQ(d.WarpRepeat, 1);
  EXPECT_FALSE(d.TowelMode);
  EXPECT_EQ(d.TowelPickFlagsRepeat, 1);
  EXPECT_EQ(d.YarnFolder, "/data/yarns");
  EXPECT_EQ(d.FabricFileName, TTranslationStore::Instance().Text("DM", "IDS_38"));
  EXPECT_EQ(dm->UndoSet.DraftingRepeat, 3) << "the new fabric is the undo state";
}

TEST(DataModule, ANewJacquardFabricHasThePlainWeaveAndNoShafts) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.WeftSequence[0] = 4;
  dm->NewJacquardFabric();
  EXPECT_TRUE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 0);
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1}, {1, 0}}));
  EXPECT_EQ(d.WarpColourCount, 1);
  EXPECT_EQ(d.WeftColourCount, 1);
  EXPECT_EQ(d.ColourwayCount, 1);
}

TEST(DataModule, ReplacingTheDocumentHandsBackTheOldOne) {
  auto dm = MakeDM();
  dm->Doc().WeaveName = "open";
  auto fresh = std::make_unique<TFabricDocument>(1);
  fresh->WeaveName = "read";
  auto old = dm->ReplaceDocument(std::move(fresh));
  EXPECT_EQ(dm->Doc().WeaveName, "read");
  EXPECT_EQ(old->WeaveName, "open");
  EXPECT_EQ(dm->ReplaceDocument(nullptr), nullptr);
  EXPECT_EQ(dm->Doc().WeaveName, "read");
}

TEST(DataModule, LoadWarningsAreShownOnlyWhenSomeArePending) {
  struct TWindow : IFabricObserver {
    int shown = 0;
    void ShowLoadWarnings(const std::vector<std::string>&) override { ++shown; }
  } window;
  auto dm = MakeDM();
  dm->ShowLoadWarnings();  // not attached yet
  dm->AttachObserver(&window);
  dm->AttachObserver(&window);
  dm->ShowLoadWarnings();
  EXPECT_EQ(window.shown, 0);
  dm->AddLoadWarning("Fil a.fil not found");
  dm->ShowLoadWarnings();
  EXPECT_EQ(window.shown, 1) << "attached once";
  dm->ClearLoadWarnings();
  dm->ShowLoadWarnings();
  EXPECT_EQ(window.shown, 1);
  dm->DetachObserver(&window);
}

TEST(DataModule, ANewFabricShowsItsStartColoursAndItsYarnsHavePictures) {
  for (bool jacquard : {false, true}) {
    SCOPED_TRACE(jacquard ? "jacquard" : "dobby");
    auto dm = MakeDM();
    auto& d = dm->Doc();
    const TColor start = d.WarpColours[0];
    for (int c : {0, 1, 99}) EXPECT_EQ(d.ColourwayWarpColours[std::size_t(c)][0], start) << "colourway " << c;
    if (jacquard) dm->NewJacquardFabric();
    else dm->NewDobbyFabric();
    // The slot's colour is the colour of its yarn's picture, never the zeros of an empty table.
    EXPECT_NE(d.WarpColours[0], 0u);
    EXPECT_NE(d.WeftColours[0], 0u);
    EXPECT_EQ(d.WarpColours[0], d.ColourwayWarpColours[0][0]);
    const TColor r = RedOf(d.WarpColours[0]), sr = RedOf(start);
    EXPECT_LE(std::abs(int(r) - int(sr)), 40) << "the yarn is of the start colour";
    for (const auto* y : {&d.WarpYarnParams[0][0], &d.WeftYarnParams[0][0]}) {
      ASSERT_TRUE(y->Picture);
      EXPECT_TRUE(y->Picture->IsValid());
      EXPECT_EQ(y->Picture->GetHeight(), 20);
    }
    EXPECT_FALSE(d.WarpYarnParams[1][0].Picture) << "colourways not in use get no pictures";
  }
}

// The program's own data module and every static it uses end in order: a
// process that opened and closed a fabric leaves cleanly (AddressSanitizer
// and the heap's own checks abort it otherwise).
TEST(DataModuleDeathTest, AProcessThatOpenedAFabricExitsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string file = (std::filesystem::temp_directory_path() / ("exit-" + NewGuidText() + ".zqf")).string();
  EXPECT_EXIT(
      {
        TScopedScriptedUI ui;
        // Made first, before any picture registry exists, as the program's start made it.
        TDM& unowned = DM();
        {
          TDMOwner owner;
          TDM& dm = DM();
          if (&dm != &owner.Get()) std::_Exit(3);
          dm.NewDobbyFabric();
          if (!dm.SaveFabricFile(file) || !dm.LoadFabricFile(file)) std::_Exit(4);
          dm.DataModuleDestroy();
        }
        // Without an owner, as in tools and tests: the data module made on first
        // use, holding a picture in named memory when the process ends.
        if (&DM() != &unowned || !unowned.LoadFabricFile(file)) std::_Exit(5);
        unowned.Doc().MixerImage = std::make_shared<TZBitmap>();
        ResetMixerImage(*unowned.Doc().MixerImage);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(file);
}

