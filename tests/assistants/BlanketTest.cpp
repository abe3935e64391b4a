/*
 * Checks how warp and weft colourways are captioned, how check boxes are set, cleared or inverted,
 * and how crossings are collected for printing.
 */
#include "assistants/Blanket.h"

#include <gtest/gtest.h>

#include "document/FabricDocument.h"

namespace {

TEST(Blanket, NamesAndCaptions) {
  TFabricDocument d(7);
  d.ColourwayWarpNames[1] = "Ecru";
  // A colourway without a name shows its number counted from 1.
  EXPECT_EQ(BlanketWarpName(d, 0), "[Col 1]");
  EXPECT_EQ(BlanketWarpName(d, 1), "Ecru");
  EXPECT_EQ(BlanketWeftName(d, 2), "[Col 3]");
  EXPECT_EQ(BlanketCheckCaption(d, 1, 2), "Ecru / [Col 3] ");
}

TEST(Blanket, InvertTwiceRestoresEveryBox) {
  for (bool b : {false, true}) {
    // Action 2 inverts, 0 ticks and 1 unticks whatever the box held.
    EXPECT_EQ(BlanketCheckAfter(2, BlanketCheckAfter(2, b)), b);
    EXPECT_TRUE(BlanketCheckAfter(0, b));
    EXPECT_FALSE(BlanketCheckAfter(1, b));
  }
}

TEST(Blanket, PrintChoiceOrderRemovalAndCapacity) {
  TBlanketPrintChoice c;
  ASSERT_TRUE(c.All(3));
  ASSERT_EQ(c.Pairs.size(), 9u);
  // The place in the list is warp * 3 + weft.
  EXPECT_EQ(c.Pairs[1], std::make_pair(0, 1)) << "warp first";
  EXPECT_EQ(c.Pairs[3], std::make_pair(1, 0));
  c.Pairs = {{0, 0}, {1, 1}, {2, 2}};
  c.Remove(1);
  EXPECT_EQ(c.Pairs, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {2, 2}}));
  // A refusal still leaves the list filled up to its limit.
  EXPECT_FALSE(c.All(11)) << "121 crossings do not fit the report's 100";
  EXPECT_EQ(c.Pairs.size(), 100u);
  EXPECT_FALSE(c.Add(0, 0));
  EXPECT_EQ(c.Pairs.size(), 100u);
}

}  // namespace
