#include "jacquard/ui/JacquardF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <map>
#include <string>

#include "../JacquardFixture.h"
#include "dobby/DrawDown.h"
#include "document/MainWindowHooks.h"
#include "jacquard/JacquardDesign.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

// The main window as the point-paper window sees it: checked actions and the status text.
struct TFakeMainWindow : IMainWindowHooks {
  std::map<std::string, bool, std::less<>> Checked;
  std::string Status;
  void SetStatusText(int panel, const std::string& text) override {
    if (panel == 1) Status = text;
  }
  void SetActionChecked(std::string_view action, bool checked) override { Checked[std::string(action)] = checked; }
  bool ActionChecked(std::string_view action) const override {
    auto it = Checked.find(action);
    return it != Checked.end() && it->second;
  }
};

class JacquardFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetUserInterface(&ui_);
    SetMainWindowHooks(&hooks_);
  }
  void TearDown() override {
    form_.reset();
    SetMainWindowHooks(nullptr);
    SetUserInterface(nullptr);
  }
  TFabricDocument& Doc() { return dm_.Doc(); }
  TJacquardFrom& Open(int w = 40, int h = 30) {
    if (!Doc().DesignImage) jacfix::Design(Doc(), w, h, 4, {0, 1});
    form_ = std::make_unique<TJacquardFrom>(dm_, &design_);
    form_->resize(1200, 800);
    form_->show();
    QApplication::processEvents();
    form_->LayoutViews();
    return *form_;
  }
  std::uint8_t WeftByte(int line, int c) { return Doc().DesignPickStrip->GetByte(c, Doc().DesignPickStrip->Height() - 1 - line); }

  TScriptedUserInterface ui_;
  TFakeMainWindow hooks_;
  TDM dm_{std::make_unique<TFabricDocument>(5)};
  TJacquardDesign design_{dm_};
  std::unique_ptr<TJacquardFrom> form_;
};

TEST_F(JacquardFormTest, OpeningChecksTheViewSwitchesAndTheKind) {
  Doc().JacquardFabricKind = 1;
  Open();
  for (auto name : {"ActShowLisage", "Actshowfinalweave", "ActShowMEC", "ActComplexe"})
    EXPECT_TRUE(hooks_.ActionChecked(name)) << name;
  EXPECT_TRUE(form_->ColorWindow()->isVisible());
  EXPECT_NE(form_->LeftSplitter(), nullptr);
  EXPECT_NE(form_->RightSplitter(), nullptr);
}

TEST_F(JacquardFormTest, DraggingDownTheDensityColumnPaintsItAndTheReleaseEndsTheDrag) {
  TJacquardFrom& f = Open();
  TDrawDown* weft = f.ZEchLatWeft();
  weft->OnImageMouseDown(weft, Qt::LeftButton, {}, 10, 0, false, false);
  // The pointer wanders into the lat columns: the drag stays in column 10.
  for (int line = 1; line < 4; ++line) weft->OnImageMouseMove(weft, {}, 2, line, false, false);
  weft->OnImageMouseUp(weft, Qt::LeftButton, {}, 2, 3, false, false);
  weft->OnImageMouseMove(weft, {}, 2, 5, false, false);
  for (int line = 0; line < 4; ++line) EXPECT_EQ(WeftByte(line, 10), 230) << line;
  for (int line = 0; line < 6; ++line) EXPECT_EQ(WeftByte(line, 2), 255) << line;
  EXPECT_NE(hooks_.Status.find("Coup : 6"), std::string::npos) << hooks_.Status;
  weft->OnImageMouseLeave(weft);
  EXPECT_EQ(hooks_.Status, "");
}

TEST_F(JacquardFormTest, ReplicationOnTheRibbonCopiesALinesLatsToItsClass) {
  TJacquardFrom& f = Open(8, 4);
  Doc().JacquardWeftLayers = 3;
  Doc().DesignPickPatternNumbers = {0, 1, 0, 1};  // map rows, top-down
  Doc().DesignEndPatternNumbers.assign(8, 0);
  dm_.CurrentWeftColour = 2;
  TDrawDown* weft = f.ZEchLatWeft();
  weft->OnImageMouseDown(weft, Qt::LeftButton, {}, 2, 0, false, false);
  weft->OnImageMouseUp(weft, Qt::LeftButton, {}, 2, 0, false, false);
  EXPECT_EQ(WeftByte(0, 2), 202);
  EXPECT_EQ(WeftByte(2, 2), 255) << "replication is off";
  hooks_.Checked["ActAutoSequence"] = true;
  weft->OnImageMouseDown(weft, Qt::LeftButton, {}, 2, 1, false, false);
  weft->OnImageMouseUp(weft, Qt::LeftButton, {}, 2, 1, false, false);
  EXPECT_EQ(WeftByte(3, 2), 202) << "line 3 shares line 1's class";
  EXPECT_EQ(Doc().LatTable[3][2], 2);
  // A Ctrl repeat is refused while replicating.
  weft->OnImageMouseDown(weft, Qt::LeftButton, Qt::ControlModifier, 0, 1, false, false);
  ASSERT_FALSE(ui_.Messages.empty());
  EXPECT_EQ(ui_.Messages.back(), PointPaperMessage("IDS_2"));
}

TEST_F(JacquardFormTest, ColourUseAndTowelColumnsWidenThePatternViews) {
  jacfix::Design(Doc(), 40, 30, 4, {0, 1});
  Doc().WarpColourUsageMap = jacfix::Map8(40, 4, 16, 4);
  Doc().WeftColourUsageMap = jacfix::Map8(4, 30, 16, 4);
  Doc().TowelMode = true;
  Doc().TowelLayerImage = jacfix::Map8(2, 30, 256, 255);
  TJacquardFrom& f = Open();
  EXPECT_EQ(f.ZEchLatWarp()->Row(), 10);
  EXPECT_EQ(f.ZEchLatWeft()->Column(), 15);
  hooks_.Checked["ActShowColorUsedInWarp"] = true;
  hooks_.Checked["ActShowColorUsedInWeft"] = true;
  f.LayoutViews();
  EXPECT_EQ(f.ZEchLatWarp()->Row(), 15);
  EXPECT_EQ(f.ZEchLatWeft()->Column(), 20);
  EXPECT_EQ(f.ZEchLatWarp()->Bitmap().pixel(0, 10), 0xFFBFBFBFu);
  // Alt on a lat slot marks its pile end and leaves the strip.
  TDrawDown* weft = f.ZEchLatWeft();
  weft->OnImageMouseDown(weft, Qt::LeftButton, Qt::AltModifier, 1, 4, false, false);
  ASSERT_GT(Doc().TowelLayerRows.size(), 4u);
  EXPECT_EQ(Doc().TowelLayerRows[4][1], 1);
  EXPECT_EQ(WeftByte(4, 1), 201);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  EXPECT_TRUE(f.PanelMiddle()->grab().save(QString(WEAVE_SCREENSHOTS_DIR) + "/point-paper-towel-colour-use.png"));
}

}  // namespace
