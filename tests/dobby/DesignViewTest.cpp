// The 2D design's geometry and pictures.
#include "dobby/DesignView.h"

#include <gtest/gtest.h>

#include "document/DM.h"

namespace {

// The members are built in the order they are declared, and both doc and view refer into *dm, so
// dm has to stay first. Each test gets its own document and view.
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
    // A 0 shows the warp and a 1 the weft: end 0 on shaft 0 at pick 0 gives warp colour, end 1 on
    // shaft 1 gives weft.
    doc.PegPlan = {{0, 1}, {1, 0}};
    // The arrays are filled over their whole length, not just over the repeats, so scrolled views
    // read defined threads. Warp uses slots 0 to 2 and weft slots 3 and 4, so a pixel's colour
    // tells which system it came from.
    for (int i = 0; i < MaxSequenceEntries; ++i) {
      doc.Drafting[i] = i % 2;
      doc.WarpSequence[i] = std::uint8_t(i % 3);
      doc.WeftSequence[i] = std::uint8_t(3 + i % 2);
    }
    doc.WarpRepeat = 3;
    doc.WeftRepeat = 2;
    // Both palettes hold the same colours, slot i having red 10 * i (at most 150, so it fits a
    // byte). That is why Warp() below also gives the expected colour of a weft slot.
    for (int i = 0; i < 16; ++i) doc.WarpColours[i] = doc.WeftColours[i] = RGBColor(std::uint8_t(10 * i), 0, 0);
    view.BoxWidth = 200;
    view.BoxHeight = 100;
    // Prepare comes after the weave is complete. The tests that later change the shafts or the
    // Jacquard mode call it again before they use the view.
    view.Prepare();
  }
  // The expected pixel is opaque, with red in bits 16 to 23: slot 3 gives 0xFF1E0000.
  std::uint32_t Warp(int slot) const { return 0xFF000000 | (std::uint32_t(10 * slot) << 16); }
};

}  // namespace

TEST_F(DesignViewTest, PixelsToThreadsAtEachZoom) {
  // Ends count from the left, or from the right with atRight, and picks from the bottom row. At
  // 400 % a thread takes 4 pixels: x 7 is end 7 / 4 = 1, and y 90 is 9 rows up, so pick 9 / 4 = 2.
  // From the right, x 195 is (199 - 195) / 4 = 1. At 50 % a pixel stands for two threads, so x 3
  // is end 6 and y 98 is pick 2.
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
  // The scroll position adds to the thread under the pointer. With dependent selvedges the left
  // selvedge's ends add too, so x 0 is end 10 + 5 = 15, while the bottom row is simply pick 20.
  view.HorzPosition = 10;
  view.VertPosition = 20;
  dm->Settings.IndependentSelvedges = false;
  doc.LeftSelvedgeEnds = 5;
  EXPECT_EQ(view.EndAtX(0), 15);
  EXPECT_EQ(view.PickAtY(99), 20);
}

TEST_F(DesignViewTest, FabricShowsWeaveColoursAndWarpAcrossPicksWithoutWeft) {
  // 255 marks a pick without weft. Pick 1 then has no weft colour to show, even on the ends whose
  // peg plan entry would put the weft on top.
  doc.WeftSequence[1] = 255;
  TDesignPixels box;
  view.DrawFabric(box);
  ASSERT_EQ(box.Width, 200);
  // Bottom row is pick 0: ends on shaft 0 raised (warp), shaft 1 weft up.
  EXPECT_EQ(box.At(0, 99), Warp(0));
  // Slot 3 is the weft of pick 0, seen because end 1 is on shaft 1. End 2 is back on shaft 0 and
  // shows its own warp slot 2.
  EXPECT_EQ(box.At(1, 99), Warp(3));
  EXPECT_EQ(box.At(2, 99), Warp(2));
  // Pick 1 has no weft: the warp colours across.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(box.At(x, 98), Warp(x % 3)) << x;
  // Mirrored, end e stands in column 199 - e while the picks stay where they were, so the first
  // two colours of the bottom row reappear from the right edge.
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
  // The warp strip is layered by rows: repeat marker at row 2, keyboard selection at row 5, thread
  // colour at row 10. With a repeat of 3 ends, column 3 is the first past the marker.
  EXPECT_EQ(zone.At(0, 2), design::WarpRepeatMarker);
  EXPECT_EQ(zone.At(3, 2), design::StripBackground);
  EXPECT_EQ(zone.At(1, 5), design::KeyboardMarker);
  EXPECT_EQ(zone.At(1, 10), Warp(1));
  view.Zoom = 400;
  view.DrawWarpStrip(zone, 200, 28);
  // At 400 % end 1 covers columns 4 to 7. The separator takes column 4, so the thread's colour
  // starts at column 5.
  EXPECT_NE(zone.At(4, 10), Warp(1)) << "separator at the cell's first pixel";
  EXPECT_EQ(zone.At(5, 10), Warp(1));
  view.Zoom = 300;
  view.DrawWarpStrip(zone, 200, 28);
  // At 300 % end 1 covers columns 3 to 5, so both columns read here belong to it.
  EXPECT_EQ(zone.At(4, 10), Warp(1)) << "no separators below 400 %";
  EXPECT_EQ(zone.At(5, 10), Warp(1));

  doc.WeftSequence[0] = 255;
  view.Zoom = 100;
  view.DrawWeftStrip(zone, 28, 100);
  // The weft strip runs upwards: row 99 is pick 0 and row 98 is pick 1, whose slot is 3 + 1 % 2 =
  // 4. Its repeat marker lies towards the right edge, at column 26 of 28.
  EXPECT_EQ(zone.At(5, 99), design::NoWeftStrip);
  EXPECT_EQ(zone.At(26, 99), design::WeftRepeatMarker);
  EXPECT_EQ(zone.At(5, 98), Warp(4));
}

TEST_F(DesignViewTest, VisibleRangeStaysInsideTheArrays) {
  // At 2 % one pixel stands for 50 threads, so the box has room for more threads than the arrays
  // hold and there is nothing to scroll.
  view.Zoom = 2;
  view.BoxWidth = 2000;
  view.BoxHeight = 1100;
  EXPECT_EQ(view.HorzScrollMax(), 0);
  EXPECT_EQ(view.VertScrollMax(), 0);
  // The positions are set directly, past the scroll maximum of 0, and the selvedge adds 1001 more
  // ends. The last visible column and row must still map to an index within the sequences, since
  // drawing reads them there.
  view.HorzPosition = view.VertPosition = 5000;
  dm->Settings.IndependentSelvedges = false;
  doc.LeftSelvedgeEnds = 1001;
  EXPECT_LE(view.EndOfColumn(view.VisibleEnds() - 1), MaxSequenceEntries - 1);
  EXPECT_LE(view.PickOfRow(view.VisiblePicks() - 1), MaxSequenceEntries - 1);
  EXPECT_LT(view.FabricPixelWidth(), 2000);
  view.Zoom = 100;
  view.BoxWidth = 200;
  // At 100 % the box shows 200 ends, and 4800 plus these 200 makes 5000.
  EXPECT_EQ(view.HorzScrollMax(), 4800);
}

TEST_F(DesignViewTest, JacquardModeHasNoShafts) {
  doc.JacquardMode = true;
  // Prepare writes to the document as well as to the view: the 2 shafts set up by the fixture
  // become 0.
  view.Prepare();
  EXPECT_EQ(doc.ShaftCount, 0);
}

TEST_F(DesignViewTest, PendingSequenceOverlaysScaleToTheZoom) {
  TDesignPixels overlay;
  view.Zoom = 200;
  // Each entry takes 2 pixels at 200 %, so three entries are 6 wide and column 2 is the first of
  // entry 1. Its colour keeps the RGB part but gets alpha 0xC8, giving 0xC80A0000, and row 5 stays
  // fully transparent.
  view.BuildWarpOverlay({0, 1, 2}, overlay);
  EXPECT_EQ(overlay.Width, 6);
  EXPECT_EQ(overlay.At(2, 20), (Warp(1) & 0x00FFFFFF) | 0xC8000000);
  EXPECT_EQ(overlay.At(2, 5), 0u);
  // An empty sequence must reset the overlay, which still holds the warp picture built just
  // before.
  view.BuildWeftOverlay({}, overlay);
  EXPECT_EQ(overlay.Width, 0);
}

// The pictures of a twill with irregular stripes and picks without weft,
// at reductions, one to one and enlargements, scrolled, near the arrays'
// end, mirrored, with selections and on several workers, are those the
// window has always drawn: each picture's pixels hashed.
TEST_F(DesignViewTest, PicturesKeepTheirPixelsAtEveryZoomAndPosition) {
  doc.ShaftCount = 4;
  doc.PegPlanPicks = 4;
  doc.PegPlan = {{0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}};
  doc.DraftingRepeat = 12;
  for (int i = 0; i < MaxSequenceEntries; ++i) {
    // 5 is 1 modulo 4, so the draft runs straight over the shafts, and i / 12 shifts it by one
    // shaft after every 12 ends: end 12 goes to (60 + 1) % 4 = 1.
    doc.Drafting[i] = (i * 5 + i / 12) % 4;
    doc.WarpSequence[i] = std::uint8_t(i % 17 == 3 ? 255 : (i / 3 + i / 7) % 6);
    doc.WeftSequence[i] = std::uint8_t(i % 13 == 5 ? 255 : (i / 2 + i / 5) % 5);
  }
  doc.WarpRepeat = 40;
  doc.WeftRepeat = 30;
  for (int i = 0; i < 16; ++i) {
    // The casts keep the low 8 bits, so large slots wrap to fixed values: for slot 15 the warp red
    // is 555 - 512 = 43 and the weft red is -95 + 256 = 161.
    doc.WarpColours[i] = RGBColor(std::uint8_t(37 * i), std::uint8_t(200 - 11 * i), std::uint8_t(90 + 7 * i));
    doc.WeftColours[i] = RGBColor(std::uint8_t(250 - 23 * i), std::uint8_t(19 * i), std::uint8_t(60 + 13 * i));
  }
  view.Prepare();
  struct Case {
    int zoom, width, height, horz, vert, threads;
    bool atRight, selected;
    std::uint64_t warp, weft, fabric;
  } cases[] = {
      {25, 301, 157, 0, 0, 1, false, false, 0xD9678E19626B299Bull, 0x8683A126B31F37EEull, 0xA39DCA161103B42Dull},
      {25, 301, 157, 7, 3, 4, false, true, 0xC45D9AD6690810CFull, 0xD5D66CABAAEEC25Eull, 0x78CAAC457FA9BF16ull},
      {33, 250, 120, 11, 0, 3, true, false, 0x3DDAFF29C8831127ull, 0x56FF11C47362391Full, 0xBD396868B4680B83ull},
      {50, 320, 180, 1, 2, 1, false, true, 0x455E61937343D2EFull, 0xE988789BB5082507ull, 0x144C787469A5E29Eull},
      {75, 199, 101, 0, 9, 2, true, true, 0x5D10260035676553ull, 0x599D1A9F47711B76ull, 0xCA50D27C0B2789A1ull},
      {100, 320, 180, 13, 5, 1, false, false, 0xA4E254D68C58504Full, 0xD67AE1925F84A613ull, 0x89D7D5A76E0C637Dull},
      {100, 320, 180, 49950, 49990, 4, false, true, 0x6F776774B6B35967ull, 0x9A7797B361358413ull, 0xD4BC6D059A4AABA1ull},
      {150, 211, 97, 2, 1, 2, false, false, 0xC4E760CEEAE38383ull, 0x3BA5BFA5F6276962ull, 0x9148BD1CA9D0D04Dull},
      {200, 320, 180, 0, 0, 1, true, true, 0x5E47A4DBFE2DBD1Full, 0xC863394045E0A97Full, 0x0A18B5D6A20D2977ull},
      {400, 320, 180, 3, 4, 4, false, true, 0x9CF51263810B7FFFull, 0x60D3BD4DA19C9D6Full, 0x65607E09443F5907ull},
      {800, 301, 157, 49990, 49995, 1, true, false, 0x4B22E430608C903Bull, 0x32F95323E9C5E8AAull, 0x5A6B8B4BB5DD3D9Bull},
      {2, 1000, 600, 0, 0, 4, false, true, 0x72B3B9DC79D88B87ull, 0x3D25141ED2F4A373ull, 0x5917BB99FD36C6D8ull},
      {5, 400, 200, 0, 0, 1, false, true, 0x5121FCFFC45E830Full, 0x413F41DED9C5C547ull, 0x0877703F55EE8007ull},
      {5, 320, 180, 48100, 49000, 2, true, true, 0x7F263DA57A68C777ull, 0x6821EEE14E18BE87ull, 0xE738D0B6A43A5EC0ull},
      {10, 333, 171, 17, 9, 3, true, false, 0xE7A9F617EBFEEF47ull, 0x26ADAB4806F2196Cull, 0x129489DFAC483863ull},
      {15, 257, 143, 3, 7, 1, false, true, 0x95C74AC7B225A697ull, 0x1085699F38CD3EACull, 0xFC73E141B9DEF6A4ull},
      {20, 400, 200, 40000, 38000, 4, false, false, 0x7B21E61EA0179FAFull, 0xB85137110D07B6EBull, 0x16ABA4C44B5CB75Dull},
  };
  const auto hash = [](const TDesignPixels& p) {
    // The size goes into the starting value, width in the upper 32 bits, so equal pixels in
    // another shape hash differently. The unsigned products wrap modulo 2^64, and the result
    // depends on the order of the pixels.
    std::uint64_t h = 1469598103934665603ull ^ (std::uint64_t(p.Width) << 32 | std::uint32_t(p.Height));
    for (const std::uint32_t v : p.Pixels) h = (h ^ v) * 1099511628211ull;
    return h;
  };
  for (const Case& c : cases) {
    dm->Settings.FirstEndAtRight = c.atRight;
    view.Zoom = c.zoom;
    view.BoxWidth = c.width;
    view.BoxHeight = c.height;
    view.HorzPosition = c.horz;
    view.VertPosition = c.vert;
    view.ThreadCount = c.threads;
    // Selections are placed relative to the scroll position, and -1 means none. The keyboard range
    // starts inside the mouse range (ends 20 to 30 of the view are in both), so overlapping
    // markers are hashed too.
    view.SelWarpFirst = c.selected ? c.horz + 5 : -1;
    view.SelWarpLast = c.selected ? c.horz + 30 : -1;
    view.SelWeftFirst = c.selected ? c.vert + 2 : -1;
    view.SelWeftLast = c.selected ? c.vert + 21 : -1;
    view.KeyboardSelWarpFirst = c.selected ? c.horz + 20 : -1;
    view.KeyboardSelWarpStop = c.selected ? c.horz + 44 : -1;
    view.KeyboardSelWeftFirst = c.selected ? c.vert + 9 : -1;
    view.KeyboardSelWeftStop = c.selected ? c.vert + 12 : -1;
    TDesignPixels warp, weft, fabric;
    view.DrawWarpStrip(warp, c.width, design::StripThickness);
    view.DrawWeftStrip(weft, design::StripThickness, c.height);
    view.DrawFabric(fabric);
    EXPECT_EQ(hash(warp), c.warp) << "warp strip at " << c.zoom << " %, scrolled " << c.horz;
    EXPECT_EQ(hash(weft), c.weft) << "weft strip at " << c.zoom << " %, scrolled " << c.vert;
    EXPECT_EQ(hash(fabric), c.fabric) << "fabric at " << c.zoom << " %, scrolled " << c.horz << ", " << c.vert;
  }
}
