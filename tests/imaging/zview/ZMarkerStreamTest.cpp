/*
 * Checks the text form of marker objects in both directions. Objects written and read back must
 * agree property by property and give the same text again, and the text of an object in a layer is
 * compared with exact strings. Reading is all or nothing: a text refused at any point must leave
 * the collection as it was and give a message.
 */
#include <gtest/gtest.h>

#include "imaging/zview/ZMarkerStream.h"

namespace {

// Groups count from 100, which is where Group=100 in the expected texts comes from. The event and
// repaint methods are left to the interface's own bodies.
class TStreamTestOwner : public IZMarkerObjectOwner {
public:
  TZMarkerLayerStyle Style;
  std::uint32_t Next = 100;
  TZMarkerLayerStyle MarkerLayerStyle() override { return Style; }
  bool ApplyToAll() override { return true; }
  std::uint32_t TakeNextGroup() override { return Next++; }
  bool InShadowPass() override { return false; }
  TColor ShadowColor() override { return 0; }
  TColor ActiveColor() override { return 0xFF; }
  int CurrentObjectIndex() override { return -1; }
};

}  // namespace

TEST(ZMarkerStream, ObjectsComeBackWithEveryPropertyAndGroup) {
  TZMarkerObjectCollection source;
  TZMarkerObject& a = source.Add();
  a.OType = otPolygon;
  // 0.1 has no exact binary form, and the nodes are compared for equality below, so the writer
  // must give enough digits to restore the same double.
  a.Marker() = {{1.25, 2}, {10, 0.1}, {7, 9}};
  a.SetColor(0x0000FF);
  a.SetSmooth(3);
  a.SetPenWidth(2);
  a.SetPenStyle(psDot);
  a.SetBrushColor(0x123456);
  a.SetBrushStyle(bsSolid);
  a.SetShowNodes(false);
  a.SetMarkerStyle(msRectCross);
  a.SetMarkerSize(9);
  a.SetAngle(33.5f);
  a.Operation = opVisible;
  TZMarkerObject& b = source.Add();
  b.OType = otVector;
  b.Marker() = {{0, 0}, {5, 5}};
  b.SetArrowStyle(aEndArrow | aStartSide);
  b.SetShowNumber(false);
  // Two new objects would get groups of their own, so reading must restore the stored number for
  // them to stay together.
  b.Group = a.Group;

  std::string text = WriteMarkerObjects(source);
  // Also without an owner, so a property missing from the text falls back on the same defaults as
  // in the source.
  TZMarkerObjectCollection back;
  std::string error;
  ASSERT_TRUE(ReadMarkerObjects(text, back, &error)) << error;
  ASSERT_EQ(back.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TZMarkerObject &s = *source.GetItem(i), &r = *back.GetItem(i);
    EXPECT_EQ(r.OType, s.OType);
    ASSERT_EQ(r.GetMarkerCount(), s.GetMarkerCount());
    for (int k = 0; k < s.GetMarkerCount(); ++k) {
      EXPECT_EQ(r.Marker()[k].X, s.Marker()[k].X);
      EXPECT_EQ(r.Marker()[k].Y, s.Marker()[k].Y);
    }
    EXPECT_EQ(r.Color(), s.Color());
    EXPECT_EQ(r.Smooth(), s.Smooth());
    EXPECT_EQ(r.PenWidth(), s.PenWidth());
    EXPECT_EQ(r.PenStyle(), s.PenStyle());
    EXPECT_EQ(r.BrushColor(), s.BrushColor());
    EXPECT_EQ(r.BrushStyle(), s.BrushStyle());
    EXPECT_EQ(r.ShowNodes(), s.ShowNodes());
    EXPECT_EQ(r.ShowNumber(), s.ShowNumber());
    EXPECT_EQ(r.MarkerStyle(), s.MarkerStyle());
    EXPECT_EQ(r.MarkerSize(), s.MarkerSize());
    EXPECT_EQ(r.ArrowStyle(), s.ArrowStyle());
    EXPECT_EQ(r.Angle(), s.Angle());
    EXPECT_EQ(r.AnchorX(), s.AnchorX());
    EXPECT_EQ(r.AnchorY(), s.AnchorY());
    EXPECT_EQ(r.Operation, s.Operation);
    EXPECT_EQ(r.Group, s.Group);
  }
  // Writing again also catches differences in what the loop does not compare, such as the order of
  // the objects.
  EXPECT_EQ(WriteMarkerObjects(back), text);
}

TEST(ZMarkerStream, AnObjectWithoutItsOwnStyleStreamsNoStyle) {
  TStreamTestOwner owner;
  owner.Style.PenColor = 0x0000FF;
  TZMarkerObjectCollection layer(&owner);
  TZMarkerObject& o = layer.Add();
  o.Marker() = {{3, 4}};
  o.SetColor(0x0000FF);  // the layer's pen colour: no record
  EXPECT_EQ(WriteMarkerObjects(layer), "ZMARKEROBJECTS 1\nobject\nMarker=3,4\nGroup=100\nend\n");
  // A property is written when it differs from the fixed default, not from the layer's value.
  // Having a record therefore does not show in the text by itself.
  o.SetColor(0x00FF00);  // the published default: a record, but nothing to write
  EXPECT_EQ(WriteMarkerObjects(layer), "ZMARKEROBJECTS 1\nobject\nMarker=3,4\nGroup=100\nend\n");
  // 4 differs from the default width of 1, so just this line is added, ahead of the group.
  o.SetPenWidth(4);
  EXPECT_EQ(WriteMarkerObjects(layer), "ZMARKEROBJECTS 1\nobject\nMarker=3,4\nPenWidth=4\nGroup=100\nend\n");
}

TEST(ZMarkerStream, BadOrNewerTextsAreRefusedAndAddNothing) {
  TZMarkerObjectCollection objects;
  // One object is there beforehand, so a refused text must neither add to the collection nor empty
  // it.
  objects.Add();
  const char* bad[] = {
      "",
      "ZMARKEROBJECTS 2\n",
      "something else\n",
      "ZMARKEROBJECTS 1\nobject\nMarker=1,2\n",                        // cut short
      "ZMARKEROBJECTS 1\nobject\nMarker=1\nend\n",                     // half a point
      "ZMARKEROBJECTS 1\nobject\nOType=otStar\nend\n",
      "ZMARKEROBJECTS 1\nobject\nColor=-5\nend\n",
      "ZMARKEROBJECTS 1\nobject\nArrowStyle=[aEndArrow,aSideways]\nend\n",
      "ZMARKEROBJECTS 1\nobject\nUnknown=1\nend\n",
      "ZMARKEROBJECTS 1\nMarker=1,2\n",
      "ZMARKEROBJECTS 1\nobject\nend\nobject\nShowNodes=true\nend\n",  // flags are True and False
  };
  // The collection is shared by all cases, so an object left behind by one would fail the later
  // counts as well. The last text matters most here: its first object is complete, and it must
  // still be dropped when the second is refused.
  for (const char* t : bad) {
    std::string error;
    EXPECT_FALSE(ReadMarkerObjects(t, objects, &error)) << t;
    EXPECT_FALSE(error.empty()) << t;
    EXPECT_EQ(objects.Count(), 1) << t;
  }
}
