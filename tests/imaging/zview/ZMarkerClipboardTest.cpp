/*
 * Checks the binary block in which marker objects travel over the clipboard, once through a
 * layer's copy and paste and once by feeding hand-built bytes to the reader. The layer writes to
 * and reads from a host installed globally, here a map from format name to bytes, so a test can
 * inspect or replace the block between the two steps. Pasted objects are appended behind the
 * existing ones under new group numbers. A block that breaks the format is refused as a whole and
 * leaves the caller's output as it was.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ZViewFakes.h"
#include "imaging/zview/ZMarkerClipboard.h"
#include "imaging/zview/ZMarkerLayer.h"

namespace {

class TMarkerClipFakeHost : public IZMarkerClipboardHost {
public:
  std::map<std::string, std::vector<std::uint8_t>> Data;
  void SetData(const std::string& mime, const std::vector<std::uint8_t>& bytes) override {
    // New data replaces what was there under any format, so the host holds one format at a time.
    Data.clear();
    Data[mime] = bytes;
  }
  bool GetData(const std::string& mime, std::vector<std::uint8_t>& bytes) override {
    auto it = Data.find(mime);
    if (it == Data.end()) return false;
    bytes = it->second;
    return true;
  }
  bool HasFormat(const std::string& mime) override { return Data.count(mime) != 0; }
};

// The host is a process-wide pointer: the constructor installs it and the destructor resets it, or
// later tests would reach a destroyed host. Two rigs must not live at once, because the first to
// go would take the host from the other.
struct TMarkerClipRig {
  TMarkerClipFakeHost Host;
  TZMarkerLayer Layer;
  TMarkerClipRig() { SetMarkerClipboardHost(&Host); }
  ~TMarkerClipRig() { SetMarkerClipboardHost(nullptr); }
};

// The block header by hand: "WMKL", version 2, the layer's properties (given whole), then the object count.
std::vector<std::uint8_t> MarkerClipHeader(std::uint32_t count, std::vector<std::uint8_t> layer = {0x00}) {
  std::vector<std::uint8_t> b = {'W', 'M', 'K', 'L', 0x02, 0x00};
  b.insert(b.end(), layer.begin(), layer.end());
  // The count is stored low byte first: 1000000000 is 0x3B9ACA00 and becomes 00 CA 9A 3B.
  for (int shift : {0, 8, 16, 24}) b.push_back(static_cast<std::uint8_t>(count >> shift));
  return b;
}

}  // namespace

TEST(ZMarkerClipboard, CopyAndPasteOfAGroupKeepsStylesAndNodes) {
  TMarkerClipRig r;
  // This reference and the next are read again after more objects were added, so the list must not
  // move its objects when it grows.
  TZMarkerObject& a = r.Layer.Objects().Add();
  a.OType = otRect;
  a.Marker() = {TZMarker{1, 2}, TZMarker{30, 40.5}};
  a.SetColor(0x123456);
  a.SetPenWidth(3);
  a.SetBrushStyle(bsSolid);
  TZMarkerObject& b = r.Layer.Objects().Add();
  b.OType = otPolygon;
  b.Marker() = {TZMarker{5, 5}, TZMarker{9, 5}, TZMarker{9, 9}};
  // Sharing the group makes the selection of object 0 take this one along, and the copy then holds
  // both.
  b.Group = a.Group;
  r.Layer.SetCurrentObject(0);
  r.Layer.SelectCurrent(true, true);
  r.Layer.CopyToClipboard(1);
  EXPECT_TRUE(r.Layer.ClipboardHasData());
  ASSERT_TRUE(r.Layer.PasteFromClipboard());
  ASSERT_EQ(r.Layer.Objects().Count(), 4);
  const TZMarkerObject* pa = r.Layer.Objects().GetItem(2);
  const TZMarkerObject* pb = r.Layer.Objects().GetItem(3);
  EXPECT_EQ(pa->OType, otRect);
  EXPECT_EQ(pa->Color(), 0x123456u);
  EXPECT_EQ(pa->PenWidth(), 3);
  EXPECT_EQ(pa->BrushStyle(), bsSolid);
  // A fractional coordinate would show any rounding to whole units on the way.
  EXPECT_DOUBLE_EQ(pa->Marker()[1].Y, 40.5);
  EXPECT_EQ(pb->GetMarkerCount(), 3);
  EXPECT_FALSE(pb->HasStyle());  // still follows the layer
  EXPECT_EQ(pa->Group, pb->Group);
  EXPECT_NE(pa->Group, a.Group);
  EXPECT_GE(pa->SelectionIndex, 0);  // the pasted group is selected
  // Selection passes from the originals to the pasted copies.
  EXPECT_EQ(a.SelectionIndex, -1);
}

TEST(ZMarkerClipboard, CopyRecordsTheLayersNonDefaultSettingsOnly) {
  TMarkerClipRig r;
  r.Layer.SetSize(9);
  r.Layer.SetMarchingAnts(true);
  TZMarkerObject& a = r.Layer.Objects().Add();
  a.Marker() = {TZMarker{1, 2}};
  r.Layer.SetCurrentObject(0);
  r.Layer.SelectCurrent(true, true);
  r.Layer.CopyToClipboard(1);
  std::vector<TMarkerClipObject> objects;
  TMarkerClipProperties layer;
  ASSERT_TRUE(ReadMarkerClipboard(r.Host.Data[MarkerClipboardMime], objects, &layer));
  EXPECT_EQ(objects.size(), 1u);
  // Comparing as a map leaves the order of the properties open; a switch that is on is written as
  // 1.0.
  std::map<std::string, double> byName(layer.begin(), layer.end());
  EXPECT_EQ(byName, (std::map<std::string, double>{{"MarchingAnts", 1.0}, {"Size", 9.0}}));
}

TEST(ZMarkerClipboard, PastingTwiceGivesDisjointGroupRanges) {
  TMarkerClipRig r;
  for (int i = 0; i < 3; ++i) {
    TZMarkerObject& o = r.Layer.Objects().Add();
    o.Marker() = {TZMarker{static_cast<double>(i), 0}};
  }
  // Three objects now form two groups, {0, 1} and {2}; selecting objects 0 and 2 below therefore
  // covers all three.
  r.Layer.Objects().GetItem(1)->Group = r.Layer.Objects().GetItem(0)->Group;
  for (int i : {0, 2}) {
    r.Layer.SetCurrentObject(i);
    r.Layer.SelectCurrent(true, true);
  }
  r.Layer.CopyToClipboard(1);
  ASSERT_TRUE(r.Layer.PasteFromClipboard());
  ASSERT_TRUE(r.Layer.PasteFromClipboard());
  ASSERT_EQ(r.Layer.Objects().Count(), 9);
  std::set<std::uint32_t> first, second, original;
  for (int i = 0; i < 3; ++i) original.insert(r.Layer.Objects().GetItem(i)->Group);
  for (int i = 3; i < 6; ++i) first.insert(r.Layer.Objects().GetItem(i)->Group);
  for (int i = 6; i < 9; ++i) second.insert(r.Layer.Objects().GetItem(i)->Group);
  // Renumbering must keep the two groups apart, not merge the paste into one, and each paste must
  // avoid the numbers of the other and of the originals.
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(second.size(), 2u);
  for (std::uint32_t g : first) {
    EXPECT_EQ(second.count(g), 0u);
    EXPECT_EQ(original.count(g), 0u);
  }
  for (std::uint32_t g : second) EXPECT_EQ(original.count(g), 0u);
}

TEST(ZMarkerClipboard, RefusesMalformedBlocksWhole) {
  // One point object: type 0, value 0, group 5, operation 3, no properties, one node (2.0, 3.0).
  std::vector<std::uint8_t> good = MarkerClipHeader(1);
  // The object begins at h: type at h, value at h + 1, group at h + 5, operation at h + 9,
  // property count at h + 10, node count at h + 11 to h + 14, then 16 bytes for each node. The
  // changed blocks below rely on these offsets.
  const std::size_t h = good.size();
  std::vector<std::uint8_t> object = {0x00, 0, 0, 0, 0, 5, 0, 0, 0, 0x03, 0x00, 0x01, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0x08, 0x40};
  good.insert(good.end(), object.begin(), object.end());
  std::vector<TMarkerClipObject> out;
  ASSERT_TRUE(ReadMarkerClipboard(good, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Group, 5u);
  EXPECT_DOUBLE_EQ(out[0].Nodes[0].Y, 3.0);

  // Ends three bytes inside the last coordinate.
  std::vector<std::uint8_t> shortBlock(good.begin(), good.end() - 3);
  std::vector<std::uint8_t> hugeNodes = good;
  // At 16 bytes a node this announces 16 billion bytes while 16 follow, so the count has to be
  // checked against what is left before space is reserved for it.
  hugeNodes[h + 11] = 0x00, hugeNodes[h + 12] = 0xCA, hugeNodes[h + 13] = 0x9A, hugeNodes[h + 14] = 0x3B;  // 10^9
  std::vector<std::uint8_t> unknownType = good;
  unknownType[h] = 0x09;
  std::vector<std::uint8_t> oldVersion = good;
  oldVersion[4] = 0x01;
  std::vector<std::uint8_t> newerVersion = good;
  newerVersion[4] = 0x03;
  std::vector<std::uint8_t> trailing = good;
  // One byte too many is an error too: the block must end exactly where its contents do.
  trailing.push_back(0);
  std::vector<std::uint8_t> tooManyObjects = MarkerClipHeader(1000000000);
  // Layer property "Size" = 9.0, one unknown by name, one out of its range.
  std::vector<std::uint8_t> sized = MarkerClipHeader(0, {0x01, 4, 'S', 'i', 'z', 'e', 0, 0, 0, 0, 0, 0, 0x22, 0x40});
  std::vector<std::uint8_t> unknownLayerName =
      MarkerClipHeader(0, {0x01, 4, 'S', 'i', 'z', 'x', 0, 0, 0, 0, 0, 0, 0x22, 0x40});
  std::vector<std::uint8_t> layerOutOfRange =
      MarkerClipHeader(0, {0x01, 4, 'S', 'i', 'z', 'e', 0, 0, 0, 0, 0, 0, 0xF0, 0x7F});  // +inf
  TMarkerClipProperties layerProps;
  ASSERT_TRUE(ReadMarkerClipboard(sized, out, &layerProps));
  ASSERT_EQ(layerProps.size(), 1u);
  EXPECT_EQ(layerProps[0].first, "Size");
  EXPECT_DOUBLE_EQ(layerProps[0].second, 9.0);

  for (const auto* bad : {&shortBlock, &hugeNodes, &unknownType, &oldVersion, &newerVersion, &trailing,
                          &tooManyObjects, &unknownLayerName, &layerOutOfRange}) {
    // One object is put in beforehand, so a reader that clears or fills the list before it has
    // checked the whole block is caught.
    out.assign(1, TMarkerClipObject{});
    EXPECT_FALSE(ReadMarkerClipboard(*bad, out));
    EXPECT_EQ(out.size(), 1u);  // untouched
  }

  TMarkerClipRig r;
  r.Host.Data[MarkerClipboardMime] = hugeNodes;
  EXPECT_FALSE(r.Layer.PasteFromClipboard());
  EXPECT_EQ(r.Layer.Objects().Count(), 0);
  r.Host.Data[MarkerClipboardMime] = good;
  EXPECT_TRUE(r.Layer.PasteFromClipboard());
  EXPECT_EQ(r.Layer.Objects().Count(), 1);
}
