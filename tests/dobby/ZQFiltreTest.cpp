// Floyd-Steinberg on data bitmaps and the dithered gradient of a stretch of threads.
#include "dobby/ZQFiltre.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "platform/UserInterface.h"

namespace {

std::string Letters(const TByteSequence& s, int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += char('A' + s[std::size_t(i)]);
  return out;
}

}  // namespace

TEST(ZQFiltre, TheErrorIsTakenAfterClamping) {
  // Worked by hand: pixel 1 (120) sends 7 x 120 / 16 = 52 to pixel 2, whose
  // 250 + 52 is clamped to 255: it sends nothing on, so pixel 3 (110) stays
  // black. Without the clamp it would pass on 47 and pixel 3 would be white.
  TZDataBitMap source, destination;
  source.AllocateInMemory(8, 2, pf8bit, true);
  destination.AllocateInMemory(8, 2, pf8bit, true);
  destination.FillBytes(77);
  const std::uint8_t row[8] = {200, 120, 250, 110, 0, 0, 0, 0};
  for (int x = 0; x < 8; ++x) source.Rows()[0][x] = row[x];
  TZQFiltreFloydSteinberg filter;
  filter.Execute(source, destination);
  const std::uint8_t expected[8] = {255, 0, 255, 0, 0, 0, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(destination.Rows()[0][x], expected[x]) << x;
  // The last row keeps what the destination held.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(destination.Rows()[1][x], 77) << x;
  // The errors carried into the next row: 3e/16, 5e/16 and e/16 of each pixel, truncated.
  EXPECT_EQ(filter.CurrentErrors, (std::vector<int>{22, 37, 27, 43, 24, 10, 3, 0}));
}

TEST(ZQFiltre, RampsGoFromTheFirstColourToTheSecond) {
  TZDataBitMap map;
  EXPECT_FALSE(BuildDitheredRamp(0, map));
  ASSERT_TRUE(BuildDitheredRamp(10, map));
  EXPECT_EQ(map.Width(), 10);
  EXPECT_EQ(map.Height(), DitheredRampRows);
  std::string row;
  for (int x = 0; x < 10; ++x) row += map.Rows()[DitheredRampRow][x] == 255 ? 'B' : 'A';
  EXPECT_EQ(row, "AAABABABAB");
  ASSERT_TRUE(BuildDitheredRamp(1, map));
  EXPECT_EQ(map.Rows()[DitheredRampRow][0], 0);
}

struct DitheredGradientTest : ::testing::Test {
  std::unique_ptr<TDM> dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
  TFabricDocument& doc = dm->Doc();
  TZDataBitMap map;
  TScopedScriptedUI ui;
  void SetUp() override {
    doc.WarpRepeat = 20;
    doc.WeftRepeat = 20;
    for (int i = 0; i < MaxSequenceEntries; ++i) doc.WarpSequence[i] = doc.WeftSequence[i] = 2;
  }
};

TEST_F(DitheredGradientTest, WritesTheStretchAndGrowsTheRepeatOnlyFromItsEnd) {
  TDitheredGradient g;
  g.Weft = false;
  g.From = 3;
  g.To = 12;
  ASSERT_TRUE(ApplyDitheredGradient(*dm, g, map));
  EXPECT_EQ(Letters(doc.WarpSequence, 0, 13), "CCAAABABABABCC");
  EXPECT_EQ(doc.WarpRepeat, 20);
  EXPECT_EQ(doc.WarpColourCount, 3);
  // A single thread takes the first colour; To equal to the repeat makes it To + 1.
  g.Weft = true;
  g.From = g.To = 20;
  ASSERT_TRUE(ApplyDitheredGradient(*dm, g, map));
  EXPECT_EQ(doc.WeftSequence[19], 0);
  EXPECT_EQ(doc.WeftRepeat, 21);
  EXPECT_EQ(doc.WeftSequence[21], 2) << "the repetition follows the new repeat";
  // The last thread of the arrays: the repeat stops at 50000.
  g.From = 49990;
  g.To = MaxSequenceEntries;
  ASSERT_TRUE(ApplyDitheredGradient(*dm, g, map));
  EXPECT_EQ(doc.WeftRepeat, MaxSequenceEntries);
  EXPECT_EQ(doc.WeftSequence[MaxSequenceEntries - 1], 1);
  EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(DitheredGradientTest, ALastThreadBeforeTheFirstIsRefusedAndUndoRestores) {
  TDitheredGradient g;
  g.From = 8;
  g.To = 5;
  dm->SetModified(false);
  EXPECT_FALSE(ApplyDitheredGradient(*dm, g, map));
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_FALSE(dm->Modified());
  EXPECT_EQ(Letters(doc.WeftSequence, 0, 9), "CCCCCCCCCC");

  // Undo takes back the gradient alone: an edit made before it stays.
  doc.WeftSequence[0] = 3;
  g.From = 1;
  g.To = 10;
  ASSERT_TRUE(ApplyDitheredGradient(*dm, g, map));
  dm->RestoreUndoSnapshot();
  EXPECT_EQ(Letters(doc.WeftSequence, 0, 10), "DCCCCCCCCCC");
}
