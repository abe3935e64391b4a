/*
 * Drives a control designer without a window: the tests set its rectangles, visibility flags and
 * selection directly and compare what comes out. A drag or resize needs a selection first and then
 * BeginDrag, which fixes the starting rectangles for the offsets that follow. The tests start from
 * the same three controls, built anew for each, so the expected coordinates can be worked out from
 * those numbers.
 */
#include "catalogue/LayoutDesigner.h"

#include <gtest/gtest.h>

namespace {

// A rectangle is left, top, width and height, so the right edges lie at 60, 130 and 270 and the
// bottoms at 30, 60 and 110. Visible runs parallel to Controls, one flag for each rectangle.
TLayoutDesigner ThreeControls() {
  TLayoutDesigner d;
  d.Controls = {{10, 10, 50, 20}, {100, 40, 30, 20}, {200, 80, 70, 30}};
  d.Visible = {true, true, true};
  return d;
}

TEST(LayoutDesigner, ShiftClickTogglesButTheLastSelectedStays) {
  TLayoutDesigner d = ThreeControls();
  d.Click(d.HitTest(15, 15), false);
  EXPECT_EQ(d.Selection, (std::vector<int>{0}));
  d.Click(1, true);
  EXPECT_EQ(d.Selection, (std::vector<int>{0, 1}));
  d.Click(0, true);
  EXPECT_EQ(d.Selection, (std::vector<int>{1}));
  // Control 1 is now alone, so a shift-click that would empty the selection changes nothing.
  d.Click(1, true);
  EXPECT_EQ(d.Selection, (std::vector<int>{1}));
  d.Click(-1, false);
  EXPECT_TRUE(d.Selection.empty());
  // Hidden controls can't be hit; the topmost is.
  d.Controls.push_back({0, 0, 300, 300});
  // The new rectangle covers the point and has the highest index, but while its flag is false the
  // hit goes through to control 0.
  d.Visible.push_back(false);
  EXPECT_EQ(d.HitTest(15, 15), 0);
  d.Visible.back() = true;
  EXPECT_EQ(d.HitTest(15, 15), 3);
}

TEST(LayoutDesigner, DraggingSnapsTheGrabbedControlToTheGridAndAltSuspendsIt) {
  TLayoutDesigner d = ThreeControls();
  d.Selection = {0, 1};
  d.BeginDrag(0);
  d.DragBy(13, 3, false);
  // 10 + 13 = 23 snaps to 24; 10 + 3 = 13 snaps to 16; the other control moves as much.
  EXPECT_EQ(d.Controls[0], (TDesignRect{24, 16, 50, 20}));
  EXPECT_EQ(d.Controls[1], (TDesignRect{114, 46, 30, 20}));
  EXPECT_EQ(d.Controls[2], (TDesignRect{200, 80, 70, 30}));
  // Offsets count from BeginDrag, not from the previous call: 10 + 13 = 23, where adding to the
  // snapped 24 would give 37.
  d.DragBy(13, 3, true);
  EXPECT_EQ(d.Controls[0], (TDesignRect{23, 13, 50, 20}));
}

TEST(LayoutDesigner, HandlesSizeOneControlOnTheGrid) {
  TLayoutDesigner d = ThreeControls();
  d.Selection = {2};
  const TDesignRect h = d.HandleRect(d.Controls[2], TGrabHandle::BottomRight);
  EXPECT_EQ(d.HandleAt(h.Left + 1, h.Top + 1), TGrabHandle::BottomRight);
  d.BeginDrag(2);
  d.ResizeBy(TGrabHandle::BottomRight, 5, -3, false);
  // The corner goes to the nearest grid point: 275 to 272, 107 to 104.
  EXPECT_EQ(d.Controls[2], (TDesignRect{200, 80, 72, 24}));
  d.ResizeBy(TGrabHandle::Left, 500, 0, false);
  // Pulling the left edge far past the right one leaves a width of 1, never zero or less.
  EXPECT_EQ(d.Controls[2].Width, 1);
  d.Selection = {1, 2};
  EXPECT_EQ(d.HandleAt(h.Left + 1, h.Top + 1), TGrabHandle::None);
}

TEST(LayoutDesigner, AlignmentCommandsFollowTheFirstSelectedControl) {
  struct {
    TAlignCommand command;
    std::vector<TDesignRect> expected;
  } cases[] = {
      {TAlignCommand::Lefts, {{10, 10, 50, 20}, {10, 40, 30, 20}, {10, 80, 70, 30}}},
      {TAlignCommand::Rights, {{10, 10, 50, 20}, {30, 40, 30, 20}, {-10, 80, 70, 30}}},
      {TAlignCommand::HorizontalCentres, {{10, 10, 50, 20}, {20, 40, 30, 20}, {0, 80, 70, 30}}},
      {TAlignCommand::Tops, {{10, 10, 50, 20}, {100, 10, 30, 20}, {200, 10, 70, 30}}},
      {TAlignCommand::Bottoms, {{10, 10, 50, 20}, {100, 10, 30, 20}, {200, 0, 70, 30}}},
      {TAlignCommand::VerticalCentres, {{10, 10, 50, 20}, {100, 10, 30, 20}, {200, 5, 70, 30}}},
      // The block 10..270 centred in 400 starts at 70; 10..110 in 300 at 100.
      {TAlignCommand::CentreHorizontally, {{70, 10, 50, 20}, {160, 40, 30, 20}, {260, 80, 70, 30}}},
      {TAlignCommand::CentreVertically, {{10, 100, 50, 20}, {100, 130, 30, 20}, {200, 170, 70, 30}}},
      // 10..270 holds 150 of controls: two gaps of 55.
      {TAlignCommand::SpaceHorizontally, {{10, 10, 50, 20}, {115, 40, 30, 20}, {200, 80, 70, 30}}},
      {TAlignCommand::SpaceVertically, {{10, 10, 50, 20}, {100, 45, 30, 20}, {200, 80, 70, 30}}},
  };
  for (auto& c : cases) {
    TLayoutDesigner d = ThreeControls();
    // Control 0 comes first and is the reference. Its right edge of 60 puts the 70 wide control at
    // -10, so positions are not held inside the form.
    d.Selection = {0, 1, 2};
    d.Align(c.command, 400, 300);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(d.Controls[i], c.expected[i]) << int(c.command) << " control " << i;
  }
}

TEST(LayoutDesigner, KeysMoveOrSizeTheSelectionAndTabSelectsTheNextVisibleControl) {
  TLayoutDesigner d = ThreeControls();
  d.Visible[1] = false;
  d.Selection = {0};
  d.KeyMove(1, 0, false);
  EXPECT_EQ(d.Controls[0].Left, 11);
  d.KeyMove(0, -1, true);
  EXPECT_EQ(d.Controls[0].Height, 19);
  // Control 1 is hidden and passed over both times, so the selection goes from 0 to 2 and then
  // back to 0.
  d.SelectNext(false);
  EXPECT_EQ(d.Selection, (std::vector<int>{2}));
  d.SelectNext(false);
  EXPECT_EQ(d.Selection, (std::vector<int>{0}));
}

}  // namespace
