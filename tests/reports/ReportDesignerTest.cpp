/*
 * Exercises the report designer's editing model without a window: inserting, selecting, dragging,
 * sizing, aligning, clipboard, bands, pages and undo. Objects are stored with positions relative
 * to their band, while hit tests, handles and selection rectangles use canvas positions, where
 * every band lies below a caption of 16 units. Insert selects the new object, and most later calls
 * act on the selection, so many tests edit right after inserting. Drags run from a Begin call
 * through one or more moves to EndDrag, and a finished drag is undone as one step.
 */
#include <gtest/gtest.h>

#include "reports/ReportDesigner.h"
#include "reports/ReportTemplate.h"

namespace {

// One page with a header band of 40 units and a master band of 200 over Article.
TReportDesigner TwoBands() {
  TDesignTemplate t = TDesignTemplate::Blank("R", "Article");
  t.Pages[0].Bands[1].Node.Set("height", "200");
  // Drops the blank template's last band, so the tests can count on bands 0 and 1 alone.
  t.Pages[0].Bands.pop_back();
  TReportDesigner d(std::move(t));
  // The snapped figures expected in the tests below are multiples of this step.
  d.GridStep = 4;
  return d;
}

// Reads the box as stored, relative to the band; ObjectBox gives the same object on the canvas.
TDesignBox BandBoxOf(const TReportDesigner& d, TDesignRef ref) {
  const TDesignNode& o = d.Object(ref);
  return {o.Number("x"), o.Number("y"), o.Number("w"), o.Number("h")};
}

}  // namespace

TEST(ReportDesigner, BandsStackUnderTheirCaptionsAndHitTestingFindsTheTopObject) {
  TReportDesigner d = TwoBands();
  EXPECT_EQ(d.BandTop(0), 16);
  EXPECT_EQ(d.BandTop(1), 16 + 40 + 16);
  EXPECT_EQ(d.BandAt(10), 0);
  // Band 0 ends at 56 and band 1's content starts at 72, so 70 lies in band 1's caption, which
  // counts as part of the band.
  EXPECT_EQ(d.BandAt(70), 1);
  EXPECT_EQ(d.BandAt(1000), -1);
  const TDesignRef a = d.Insert("memo", 1, {10, 10, 100, 20});
  const TDesignRef b = d.Insert("shape", 1, {50, 15, 100, 20});
  // The point is at 60, 20 within the band, inside both boxes; the object inserted later lies on
  // top and is found.
  EXPECT_EQ(d.HitTest(60, d.BandTop(1) + 20), b);
  EXPECT_EQ(d.HitTest(20, d.BandTop(1) + 20), a);
  EXPECT_FALSE(d.HitTest(5, d.BandTop(1) + 5).Valid());
  // A line of no height is still hit near it.
  const TDesignRef line = d.Insert("line", 0, {0, 30, 200, 0});
  EXPECT_EQ(d.HitTest(100, d.BandTop(0) + 31), line);
}

TEST(ReportDesigner, NewObjectsTakeTheirInitialSizes) {
  TReportDesigner d = TwoBands();
  const double mm = ReportUnitsPerMm;
  const struct {
    const char* kind;
    double w, h;
  } cases[] = {{"weave", 5 * mm, 5 * mm}, {"ruler", 5 * mm, 1 * mm}, {"care", 5 * mm, 1 * mm}, {"drawdown", 5 * mm, 5 * mm}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // A box without size asks for the kind's initial size.
    const TDesignRef r = d.Insert(c.kind, 1, {8, 8, 0, 0});
    EXPECT_NEAR(BandBoxOf(d, r).W, c.w, 0.01);
    EXPECT_NEAR(BandBoxOf(d, r).H, c.h, 0.01);
    EXPECT_EQ(d.Selection(), std::vector<TDesignRef>{r});
  }
  // An unknown kind inserts nothing and gives an invalid reference.
  EXPECT_FALSE(d.Insert("gauge", 1, {}).Valid());
  EXPECT_TRUE(d.Object({1, 1}).Flag("frame"));  // the ruler's frame starts on
  EXPECT_EQ(d.Object({1, 0}).Get("name"), "Weave1");
}

TEST(ReportDesigner, DraggingSnapsTheLeadAndMovesTheOthersByTheSameAmount) {
  TReportDesigner d = TwoBands();
  const TDesignRef a = d.Insert("memo", 1, {10, 10, 100, 20});
  const TDesignRef b = d.Insert("memo", 1, {21, 51, 100, 20});
  d.Select({a, b});
  d.BeginDrag();
  d.DragBy(13, 7, false);
  d.EndDrag();
  // 10 + 13 = 23 snaps to 24: both move by 14 and 6.
  EXPECT_EQ(BandBoxOf(d, a), (TDesignBox{24, 16, 100, 20}));
  // Only the lead lands on the grid; b keeps its distance to it and ends off the grid.
  EXPECT_EQ(BandBoxOf(d, b), (TDesignBox{35, 57, 100, 20}));
  d.Undo();
  EXPECT_EQ(BandBoxOf(d, a), (TDesignBox{10, 10, 100, 20}));
  d.Redo();
  EXPECT_EQ(BandBoxOf(d, a).X, 24);
  // Without snapping (Alt) the offset is taken as it is.
  d.Select({a});
  d.BeginDrag();
  d.DragBy(1.5, 0, true);
  d.EndDrag();
  EXPECT_EQ(BandBoxOf(d, a).X, 25.5);
}

TEST(ReportDesigner, AnObjectDroppedOverAnotherBandMovesIntoIt) {
  TReportDesigner d = TwoBands();
  const TDesignRef a = d.Insert("memo", 0, {0, 4, 100, 20});
  d.BeginDrag();
  d.DragBy(0, 100, false);
  d.EndDrag();
  // A reference is a band and an index, so changing bands makes a stale; the selection carries the
  // new one. Undo brings back the old selection along with the object.
  ASSERT_EQ(d.Selection().size(), 1u);
  const TDesignRef moved = d.Selection().front();
  EXPECT_EQ(moved.Band, 1);
  EXPECT_TRUE(d.Page().Bands[0].Objects.empty());
  // Same place on the canvas: 16 + 104 on the canvas is 104 - 56 in band 1.
  EXPECT_EQ(BandBoxOf(d, moved).Y, 104 - 56);
  d.Undo();
  EXPECT_EQ(d.Page().Bands[0].Objects.size(), 1u);
  EXPECT_EQ(d.Selection(), std::vector<TDesignRef>{a});
}

TEST(ReportDesigner, HandlesSizeTheOneSelectedObject) {
  TReportDesigner d = TwoBands();
  const TDesignRef a = d.Insert("shape", 1, {20, 20, 40, 40});
  const TDesignBox box = d.ObjectBox(a);
  EXPECT_EQ(d.HandleAt(box.Right(), box.Bottom()), TDesignHandle::BottomRight);
  EXPECT_EQ(d.HandleAt(box.X, box.Y + 20), TDesignHandle::Left);
  d.BeginDrag();
  // The moved edges snap, not the size: right 60 + 9 = 69 goes to 68 and bottom 60 + 21 = 81 to
  // 80, leaving 48 x 60.
  d.ResizeBy(TDesignHandle::BottomRight, 9, 21, false);
  d.EndDrag();
  EXPECT_EQ(BandBoxOf(d, a), (TDesignBox{20, 20, 48, 60}));
  d.BeginDrag();
  d.ResizeBy(TDesignHandle::Left, 100, 0, false);  // never past the other side
  d.EndDrag();
  // The left edge stops at the right one, 68, so the width becomes 0 and never negative.
  EXPECT_EQ(BandBoxOf(d, a), (TDesignBox{68, 20, 0, 60}));
  d.Insert("shape", 1, {0, 0, 10, 10});
  d.Select({{1, 0}, {1, 1}});
  EXPECT_EQ(d.HandleAt(box.Right(), box.Bottom()), TDesignHandle::None);
}

TEST(ReportDesigner, NudgesByAUnitOrAGridStepAndSizesWithShift) {
  TReportDesigner d = TwoBands();
  const TDesignRef a = d.Insert("shape", 1, {20, 20, 40, 40});
  // The third argument sizes instead of moving, and the fourth takes a grid step instead of one
  // unit: x 20 + 1, y 20 - 4, then 2 and 1 added to width and height.
  d.Nudge(1, 0, false, false);
  d.Nudge(0, -1, false, true);
  d.Nudge(2, 1, true, false);
  EXPECT_EQ(BandBoxOf(d, a), (TDesignBox{21, 16, 42, 41}));
  // Every nudge is an undo step of its own: two undos take back the sizing and the grid step but
  // keep the first move.
  d.Undo();
  d.Undo();
  EXPECT_EQ(BandBoxOf(d, a), (TDesignBox{21, 20, 40, 40}));
}

TEST(ReportDesigner, AlignmentFollowsTheFirstSelectedObject) {
  const struct {
    TDesignAlign command;
    TDesignBox second, third;
  } cases[] = {
      {TDesignAlign::Lefts, {10, 40, 20, 10}, {10, 80, 60, 30}},
      {TDesignAlign::Rights, {30, 40, 20, 10}, {-10, 80, 60, 30}},
      {TDesignAlign::HorizontalCentres, {20, 40, 20, 10}, {0, 80, 60, 30}},
      {TDesignAlign::Tops, {100, 10, 20, 10}, {200, 10, 60, 30}},
      {TDesignAlign::Bottoms, {100, 20, 20, 10}, {200, 0, 60, 30}},
      {TDesignAlign::SameWidth, {100, 40, 40, 10}, {200, 80, 40, 30}},
      {TDesignAlign::SameHeight, {100, 40, 20, 20}, {200, 80, 60, 20}},
      // 10..50, 100..120, 200..260: 260 - 10 - 120 of room in two gaps of 65.
      {TDesignAlign::SpaceHorizontally, {115, 40, 20, 10}, {200, 80, 60, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.command));
    TReportDesigner d = TwoBands();
    const TDesignRef a = d.Insert("shape", 1, {10, 10, 40, 20});
    const TDesignRef b = d.Insert("shape", 1, {100, 40, 20, 10});
    const TDesignRef e = d.Insert("shape", 1, {200, 80, 60, 30});
    // a comes first and is the reference, spanning 10 to 50 with its centre at 30. Rights puts b
    // at 50 - 20 = 30 and e at 50 - 60 = -10, so a position may leave the band.
    d.Select({a, b, e});
    d.Align(c.command);
    EXPECT_EQ(BandBoxOf(d, a), (TDesignBox{10, 10, 40, 20}));
    EXPECT_EQ(BandBoxOf(d, b), c.second);
    EXPECT_EQ(BandBoxOf(d, e), c.third);
  }
  TReportDesigner d = TwoBands();
  const TDesignRef a = d.Insert("shape", 1, {10, 10, 40, 20});
  d.Align(TDesignAlign::CentreInBand);
  EXPECT_NEAR(BandBoxOf(d, a).X, (d.PageWidth() - 40) / 2, 0.01);
}

TEST(ReportDesigner, AlignsObjectsOfDifferentBandsOnTheCanvas) {
  TReportDesigner d = TwoBands();
  const TDesignRef a = d.Insert("shape", 0, {10, 10, 40, 20});
  const TDesignRef b = d.Insert("shape", 1, {100, 40, 20, 10});
  // b comes first and so stays where it is, at 72 + 40 = 112 on the canvas; a is the one moved.
  d.Select({b, a});
  d.Align(TDesignAlign::Tops);
  // a moves up to b's top on the canvas, which lies in band 1: it stays in its band at a negative place.
  EXPECT_EQ(d.ObjectBox(a).Y, d.ObjectBox(b).Y);
}

TEST(ReportDesigner, CutCopyPasteAndDeleteWithUndo) {
  TReportDesigner d = TwoBands();
  const TDesignRef a = d.Insert("memo", 1, {10, 10, 100, 20});
  d.SetText("[Article.\"Name\"]");
  d.Copy();
  d.Paste();
  ASSERT_EQ(d.Page().Bands[1].Objects.size(), 2u);
  const TDesignRef pasted = d.Selection().front();
  EXPECT_EQ(d.Object(pasted).Text, "[Article.\"Name\"]");
  // The copy is set off by one grid step, 10 + 4, and gets a name of its own.
  EXPECT_EQ(BandBoxOf(d, pasted).X, 14);
  EXPECT_NE(d.Object(pasted).Get("name"), d.Object(a).Get("name"));
  d.Select({a});
  d.Cut();
  EXPECT_EQ(d.Page().Bands[1].Objects.size(), 1u);
  // The argument names the band to paste into.
  d.Paste(0);
  EXPECT_EQ(d.Page().Bands[0].Objects.size(), 1u);
  d.SelectAll();
  d.Delete();
  EXPECT_TRUE(d.AllObjects().empty());
  d.Undo();
  // Deleting several objects is one step, so a single undo returns both.
  EXPECT_EQ(d.AllObjects().size(), 2u);
  EXPECT_TRUE(d.CanRedo());
  d.Insert("line", 0, {});
  // A new edit after an undo discards what could be redone.
  EXPECT_FALSE(d.CanRedo());
}

TEST(ReportDesigner, PropertiesAndBandsEditedAreWhatTheEngineReads) {
  TReportDesigner d = TwoBands();
  d.Insert("memo", 1, {10, 10, 100, 20});
  d.SetProperty("bold", "1");
  d.SetProperty("size", "14");
  d.SetProperty("fill", "#E8E8E8");
  // An empty value removes the property, which is why the parsed memo below has no fill.
  d.SetProperty("fill", "");
  const int detail = d.AddBand("DetailData", "Warp");
  d.SetBandProperty(detail, "master", "Article");
  d.SetBandProperty(detail, "link", "VarNumber");
  EXPECT_EQ(detail, 2);
  // The new band goes in ahead of the others and moves them down by one: the memo's band is now 2
  // and the detail band 3.
  EXPECT_EQ(d.AddBand("PageHeader", ""), 1);  // bands stand in print order, after their kind
  d.AddPage();
  EXPECT_EQ(d.PageIndex(), 1);
  // Writing and parsing again checks the edits through the engine's own reader instead of the
  // designer's nodes.
  TReportTemplate run = TReportTemplate::Parse(d.Template().Write());
  ASSERT_EQ(run.Pages.size(), 2u);
  auto* memo = run.Pages[0].Bands[2].Objects[0].get();
  EXPECT_EQ(memo->Kind, "memo");
  EXPECT_FALSE(memo->Fill);
  EXPECT_EQ(run.Pages[0].Bands[3].LinkField, "VarNumber");
  d.DeletePage();
  d.DeletePage();  // the last page stays
  EXPECT_EQ(d.Template().Pages.size(), 1u);
}

TEST(ReportDesigner, DataSetsAreBackToTheSingleFabricSetAfterTheDesigner) {
  TReportDataSetStates states;
  TReportDataSetStates during;
  DesignWithDataSets(states, TReportDesignKind::MultiFabric, [&] { during = states; });
  EXPECT_EQ(during, (TReportDataSetStates{false, false, false, true}));
  EXPECT_EQ(states, TReportDataSetStates{});
  // Also when the designer failed.
  EXPECT_THROW(DesignWithDataSets(states, TReportDesignKind::MultiFabric, [] { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(states, TReportDataSetStates{});
  // The state afterwards is the default one, not the one found before: the flag set here is off
  // during a normal run and stays off.
  states.MultiFabric = true;
  DesignWithDataSets(states, TReportDesignKind::Normal, [&] { during = states; });
  EXPECT_FALSE(during.MultiFabric);
  EXPECT_EQ(states, TReportDataSetStates{});
}

TEST(ReportDesigner, PageSizesAreTakenOnlyWhenThePrintableAreaRemains) {
  TReportDesigner d = TwoBands();
  EXPECT_TRUE(d.SetPageProperty("paperwidth", "297"));
  EXPECT_NEAR(d.PageWidth(), 277 * ReportUnitsPerMm, 0.01);
  // With a paper width of 297 and 10 at the right, a left margin of 290 would leave -3 for
  // printing.
  for (const char* bad : {"290", "abc", "-5"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(d.SetPageProperty("left", bad));
  }
  EXPECT_FALSE(d.SetPageProperty("paperheight", "5"));
  EXPECT_EQ(d.Page().Node.Get("left"), "10");
  // Refused values leave no undo step, so one undo reaches the paper width.
  d.Undo();
  EXPECT_EQ(d.Page().Node.Get("paperwidth"), "210");
}

TEST(ReportDesigner, ABandsBottomEdgeDragsItsHeight) {
  TReportDesigner d = TwoBands();
  const double edge = d.BandTop(0) + 40;
  EXPECT_EQ(d.BandEdgeAt(edge + 1), 0);
  EXPECT_EQ(d.BandEdgeAt(edge + 10), -1);
  d.BeginBandResize(0);
  // Each offset counts from the start of the drag and replaces the one before, so only the last
  // matters: 40 + 9 = 49 snaps to 48.
  d.ResizeBandBy(21, false);
  d.ResizeBandBy(-100, false);
  d.ResizeBandBy(9, false);
  d.EndDrag();
  EXPECT_EQ(d.Page().Bands[0].Node.Get("height"), "48");
  EXPECT_EQ(d.BandTop(1), 16 + 48 + 16);
  d.Undo();
  EXPECT_EQ(d.Page().Bands[0].Node.Get("height"), "40");
  // The three moves made one step, and setting up the template left none.
  EXPECT_FALSE(d.CanUndo());
}

TEST(ReportDesigner, ShiftClicksAndARubberBandSelectSeveral) {
  TReportDesigner d = TwoBands();
  const TDesignRef a = d.Insert("shape", 1, {10, 10, 20, 20});
  const TDesignRef b = d.Insert("shape", 1, {50, 10, 20, 20});
  const TDesignRef c = d.Insert("shape", 0, {10, 5, 20, 20});
  d.Click(a, false);
  d.Click(b, true);
  EXPECT_EQ(d.Selection(), (std::vector<TDesignRef>{a, b}));
  // Shift on an object already selected takes it out.
  d.Click(a, true);
  EXPECT_EQ(d.Selection(), std::vector<TDesignRef>{b});
  d.Click({}, true);  // shift on nothing keeps the selection
  EXPECT_EQ(d.Selection(), std::vector<TDesignRef>{b});
  // Only the objects wholly inside the band of the rubber band.
  d.SelectInside({0, d.BandTop(1), 45, 40}, false);
  EXPECT_EQ(d.Selection(), std::vector<TDesignRef>{a});
  // With true the objects found join the selection: a keeps its place, then c from band 0 comes
  // before b from band 1.
  d.SelectInside({0, 0, 100, d.BandTop(1) + 40}, true);
  EXPECT_EQ(d.Selection(), (std::vector<TDesignRef>{a, c, b}));  // added in page order
  d.Click({}, false);
  EXPECT_TRUE(d.Selection().empty());
}
