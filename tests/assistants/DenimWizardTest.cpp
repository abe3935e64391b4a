/*
 * Checks the random drawing of a denim warp, the reading of typed counts and shares, and the
 * writing of a warp into a fabric and back. The draw gets its random numbers from a function
 * passed in, so the tests can use a seeded generator or a fixed script. The restore tests save the
 * whole state before the first warp is applied, because applying also changes the repeat and the
 * colour count.
 */
#include "assistants/DenimWizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "document/DM.h"

namespace {

// The generator sits behind a shared_ptr so that copies of the function continue one sequence
// instead of each repeating it. Results lie in 0 to n - 1, and n must not be 0.
std::function<int(int)> DenimSeeded(std::uint32_t seed) {
  auto g = std::make_shared<std::mt19937>(seed);
  return [g](int n) { return int((*g)() % std::uint32_t(n)); };
}

long DenimCount(const std::vector<std::uint8_t>& w, int yarn) { return std::count(w.begin(), w.end(), std::uint8_t(yarn)); }

TEST(DenimWizard, TwoEqualYarnsSplitTheWarpExactlyInHalf) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    // Yarn 1 gets 500 draws on distinct ends and yarn 0 keeps the rest, so the counts are exact
    // for every seed.
    const auto w = DrawDenimWarp(1000, {1, 1}, DenimSeeded(seed));
    EXPECT_EQ(DenimCount(w, 1), 500) << "a draw on an end already carrying B is drawn again";
    EXPECT_EQ(DenimCount(w, 0), 500);
  }
}

TEST(DenimWizard, LaterYarnsMayTakeEndsOfEarlierOnes) {
  // Yarn B's 250 draws, then C's 250 draws of which those on B ends take them.
  std::vector<int> script;
  for (int i = 0; i < 250; ++i) script.push_back(i);          // B on ends 0..249
  for (int i = 0; i < 250; ++i) script.push_back(100 + i);    // C on ends 100..349
  std::size_t next = 0;
  const auto w = DrawDenimWarp(1000, {2, 1, 1}, [&](int n) {
    EXPECT_EQ(n, 1000);
    // at() throws if more than the 500 scripted draws are asked for.
    return script.at(next++);
  });
  EXPECT_EQ(next, 500u);
  // C lands on B's ends 100 to 249, so B keeps 100 of its 250. Yarn 0 keeps 1000 - 100 - 250 =
  // 650, more than its share of 500.
  EXPECT_EQ(DenimCount(w, 1), 100);
  EXPECT_EQ(DenimCount(w, 2), 250);
  EXPECT_EQ(DenimCount(w, 0), 650);
}

TEST(DenimWizard, CountsAndProportionsTyped) {
  const struct {
    const char* text;
    int count, proportion;
  } cases[] = {{"3", 3, 3}, {"x", 2, 1}, {"", 2, 1}, {"9", 6, 9}, {"1", 2, 1}, {"0", 2, 1}, {"-4", 2, 1}, {" 4 ", 4, 4}};
  // The count is held between 2 and 6, while the proportion only has a lower limit of 1: "9" gives
  // 6 yarns but a share of 9. Unreadable text gives 2 and 1.
  for (const auto& c : cases) {
    EXPECT_EQ(DenimYarnCount(c.text), c.count) << c.text;
    EXPECT_EQ(DenimProportion(c.text), c.proportion) << c.text;
  }
  // A share of 0 counts as 1: nothing divides by zero.
  EXPECT_EQ(DenimCount(DrawDenimWarp(100, {DenimProportion("0"), DenimProportion("0")}, DenimSeeded(4)), 1), 50);
  EXPECT_TRUE(DrawDenimWarp(0, {1, 1}, DenimSeeded(4)).empty());
}

TEST(DenimWizard, DrawRepeatsTheWholeWarpAndNoRestoresItWhole) {
  TDM dm{std::make_unique<TFabricDocument>(7)};
  auto& d = dm.Doc();
  d.TotalEnds = 40;
  d.WarpRepeat = 3;
  for (int i = 0; i < 3; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i + 4);
  dm.RepeatWarpSequence();
  d.WarpColourCount = 7;
  const TDenimWarpState start = SaveDenimWarpState(dm);
  ApplyDenimWarp(dm, DrawDenimWarp(40, {1, 1}, DenimSeeded(5)));
  EXPECT_EQ(d.WarpRepeat, 40);
  EXPECT_EQ(d.WarpColourCount, 2);
  EXPECT_EQ(d.WarpSequence[40], d.WarpSequence[0]) << "the tail repeats the new warp";
  const auto previous = CopyDenimWarp(dm);
  ApplyDenimWarp(dm, DrawDenimWarp(40, {1, 3}, DenimSeeded(6)));
  RestoreDenimWarp(dm, previous);
  EXPECT_EQ(CopyDenimWarp(dm), previous);
  EXPECT_EQ(d.WarpRepeat, 40) << "the step back keeps the repeat";
  RestoreDenimWarpState(dm, start);
  EXPECT_EQ(d.WarpRepeat, 3);
  EXPECT_EQ(d.WarpColourCount, 7);
  // Running to 50 also checks the sequence beyond the 40 ends.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(d.WarpSequence[std::size_t(i)], i % 3 + 4) << i;
}

TEST(DenimWizard, NoRestoresAWarpRepeatLongerThanTheEnds) {
  // A narrow fabric whose warp stripe is longer than its width.
  TDM dm{std::make_unique<TFabricDocument>(7)};
  auto& d = dm.Doc();
  d.TotalEnds = 4;
  d.WarpRepeat = 6;
  for (int i = 0; i < 6; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i);
  dm.RepeatWarpSequence();
  // The saved state has to cover the 6-end repeat and not just the 4 ends, or yarns 4 and 5 would
  // be lost.
  const TDenimWarpState start = SaveDenimWarpState(dm);
  ApplyDenimWarp(dm, DrawDenimWarp(4, {1, 1}, DenimSeeded(7)));
  RestoreDenimWarpState(dm, start);
  EXPECT_EQ(d.WarpRepeat, 6);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(d.WarpSequence[std::size_t(i)], i % 6) << i;
}

}  // namespace
