// Marks of the scanning window and their conversion into sequences.
#include "assistants/ScanFabric.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

namespace {

// Builds an axis from pairs of pixel count and colour, with the extent over the full length, so
// that conversions see the runs exactly as listed.
TScanAxis Axis(std::initializer_list<std::pair<int, int>> runs) {
  TScanAxis a;
  for (auto [pixels, colour] : runs) a.Marks.insert(a.Marks.end(), std::size_t(pixels), colour);
  a.Extent = a.Size();
  return a;
}

std::string Letters(const std::vector<std::uint8_t>& v) {
  std::string s;
  for (auto c : v) s += char('A' + c);
  return s;
}

struct ScanFabric : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();
  // Passed by reference to the conversion, which takes the undo snapshot while it is true and then
  // clears it. Keeping it across calls lets several conversions share one snapshot.
  bool undoPending = true;
  void SetUp() override {
    d.WarpDensity = 30;
    d.WeftDensities[0] = 20;
    d.WarpRepeat = d.WeftRepeat = 2;
    dm.SetModified(false);
  }
};

}  // namespace

TEST(ScanAxis, DragsPaintFromTheAnchorAndStretchTheExtent) {
  TScanAxis a;
  a.Resize(100);
  a.Anchor = 50;
  // Dragging left of the anchor gives the range in ascending order with both ends included. The
  // extent is one past the last painted pixel, hence 51.
  EXPECT_EQ(a.Paint(20, 3), (std::pair{20, 50}));
  for (int i = 20; i <= 50; ++i) EXPECT_EQ(a.Marks[std::size_t(i)], 3) << i;
  EXPECT_EQ(a.Marks[19], 0);
  EXPECT_EQ(a.Extent, 51);
  // An empty range is reported as first greater than second.
  EXPECT_GT(a.Paint(100, 1).first, a.Paint(100, 1).second) << "outside the picture";
  a.Resize(120);
  EXPECT_EQ(a.Marks[50], 3) << "marks survive another picture";
  EXPECT_EQ(a.Extent, 51);
}

TEST(ScanAxis, RepeatAndMirrorFillThePictureFromTheMarkedPattern) {
  TScanAxis a;
  a.Resize(400);
  // 100 is no multiple of 7, so a pattern merely continued would show 2 at pixel 100, where the
  // repeat must show 0.
  for (int i = 0; i < 100; ++i) a.Marks[std::size_t(i)] = i % 7;
  a.RepeatAfter(99);
  EXPECT_EQ(a.Extent, 100);
  for (int i = 100; i < 400; ++i) ASSERT_EQ(a.Marks[std::size_t(i)], (i % 100) % 7) << i;
  TScanAxis m = Axis({{1, 0}, {1, 1}, {1, 2}, {5, 9}});
  // The pixel mirrored at is not doubled: 0 1 2 becomes 0 1 2 1 0. The remaining three pixels
  // repeat that pattern from its start and overwrite the 9s.
  m.MirrorAt(2);
  EXPECT_EQ(m.Extent, 5);
  EXPECT_EQ(m.Marks, (std::vector<std::int32_t>{0, 1, 2, 1, 0, 0, 1, 2}));
  // Past the edge the mirror stops there.
  TScanAxis e = Axis({{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}});
  // The full mirror 0 1 2 3 2 1 0 needs seven pixels and the picture has five.
  e.MirrorAt(3);
  EXPECT_EQ(e.Extent, 5);
  EXPECT_EQ(e.Marks, (std::vector<std::int32_t>{0, 1, 2, 3, 2}));
}

TEST(ScanAxis, RunsOfPixelsBecomeRunsOfEndsRoundedHalfToEven) {
  const double ppcm = 200 / 2.54;
  // 40 px: 15.24 ends; 20 px: 7.62 ends.
  EXPECT_EQ(Letters(ScanAxisSequence(Axis({{40, 0}, {20, 1}}), 30, ppcm, false)), std::string(15, 'A') + std::string(8, 'B'));
  // Each run converts on its own: two equal halves give the same ends twice.
  EXPECT_EQ(ScanAxisSequence(Axis({{40, 0}, {20, 1}, {40, 0}, {20, 1}}), 30, ppcm, false).size(), 46u);
  // Half an end goes to the even one; a run of no end vanishes.
  // 5 px at 2 px per end: 2.5 gives 2; 3 px: 1.5 gives 2; 1 px: 0.5 gives 0.
  EXPECT_EQ(Letters(ScanAxisSequence(Axis({{5, 0}, {3, 1}, {1, 2}}), 1, 2, false)), "AABB");
  // Without a resolution one pixel is one end. Mirroring doubles the whole last run, so the two C
  // become four and the 5 ends become 10.
  EXPECT_EQ(Letters(ScanAxisSequence(Axis({{2, 0}, {1, 1}, {2, 2}}), 1, 0, true)), "AABCCCCBAA") << "no resolution: pixels";
  EXPECT_EQ(Letters(ScanAxisSequence(Axis({{1, 5}}), 30, ppcm, false)), "A") << "one column: one end of colour 0";
  // The list stops at one entry past the limit of 50000, which is enough for a caller to see that
  // it is too long.
  EXPECT_EQ(ScanAxisSequence(Axis({{60000, 1}, {1, 2}}), 1, 1, false).size(), 50001u) << "too long";
}

TEST_F(ScanFabric, ConversionWritesBothSequencesAndTakesOneSnapshot) {
  const TScanAxis warp = Axis({{40, 0}, {20, 1}});
  const TScanAxis weft = Axis({{1, 0}, {1, 1}, {1, 2}});
  const auto r = ConvertScanMarks(dm, warp, weft, "200", false, true, undoPending);
  EXPECT_FALSE(undoPending);
  // 15 ends of colour 0 and 8 of colour 1, as 40 and 20 pixels give at 30 ends per cm and 200 dots
  // per inch.
  EXPECT_EQ(d.WarpRepeat, 23);
  EXPECT_EQ(d.WarpSequence[14], 0);
  EXPECT_EQ(d.WarpSequence[15], 1);
  EXPECT_EQ(d.WarpSequence[23], 0) << "repeated";
  // A pixel at 78.74 pixels per cm is 0.25 pick: every run vanishes.
  EXPECT_FALSE(r.WeftWritten) << "every run vanished: the weft stays";
  EXPECT_EQ(d.WeftRepeat, 2);
  EXPECT_EQ(d.WarpColourCount, 2);
  // 254 dots per inch is 100 pixels per cm, so 10 pixels at 20 picks per cm are 2 picks. The three
  // runs give 6 picks and the mirror 12, with colour 2 at indices 4 to 7.
  ConvertScanMarks(dm, Axis({{3, 2}}), Axis({{10, 0}, {10, 1}, {10, 2}}), "254", false, true, undoPending);
  EXPECT_EQ(d.WeftRepeat, 12) << "ABC mirrored, two picks each";
  EXPECT_EQ(d.WeftSequence[5], 2);
  EXPECT_EQ(d.WeftSequence[6], 2);
  EXPECT_EQ(d.WeftSequence[11], 0);
  dm.RestoreUndoSnapshot();
  EXPECT_EQ(d.WarpRepeat, 2) << "the one snapshot is the one before the first conversion";
}

TEST_F(ScanFabric, AResolutionThatIsNoNumberStopsBeforeAnyChange) {
  const auto warp = d.WarpSequence;
  // The text holds two letters O in place of zeros. It is refused as a whole instead of being read
  // as 2.
  EXPECT_THROW(ConvertScanMarks(dm, Axis({{4, 1}}), Axis({{4, 1}}), "2OO", false, false, undoPending), ERefusedValue);
  EXPECT_TRUE(d.WarpSequence == warp);
  EXPECT_EQ(d.WarpRepeat, 2);
  // Zero is a number, so nothing is thrown; it means no resolution, and the three warp pixels
  // become three ends.
  const auto r = ConvertScanMarks(dm, Axis({{3, 1}}), Axis({{1, 1}}), "0", false, false, undoPending);
  EXPECT_TRUE(r.WarpResolutionNil);
  EXPECT_FALSE(r.WeftResolutionNil) << "one row converts without the resolution";
  EXPECT_EQ(d.WarpRepeat, 3);
  EXPECT_EQ(d.WeftRepeat, 1);
  EXPECT_TRUE(ConvertScanMarks(dm, Axis({{60000, 1}}), Axis({{1, 1}}), "0", false, false, undoPending).TooLong);
  // The warp that was too long is not written, so the 3 ends of the call before remain.
  EXPECT_EQ(d.WarpRepeat, 3);
}
