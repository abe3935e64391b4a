#include "document/DM.h"

#include <gtest/gtest.h>

#include "platform/Translation.h"

namespace {

std::unique_ptr<TDM> MakeDM() { return std::make_unique<TDM>(std::make_unique<TFabricDocument>(7)); }

}  // namespace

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
