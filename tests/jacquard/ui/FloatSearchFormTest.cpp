// The float search as the point-paper window carries it: its toggle on the
// card tool bar, its marks over the card view, and the view moved to a float.
#include "jacquard/ui/FloatSearchTool.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>

#include "../JacquardFixture.h"
#include "dobby/DrawDown.h"
#include "document/MainWindowHooks.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/ui/FloatsPanel.h"
#include "jacquard/ui/JacquardF.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

struct TFloatFormHooks : IMainWindowHooks {
  bool ActionChecked(std::string_view) const override { return false; }
};

class FloatSearchForm : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserInterface(&ui_);
    SetMainWindowHooks(&hooks_);
    // Each pick of the 8 x 8 weave floats over seven ends: long weft floats.
    jacfix::Design(dm_.Doc(), 48, 32, 1);
    dm_.Doc().JacquardCellWeaves[0][0][0] = jacfix::Weave(
        {"11111110", "11111101", "11111011", "11110111", "11101111", "11011111", "10111111", "01111111"});
    design_.GenerateCarton(false, true);
    ASSERT_TRUE(dm_.Doc().FinalWeaveMap && dm_.Doc().FinalWeaveMap->Allocated());
    form_ = std::make_unique<TJacquardFrom>(dm_, &design_);
    tool_ = AttachFloatSearch(*form_, dm_);
    form_->resize(1200, 800);
    form_->show();
    QApplication::processEvents();
    form_->LayoutViews();
    form_->RefreshCartonViews();
  }
  void TearDown() override {
    form_.reset();
    SetMainWindowHooks(nullptr);
    SetUserInterface(nullptr);
  }

  TScriptedUserInterface ui_;
  TFloatFormHooks hooks_;
  TDM dm_{std::make_unique<TFabricDocument>(5)};
  TJacquardDesign design_{dm_};
  std::unique_ptr<TJacquardFrom> form_;
  TFloatSearchTool* tool_ = nullptr;
};

TEST_F(FloatSearchForm, TheToggleFollowsTheMoveToolOnTheCardToolBar) {
  const QList<QAction*> actions = form_->CardToolBar()->actions();
  const qsizetype move = actions.indexOf(form_->ActMoveWeave());
  ASSERT_GE(move, 0);
  ASSERT_LT(move + 1, actions.size());
  EXPECT_EQ(actions[move + 1], tool_->ActFindFloat());
  EXPECT_TRUE(tool_->ActFindFloat()->isEnabled()) << "the card holds data";
}

TEST_F(FloatSearchForm, MarksCoverTheCardViewAndNextMovesTheView) {
  tool_->Panel()->LargeurEdit()->setValue(5);
  tool_->ActFindFloat()->setChecked(true);
  ASSERT_TRUE(tool_->Overlay().Shown());
  TDrawDown* card = form_->ZArmure();
  EXPECT_EQ(tool_->Overlay().Image().width(), card->Column());
  EXPECT_EQ(tool_->Overlay().Image().height(), card->Row());
  QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  EXPECT_TRUE(form_->PanelArmure()->grab().save(QString(WEAVE_SCREENSHOTS_DIR) + "/point-paper-float-marks.png"));
  // Zoomed in so that the view shows part of the card only, every float is one
  // place to go to, and going to the last moves the view.
  form_->SetCartonZoom(30);
  form_->RefreshCartonViews();
  tool_->Panel()->ActFindAllFloats()->trigger();
  EXPECT_FALSE(tool_->Panel()->FloatPosLabel()->text().startsWith("0/"));
  const int x0 = form_->ZRentrage()->Position(), y0 = form_->ZCarton()->Position();
  tool_->Panel()->ActLastfloat()->trigger();
  EXPECT_TRUE(form_->ZRentrage()->Position() != x0 || form_->ZCarton()->Position() != y0);
  EXPECT_EQ(card->OffsetX(), form_->ZRentrage()->Position()) << "the strips follow the card";
}

TEST_F(FloatSearchForm, TurningTheSearchOffRemovesTheMarks) {
  tool_->ActFindFloat()->setChecked(true);
  ASSERT_TRUE(tool_->Overlay().Shown());
  tool_->ActFindFloat()->setChecked(false);
  EXPECT_FALSE(tool_->Overlay().Shown());
  form_->RefreshCartonViews();
  EXPECT_FALSE(tool_->Overlay().Shown()) << "a card redraw brings no marks back";
}

}  // namespace
