// Lat usage of small hand-made weft patterns.
#include "assistants/StatJacq.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/FabricDocument.h"
#include "imaging/ZDataBitMap.h"

namespace {

// One row of 12 codes per pick, pick 1 first; missing codes are end codes.
// The strip keeps pick 1 in its last row, as the design's weft pattern does.
std::shared_ptr<TZDataBitMap> Strip(const std::vector<std::vector<int>>& picks, int width = 12) {
  auto strip = std::make_shared<TZDataBitMap>();
  TZDataBitMap& s = *strip;
  s.AllocateInMemory(width, int(picks.size()), pf8bit, false, TPalArray(256));
  // 255 is the end code, so columns that a pick does not list read as the end of its slots.
  s.FillBytes(255);
  for (std::size_t k = 0; k < picks.size(); ++k)
    for (std::size_t c = 0; c < picks[k].size() && int(c) < width; ++c)
      s.SetByte(int(c), int(picks.size() - 1 - k), std::uint8_t(picks[k][c]));
  return strip;
}

// Codes 200 to 215 stand for lats 0 to 15. The key of a pick is the code in its first column, and
// its insertions are added to that bar: {201, 204} adds 2 to key 201. The bars run from 0 to the
// highest key met, so keys is that key plus one.
struct TCase {
  const char* name;
  std::vector<std::vector<int>> picks;
  int counted;  // picks of the design
  std::vector<std::pair<int, int>> lats;  // lat, insertions (others 0)
  int total;
  int keys;  // bars of the second chart
  std::vector<std::pair<int, int>> keyPicks;  // key, insertions (others 0)
};

TEST(LatUsage, CountsInsertionsPerLatInAllAndPerKey) {
  // Ten columns are read as slots. In the third case the codes 230 stand in columns 11 and 12 and
  // add nothing, while the same code in the second column of {216, 230} counts in the total. A
  // pick without any code has key 255, so there are 256 bars, with nothing added to the last.
  const std::vector<TCase> cases = {
      {"two lats on every pick", std::vector<std::vector<int>>(100, {200, 201}), 100, {{0, 100}, {1, 100}}, 200, 201,
       {{200, 200}}},
      {"a pick without weft counts once, to no lat", {{253}, {202}}, 2, {{2, 1}}, 2, 254, {{202, 1}, {253, 1}}},
      {"ten lats and the marks of the last columns", {{200, 201, 202, 203, 204, 205, 206, 207, 208, 215, 230, 230}}, 1,
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {15, 1}}, 10, 201, {{200, 10}}},
      {"slots stop at the first end code", {{203, 255, 200}, {201, 204}}, 2, {{1, 1}, {3, 1}, {4, 1}}, 3, 204,
       {{201, 2}, {203, 1}}},
      {"codes outside the lats count in the total only", {{216, 230}}, 1, {}, 2, 217, {{216, 2}}},
      {"a pick with no lat keys its end code with nothing", {{200}, {}}, 2, {{0, 1}}, 1, 256, {{200, 1}}},
      {"picks past the design are not read", {{200}, {201}, {202}}, 2, {{0, 1}, {1, 1}}, 2, 202, {{200, 1}, {201, 1}}},
      {"a strip shorter than the design counts its own rows", {{200}}, 5, {{0, 1}}, 1, 201, {{200, 1}}},
      {"no pick, no bar", {{200}}, 0, {}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = Strip(c.picks);
    const TLatStatistics st = CountLatUsage(*s, c.counted);
    // The short lists of pairs are spread over full arrays, so a count on a lat or key that the
    // case does not name also fails.
    std::array<std::int64_t, 16> lats{};
    for (auto [lat, n] : c.lats) lats[std::size_t(lat)] = n;
    EXPECT_EQ(st.LatPicks, lats);
    EXPECT_EQ(st.Total, c.total);
    std::vector<std::int64_t> keys(std::size_t(c.keys), 0);
    for (auto [key, n] : c.keyPicks) keys[std::size_t(key)] = n;
    EXPECT_EQ(st.KeyPicks, keys);
  }
}

TEST(LatUsage, ANarrowStripReadsOnlyItsColumns) {
  // The strip has three columns, fewer than the slots of a pick, so reading must stop at its
  // width; lat 3 never enters the strip.
  const auto s = Strip({{200, 201, 202, 203}}, 3);
  const TLatStatistics st = CountLatUsage(*s, 1);
  EXPECT_EQ(st.Total, 3);
  EXPECT_EQ(st.LatPicks[3], 0);
}

TEST(LatUsage, ADocumentWithoutDesignOrPatternHasNoFigures) {
  TFabricDocument d(1);
  EXPECT_EQ(CountLatUsage(d).Total, 0);
  d.DesignImage = std::make_shared<TZDataBitMap>();
  // The design is two rows high, and its height gives the number of picks to count. Without a pick
  // strip there is still nothing to read, so no bars are made.
  d.DesignImage->AllocateInMemory(4, 2, pf8bit, false, TPalArray(2));
  EXPECT_TRUE(CountLatUsage(d).KeyPicks.empty());
  d.DesignPickStrip = Strip({{200, 201}, {253}, {201}});
  const TLatStatistics st = CountLatUsage(d);
  // 200 and 201 give 2 and the 253 gives 1. The third row of the strip lies past the design and
  // would have made it 4.
  EXPECT_EQ(st.Total, 3);  // the design's two picks
  // The highest key is 253, from the pick without weft.
  EXPECT_EQ(st.KeyPicks.size(), 254u);
}

}  // namespace
