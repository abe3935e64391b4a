/*
 * Tests the marker layer by sending it mouse positions, commands and direct calls, then reading
 * back its objects, state and events. A rig joins the layer to a fake view and logs object events,
 * so most tests set a mode, act, and compare node positions or the log. Mouse input goes either
 * into drawing a new object or, depending on the drag mode, into moving, resizing or rotating
 * existing ones through the current object and the selection frames. Two layers can also be linked
 * as twins that repeat each other's operations. The last tests cover the command list, the
 * shortcuts and the painting of a region outline.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "../../support/EnglishTexts.h"
#include "ZViewFakes.h"
#include "imaging/ZBitmap.h"
#include "imaging/zview/ZMarkerLayer.h"

namespace {

// A marker layer on a fake view at scale 1, with a log of its object events.
struct TMarkerLayerRig {
  // Declared before Layer, so it is destroyed after it; the destructor body detaches the layer
  // while both still exist.
  TFakeView View;
  TZMarkerLayer Layer;
  std::vector<std::string> Log;

  TMarkerLayerRig() {
    View.Izc.SetTransform(0, 0, 1, 0, 1, 0);
    Layer.AttachToControl(&View, true);
    // An entry reads as time, action number and object index. Before an add it is "before 0 -1",
    // as the new object has no index yet.
    Layer.OnBeforeObject = [this](TZComponent*, TObjectAction a, int n) {
      Log.push_back("before " + std::to_string(a) + " " + std::to_string(n));
    };
    Layer.OnObject = [this](TZComponent*, TObjectAction a, int n) {
      Log.push_back("after " + std::to_string(a) + " " + std::to_string(n));
    };
  }
  ~TMarkerLayerRig() { Layer.AttachToControl(&View, false); }

  void Down(double x, double y, TMouseButton b = mbLeft) { Layer.DoMouseDown(b, 0, x, y); }
  void Move(double x, double y, TShiftState s = 0) { Layer.DoMouseMove(s, x, y); }
  void Up(double x, double y) { Layer.DoMouseUp(mbLeft, 0, x, y); }
  TZMarkerObject& Add(TObjectType type, std::vector<TZDoublePoint> nodes, std::uint32_t group) {
    TZMarkerObject& o = Layer.Objects().Add();
    o.OType = type;
    for (auto& p : nodes) o.Marker().push_back(TZMarker{p.X, p.Y});
    // Replaces the group the new object got from Add, so a test decides which objects belong
    // together.
    o.Group = group;
    return o;
  }
  void Select(int index) {
    // SelectCurrent takes up whatever object is current, so the index has to be set first. Objects
    // of the same group are selected with it.
    Layer.SetCurrentObject(index);
    Layer.SelectCurrent(true, true);
  }
  std::string Nodes(int index) {
    std::string s;
    const TZMarkerObject* o = Layer.Objects().GetItem(index);
    for (int i = 0; i < o->GetMarkerCount(); ++i) {
      TZDoublePoint p;
      // Coordinates are rounded to whole numbers, which lets tests compare text; checks of
      // fractions read the nodes directly.
      o->GetMarker(i, p);
      s += (i ? " " : "") + std::to_string(static_cast<int>(std::lround(p.X))) + "," +
           std::to_string(static_cast<int>(std::lround(p.Y)));
    }
    return s;
  }
};

}  // namespace

TEST(ZMarkerLayer, StartsWithThePublishedDefaults) {
  TZMarkerLayer l;
  EXPECT_EQ(l.Caption(), "Marker");
  EXPECT_EQ(l.Size(), 7);
  EXPECT_EQ(l.GetMarkerStyle(), msCross);
  EXPECT_EQ(l.CurObjectType(), otPoint);
  EXPECT_EQ(l.ObjectType(), 255);
  EXPECT_EQ(l.StandardCommand(), 0x99FFFu);
  EXPECT_EQ(l.MLState(), MLBit(mlsShowNumbers) | MLBit(mlsShowNodes) | MLBit(mlsMultiSelect));
  EXPECT_EQ(l.SelRectOffset, 8);
  EXPECT_EQ(l.GetActiveColor(), 0xFFu);
  EXPECT_EQ(l.PenColor(), 0x00FF00u);
  EXPECT_TRUE(l.GetApplyToAll());
  EXPECT_EQ(l.ObjectActions(), 4095);
  EXPECT_EQ(l.MarkerActions(), 15);
  EXPECT_EQ(l.Frames(), nullptr);
}

TEST(ZMarkerLayer, SmoothZeroIsStoredAsOneAndSizeSparesObjectsWithoutApplyToAll) {
  TMarkerLayerRig r;
  r.Layer.SetSmooth(0);
  EXPECT_EQ(r.Layer.Smooth(), 1);
  TZMarkerObject& o = r.Add(otRect, {{0, 0}, {10, 10}}, 0);
  // A size of its own shows whether the layer's size reaches existing objects: 11 passes it by, 13
  // overwrites it once ApplyToAll is on.
  o.SetMarkerSize(5);
  r.Layer.SetApplyToAll(false);
  r.Layer.SetSize(11);
  EXPECT_EQ(o.MarkerSize(), 5);
  r.Layer.SetApplyToAll(true);
  r.Layer.SetSize(13);
  EXPECT_EQ(o.MarkerSize(), 13);
}

TEST(ZMarkerLayer, TwoClicksDrawARectangleBetweenAnAddPair) {
  TMarkerLayerRig r;
  r.Layer.SetCurObjectType(otRect);
  r.Down(10, 10);
  r.Move(30, 20);
  r.Move(50, 40);
  EXPECT_FALSE(r.Layer.Finished());
  // The second press ends the rectangle; no release is involved. Until then its second corner
  // follows the moves.
  r.Down(50, 40);
  ASSERT_EQ(r.Layer.Objects().Count(), 1);
  EXPECT_EQ(r.Nodes(0), "10,10 50,40");
  EXPECT_TRUE(r.Layer.Finished());
  EXPECT_EQ(r.Layer.CurObjectType(), otNone);
  // Two presses and two moves count as one add: a single pair, whose second half carries the index
  // the object received.
  EXPECT_EQ(r.Log, (std::vector<std::string>{"before 0 -1", "after 0 0"}));
}

TEST(ZMarkerLayer, OnlyModeKeepsTheLastRectangle) {
  TMarkerLayerRig r;
  // Fixed buttons keep the rectangle tool chosen after the first drawing, so the second one can
  // start at once.
  r.Layer.SetMLState(r.Layer.MLState() | MLBit(mlsOnly) | MLBit(mlsFixObjectButtons));
  r.Layer.SetCurObjectType(otRect);
  r.Down(10, 10), r.Move(20, 20), r.Down(20, 20);
  r.Down(30, 30), r.Move(40, 45), r.Down(40, 45);
  ASSERT_EQ(r.Layer.Objects().Count(), 1);
  EXPECT_EQ(r.Nodes(0), "30,30 40,45");
  EXPECT_EQ(r.Layer.CurObjectType(), otRect);  // the tool stays with fixed buttons
}

TEST(ZMarkerLayer, DoubleClickFinishesAPolygonAndDropsTheDuplicateLastNode) {
  TMarkerLayerRig r;
  r.Layer.SetCurObjectType(otPolygon);
  r.Down(10, 10);
  r.Move(50, 10);
  r.Down(50, 10);
  r.Move(50, 50);
  r.Down(50, 50);
  EXPECT_FALSE(r.Layer.Finished());
  // After the press at 50,50 a further node hangs on the mouse at the same place. Finishing
  // removes it, which leaves three nodes and not four.
  r.Layer.DoDblClick();
  EXPECT_TRUE(r.Layer.Finished());
  EXPECT_EQ(r.Nodes(0), "10,10 50,10 50,50");
  EXPECT_EQ(r.Log.back(), "after 0 0");
  EXPECT_EQ(r.Layer.CurObjectType(), otNone);
}

TEST(ZMarkerLayer, FreeHandAddsANodeOnlyBeyondThreeUnitsFromTheLine) {
  TMarkerLayerRig r;
  r.Layer.SetMLState(r.Layer.MLState() | MLBit(mlsFreeHandDraw));
  r.Layer.SetCurObjectType(otLine);
  r.Down(0, 0);
  r.Move(10, 0, ssLeft);  // moves the first dragged node
  r.Move(20, 1, ssLeft);  // one node behind: added
  EXPECT_EQ(r.Nodes(0), "0,0 10,0 20,1");
  r.Move(30, 2, ssLeft);  // 2 units from the line through 0,0 and 10,0: follows
  // 20,1 is gone because the last node was moved on; a nearly straight stroke thus keeps few
  // nodes.
  EXPECT_EQ(r.Nodes(0), "0,0 10,0 30,2");
  r.Move(40, 5, ssLeft);  // 5 units: a new node
  EXPECT_EQ(r.Nodes(0), "0,0 10,0 30,2 40,5");
}

TEST(ZMarkerLayer, HitsDependOnTheDragMode) {
  // The point 30,10 lies on a segment: it misses in node mode and hits in insert mode, where a
  // node could be put there. The field current is compared only in rows where selected is false.
  struct {
    TMLState mode;
    TObjectType type;
    TBrushStyle brush;
    double x, y;
    int current;
    bool selected;
  } cases[] = {
      {mlsDragFull, otRect, bsSolid, 30, 25, 0, true},   // inside a filled rectangle
      {mlsDragNode, otLine, bsClear, 30, 10, -1, false},  // on a segment
      {mlsDragNode, otLine, bsClear, 50, 40, 0, false},   // on a node
      {mlsDragInsertNode, otLine, bsClear, 30, 10, 0, false},
  };
  for (const auto& c : cases) {
    TMarkerLayerRig r;
    // Both shapes end at 50,40, but the line goes there by way of 50,10. That gives it a
    // horizontal first segment with 30,10 at its middle.
    TZMarkerObject& o = r.Add(c.type, {{10, 10}, {50, c.type == otLine ? 10.0 : 40.0}}, 0);
    if (c.type == otLine) o.Marker().push_back(TZMarker{50, 40});
    o.SetBrushStyle(c.brush);
    r.Layer.SetMLState(r.Layer.MLState() | MLBit(c.mode));
    r.Move(c.x, c.y);
    if (c.selected) {
      r.Down(c.x, c.y);
      ASSERT_NE(r.Layer.Frames(), nullptr) << c.mode;
      EXPECT_EQ(r.Layer.Objects().GetItem(0)->SelectionIndex, 0);
      // Once pressed, the object belongs to the selection, with index 0 and a frame, and is no
      // longer the current one.
      EXPECT_EQ(r.Layer.CurrentObject(), -1);
    } else {
      EXPECT_EQ(r.Layer.CurrentObject(), c.current) << int(c.mode) << " " << c.x << " " << int(c.brush);
      EXPECT_EQ(r.Layer.Frames(), nullptr);
    }
  }
}

TEST(ZMarkerLayer, FrameHasEightHandlesAndMovesTheGroupByTheFrame) {
  TMarkerLayerRig r;
  r.Add(otRect, {{100, 100}, {140, 130}}, 0);
  r.Add(otPoint, {{120, 115}}, 0);
  // In a group of its own, this point has to stay where it is while the other two move.
  r.Add(otPoint, {{300, 300}}, 1);
  r.Layer.SetMLState(r.Layer.MLState() | MLBit(mlsDragFull));
  r.Select(0);
  ASSERT_NE(r.Layer.Frames(), nullptr);
  // Frames go by group: two selected objects share one.
  ASSERT_EQ(r.Layer.Frames()->Count(), 1);
  // The handles run round the frame from the top left: 0 is that corner, 1 the top middle, 4 the
  // bottom right and 7 the left middle. The frame lies 8 units, the default SelRectOffset, outside
  // the group's bounds.
  const auto& m = r.Layer.Frames()->GetItem(0)->Marker();
  ASSERT_EQ(m.size(), 8u);
  double x1, y1, x2, y2;
  r.Layer.Objects().GetItem(0)->GetGroupBounds(true, x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(m[0].X, x1 - 8);
  EXPECT_DOUBLE_EQ(m[4].Y, y2 + 8);
  EXPECT_DOUBLE_EQ(m[1].X, (x1 + x2) / 2);
  EXPECT_DOUBLE_EQ(m[7].Y, (y1 + y2) / 2);

  r.Log.clear();
  r.Move(120, 110);  // inside the frame: handle 8
  EXPECT_EQ(r.Layer.HoverHandle(), 8);
  r.Down(120, 110);
  r.Move(125, 117);
  r.Up(125, 117);
  // The drag covers 5, 7, and both objects of the group shift by just that: 100,100 to 105,107 and
  // 120,115 to 125,122.
  EXPECT_EQ(r.Nodes(0), "105,107 145,137");
  EXPECT_EQ(r.Nodes(1), "125,122");
  EXPECT_EQ(r.Nodes(2), "300,300");
  EXPECT_EQ(r.Log.back(), "after 2 0");
}

TEST(ZMarkerLayer, ResizingBelowTwiceTheOffsetIsRefused) {
  TMarkerLayerRig r;
  r.Add(otRect, {{100, 100}, {140, 130}}, 0);
  r.Layer.SetMLState(r.Layer.MLState() | MLBit(mlsDragFull));
  r.Select(0);
  // A copy and not a reference, because the frame's own handles move during the drag while the
  // later positions are counted from the start.
  const auto corner = r.Layer.Frames()->GetItem(0)->Marker()[4];
  r.Move(corner.X, corner.Y);
  ASSERT_EQ(r.Layer.HoverHandle(), 4) << corner.X << "," << corner.Y;
  r.Down(corner.X, corner.Y);
  r.Move(corner.X - 200, corner.Y - 200);
  // Pulling the corner in by 200 would turn the frame inside out. The step is refused without
  // ending the drag, so the next move still resizes.
  EXPECT_EQ(r.Nodes(0), "100,100 140,130");
  r.Move(corner.X + 20, corner.Y);
  // The right side goes from 140 to about 160; the limit of 155 leaves room for the margin that is
  // scaled along.
  EXPECT_GT(r.Layer.Objects().GetItem(0)->Marker()[1].X, 155);
  // The left side stays put up to the scaled margin of the node marks.
  EXPECT_NEAR(r.Layer.Objects().GetItem(0)->Marker()[0].X, 100, 2);
  r.Up(corner.X + 20, corner.Y);
  EXPECT_EQ(r.Log.back(), "after 3 0");
}

TEST(ZMarkerLayer, RotationByDragSnapsToWholeDegreesWithinHalfATurn) {
  TMarkerLayerRig r;
  r.Add(otRect, {{0, 0}, {20, 0}}, 0);
  r.Layer.SetMLState(r.Layer.MLState() | MLBit(mlsDragRotate));
  // Filling in the hit by hand makes node 1 current without relying on a hover move to find it.
  TZLayerHitResult hit;
  hit.Object = 0, hit.Node = 1;
  r.Layer.SetCurrentFromHit(hit, false);
  r.Down(20, 0);
  ASSERT_TRUE(r.Layer.Dragging());
  r.Move(10, 10.5);
  // The nodes have their centre at 10,0. The press at 20,0 lies at 0 degrees, and 10,10.5 is
  // straight below, since y grows downwards: 90 degrees.
  EXPECT_FLOAT_EQ(r.Layer.Objects().GetItem(0)->Angle(), 90);
  // These are angles in radians of points on a circle of 10 about the centre. 0.3 puts the mouse
  // at 72.8 degrees, which must become a whole number; -2.2 puts it at 216, which must be brought
  // back within 180 either way.
  for (double a : {0.3, 1.7, 2.9, -2.2, 3.1}) {
    r.Move(10 + 10 * std::sin(a), 10 * std::cos(a));
    float angle = r.Layer.Objects().GetItem(0)->Angle();
    EXPECT_FLOAT_EQ(angle, std::round(angle));
    EXPECT_LE(std::fabs(angle), 180);
  }
  r.Up(0, 0);
  EXPECT_EQ(r.Log.back(), "after 4 0");
}

TEST(ZMarkerLayer, FlipsMirrorTheGroupWithinItsBounds) {
  TMarkerLayerRig r;
  r.Add(otRect, {{0, 0}, {40, 20}}, 0);
  r.Add(otPoint, {{10, 5}}, 0);
  r.Select(0);
  r.Layer.FlipSelected(0);
  // Bounds of 0 to 40 turn x into 40 - x, so the point at 10 lands at 30. The vertical flip below
  // turns y into 20 - y, and 5 becomes 15.
  EXPECT_EQ(r.Nodes(0), "40,0 0,20");
  EXPECT_EQ(r.Nodes(1), "30,5");
  r.Layer.FlipSelected(1);
  EXPECT_EQ(r.Nodes(1), "30,15");
}

TEST(ZMarkerLayer, OrderCommandsMoveTheSelectionWithTheirFallBacks) {
  // Later in the list means further to the front. Command 0 brings an object to the front, 1 sends
  // it to the back, 2 and 3 move it one step forward or back.
  struct {
    int selected;
    int sub;
    std::string order;
  } cases[] = {
      {1, 0, "0 2 3 4 1"}, {3, 1, "3 0 1 2 4"}, {1, 2, "0 2 1 3 4"},
      {3, 2, "0 1 2 4 3"},  // one follows: to the front
      {3, 3, "0 1 3 2 4"}, {1, 3, "1 0 2 3 4"},  // index below 2: to the back
  };
  for (const auto& c : cases) {
    TMarkerLayerRig r;
    // Each point has its starting index as x, so reading the x values back spells out the new
    // order.
    for (int i = 0; i < 5; ++i) r.Add(otPoint, {{static_cast<double>(i), 0}}, static_cast<std::uint32_t>(i));
    r.Select(c.selected);
    r.Layer.ChangeOrder(c.sub);
    std::string order;
    for (int i = 0; i < 5; ++i)
      order += (i ? " " : "") + std::to_string(static_cast<int>(r.Layer.Objects().GetItem(i)->Marker()[0].X));
    EXPECT_EQ(order, c.order) << c.selected << " " << c.sub;
  }
}

TEST(ZMarkerLayer, GroupAndUngroupRenumberTheSelection) {
  TMarkerLayerRig r;
  r.Add(otPoint, {{0, 0}}, 0);
  r.Add(otPoint, {{10, 0}}, 1);
  r.Add(otPoint, {{20, 0}}, 2);
  r.Layer.SetMLState(r.Layer.MLState() | MLBit(mlsDragFull));
  r.Select(0);
  r.Select(1);
  ASSERT_EQ(r.Layer.Frames()->Count(), 2);
  r.Layer.GroupCommand(0);
  // New groups are numbered past the highest one in use, 2, so the joined pair becomes 3.
  // Ungrouping gives 4 and 5 and does not bring back 0 and 1.
  EXPECT_EQ(r.Layer.Objects().GetItem(0)->Group, 3u);
  EXPECT_EQ(r.Layer.Objects().GetItem(1)->Group, 3u);
  EXPECT_EQ(r.Layer.Objects().GetItem(2)->Group, 2u);
  EXPECT_EQ(r.Layer.Frames()->Count(), 1);
  r.Layer.GroupCommand(1);
  EXPECT_EQ(r.Layer.Objects().GetItem(0)->Group, 4u);
  EXPECT_EQ(r.Layer.Objects().GetItem(1)->Group, 5u);
  EXPECT_EQ(r.Layer.Frames()->Count(), 2);
  EXPECT_EQ(r.Layer.NextGroup(), 6u);
}

TEST(ZMarkerLayer, DeletingAGroupFiresPairsAndClearFiresOnlyWithASender) {
  TMarkerLayerRig r;
  r.Add(otPoint, {{0, 0}}, 0);
  r.Add(otPoint, {{1, 0}}, 1);
  r.Add(otPoint, {{2, 0}}, 1);
  r.Select(1);
  r.Log.clear();
  r.Layer.DeleteSelected();
  // Object 1 brings its partner 2 into the selection. The higher index goes first, so that
  // deleting it does not shift the one still to come.
  EXPECT_EQ(r.Log, (std::vector<std::string>{"before 1 2", "after 1 2", "before 1 1", "after 1 1"}));
  EXPECT_EQ(r.Layer.Frames(), nullptr);
  r.Log.clear();
  // Without a sender, clearing is silent; the command below passes its item as sender and so
  // reports.
  r.Layer.ClearObjects(nullptr);
  EXPECT_TRUE(r.Log.empty());
  r.Add(otPoint, {{0, 0}}, 0);
  TZComponent item;
  // A command item carries command times 256 plus sub-command in its tag; the sub-command here is
  // 0.
  item.Tag = scClear * 256;
  r.Layer.CommandClick(&item);
  EXPECT_EQ(r.Log, (std::vector<std::string>{"before 8 -1", "after 8 -1"}));
  EXPECT_EQ(r.Layer.Objects().Count(), 0);

  r.Add(otPoint, {{0, 0}}, 0);
  r.Layer.SetObjectActions(0);
  r.Log.clear();
  r.Layer.DeleteObject(0);
  EXPECT_TRUE(r.Log.empty());
}

TEST(ZMarkerLayer, CommandClickReportsBeforeAndAfter) {
  TMarkerLayerRig r;
  std::vector<std::string> seen;
  r.Layer.OnCommand = [&](TZComponent*, int st, int sub, bool before) {
    seen.push_back(std::to_string(st) + ":" + std::to_string(sub) + (before ? " before" : " after"));
  };
  TZComponent item;
  item.Tag = scFlip * 256 + 1;
  r.Layer.CommandClick(&item);
  // The tag was 14 * 256 + 1 = 3585 and is split again into 14 and 1. Both calls come although
  // there is nothing to flip.
  EXPECT_EQ(seen, (std::vector<std::string>{"14:1 before", "14:1 after"}));
}

TEST(ZMarkerLayer, MirroredOperationsReachTheTwinOnceWithoutEcho) {
  TMarkerLayerRig a, b;
  // Each layer points to the other, so a mirrored operation would come straight back if the
  // receiver passed it on again.
  a.Layer.SetOther(&b.Layer);
  b.Layer.SetOther(&a.Layer);
  int states = 0;
  TMLStateSet s = a.Layer.MLState() | MLBit(mlsDragFull);
  a.Layer.SetMLState(s);
  EXPECT_EQ(b.Layer.MLState(), s);
  // The rig adds directly to the object list, which is not mirrored, so both sides are filled by
  // hand to start out equal.
  a.Add(otPoint, {{0, 0}}, 0);
  b.Add(otPoint, {{0, 0}}, 0);
  a.Add(otPoint, {{1, 0}}, 1);
  b.Add(otPoint, {{1, 0}}, 1);
  a.Log.clear(), b.Log.clear();
  a.Layer.DeleteObject(0);
  EXPECT_EQ(a.Log, (std::vector<std::string>{"before 1 0", "after 1 0"}));
  // One pair on each side shows that the deletion was carried out once per layer; an echo would
  // have taken the second object as well.
  EXPECT_EQ(b.Log, a.Log);
  EXPECT_EQ(a.Layer.Objects().Count(), 1);
  EXPECT_EQ(b.Layer.Objects().Count(), 1);
  a.Layer.SetCurrentObject(0);
  EXPECT_EQ(b.Layer.CurrentObject(), 0);
  a.Layer.SetCurObjectType(otCircle);
  EXPECT_EQ(b.Layer.CurObjectType(), otCircle);
  (void)states;
}

TEST(ZMarkerLayer, DefaultStandardCommandsGiveTheCommandListAndShortcuts) {
  TEnglishTexts english;
  TMarkerLayerRig r;
  r.Layer.BuildPopupMenu(nullptr);
  std::vector<std::string> captions;
  for (const TLayerCommand& c : r.Layer.Commands()) captions.push_back(c.Caption);
  const std::vector<std::string> expected = {"Fix object buttons", "Point", "Line", "Polygon", "Rectangle", "Vector",
                                             "Circle", "Ellipse", "Ratio ellipse", "Increase smoothness",
                                             "Decrease smoothness", "Free hand drawing", "Drag and resize object", "Drag or insert nodes",
                                             "Drag nodes", "Rotate object", "Delete node", "Delete object",
                                             "Show numbers", "Show nodes", "Clear", "Select all", "Properties",
                                             "Active", "Visible"};
  EXPECT_EQ(captions, expected);
  std::map<std::string, std::pair<int, int>> keys;
  for (const TLayerCommand& c : r.Layer.Commands())
    if (c.Key) keys[c.Caption] = {c.Key, c.Shift};
  EXPECT_EQ(keys["Drag and resize object"], std::make_pair(int('O'), int(ssCtrl)));
  EXPECT_EQ(keys["Drag or insert nodes"], std::make_pair(int('E'), int(ssCtrl)));
  EXPECT_EQ(keys["Drag nodes"], std::make_pair(int('W'), int(ssCtrl)));
  EXPECT_EQ(keys["Rotate object"], std::make_pair(int('R'), int(ssCtrl)));
  EXPECT_EQ(keys["Delete object"], std::make_pair(0x2E, 0));
  EXPECT_EQ(keys["Select all"], std::make_pair(int('A'), int(ssCtrl)));
  // Catches shortcuts beyond the six named. The lookups above do not distort the count as long as
  // each caption was found, since operator[] inserts only missing keys.
  EXPECT_EQ(keys.size(), 6u);
  for (const TLayerCommand& c : r.Layer.Commands()) {
    if (c.Caption == "Rotate object") { EXPECT_EQ(c.Tag, scRotate * 256 + 2); }
    if (c.Caption == "Delete object") { EXPECT_FALSE(c.Enabled); }  // nothing selected
    if (c.Caption == "Point") { EXPECT_TRUE(c.Checked); }
  }
}

// A switch of language renames the layer's commands and their buttons: the
// menu and the command band keep one of each, in the new language.
TEST(ZMarkerLayer, ASwitchOfLanguageRenamesTheCommandsInsteadOfAddingThemAgain) {
  TEnglishTexts english;
  TMarkerLayerRig r;
  // The command band shows the active layer's commands, so without this there would be no buttons
  // to compare.
  r.Layer.SetActive(true);
  r.Layer.BuildPopupMenu(nullptr);
  const std::size_t commands = r.Layer.Commands().size(), buttons = r.View.Support.Band(1).size();
  // Guards the comparisons below, which would prove little with an almost empty band.
  ASSERT_GT(buttons, 5u);
  auto captions = [&] {
    std::vector<std::string> c;
    for (const TLayerCommand& k : r.Layer.Commands()) c.push_back(k.Caption);
    return c;
  };
  auto hints = [&] {
    std::vector<std::string> h;
    for (const auto& b : r.View.Support.Band(1)) h.push_back(b->Hint);
    return h;
  };
  const auto englishCaptions = captions();
  const auto englishHints = hints();
  TTranslationStore::Instance().SetLanguage(1);
  r.Layer.BuildPopupMenu(nullptr);
  EXPECT_EQ(r.Layer.Commands().size(), commands);
  EXPECT_EQ(r.View.Support.Band(1).size(), buttons);
  const auto frenchCaptions = captions();
  EXPECT_NE(std::find(frenchCaptions.begin(), frenchCaptions.end(), "Ellipse proportionnelle"), frenchCaptions.end());
  // Finding the new caption is not enough: the old one has to be gone, or the command would have
  // been added a second time.
  EXPECT_EQ(std::find(frenchCaptions.begin(), frenchCaptions.end(), "Ratio ellipse"), frenchCaptions.end());
  EXPECT_NE(hints(), englishHints);
  TTranslationStore::Instance().SetLanguage(2);
  r.Layer.BuildPopupMenu(nullptr);
  // Back in English the texts must match the first lists entry by entry, which also shows that the
  // order survived both switches.
  EXPECT_EQ(captions(), englishCaptions);
  EXPECT_EQ(hints(), englishHints);
}

TEST(ZMarkerLayer, DragModeCommandsSwitchOneModeAtATime) {
  TMarkerLayerRig r;
  TZComponent item;
  item.Tag = scRotate * 256 + 2;
  r.Layer.CommandClick(&item);
  // The mask leaves out the other state bits, such as the shown nodes and numbers that are on by
  // default.
  EXPECT_EQ(r.Layer.MLState() & MLDragModes, MLBit(mlsDragRotate));
  item.Tag = scDrag * 256 + 0;
  r.Layer.CommandClick(&item);
  EXPECT_EQ(r.Layer.MLState() & MLDragModes, MLBit(mlsDragFull));
  r.Layer.CommandClick(&item);
  // Giving the same command again switches its mode off, so no drag mode is left.
  EXPECT_EQ(r.Layer.MLState() & MLDragModes, 0);
  item.Tag = scShowNodes * 256 + 1;
  r.Layer.CommandClick(&item);
  EXPECT_FALSE(r.Layer.MLState() & MLBit(mlsShowNodes));
}

TEST(ZMarkerLayer, DestroyingALayerLeavesTheTwinsObjects) {
  TMarkerLayerRig b;
  b.Add(otPoint, {{0, 0}}, 0);
  {
    TMarkerLayerRig a;
    a.Add(otPoint, {{0, 0}}, 0);
    // Linked both ways, so the end of layer a could reach b. Tearing down its objects must not be
    // repeated there as a deletion.
    a.Layer.SetOther(&b.Layer);
    b.Layer.SetOther(&a.Layer);
  }
  EXPECT_EQ(b.Layer.Objects().Count(), 1);
}

TEST(ZMarkerLayer, ChangingTheCurrentObjectFiresHighlightEventsOnlyWhenTheFilterAsks) {
  TMarkerLayerRig r;
  r.Add(otPoint, {{0, 0}}, 0);
  r.Add(otPoint, {{5, 0}}, 1);
  r.Layer.SetVisible(true);
  r.Log.clear();
  r.Layer.SetCurrentObject(0);
  EXPECT_TRUE(r.Log.empty());  // the default filter leaves hovering quiet
  // Back to no object, so that setting 0 again is a real change and can fire.
  r.Layer.SetCurrentObject(-1);
  // The default filter 4095 has bits 0 to 11 set, while the highlight actions are 12 and 13, so
  // their bits are added here.
  r.Layer.SetObjectActions(AllObjectActions | (1u << oaHighlight) | (1u << oaRemHighLight));
  r.Layer.SetCurrentObject(0);
  r.Layer.SetCurrentObject(1);
  // Moving from object 0 to 1 first ends the old highlight and then starts the new one. A start is
  // reported only as before, an end only as after.
  EXPECT_EQ(r.Log, (std::vector<std::string>{"before 12 0", "after 13 0", "before 12 1"}));
}

TEST(ZMarkerLayer, RegionOutlineReplacesTheObjectsWhenZoomedAndRunsAntsWithThem) {
  TMarkerLayerRig r;
  r.Add(otRect, {{1, 1}, {4, 4}}, 0);
  // A ring of four corners that does not repeat the first; painting adds the closing line.
  r.Layer.RegionOutline = {{{1, 1}, {4, 1}, {4, 4}, {1, 4}}};
  r.Layer.HasRegionOutline = true;
  r.Layer.SetVisible(true);
  r.Layer.SetPenColor(0x0000FF);  // red as TColor
  TZBitmap buffer;
  buffer.AllocateInMemory(24, 24, pf32bit, true);
  r.View.Izc.BackBuffer = &buffer;

  // At scale 2 the objects are drawn, not the outline.
  r.View.Izc.SetTransform(0, 0, 2, 0, 2, 0);
  r.Layer.DoPaint(r.View.Izc);
  bool drewRect = false;
  // Either call will do, as only the drawing of the object matters here and not the shape it is
  // drawn with.
  for (const auto& c : r.View.Canvas.Calls) drewRect |= c.rfind("Rectangle", 0) == 0 || c.rfind("Polygon", 0) == 0;
  EXPECT_TRUE(drewRect);

  // At scale 3 the outline: four lines back to the start.
  r.View.Canvas.Calls.clear();
  r.View.Izc.SetTransform(0, 0, 3, 0, 3, 0);
  r.Layer.DoPaint(r.View.Izc);
  // Picture units times 3: 1 becomes 3 and 4 becomes 12.
  EXPECT_EQ(r.View.Canvas.Calls,
            (std::vector<std::string>{"LineTo 3 3 12 3", "LineTo 12 3 12 12", "LineTo 12 12 3 12", "LineTo 3 12 3 3"}));

  // With marching ants the outline goes pixel by pixel into the back buffer, none through the canvas.
  r.View.Canvas.Calls.clear();
  r.Layer.SetMarchingAnts(true);
  r.Layer.DoPaint(r.View.Izc);
  EXPECT_TRUE(r.View.Canvas.Calls.empty());
  int red = 0, black = 0;
  // Row 3 is the top edge of the outline, y = 1 * 3, and x runs over its whole length from 3 to 12
  // at four bytes a pixel.
  for (int x = 3; x <= 12; ++x) {
    std::uint32_t v;
    std::memcpy(&v, buffer.Rows()[3] + x * 4, 4);
    // The pen's red is 0x0000FF as a TColor, but a pixel of the buffer has red in its third byte,
    // hence 0x00FF0000. Both colours must occur, since the ants alternate along the line.
    red += v == 0x00FF0000;
    black += v == 0;
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(black, 0);
  r.Layer.SetMarchingAnts(false);
}
