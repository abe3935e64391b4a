/*
 * Checks the rectangle layer and the region layer: their starting values, selection by mouse or by
 * call, clipping to the picture, and the mask and pixel outline made from the objects. A templated
 * rig attaches either layer to a fake view whose picture size the test chooses. Objects are put
 * straight into the layer's list or drawn through mouse calls, and the tests then read back the
 * selection, the mask cells or the outline. Changes that should refresh the outline are wrapped in
 * a pair of notifications, one before and one after the node moves.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ZViewFakes.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZRegionLayer.h"
#include "imaging/zview/ZViewHost.h"

namespace {

// A view that knows its picture's size (0 for none).
class TRegionFakeView : public TFakeView, public IZImageSource {
public:
  int PictureWidth = 0, PictureHeight = 0;
  // Gives the highest cell indices, not the size: a picture 100 wide yields maxX = 99. Without a
  // picture it returns false and leaves both outputs as they were.
  bool GetImageSize(int& maxX, int& maxY) override {
    if (PictureWidth <= 0) return false;
    maxX = PictureWidth - 1;
    maxY = PictureHeight - 1;
    return true;
  }
  TZDataBitMap* GetImage() override { return nullptr; }
};

template <class TLayer>
struct TRegionRig {
  TRegionFakeView View;
  TLayer Layer;
  std::vector<std::string> Log;
  // The default size of 0 x 0 stands for a view with no picture, so tests that don't pass a size
  // run without picture bounds.
  explicit TRegionRig(int w = 0, int h = 0) {
    View.PictureWidth = w;
    View.PictureHeight = h;
    View.Izc.SetTransform(0, 0, 1, 0, 1, 0);
    Layer.AttachToControl(&View, true);
    Layer.SetVisible(true);
    // An entry is the action's number, a space and the object's index, so "0 0" is action 0 on
    // object 0.
    Layer.OnObject = [this](TZComponent*, TObjectAction a, int n) {
      Log.push_back(std::to_string(a) + " " + std::to_string(n));
    };
  }
  ~TRegionRig() { Layer.AttachToControl(&View, false); }
  // Appends the nodes directly, past the mouse handling and SetSelectionRect. The returned
  // reference lets a test move a node later.
  TZMarkerObject& Add(TObjectType type, std::vector<TZDoublePoint> nodes) {
    TZMarkerObject& o = Layer.Objects().Add();
    o.OType = type;
    for (auto& p : nodes) o.Marker().push_back(TZMarker{p.X, p.Y});
    return o;
  }
};

std::string RegionRect(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

std::vector<std::string> RegionCells(const TZDataBitMap& m) {
  std::vector<std::string> rows;
  for (int y = 0; y < m.Height(); ++y) {
    std::string s;
    // Reads one byte per cell, so it suits 8-bit masks; a nonzero byte becomes '#'. Rows are taken
    // through Rows(), which puts the top row first although the mask is stored bottom-up.
    for (int x = 0; x < m.Width(); ++x) s += m.Rows()[static_cast<std::size_t>(y)][x] ? '#' : '.';
    rows.push_back(s);
  }
  return rows;
}

}  // namespace

TEST(ZImageRectLayer, StartsWithItsOwnValuesAndRecordsThemAgainstItsPublishedDefaults) {
  TZImageRectLayer l;
  EXPECT_EQ(l.Caption(), "Rectangle");
  EXPECT_TRUE(l.GetMarchingAnts());
  EXPECT_EQ(l.SelRectOffset, 0);
  EXPECT_EQ(l.ObjectType(), OTBit(otRect));
  EXPECT_EQ(l.CurObjectType(), otRect);
  EXPECT_EQ(l.PrevObjectType(), otRect);
  EXPECT_EQ(l.MLState(), 290);
  EXPECT_EQ(l.StandardCommand(), 630060u);
  EXPECT_TRUE(l.Clip());
  // The constructor's MLState and StandardCommand differ from the published 32 and 105772, so both are recorded.
  auto props = l.NonDefaultProperties();
  // Sorting into a map makes the comparison independent of the order in which the properties are
  // listed.
  std::map<std::string, double> byName(props.begin(), props.end());
  EXPECT_EQ(byName, (std::map<std::string, double>{{"CurObjectType", otRect},
                                                   {"MLState", 290},
                                                   {"ObjectType", OTBit(otRect)},
                                                   {"SelRectOffset", 0},
                                                   {"StandardCommand", 630060}}));

  TZRegionLayer g;
  EXPECT_EQ(g.Caption(), "Region");
  EXPECT_EQ(g.ObjectType(), 236);
  EXPECT_EQ(g.CurObjectType(), otRect);
  EXPECT_EQ(g.MLState(), 704);
  EXPECT_EQ(g.StandardCommand(), 630207u);
  EXPECT_FALSE(g.PixelOutline());
}

TEST(ZImageRectLayer, ARectangleDrawnRightToLeftGivesAPositiveSelection) {
  TRegionRig<TZImageRectLayer> r;
  // Two clicks make the rectangle: the first press sets one corner, the move drags the other, and
  // the second press finishes it. The selection comes back with left below right and top below
  // bottom.
  r.Layer.DoMouseDown(mbLeft, 0, 50, 40);
  r.Layer.DoMouseMove(0, 10, 5);
  r.Layer.DoMouseDown(mbLeft, 0, 10, 5);
  ASSERT_EQ(r.Layer.Objects().Count(), 1);
  TRect s;
  r.Layer.GetSelectionRect(s);
  EXPECT_EQ(RegionRect(s), "10,5,50,40");
  EXPECT_TRUE(r.Layer.HasRect());
}

TEST(ZImageRectLayer, ClipCutsTheRectangleToThePictureAndSwitchingItOnCutsAtOnce) {
  TRegionRig<TZImageRectLayer> r(100, 80);
  r.Layer.SetSelectionRect(TRect{-10, 20, 150, 60});
  TRect s;
  r.Layer.GetSelectionRect(s);
  // The picture's last column is 99, yet the cut falls on 100, because the right edge of a
  // selection lies one past its last cell.
  EXPECT_EQ(RegionRect(s), "0,20,100,60");
  EXPECT_EQ(r.Log, (std::vector<std::string>{"0 0"}));  // one add; clearing an empty layer fires nothing

  r.Layer.SetClip(false);
  r.Layer.SetSelectionRect(TRect{-10, 20, 150, 60});
  r.Layer.GetSelectionRect(s);
  EXPECT_EQ(RegionRect(s), "-10,20,150,60");
  // Works on the object already there: its nodes move from -10 to 0 and from 150 to 100, and no
  // second object appears.
  r.Layer.SetClip(true);
  ASSERT_EQ(r.Layer.Objects().Count(), 1);
  TZDoublePoint a, b;
  r.Layer.Objects().GetItem(0)->GetMarker(0, a);
  r.Layer.Objects().GetItem(0)->GetMarker(1, b);
  EXPECT_EQ(a.X, 0);
  EXPECT_EQ(b.X, 100);
}

// The failing cases are, in order: equal X, equal Y, a single node, and a polygon in place of a
// rectangle.
TEST(ZImageRectLayer, HasRectNeedsAFirstRectangleOfTwoNodesApartOnBothAxes) {
  struct {
    TObjectType type;
    std::vector<TZDoublePoint> nodes;
    bool has;
  } cases[] = {
      {otRect, {{1, 1}, {5, 6}}, true},  {otRect, {{1, 1}, {1, 6}}, false}, {otRect, {{1, 1}, {5, 1}}, false},
      {otRect, {{1, 1}}, false},         {otPolygon, {{1, 1}, {5, 6}}, false},
  };
  for (auto& c : cases) {
    TRegionRig<TZImageRectLayer> r;
    // Allows all types, so the polygon case turns on the object itself and not on what the layer
    // accepts.
    r.Layer.SetObjectType(AllObjectTypes);
    r.Add(c.type, c.nodes);
    EXPECT_EQ(r.Layer.HasRect(), c.has) << c.type << " " << c.nodes.size();
  }
  TZImageRectLayer empty;
  EXPECT_FALSE(empty.HasRect());
}

// The shapes cover columns 0 to 3 and 2 to 5, and cells inside both (columns 2 and 3, rows 1 and
// 2) are left clear. The bounds run from (0, 0) to (6, 4) with both ends counted, which makes the
// mask 7 x 5 with an empty last column and row.
TEST(ZRegionLayer, OverlappingPolygonsLeaveTheirCommonPartOutOfTheMask) {
  TRegionRig<TZRegionLayer> r;
  r.Add(otPolygon, {{0, 0}, {4, 0}, {4, 3}, {0, 3}});
  r.Add(otPolygon, {{2, 1}, {6, 1}, {6, 4}, {2, 4}});
  TZDataBitMap* m = r.Layer.BuildMask();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(r.Layer.MaskOrigin(), (TPoint{0, 0}));
  EXPECT_EQ(RegionCells(*m), (std::vector<std::string>{
                                 "####...",
                                 "##..##.",
                                 "##..##.",
                                 "..####.",
                                 ".......",
                             }));
  EXPECT_EQ(m->DataType(), dt8bit);
  EXPECT_FALSE(m->IsTopDown());
}

TEST(ZRegionLayer, APolygonReachingPastThePictureKeepsItsEdgesInsideTheMask) {
  // Both triangles cover the whole 10 x 10 picture; their far corners lie outside it.
  const std::vector<std::vector<TZDoublePoint>> shapes = {
      {{0, 0}, {40, 0}, {0, 20}},
      {{10, 10}, {-30, 10}, {10, -10}},
  };
  // Nodes must not simply be pulled to the picture's border: the first triangle would shrink to
  // (0,0), (10,0), (0,10) and lose about half the cells. Left whole, its long side passes (10, 10)
  // on the outer side, since 10/40 + 10/20 = 0.75 is below 1.
  for (const auto& nodes : shapes) {
    TRegionRig<TZRegionLayer> r(10, 10);
    r.Add(otPolygon, nodes);
    TZDataBitMap* m = r.Layer.BuildMask();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r.Layer.MaskOrigin(), (TPoint{0, 0}));
    ASSERT_GE(m->Width(), 10);
    ASSERT_GE(m->Height(), 10);
    std::vector<std::string> cells = RegionCells(*m);
    // The mask may be wider than the picture, so just the first ten cells of a row are compared.
    for (int y = 0; y < 10; ++y) EXPECT_EQ(cells[static_cast<std::size_t>(y)].substr(0, 10), "##########") << "row " << y;
  }
}

TEST(ZRegionLayer, MaskIsReusedWhileTheObjectsStayAndRebuiltAfterANodeMoves) {
  TRegionRig<TZRegionLayer> r;
  TZMarkerObject& o = r.Add(otPolygon, {{10, 10}, {14, 10}, {12, 14}});
  TZDataBitMap* first = r.Layer.BuildMask();
  ASSERT_NE(first, nullptr);
  const std::uint8_t* pixels = first->Bits();
  EXPECT_EQ(r.Layer.MaskOrigin(), (TPoint{10, 10}));
  EXPECT_EQ(r.Layer.BuildMask(), first);
  EXPECT_EQ(first->Bits(), pixels);  // not filled again
  // Moves the lowest node from y = 14 to y = 20. With the top still at 10 the height becomes 20 -
  // 10 + 1 = 11, so a stale mask of height 5 would be noticed.
  o.SetMarker(2, TZDoublePoint{12, 20});
  TZDataBitMap* again = r.Layer.BuildMask();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Height(), 11);
}

TEST(ZRegionLayer, NoMaskForARegionOutsideThePictureOrAPlainRectangle) {
  TRegionRig<TZRegionLayer> r(50, 50);
  r.Add(otPolygon, {{100, 100}, {120, 100}, {110, 120}});
  EXPECT_EQ(r.Layer.BuildMask(), nullptr);
  r.Layer.SetPixelOutline(true);
  EXPECT_TRUE(r.Layer.RegionOutline.empty());
  EXPECT_FALSE(r.Layer.HasRegionOutline);

  // A lone rectangle gets no mask even though it lies inside the picture, unlike the polygon
  // above, which gets none because it lies outside.
  TRegionRig<TZRegionLayer> plain(50, 50);
  plain.Add(otRect, {{2, 3}, {20, 30}});
  EXPECT_EQ(plain.Layer.BuildMask(), nullptr);
  plain.Layer.SetPixelOutline(true);
  EXPECT_FALSE(plain.Layer.HasRegionOutline);
  // Moving a node by the mouse keeps it a plain rectangle: still no outline.
  plain.Layer.Objects().NotifyMarker(true, maMove, 1, 0);
  plain.Layer.Objects().GetItem(0)->SetMarker(1, TZDoublePoint{25, 30});
  plain.Layer.Objects().NotifyMarker(false, maMove, 1, 0);
  EXPECT_FALSE(plain.Layer.HasRegionOutline);
}

TEST(ZRegionLayer, PixelOutlineFollowsTheObjectsAndHidesWhileTheyChange) {
  TRegionRig<TZRegionLayer> r(50, 50);
  r.Add(otPolygon, {{0, 0}, {4, 0}, {4, 3}, {0, 3}});
  r.Layer.SetPixelOutline(true);
  EXPECT_TRUE(r.Layer.HasRegionOutline);
  // One contour with its four corners; the starting point is not repeated at the end.
  EXPECT_EQ(r.Layer.RegionOutline, (TPoint2DArray{{{0, 0}, {4, 0}, {4, 3}, {0, 3}}}));
  r.Layer.Objects().NotifyMarker(true, maMove, 2, 0);
  EXPECT_FALSE(r.Layer.HasRegionOutline);  // the vector shapes show while the user drags
  r.Layer.Objects().GetItem(0)->SetMarker(2, TZDoublePoint{6, 3});
  r.Layer.Objects().NotifyMarker(false, maMove, 2, 0);
  EXPECT_TRUE(r.Layer.HasRegionOutline);
  ASSERT_EQ(r.Layer.RegionOutline.size(), 1u);
  // With the corner moved from (4, 3) to (6, 3) the right side slants, and an outline that follows
  // whole cells needs extra corners for the steps.
  EXPECT_GT(r.Layer.RegionOutline[0].size(), 4u);
  // Selecting (not an upkeep action) leaves the outline; switching off removes it.
  r.Layer.Objects().NotifyObject(true, oaSelect, 0);
  EXPECT_TRUE(r.Layer.HasRegionOutline);
  r.Layer.SetPixelOutline(false);
  EXPECT_FALSE(r.Layer.HasRegionOutline);
  EXPECT_TRUE(r.Layer.RegionOutline.empty());
}

TEST(ZRegionLayer, AFarNodeOrAHugeEllipseIsRefusedWithoutAllocating) {
  TRegionRig<TZRegionLayer> r;
  // With clipping off, no picture bound shrinks the shape first, so the size check has to stop it.
  r.Layer.SetClip(false);
  // Both coordinates fit a 32-bit int, but the bounding box would need about 1e18 cells.
  r.Add(otEllipse, {{0, 0}, {1e9, 1e9}});
  EXPECT_EQ(r.Layer.BuildMask(), nullptr);
  EXPECT_EQ(r.Layer.Mask(), nullptr);
  r.Layer.SetPixelOutline(true);
  EXPECT_FALSE(r.Layer.HasRegionOutline);

  TRegionRig<TZRegionLayer> far;
  far.Layer.SetClip(false);
  // Only 10 units wide, but 1e12 is far beyond the 32-bit int range of about 2.1e9, so the node
  // cannot become a cell index.
  far.Add(otPolygon, {{0, 0}, {10, 0}, {5, 1e12}});
  EXPECT_EQ(far.Layer.BuildMask(), nullptr);
  EXPECT_EQ(far.Layer.Mask(), nullptr);
}
