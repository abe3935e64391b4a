/*
 * Drives the drawdown view's model without a window: cell mapping, scroll bar, offsets, and
 * selection by mouse or by rectangle. A small wrapper sizes the model and records what its
 * callbacks report. Mouse tests arm WaitForSelection, then press, move and release, and compare
 * the last reported design rectangle with the band's place in view cells. Scrolling changes the
 * mapping between the two, so an anchor is checked by its design cell and not by its view column.
 */
#include "dobby/DrawDownModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TReport {
  int X1, Y1, X2, Y2;
};

// A view W x H with the given bar and its reports recorded.
struct TView {
  TDrawDownModel m;
  std::vector<TReport> reports;
  int scrolls = 0;
  // The callbacks capture this, so a TView has to stay where it was built: a copied or moved one
  // would still record into the old object. The scroll callback only counts and leaves the
  // position it receives unchanged.
  TView(TScrollPlacement bar, int w, int h) {
    m.SetScrollPosition(bar);
    m.Column = w;
    m.Row = h;
    m.OnSelectionChange = [this](int x1, int y1, int x2, int y2) { reports.push_back({x1, y1, x2, y2}); };
    m.OnScroll = [this](TScrollCode, int&) { ++scrolls; };
  }
};

TEST(DrawDownModel, MapsViewCellsToDesignCellsAndBack) {
  struct {
    TScrollPlacement bar;
    bool invertedX, invertedY;
    int w, h, position, offsetX, offsetY;
    TCellPoint view, design;
  } cases[] = {
      // InvertedY, 20 rows, no bar, OffsetY 5: top row 24, bottom row 5.
      {TScrollPlacement::None, false, true, 10, 20, 0, 0, 5, {0, 0}, {0, 24}},
      {TScrollPlacement::None, false, true, 10, 20, 0, 0, 5, {0, 19}, {0, 5}},
      // Horizontal bar at 30 with OffsetX 2: column 0 is 32, inverted on 50 columns 81.
      {TScrollPlacement::Top, false, false, 50, 5, 30, 2, 0, {0, 3}, {32, 3}},
      {TScrollPlacement::Top, true, false, 50, 5, 30, 2, 0, {0, 3}, {81, 3}},
      // A vertical bar ignores OffsetX; a horizontal one OffsetY.
      {TScrollPlacement::Left, false, false, 8, 10, 7, 4, 1, {2, 3}, {2, 11}},
      {TScrollPlacement::Top, false, false, 8, 10, 7, 4, 1, {2, 3}, {13, 3}},
  };
  for (const auto& c : cases) {
    TView v(c.bar, c.w, c.h);
    // The maxima are raised before the offsets are written, because the setters clamp. The
    // position needs no such step, as the bar's maximum of 100 already covers 30 and 7.
    v.m.SetMaxOffsetX(100);
    v.m.SetMaxOffsetY(100);
    v.m.InvertedX = c.invertedX;
    v.m.InvertedY = c.invertedY;
    v.m.SetPosition(c.position);
    v.m.SetOffsetX(c.offsetX);
    v.m.SetOffsetY(c.offsetY);
    // The bar's position and the offset both add along the bar's axis: with a left bar row 3
    // becomes 3 + 7 + 1 = 11, with a top bar column 2 becomes 2 + 7 + 4 = 13. CellToPixel must
    // undo this exactly.
    EXPECT_EQ(v.m.PixelToCell(c.view), c.design);
    EXPECT_EQ(v.m.CellToPixel(c.design), c.view);
  }
}

TEST(DrawDownModel, EmptyBitmapLeavesPointsAndIsNeverInside) {
  TView v(TScrollPlacement::None, 0, 0);
  v.m.InvertedY = true;
  // With no rows an inversion has nothing to count from, so the point comes back as it was, even
  // with InvertedY set.
  EXPECT_EQ(v.m.PixelToCell({3, 4}), (TCellPoint{3, 4}));
  EXPECT_FALSE(v.m.IsInsideBitmap({0, 0}));
  TView w(TScrollPlacement::None, 4, 3);
  EXPECT_TRUE(w.m.IsInsideBitmap({3, 2}));
  EXPECT_FALSE(w.m.IsInsideBitmap({4, 2}));
  EXPECT_FALSE(w.m.IsInsideBitmap({-1, 0}));
}

TEST(DrawDownModel, InvertedScrollbarPositionCountsFromTheMaximum) {
  TView v(TScrollPlacement::Left, 5, 5);
  v.m.InvertedScrollbarPosition = true;
  v.m.SetMax(100);
  v.m.SetPosition(30);
  // The bar shows maximum minus position, 100 - 30 = 70, while Position() keeps the logical value.
  // 120 is clamped to 100, which puts the bar at 0.
  EXPECT_EQ(v.m.BarValue(), 70);
  EXPECT_EQ(v.m.Position(), 30);
  v.m.SetPosition(120);
  EXPECT_EQ(v.m.BarValue(), 0);
  EXPECT_EQ(v.m.Position(), 100);
  // Without the inversion a negative position becomes 0, a large one the bar's top.
  TView plain(TScrollPlacement::Top, 5, 5);
  plain.m.SetPosition(-5);
  EXPECT_EQ(plain.m.Position(), 0);
  plain.m.SetPosition(500);
  EXPECT_EQ(plain.m.Position(), 100);
  plain.m.SetMin(10);
  // A maximum below the minimum is raised to it, so 3 becomes 10 and the range is never reversed.
  plain.m.SetMax(3);
  EXPECT_EQ(plain.m.Max(), 10);
}

TEST(DrawDownModel, OffsetsClampOnWriteButNotWhenTheMaximumDrops) {
  TView v(TScrollPlacement::None, 5, 5);
  v.m.SetMaxOffsetX(40);
  v.m.SetOffsetX(-3);
  EXPECT_EQ(v.m.OffsetX(), 0);
  v.m.SetOffsetX(41);
  EXPECT_EQ(v.m.OffsetX(), 40);
  // Lowering the maximum leaves the stored offset alone, so an offset may exceed its maximum until
  // it is next written.
  v.m.SetMaxOffsetX(10);
  EXPECT_EQ(v.m.OffsetX(), 40);
  v.m.SetMaxOffsetY(7);
  v.m.SetOffsetY(9);
  EXPECT_EQ(v.m.OffsetY(), 7);
}

TEST(DrawDownModel, FirstScrollNotificationAlwaysFiresThenOnlyOnChange) {
  TView v(TScrollPlacement::Top, 5, 5);
  v.m.ScrollBarScroll(TScrollCode::Position);  // position 0, last notified -1000
  EXPECT_EQ(v.scrolls, 1);
  v.m.ScrollBarScroll(TScrollCode::Position);
  EXPECT_EQ(v.scrolls, 1);
  v.m.BarScrolled(4, TScrollCode::Track);
  EXPECT_EQ(v.scrolls, 2);
  // The model remembers the last position it notified, whichever call caused it. BarScrolled has
  // already reported 4, so setting 4 again is silent and 5 is reported.
  v.m.SetPosition(4);
  EXPECT_EQ(v.scrolls, 2);
  v.m.SetPosition(5);
  EXPECT_EQ(v.scrolls, 3);
}

TEST(DrawDownModel, DragReportsOrderedHalfOpenRectangleEitherWay) {
  // Both directions give columns 2 to 5 with 5 excluded, so the report is ordered and does not
  // tell where the press was.
  for (auto [from, to] : {std::pair{2, 5}, std::pair{5, 2}}) {
    TView v(TScrollPlacement::None, 10, 10);
    v.m.WaitForSelection = true;
    EXPECT_TRUE(v.m.MouseDown({from, 1}, false));
    v.m.MouseMove({to, 3}, true);
    v.m.MouseUp();
    ASSERT_FALSE(v.reports.empty());
    EXPECT_EQ(v.reports.back().X1, 2);
    EXPECT_EQ(v.reports.back().X2, 5);
    EXPECT_EQ(v.reports.back().Y1, 1);
    EXPECT_EQ(v.reports.back().Y2, 3);
    EXPECT_FALSE(v.m.Dragging());
    EXPECT_TRUE(v.m.SelectionVisible());
  }
}

TEST(DrawDownModel, BandOverBottomRowOfInvertedViewAndItsRectangleAgree) {
  TView v(TScrollPlacement::None, 10, 20);
  v.m.InvertedY = true;
  v.m.SetMaxOffsetY(100);
  v.m.SetOffsetY(5);
  // The pointer on the last row asks to scroll; the owner has nothing below row 5.
  v.m.OnOffsetChange = [](int&, int& y) { y = std::max(y, 5); };
  v.m.WaitForSelection = true;
  v.m.MouseDown({1, 19}, false);
  // Row 20 is just past the last of the 20 rows. View row 19 is design row 5, so the report covers
  // rows 5 to 6, the end excluded.
  v.m.MouseMove({3, 20}, true);
  v.m.MouseUp();
  ASSERT_FALSE(v.reports.empty());
  TReport r = v.reports.back();
  EXPECT_EQ(r.Y1, 5);
  EXPECT_EQ(r.Y2, 6);
  EXPECT_EQ(r.X1, 1);
  EXPECT_EQ(r.X2, 3);
  // The same row placed by rectangle: Top = Y1 - 1, Bottom = Y1.
  TBandRect before = v.m.BandLocation();
  v.m.ClearSelection();
  v.m.SetSelectionRect({1, float(r.Y1 - 1), 3, float(r.Y1)});
  TBandRect placed = v.m.BandLocation();
  EXPECT_EQ(placed.Top, 19);
  EXPECT_EQ(placed.Bottom, 20);
  EXPECT_EQ(placed.Left, before.Left);
  EXPECT_EQ(placed.Right, before.Right);
}

TEST(DrawDownModel, ClampSelectionBoundsTheRowsOfAHorizontalBarView) {
  struct {
    int startY, endY, y1, y2;
  } cases[] = {{2, 12, 2, 8}, {9, 11, 7, 8}, {3, 3, 3, 4}};
  for (const auto& c : cases) {
    TView v(TScrollPlacement::Top, 20, 12);
    v.m.SetSelectionLimits(8, 20);
    v.m.WaitForSelection = true;
    v.m.MouseDown({1, c.startY}, false);
    v.m.MouseMove({4, c.endY}, true);
    v.m.MouseUp();
    ASSERT_FALSE(v.reports.empty());
    EXPECT_EQ(v.reports.back().Y1, c.y1) << c.startY << "->" << c.endY;
    EXPECT_EQ(v.reports.back().Y2, c.y2) << c.startY << "->" << c.endY;
  }
}

TEST(DrawDownModel, NewBandScrollsByTheDistancePastTheEdgeAndAnchorKeepsItsCell) {
  struct {
    int e, cells;
  } cases[] = {{9, 1}, {10, 2}, {11, 3}, {8, 0}};
  for (const auto& c : cases) {
    TView v(TScrollPlacement::Top, 10, 5);
    v.m.SetMax(100);
    v.m.SetPosition(20);
    v.m.WaitForSelection = true;
    v.m.MouseDown({4, 1}, false);
    // The anchor is taken before the move, as design column 20 + 4 = 24. After a scroll of 3 that
    // cell stands in view column 1, and the band has to start there.
    int anchorDesign = v.m.PixelToCell({4, 1}).X;
    v.m.MouseMove({c.e, 2}, true);
    EXPECT_EQ(v.m.Position(), 20 + c.cells) << c.e;
    // The band starts where the anchor's design cell now stands.
    TBandRect band = v.m.BandLocation();
    EXPECT_EQ(v.m.PixelToCell({int(band.Left), 1}).X, anchorDesign) << c.e;
    EXPECT_EQ(v.reports.back().X1, anchorDesign);
  }
  // Past the left edge the bar moves back, never below 0.
  TView v(TScrollPlacement::Top, 10, 5);
  v.m.SetPosition(2);
  v.m.WaitForSelection = true;
  v.m.MouseDown({5, 1}, false);
  v.m.MouseMove({-4, 1}, true);
  EXPECT_EQ(v.m.Position(), 0);
  EXPECT_EQ(v.m.PixelToCell({int(v.m.BandLocation().Left), 1}).X, 7);
}

TEST(DrawDownModel, AutoScrollWithoutBarLetsTheOwnerCorrectOffsets) {
  TView v(TScrollPlacement::None, 10, 10);
  v.m.InvertedY = true;
  v.m.SetMaxOffsetX(3);
  int calls = 0;
  v.m.OnOffsetChange = [&](int& x, int& y) {
    ++calls;
    x = std::min(x, 3);
    y = std::max(y, 0);
  };
  v.m.WaitForSelection = true;
  v.m.MouseDown({2, 2}, false);
  v.m.MouseMove({14, 4}, true);  // 6 past the right edge, owner allows 3
  // The request is 14 - 10 + 2 = 6 and the owner cuts it to 3 through the reference. The anchor
  // then moves from view column 2 to -1, which still maps to design column -1 + 3 = 2.
  EXPECT_EQ(v.m.OffsetX(), 3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(v.m.PixelToCell({int(v.m.BandLocation().Left), 0}).X, 2);
}

TEST(DrawDownModel, PressOnBandOrOutsideInSelectionMode) {
  TView v(TScrollPlacement::None, 10, 10);
  v.m.SetSelectionRect({1, 1, 4, 4});
  v.m.ShowSelection();
  EXPECT_FALSE(v.m.MouseDown({2, 2}, true));  // grabs the band, no owner event
  EXPECT_FALSE(v.m.Dragging());
  v.m.MouseUp();
  EXPECT_TRUE(v.reports.empty());
  // Outside the bitmap a band starts there; the owner is not told (not inside).
  EXPECT_TRUE(v.m.MouseDown({-2, 12}, false));
  EXPECT_TRUE(v.m.Dragging());
  EXPECT_FALSE(v.m.IsInsideBitmap({-2, 12}));
}

TEST(DrawDownModel, ClearSelectionDuringDragEndsIt) {
  TView v(TScrollPlacement::None, 10, 10);
  v.m.WaitForSelection = true;
  v.m.MouseDown({1, 1}, false);
  // Clearing also drops WaitForSelection, so the move and release that follow report nothing, and
  // a new band needs the flag set again.
  v.m.ClearSelection();
  v.m.MouseMove({5, 5}, true);
  v.m.MouseUp();
  EXPECT_TRUE(v.reports.empty());
  EXPECT_EQ(v.m.BandLocation(), (TBandRect{-1, -1, -1, -1}));
  EXPECT_FALSE(v.m.WaitForSelection);
}

TEST(DrawDownModel, BandDragPastTheEdgeScrollsAndKeepsTheFixedEdgeOnItsCell) {
  TView v(TScrollPlacement::Top, 10, 5);
  v.m.SetMax(50);
  v.m.SetPosition(0);
  v.m.SetSelectionRect({2, 0, 5, 3});
  v.m.ShowSelection();
  v.m.BandDragBegin();
  TBandRect layerOrigin = v.m.BandLocation();
  // The step takes 11.6 as column 11, scrolls by 3 and shifts layerOrigin by the same amount
  // through its reference, so the caller's next step starts from the moved band. The reported
  // right edge is 11 + 3 = 14 in design columns.
  TBandRect r = v.m.BandDragStep({2, 0, 11.6f, 3}, TBandDragState::Right, layerOrigin);
  EXPECT_EQ(v.m.Position(), 3);  // 11 - 10 + 2
  EXPECT_EQ(r.Left, -1);         // design column 2 moved off screen by 3
  EXPECT_EQ(r.Right, 11);
  EXPECT_EQ(layerOrigin.Left, -1);
  EXPECT_EQ(v.reports.back().X1, 2);
  EXPECT_EQ(v.reports.back().X2, 14);
  // At the bar's maximum it no longer scrolls.
  v.m.SetPosition(50);
  v.m.BandDragBegin();
  v.m.BandDragStep({2, 0, 12, 3}, TBandDragState::Right, layerOrigin);
  EXPECT_EQ(v.m.Position(), 50);
}

}  // namespace
