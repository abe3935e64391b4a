// The 2D design's geometry and pictures.
#include "dobby/DesignView.h"

#include <gtest/gtest.h>

#include "document/DM.h"

namespace {

struct DesignViewTest : ::testing::Test {
  std::unique_ptr<TDM> dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
  TFabricDocument& doc = dm->Doc();
  TDesignView view{*dm};

  void SetUp() override {
    // Plain weave on 2 shafts; warp A B C, weft D E.
    doc.JacquardMode = false;
    doc.ShaftCount = 2;
    doc.PegPlanPicks = 2;
    doc.DraftingRepeat = 2;
    doc.PegPlan = {{0, 1}, {1, 0}};
    for (int i = 0; i < MaxSequenceEntries; ++i) {
      doc.Drafting[i] = i % 2;
      doc.WarpSequence[i] = std::uint8_t(i % 3);
      doc.WeftSequence[i] = std::uint8_t(3 + i % 2);
    }
    doc.WarpRepeat = 3;
    doc.WeftRepeat = 2;
    for (int i = 0; i < 16; ++i) doc.WarpColours[i] = doc.WeftColours[i] = RGBColor(std::uint8_t(10 * i), 0, 0);
    view.BoxWidth = 200;
    view.BoxHeight = 100;
    view.Prepare();
  }
  std::uint32_t Warp(int slot) const { return 0xFF000000 | (std::uint32_t(10 * slot) << 16); }
};

}  // namespace

TEST_F(DesignViewTest, PixelsToThreadsAtEachZoom) {
  struct Case {
    int zoom, x, y, end, pick;
    bool atRight;
  } cases[] = {
      {100, 0, 99, 0, 0, false},   {100, 7, 90, 7, 9, false},  {400, 0, 99, 0, 0, false},
      {400, 7, 90, 1, 2, false},   {400, 199, 0, 49, 24, false}, {100, 199, 99, 0, 0, true},
      {400, 196, 99, 0, 0, true},  {400, 195, 99, 1, 0, true},  {50, 3, 98, 6, 2, false},
  };
  for (const auto& c : cases) {
    view.Zoom = c.zoom;
    dm->Settings.FirstEndAtRight = c.atRight;
    EXPECT_EQ(view.EndAtX(c.x), c.end) << c.zoom << " x " << c.x;
    EXPECT_EQ(view.PickAtY(c.y), c.pick) << c.zoom << " y " << c.y;
  }
  dm->Settings.FirstEndAtRight = false;
  view.Zoom = 100;
  view.HorzPosition = 10;
  view.VertPosition = 20;
  dm->Settings.IndependentSelvedges = false;
  doc.LeftSelvedgeEnds = 5;
  EXPECT_EQ(view.EndAtX(0), 15);
  EXPECT_EQ(view.PickAtY(99), 20);
}

TEST_F(DesignViewTest, FabricShowsWeaveColoursAndWarpAcrossPicksWithoutWeft) {
  doc.WeftSequence[1] = 255;
  TDesignPixels box;
  view.DrawFabric(box);
  ASSERT_EQ(box.Width, 200);
  // Bottom row is pick 0: ends on shaft 0 raised (warp), shaft 1 weft up.
  EXPECT_EQ(box.At(0, 99), Warp(0));
  EXPECT_EQ(box.At(1, 99), Warp(3));
  EXPECT_EQ(box.At(2, 99), Warp(2));
  // Pick 1 has no weft: the warp colours across.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(box.At(x, 98), Warp(x % 3)) << x;
  dm->Settings.FirstEndAtRight = true;
  view.DrawFabric(box);
  EXPECT_EQ(box.At(199, 99), Warp(0));
  EXPECT_EQ(box.At(198, 99), Warp(3));
}

TEST_F(DesignViewTest, StripsMarkRepeatSelectionsAndSeparatorsFrom400) {
  TDesignPixels zone;
  view.KeyboardSelWarpFirst = 1;
  view.KeyboardSelWarpStop = 2;
  view.DrawWarpStrip(zone, 200, 28);
  EXPECT_EQ(zone.At(0, 2), design::WarpRepeatMarker);
  EXPECT_EQ(zone.At(3, 2), design::StripBackground);
  EXPECT_EQ(zone.At(1, 5), design::KeyboardMarker);
  EXPECT_EQ(zone.At(1, 10), Warp(1));
  view.Zoom = 400;
  view.DrawWarpStrip(zone, 200, 28);
  EXPECT_NE(zone.At(4, 10), Warp(1)) << "separator at the cell's first pixel";
  EXPECT_EQ(zone.At(5, 10), Warp(1));
  view.Zoom = 300;
  view.DrawWarpStrip(zone, 200, 28);
  EXPECT_EQ(zone.At(4, 10), Warp(1)) << "no separators below 400 %";
  EXPECT_EQ(zone.At(5, 10), Warp(1));

  doc.WeftSequence[0] = 255;
  view.Zoom = 100;
  view.DrawWeftStrip(zone, 28, 100);
  EXPECT_EQ(zone.At(5, 99), design::NoWeftStrip);
  EXPECT_EQ(zone.At(26, 99), design::WeftRepeatMarker);
  EXPECT_EQ(zone.At(5, 98), Warp(4));
}

TEST_F(DesignViewTest, VisibleRangeStaysInsideTheArrays) {
  view.Zoom = 2;
  view.BoxWidth = 2000;
  view.BoxHeight = 1100;
  EXPECT_EQ(view.HorzScrollMax(), 0);
  EXPECT_EQ(view.VertScrollMax(), 0);
  view.HorzPosition = view.VertPosition = 5000;
  dm->Settings.IndependentSelvedges = false;
  doc.LeftSelvedgeEnds = 1001;
  EXPECT_LE(view.EndOfColumn(view.VisibleEnds() - 1), MaxSequenceEntries - 1);
  EXPECT_LE(view.PickOfRow(view.VisiblePicks() - 1), MaxSequenceEntries - 1);
  EXPECT_LT(view.FabricPixelWidth(), 2000);
  view.Zoom = 100;
  view.BoxWidth = 200;
  EXPECT_EQ(view.HorzScrollMax(), 4800);
}

TEST_F(DesignViewTest, JacquardModeHasNoShafts) {
  doc.JacquardMode = true;
  view.Prepare();
  EXPECT_EQ(doc.ShaftCount, 0);
}

TEST_F(DesignViewTest, PendingSequenceOverlaysScaleToTheZoom) {
  TDesignPixels overlay;
  view.Zoom = 200;
  view.BuildWarpOverlay({0, 1, 2}, overlay);
  EXPECT_EQ(overlay.Width, 6);
  EXPECT_EQ(overlay.At(2, 20), (Warp(1) & 0x00FFFFFF) | 0xC8000000);
  EXPECT_EQ(overlay.At(2, 5), 0u);
  view.BuildWeftOverlay({}, overlay);
  EXPECT_EQ(overlay.Width, 0);
}
