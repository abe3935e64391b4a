// The float search as the point-paper form uses it: the toggle and its
// floating panel, the marks rebuilt with the card and with the panel's
// limits and checks, the view brought to a float, and the redraw after a
// correction.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>

#include "FloatCardFixture.h"
#include "document/DM.h"
#include "jacquard/ui/CorrectF.h"
#include "jacquard/ui/FloatSearchTool.h"
#include "jacquard/ui/FloatsPanel.h"
#include "platform/UserInterface.h"

namespace float_search_tool_test {

using floatfix::Plain;
using floatfix::SetCard;

// A 10 x 10 plain card with one float: end 3 weft up over rows 2..6.
std::vector<std::string> OneFloat() {
  auto rows = Plain(10, 10);
  // Plain weave already has '1' at rows 3 and 5 of end 3, so the loop really fills rows 2, 4 and
  // 6.
  for (int r = 2; r <= 6; ++r) rows[std::size_t(r)][3] = '1';
  // Both cells are '1' in plain weave and would stretch the run to rows 1..7. Clearing them keeps
  // it at exactly five, the length the limit tests count on.
  rows[1][3] = rows[7][3] = '0';
  return rows;
}

// Runs the tool on a bare widget: lambdas stand in for the form's callbacks, handing over view_
// and opacity_ and recording repaints, moves and redraws. They read the members at call time, so a
// test changes the view just by assigning view_.
class FloatSearchTool : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserInterface(&ui_);
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(3));
    jacfix::Design(dm_->Doc(), 10, 10, 2);
    SetCard(dm_->Doc(), OneFloat());
    form_ = std::make_unique<QWidget>();
    tool_ = new TFloatSearchTool(*dm_, form_.get());
    tool_->ViewWindow = [this] { return view_; };
    tool_->RepaintCard = [this] { ++repaints_; };
    tool_->MoveCardView = [this](const TCardViewOffsets& o) { moves_.push_back(o); };
    tool_->RedrawCard = [this] { ++redraws_; };
    tool_->Opacity = [this] { return opacity_; };
    // The run of five exceeds a limit of 3, so the card starts with one warp float.
    tool_->Panel()->HauteurEdit()->setValue(3);
    form_->show();
  }
  void TearDown() override {
    // The form goes before the document module, because the tool built on the form was given *dm_.
    form_.reset();
    dm_.reset();
    SetUserInterface(nullptr);
  }
  // Takes view cells, not card cells, and they must lie inside the image. A missing image counts
  // as unmarked.
  bool Marked(int x, int y) const {
    const QImage& m = tool_->Overlay().Image();
    return !m.isNull() && m.pixel(x, y) != 0;
  }

  TScriptedUserInterface ui_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<QWidget> form_;
  TFloatSearchTool* tool_ = nullptr;
  TCardViewWindow view_{0, 0, 10, 10};
  int repaints_ = 0, redraws_ = 0, opacity_ = 255;
  std::vector<TCardViewOffsets> moves_;
};

TEST_F(FloatSearchTool, TheToggleShowsTheFloatingPanelAndTheMarks) {
  QAction* toggle = tool_->ActFindFloat();
  EXPECT_EQ(toggle->text(), "Recherche de flottés");
  EXPECT_TRUE(toggle->isCheckable());
  EXPECT_TRUE(toggle->isEnabled());
  EXPECT_FALSE(tool_->Panel()->isVisible());
  EXPECT_TRUE(tool_->Panel()->isWindow());
  toggle->trigger();
  EXPECT_TRUE(tool_->Panel()->isVisible());
  EXPECT_EQ(tool_->Panel()->LBWarp()->count(), 1);
  EXPECT_TRUE(Marked(3, 4));
  // Row 4 also has a weft run of three, ends 2..4, which must stay unmarked.
  EXPECT_FALSE(Marked(2, 4));
  EXPECT_EQ(repaints_, 1);
  toggle->trigger();
  EXPECT_FALSE(tool_->Panel()->isVisible());
  EXPECT_FALSE(tool_->Overlay().Shown());
  EXPECT_EQ(repaints_, 2);
}

TEST_F(FloatSearchTool, ClosingThePanelTurnsTheSearchOffWithItsMarks) {
  tool_->ActFindFloat()->setChecked(true);
  ASSERT_TRUE(tool_->Overlay().Shown());
  tool_->Panel()->close();
  EXPECT_FALSE(tool_->ActFindFloat()->isChecked());
  EXPECT_FALSE(tool_->Overlay().Shown());
}

TEST_F(FloatSearchTool, TheMarksFollowTheLimitsTheChecksAndTheCardRedraws) {
  tool_->ActFindFloat()->setChecked(true);
  tool_->Panel()->HauteurEdit()->setValue(5);  // the run is 5 long: no float any more
  // The overlay stays shown even when no float is left to mark.
  EXPECT_TRUE(tool_->Overlay().Shown());
  EXPECT_FALSE(Marked(3, 4));
  tool_->Panel()->HauteurEdit()->setValue(4);
  EXPECT_TRUE(Marked(3, 4));
  tool_->Panel()->LBWarp()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(Marked(3, 4));
  // Checked again so that the mark can reappear after the scroll below.
  tool_->Panel()->LBWarp()->item(0)->setCheckState(Qt::Checked);
  // A card redraw for a view scrolled by two ends: the float is now in column 1.
  view_ = {2, 0, 6, 10};
  // Assigning view_ notifies nobody; this call makes the tool rebuild its marks, and end 3 lands
  // at 3 - 2 = 1.
  tool_->CardDrawn();
  EXPECT_EQ(tool_->Overlay().Image().width(), 6);
  EXPECT_TRUE(Marked(1, 4));
  // With the search off, a redraw makes no marks.
  tool_->ActFindFloat()->setChecked(false);
  tool_->CardDrawn();
  EXPECT_FALSE(tool_->Overlay().Shown());
}

TEST_F(FloatSearchTool, ShowingAFloatCentresTheCardViewOnIt) {
  tool_->ActFindFloat()->setChecked(true);
  view_ = {0, 0, 4, 6};
  tool_->Panel()->ActFindAllFloats()->trigger();
  ASSERT_EQ(moves_.size(), 1u);
  // Float (3, 4): OffsetY = 10 - 4 - 6 / 2 - 1, OffsetX = 3 - 4 / 2.
  EXPECT_EQ(moves_[0].X, 1);
  EXPECT_EQ(moves_[0].Y, 2);
}

TEST_F(FloatSearchTool, TheCorrectionRedrawsTheCard) {
  tool_->ActFindFloat()->setChecked(true);
  // Queued before the trigger, since the modal dialog holds up the test until it closes; the timer
  // fires inside the dialog's own event loop and accepts it.
  QTimer::singleShot(0, [] {
    if (auto* dialog = qobject_cast<TCorrectForm*>(QApplication::activeModalWidget())) dialog->okBtnClick();
  });
  tool_->Panel()->ActAutocorrectfloat()->trigger();
  EXPECT_EQ(redraws_, 1);
  // The middle of the run has gone from 255, weft up, to 34, warp up.
  EXPECT_EQ(dm_->Doc().FinalWeaveMap->GetByte(3, 4), 34);
}

TEST_F(FloatSearchTool, TheMarksArePaintedAtTheBlendOpacity) {
  tool_->ActFindFloat()->setChecked(true);
  auto paint = [this] {
    QImage cells(40, 40, QImage::Format_RGB32);
    cells.fill(Qt::white);
    QPainter p(&cells);
    tool_->Paint(p, 4);
    // With cells of 4 pixels this samples (13, 17), one pixel inside the cell of end 3, row 4.
    return cells.pixel(3 * 4 + 1, 4 * 4 + 1);
  };
  EXPECT_EQ(paint(), 0xFF00FF00u);
  opacity_ = 0;
  // Opacity 0 leaves the white fill untouched, with no toggling in between.
  EXPECT_EQ(paint(), 0xFFFFFFFFu);
}

TEST_F(FloatSearchTool, WithoutACardTheToggleIsOff) {
  dm_->Doc().FinalWeaveMap.reset();
  // Dropping the map signals nothing, so the actions have to be refreshed by hand.
  tool_->UpdateActions();
  EXPECT_FALSE(tool_->ActFindFloat()->isEnabled());
  EXPECT_FALSE(tool_->Panel()->ActFindAllFloats()->isEnabled());
}

}  // namespace float_search_tool_test
