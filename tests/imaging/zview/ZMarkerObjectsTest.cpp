/*
 * Builds small collections of marker objects and compares their geometry, style, hit tests,
 * drawing and events with worked values. The owner fake stands in for the layer: it supplies the
 * style and logs what it is told, while a collection made without an owner falls back on fixed
 * defaults. The timer fake only keeps the tick, so a test advances the marching ants by calling
 * it. Hit tests, repaint rectangles and drawing depend on the zoom, so the transform is set on the
 * canvas support first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ZViewFakes.h"
#include "imaging/ZBitmap.h"
#include "imaging/zview/ZMarkerObjects.h"

namespace {

// A marker layer reduced to its settings and a log of what it was told.
class TMarkerTestOwner : public IZMarkerObjectOwner {
public:
  TZMarkerLayerStyle Style;
  bool All = true;
  std::uint32_t NextGroup = 0;
  bool Shadow = false;
  int Current = -1;
  std::vector<std::string> Log;
  std::vector<int> Repainted;

  TZMarkerLayerStyle MarkerLayerStyle() override { return Style; }
  bool ApplyToAll() override { return All; }
  std::uint32_t TakeNextGroup() override { return NextGroup++; }
  bool InShadowPass() override { return Shadow; }
  TColor ShadowColor() override { return 0x111111; }
  TColor ActiveColor() override { return 0x0000FF; }
  int CurrentObjectIndex() override { return Current; }
  // The action is logged as its enum number, so the expected strings depend on the enum's order:
  // moving object 0 reads "after object 2 0".
  void ObjectEvent(bool before, TObjectAction a, int num) override {
    Log.push_back(std::string(before ? "before" : "after") + " object " + std::to_string(a) + " " + std::to_string(num));
  }
  void MarkerEvent(bool before, TMarkerAction a, int obj, int marker) override {
    Log.push_back(std::string(before ? "before" : "after") + " marker " + std::to_string(a) + " " +
                  std::to_string(obj) + " " + std::to_string(marker));
  }
  void RepaintObject(int index) override { Repainted.push_back(index); }
};

class TMarkerTestTimer : public IZTimerService {
public:
  int Interval = 0;
  bool Running = false;
  std::function<void()> Tick;
  // Nothing fires by itself here; the tick is kept so that the test can call it at a known moment.
  void Start(int ms, std::function<void()> tick) override {
    Interval = ms;
    Running = true;
    Tick = std::move(tick);
  }
  void Stop() override { Running = false; }
};

// Nodes go straight into the marker list, past AddMarker, so no marker events are sent. Tests hold
// several of the returned references at once, so the collection must keep its objects in place
// while it grows.
TZMarkerObject& MarkerMakeObject(TZMarkerObjectCollection& c, TObjectType type, std::vector<TZDoublePoint> nodes,
                           int smooth = 1) {
  TZMarkerObject& o = c.Add();
  o.OType = type;
  for (auto& p : nodes) o.Marker().push_back(TZMarker{p.X, p.Y});
  o.SetSmooth(smooth);
  return o;
}

TZDoublePoint MarkerPointOf(const TZMarkerObject& o, int i) {
  TZDoublePoint p;
  o.GetPoint(i, p);
  return p;
}

// Equal scale on both axes and no offset, so a bitmap coordinate times the scale is the pixel: 50
// at zoom 2 is pixel 100.
void MarkerTransform(TZCanvasSupport& izc, double scale) { izc.SetTransform(0, 0, scale, 0, scale, 0); }

}  // namespace

// An open smoothed line has (nodes - 1) * smooth + 1 points, here 2 * 4 + 1 = 9, and a closed one
// nodes * smooth, 3 * 4 = 12. With only two nodes smoothing changes nothing. A circle's radius is
// rounded first, so 0.4 becomes 0 and leaves no points.
TEST(ZMarkerObjects, OutlinePointCountsFollowTheTypeAndSmoothness) {
  TZMarkerObjectCollection c;
  struct {
    TObjectType type;
    std::vector<TZDoublePoint> nodes;
    int smooth;
    int points;
  } cases[] = {
      {otRect, {{1, 2}}, 1, 1},
      {otRect, {{1, 2}, {5, 7}}, 1, 5},
      {otCircle, {{3, 3}, {3.4, 3}}, 1, 0},
      {otCircle, {{0, 0}, {1.5, 0}}, 1, 4},  // 1.5 rounds to 2 (half to even)
      {otCircle, {{0, 0}, {2.5, 0}}, 1, 4},
      {otEllipse, {{0, 0}, {6, 8}}, 1, 10},
      {otLine, {{0, 0}, {10, 0}, {10, 10}}, 4, 9},
      {otPolygon, {{0, 0}, {10, 0}, {10, 10}}, 4, 12},
      {otLine, {{0, 0}, {10, 0}}, 4, 2},
      {otLine, {{0, 0}, {10, 0}, {10, 10}}, 1, 3},
      {otPoint, {}, 1, 0},
  };
  for (auto& k : cases) {
    TZMarkerObject& o = MarkerMakeObject(c, k.type, k.nodes, k.smooth);
    EXPECT_EQ(o.GetPointCount(), k.points) << int(k.type) << " with " << k.nodes.size() << " nodes";
  }
}

TEST(ZMarkerObjects, RectangleClosesOnItsFirstCornerAndEmptyCircleGivesMinusOne) {
  TZMarkerObjectCollection c;
  TZMarkerObject& r = MarkerMakeObject(c, otRect, {{1, 2}, {5, 7}});
  // The two nodes are opposite corners. X changes first, then Y, and the fifth point repeats the
  // first so that a polyline through them closes.
  TZDoublePoint expect[] = {{1, 2}, {5, 2}, {5, 7}, {1, 7}, {1, 2}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(MarkerPointOf(r, i).X, expect[i].X);
    EXPECT_EQ(MarkerPointOf(r, i).Y, expect[i].Y);
  }
  TZMarkerObject& one = MarkerMakeObject(c, otRect, {{3, 4}});
  EXPECT_EQ(MarkerPointOf(one, 0).X, 3);
  // The radius 0.4 rounds to 0, so there is no point to give; GetPoint then fills in -1, -1.
  TZMarkerObject& circle = MarkerMakeObject(c, otCircle, {{3, 3}, {3.4, 3}});
  EXPECT_EQ(MarkerPointOf(circle, 0).X, -1);
  EXPECT_EQ(MarkerPointOf(circle, 0).Y, -1);
}

TEST(ZMarkerObjects, CatmullRomPointsMatchTheWeightsAtAQuarter) {
  // At t = 0.25: w = (-0.140625, 1.734375, 0.453125, -0.046875), halved.
  TZMarkerObjectCollection c;
  TZMarkerObject& line = MarkerMakeObject(c, otLine, {{0, 0}, {10, 0}, {10, 10}}, 4);
  EXPECT_EQ(MarkerPointOf(line, 0).X, 0);
  EXPECT_EQ(MarkerPointOf(line, 8).X, 10);
  EXPECT_EQ(MarkerPointOf(line, 8).Y, 10);
  // With 4 steps a span, point 1 is t = 0.25 between nodes 0 and 1: X = (10 * 0.453125 - 10 *
  // 0.046875) / 2 = 2.03125. Only node 2 has a Y, so Y = -0.46875 / 2.
  EXPECT_DOUBLE_EQ(MarkerPointOf(line, 1).X, 2.03125);
  EXPECT_DOUBLE_EQ(MarkerPointOf(line, 1).Y, -0.234375);
  // No node follows node 2, so the last span counts it twice: X = (17.34375 + 4.53125 - 0.46875) /
  // 2 = 10.703125.
  EXPECT_DOUBLE_EQ(MarkerPointOf(line, 5).X, 10.703125);
  EXPECT_DOUBLE_EQ(MarkerPointOf(line, 5).Y, 2.03125);
  EXPECT_DOUBLE_EQ(MarkerPointOf(line, 4).X, 10);  // t = 0 lies on node 1
  EXPECT_DOUBLE_EQ(MarkerPointOf(line, 4).Y, 0);

  // Closed: point 0 lies on node 1, and the spans wrap to the first node.
  TZMarkerObject& poly = MarkerMakeObject(c, otPolygon, {{0, 0}, {10, 0}, {10, 10}}, 4);
  EXPECT_DOUBLE_EQ(MarkerPointOf(poly, 0).X, 10);
  EXPECT_DOUBLE_EQ(MarkerPointOf(poly, 0).Y, 0);
  // The span from node 1 to node 2 takes node 0 as the node after it, whose zeros add nothing: X =
  // (17.34375 + 4.53125) / 2 = 10.9375. The open line got 10.703125 at the same place.
  EXPECT_DOUBLE_EQ(MarkerPointOf(poly, 1).X, 10.9375);
  EXPECT_DOUBLE_EQ(MarkerPointOf(poly, 1).Y, 2.265625);
  EXPECT_DOUBLE_EQ(MarkerPointOf(poly, 8).X, 0);  // node 0 after node 2
}

TEST(ZMarkerObjects, StyleRecordAppearsOnlyWhenAnEffectiveValueChanges) {
  TMarkerTestOwner owner;
  owner.Style.PenColor = 0x123456;
  owner.Style.Size = 9;
  TZMarkerObjectCollection c(&owner);
  TZMarkerObject& o = c.Add();
  o.SetColor(0x123456);
  o.SetMarkerSize(9);
  // The anchor alone makes no record either; the value is dropped and the anchor still reads 0.
  o.SetAnchorX(4);
  EXPECT_FALSE(o.HasStyle());
  EXPECT_EQ(o.AnchorX(), 0);
  owner.Style.Size = 11;  // read through while there is no record
  EXPECT_EQ(o.MarkerSize(), 11);
  // The first value that differs from the layer's makes the record, and the whole layer style is
  // copied into it. From then on the object no longer follows the layer, so a later layer size of
  // 5 leaves it at 11.
  o.SetPenWidth(3);
  ASSERT_TRUE(o.HasStyle());
  EXPECT_EQ(o.PenWidth(), 3);
  EXPECT_EQ(o.MarkerSize(), 11);  // copied from the layer when the record was made
  EXPECT_EQ(o.Color(), 0x123456u);
  owner.Style.Size = 5;
  EXPECT_EQ(o.MarkerSize(), 11);

  // Assign goes through the setters: equal effective values make no record.
  TZMarkerObject& same = c.Add();
  TZMarkerObject& fresh = c.Add();
  fresh.OType = otLine;
  fresh.Value = 77;
  same.Assign(fresh);
  EXPECT_FALSE(same.HasStyle());
  EXPECT_EQ(same.OType, otLine);
  EXPECT_EQ(same.Value, 77u);
  TZMarkerObject& copy = c.Add();
  copy.Assign(o);
  EXPECT_TRUE(copy.HasStyle());
  EXPECT_EQ(copy.PenWidth(), 3);
  // Assign leaves the group alone, so a copy does not join the group of its source.
  EXPECT_NE(copy.Group, o.Group);
}

TEST(ZMarkerObjects, ObjectsOutsideALayerTakeTheFixedDefaults) {
  TZMarkerObjectCollection c;
  TZMarkerObject& o = c.Add();
  // With no layer to read through to, the object has its own record from the start.
  ASSERT_TRUE(o.HasStyle());
  EXPECT_EQ(o.Color(), 0x00FF00u);
  EXPECT_EQ(o.PenWidth(), 1);
  EXPECT_EQ(o.PenStyle(), psSolid);
  EXPECT_EQ(o.BrushColor(), 0u);
  EXPECT_EQ(o.BrushStyle(), bsClear);
  EXPECT_EQ(o.Smooth(), 1);
  EXPECT_FALSE(o.MarchingAnts());
  EXPECT_TRUE(o.ShowNodes());
  EXPECT_TRUE(o.ShowNumber());
  EXPECT_EQ(o.MarkerStyle(), msCross);
  EXPECT_EQ(o.MarkerSize(), 7);
  EXPECT_EQ(o.ArrowStyle(), 0);
  EXPECT_EQ(o.AngleCos(), 1.0f);
  TZMarkerObject& next = c.Add();
  EXPECT_EQ(next.Group, o.Group + 1);
}

TEST(ZMarkerObjects, RotationByNinetyDegreesUsesTheShortenedPi) {
  TZMarkerObjectCollection c;
  TZMarkerObject& o = MarkerMakeObject(c, otLine, {{0, 0}, {10, 0}});
  o.SetAngle(90);
  // As a float, 90 * 3.1415926 / 180 becomes about 1.57079625, just under a quarter turn. The full
  // pi would round to about 1.57079637, just over it, and give a negative cosine, so the sign
  // check below tells the two constants apart.
  float radians = static_cast<float>(90 * 3.1415926 / 180);
  EXPECT_NE(o.AngleCos(), 0.0f);
  EXPECT_GT(o.AngleCos(), 0.0f);  // 3.1415926 / 2 lies just below a quarter turn
  EXPECT_EQ(o.AngleCos(), static_cast<float>(std::cos(double(radians))));
  EXPECT_EQ(o.AnchorX(), 5.0f);  // the anchor follows the nodes
  TZDoublePoint p;
  o.GetMarker(1, p);
  // Node 1 lies (5, 0) from the anchor (5, 0); the turn makes that (0, -5), hence (5, -5). The
  // leftover cosine, about 7.5e-8, keeps X from being exactly 5.
  EXPECT_NEAR(p.X, 5, 1e-5);
  EXPECT_NEAR(p.Y, -5, 1e-5);
  EXPECT_NE(p.X, 5.0);
  // Setting through the rotation stores the point turned back.
  o.SetMarker(1, p);
  EXPECT_NEAR(o.Marker()[1].X, 10, 1e-5);
  EXPECT_NEAR(o.Marker()[1].Y, 0, 1e-5);
}

TEST(ZMarkerObjects, UpdateAnchorGivesTheMeanOfTheWholeGroup) {
  TMarkerTestOwner owner;
  TZMarkerObjectCollection c(&owner);
  TZMarkerObject& a = MarkerMakeObject(c, otLine, {{0, 0}, {4, 0}});
  TZMarkerObject& b = MarkerMakeObject(c, otLine, {{8, 6}, {0, 6}});
  TZMarkerObject& other = MarkerMakeObject(c, otLine, {{100, 100}});
  b.Group = a.Group;
  // The anchor is kept in the style record, so each object needs one before the update; a pen
  // width unlike the layer's makes it.
  for (TZMarkerObject* o : {&a, &b, &other}) o->SetPenWidth(2);
  a.UpdateAnchor();
  // The mean runs over the nodes of both objects: X = (0 + 4 + 8 + 0) / 4 = 3 and Y = (0 + 0 + 6 +
  // 6) / 4 = 3. The third object has another group and keeps its anchor.
  EXPECT_EQ(a.AnchorX(), 3.0f);
  EXPECT_EQ(a.AnchorY(), 3.0f);
  EXPECT_EQ(b.AnchorX(), 3.0f);
  EXPECT_EQ(other.AnchorX(), 0.0f);
}

TEST(ZMarkerObjects, InsideTestCountsAPolygonNodeAsInside) {
  TZMarkerObjectCollection c;
  TZMarkerObject& poly = MarkerMakeObject(c, otPolygon, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_TRUE(poly.ContainsPoint(10, 10));
  EXPECT_TRUE(poly.ContainsPoint(5, 5));
  EXPECT_TRUE(poly.ContainsPoint(9.9, 0.1));
  EXPECT_FALSE(poly.ContainsPoint(15, 5));
  EXPECT_FALSE(poly.ContainsPoint(-0.1, 5));
}

TEST(ZMarkerObjects, HitTestFindsNodesAndSegmentsWithinTheTolerance) {
  TZMarkerObjectCollection c;
  TZCanvasSupport izc;
  MarkerTransform(izc, 1);
  TZMarkerObject& line = MarkerMakeObject(c, otLine, {{0, 0}, {100, 0}});
  line.SetShowNumber(false);
  TZHitResult r;
  // A segment hit gives the segment's first node and a T other than 0; a node hit gives the node
  // with T = 0. The limit itself is a miss: 2.9 hits with pen 1 and 3.0 does not. Along the line,
  // node 1's box takes in 97 and 104 but not 96 or 105, so (96, 2) falls to the segment.
  struct {
    int penWidth;
    double x, y;
    int node;
    bool segment;
  } cases[] = {
      {1, 50, 2.9, 0, true},  {1, 50, 3.0, -1, false}, {5, 50, 4.9, 0, true}, {5, 50, 5.0, -1, false},
      {1, 104, 0, 1, false},  {1, 105, 0, -1, false},  {1, 96, 2, 0, true},   {1, 97, 3, 1, false},
  };
  for (auto& k : cases) {
    line.SetPenWidth(k.penWidth);
    line.HitTest(izc, true, r, k.x, k.y);
    EXPECT_EQ(r.Node, k.node) << k.x << "," << k.y << " pen " << k.penWidth;
    EXPECT_EQ(r.T != 0, k.segment) << k.x << "," << k.y;
  }
  line.SetPenWidth(1);
  line.HitTest(izc, true, r, 25, 1);
  // T is the share of the segment passed at the hit: 25 of 100.
  EXPECT_DOUBLE_EQ(r.T, 0.25);
  EXPECT_FALSE(r.Inside);

  // At zoom 2 the tolerance stays in pixels: 1.4 bitmap units are 2.8 pixels.
  MarkerTransform(izc, 2);
  line.HitTest(izc, true, r, 50, 1.4);
  EXPECT_EQ(r.Node, 0);
  line.HitTest(izc, true, r, 50, 1.6);
  EXPECT_EQ(r.Node, -1);

  // The number beside node 0 widens its hit box by the text.
  MarkerTransform(izc, 1);
  line.SetShowNumber(true);
  // 11 is beyond the node's own mark but within its text. The point also lies on the segment, so T
  // = 0 shows that the node is preferred.
  line.HitTest(izc, true, r, 11, 0);
  EXPECT_EQ(r.Node, 0);
  EXPECT_EQ(r.T, 0);

  TZMarkerObject& poly = MarkerMakeObject(c, otPolygon, {{0, 0}, {100, 0}, {100, 100}});
  poly.SetShowNumber(false);
  poly.HitTest(izc, true, r, 60, 40);
  EXPECT_TRUE(r.Inside);
  poly.HitTest(izc, false, r, 50, 50);  // the closing segment
  // The closing segment runs from node 2 back to node 0 and is reported under the node it starts
  // from.
  EXPECT_EQ(r.Node, 2);
}

TEST(ZMarkerObjects, SmoothedHitsReportTheSpanNodeAndPoint) {
  TZMarkerObjectCollection c;
  TZCanvasSupport izc;
  MarkerTransform(izc, 1);
  TZMarkerObject& poly = MarkerMakeObject(c, otPolygon, {{0, 0}, {100, 0}, {100, 100}}, 4);
  poly.SetShowNumber(false);
  TZDoublePoint a = MarkerPointOf(poly, 1), b = MarkerPointOf(poly, 2);
  TZHitResult r;
  // The middle between curve points 1 and 2 is rounded to whole pixels. That moves it by at most
  // 0.71, well within the tolerance of 3, so the piece starting at point 1 is still hit.
  poly.HitTest(izc, false, r, std::nearbyint((a.X + b.X) / 2), std::nearbyint((a.Y + b.Y) / 2));
  EXPECT_EQ(r.Point, 1);
  EXPECT_EQ(r.Node, 1);  // span 0 of a polygon starts at node 1
}

TEST(ZMarkerObjects, RepaintRectCoversTheNodesMarksInBitmapUnits) {
  TZMarkerObjectCollection c;
  TZCanvasSupport izc;
  TZMarkerObject& rect = MarkerMakeObject(c, otRect, {{10, 10}, {20, 20}});
  rect.SetShowNumber(false);
  TRect r;
  MarkerTransform(izc, 1);
  rect.GetRepaintRect(izc, r);
  EXPECT_EQ(r.Left, 4);
  EXPECT_EQ(r.Top, 4);
  EXPECT_EQ(r.Right, 27);
  EXPECT_EQ(r.Bottom, 27);
  // The marks keep their size in pixels, so the margin shrinks in bitmap units: on the left from 6
  // to 4, on the right from 7 to 4.
  MarkerTransform(izc, 2);
  rect.GetRepaintRect(izc, r);
  EXPECT_EQ(r.Left, 6);
  EXPECT_EQ(r.Right, 24);  // 45 / 2 rounds half to even
}

TEST(ZMarkerObjects, ArrowsAreLeftOutOnSegmentsShorterThanHalfTheMarker) {
  TZMarkerObjectCollection c;
  TRecordingCanvas canvas;
  TZCanvasSupport izc;
  izc.Canvas = &canvas;
  MarkerTransform(izc, 1);
  // The length 2 is below 3.5, half the default marker size of 7, so only the line is drawn.
  TZMarkerObject& shortOne = MarkerMakeObject(c, otVector, {{0, 0}, {2, 0}});
  shortOne.SetArrowStyle(aEndArrow);
  shortOne.SetShowNumber(false);
  shortOne.SetShowNodes(false);
  shortOne.Draw(izc, 0);
  ASSERT_EQ(canvas.Calls.size(), 1u);
  EXPECT_EQ(canvas.Calls[0], "Polyline 0 0 2 0");

  canvas.Calls.clear();
  TZMarkerObject& arrow = MarkerMakeObject(c, otVector, {{0, 0}, {20, 0}});
  // The nodes stay switched on, yet the arrows replace their marks: a stroke across the start, and
  // a head with its tip on the end node and its base 3 pixels back.
  arrow.SetArrowStyle(aEndArrow | aStartSide);
  arrow.SetShowNumber(false);
  arrow.Draw(izc, 1);
  std::vector<std::string> expect = {"Polyline 0 0 20 0", "LineTo 0 3 0 -3", "Polygon 20 0 17 -3 17 3"};
  EXPECT_EQ(canvas.Calls, expect);

  // An arrow type without arrows draws its end nodes.
  canvas.Calls.clear();
  arrow.SetArrowStyle(0);
  arrow.Draw(izc, 1);
  // The polyline, and four calls for the two end nodes.
  EXPECT_EQ(canvas.Calls.size(), 5u);
}

TEST(ZMarkerObjects, MarchingAntsPhaseRunsAndDashesAreFiveBlackThreeColoured) {
  TMarkerTestTimer timer;
  // The service is shared by all marker objects, so it is set before the ants are switched on and
  // taken back at the end, before the local timer goes out of scope.
  SetMarchingAntsTimerService(&timer);
  TMarkerTestOwner owner;
  {
    // The inner block destroys the collection while the timer and owner still exist, so that the
    // stop can be checked afterwards.
    TZMarkerObjectCollection c(&owner);
    TZBitmap buffer;
    buffer.AllocateInMemory(20, 2, pf32bit, true);
    TRecordingCanvas canvas;
    TZCanvasSupport izc;
    izc.Canvas = &canvas;
    izc.BackBuffer = &buffer;
    MarkerTransform(izc, 1);
    TZMarkerObject& line = MarkerMakeObject(c, otLine, {{0, 0}, {16, 0}});
    line.SetColor(0x0000FF);  // red as TColor
    line.SetShowNodes(false);
    line.SetShowNumber(false);
    EXPECT_FALSE(timer.Running);
    line.SetMarchingAnts(true);
    EXPECT_TRUE(timer.Running);
    EXPECT_EQ(timer.Interval, 500);
    ASSERT_EQ(MarchingAntsPhase(), 128);

    // Pixels are read as 32-bit values with red in the third byte, whereas a TColor has red in the
    // lowest. The 17th pixel is read too, to show that the line leaves out its end point: x = 0 to
    // 15 are painted and 16 stays a dot.
    auto row = [&buffer] {
      std::string s;
      for (int x = 0; x < 17; ++x) {
        std::uint32_t v;
        std::memcpy(&v, buffer.Rows()[0] + x * 4, 4);
        s += v == 0 ? 'k' : v == 0x00FF0000 ? 'r' : '.';
      }
      return s;
    };
    // A colour that is neither black nor red, so unpainted pixels show as dots and dashes from the
    // previous draw cannot pass for new ones.
    auto fill = [&buffer] {
      for (int x = 0; x < 20; ++x) {
        std::uint32_t v = 0x00123456;
        std::memcpy(buffer.Rows()[0] + x * 4, &v, 4);
      }
    };
    fill();
    line.Draw(izc, 0);
    EXPECT_EQ(row(), "kkkkkrrrkkkkkrrr.");
    EXPECT_TRUE(canvas.Calls.empty());  // the ants bypass the canvas

    // A tick divides the phase by eight, 128, 16, 2, and then starts again at 128. It asks the
    // owner to repaint the object but draws nothing itself. Each of the first two ticks moves the
    // dashes three pixels to the right.
    timer.Tick();
    EXPECT_EQ(MarchingAntsPhase(), 16);
    EXPECT_EQ(owner.Repainted, std::vector<int>{0});
    fill();
    line.Draw(izc, 0);
    EXPECT_EQ(row(), "rrrkkkkkrrrkkkkk.");
    timer.Tick();
    EXPECT_EQ(MarchingAntsPhase(), 2);
    fill();
    line.Draw(izc, 0);
    EXPECT_EQ(row(), "kkkrrrkkkkkrrrkk.");
    timer.Tick();
    EXPECT_EQ(MarchingAntsPhase(), 128);

    // This is the only object with ants, so switching it off must stop the timer and switching it
    // on again must restart it.
    line.SetMarchingAnts(false);
    EXPECT_FALSE(timer.Running);
    line.SetMarchingAnts(true);
    EXPECT_TRUE(timer.Running);
  }
  // Destroying the last object stops the timer.
  EXPECT_FALSE(timer.Running);
  SetMarchingAntsTimerService(nullptr);
}

TEST(ZMarkerObjects, EventsPassTheFiltersAndLayerStyleReachesEveryObject) {
  TMarkerTestOwner owner;
  TZMarkerObjectCollection c(&owner);
  TZMarkerObject& o = c.Add();
  // Position -1 appends, and the events carry the -1 as given, not the index the marker ends up
  // at. Position 0 inserts in front, under another action number, so the node (3, 4) becomes the
  // first.
  o.AddMarker(-1, 1, 2);
  o.AddMarker(0, 3, 4);
  std::vector<std::string> expect = {"before marker 0 0 -1", "after marker 0 0 -1", "before marker 1 0 0",
                                     "after marker 1 0 0"};
  EXPECT_EQ(owner.Log, expect);
  EXPECT_EQ(o.Marker()[0].X, 3);
  owner.Log.clear();
  // Each filter has one bit for each action. The marker move and the object add have no bit set
  // here and are dropped, so only the object move reaches the log.
  c.MarkerActions = 1u << maDelete;
  c.ObjectActions = 1u << oaMove;
  c.NotifyMarker(true, maMove, 0, 0);
  c.NotifyObject(false, oaAdd, 0);
  c.NotifyObject(false, oaMove, 0);
  EXPECT_EQ(owner.Log, std::vector<std::string>{"after object 2 0"});

  // Gives the object a record of its own, so that a new layer size reaches it only through
  // ApplyLayerStyle, and only while the owner says to apply to all.
  o.SetMarkerSize(3);
  owner.Style.Size = 9;
  owner.All = false;
  c.ApplyLayerStyle(2);
  EXPECT_EQ(o.MarkerSize(), 3);
  owner.All = true;
  c.ApplyLayerStyle(2);
  EXPECT_EQ(o.MarkerSize(), 9);
  owner.Style.PenColor = 0x0000FF;
  owner.Style.PenWidth = 4;
  // The argument selects the part of the style to apply: 2 brought the marker size, 8 brings the
  // pen's colour and width.
  c.ApplyLayerStyle(8);
  EXPECT_EQ(o.Color(), 0x0000FFu);
  EXPECT_EQ(o.PenWidth(), 4);
}
