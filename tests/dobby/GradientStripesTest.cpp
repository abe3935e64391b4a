// The gradient stripe proposals and their reading into the pending sequence.
#include "dobby/GradientStripes.h"

#include <gtest/gtest.h>

namespace {

TGradientStripeSettings Settings(int w1, int e, int w2, int step, int band, bool symmetry, int method) {
  TGradientStripeSettings s;
  s.Number1 = w1;
  s.End1 = e;
  s.Number2 = w2;
  s.Step = step;
  s.Band = band;
  s.Symmetry = symmetry;
  s.Method = method;
  return s;
}

// A text that is refused counts as 0 threads, so the comparison fails cleanly instead of reading
// an empty optional.
std::size_t Threads(const std::string& text) {
  auto entries = ReadGradientStripes(text, {});
  return entries ? entries->size() : 0;
}

}  // namespace

TEST(GradientStripes, ProposalsOfBothMethods) {
  // One half of 9A1B8A1B7A1B is 27 threads and symmetry doubles it to 54. Method 1 raises the
  // second count by one each time (1, 2, 3), giving 30 and 60. The band stands once between the
  // mirrored halves, so the case without symmetry leaves out its 30.
  struct Case {
    TGradientStripeSettings settings;
    std::string text;
    std::size_t threads;
  } cases[] = {
      {TGradientStripeSettings{},
       "10A1B9A1B8A1B7A1B6A1B5A1B4A1B3A1B2A1B1A1B30C1B1A1B2A1B3A1B4A1B5A1B6A1B7A1B8A1B9A1B10A", 160},
      {Settings(9, 7, 1, 1, 0, true, 0), "9A1B8A1B7A1B1B7A1B8A1B9A", 54},
      {Settings(9, 7, 1, 1, 0, true, 1), "9A1B8A2B7A3B3B7A2B8A1B9A", 60},
      {Settings(9, 7, 1, 1, 30, false, 0), "9A1B8A1B7A1B", 27},
      // Widths 10, 6: a further step would go below 4.
      {Settings(10, 4, 1, 4, 0, true, 0), "10A1B6A1B1B6A1B10A", 36},
      {Settings(5, 5, 2, 1, 0, true, 0), "5A2B2B5A", 14},
      {Settings(5, 5, 2, 1, 3, true, 1), "5A2B3C2B5A", 17},
  };
  for (const auto& c : cases) {
    const TGradientStripes g = BuildGradientStripes(c.settings);
    ASSERT_TRUE(g.Ok()) << c.text;
    EXPECT_EQ(g.Text, c.text);
    EXPECT_EQ(Threads(g.Text), c.threads) << c.text;
  }
}

TEST(GradientStripes, RefusedSettingsGiveTheirMessage) {
  EXPECT_EQ(BuildGradientStripes(Settings(3, 1, 4, 1, 0, true, 0)).ErrorKey, "IDS_0");
  // The first width, 3, is already below the end width, 5. A refusal carries a message key and
  // leaves the text empty.
  EXPECT_EQ(BuildGradientStripes(Settings(3, 5, 1, 1, 0, true, 0)).ErrorKey, "IDS_3");
  EXPECT_TRUE(BuildGradientStripes(Settings(3, 5, 1, 1, 0, true, 0)).Text.empty());
}

TEST(GradientStripes, ReadingTakesColoursAndRefusesWhatPassesTheArrays) {
  // Letters map to slots from A = 0 in either case, so p is slot 15.
  auto entries = ReadGradientStripes("2A1p1B", {});
  ASSERT_TRUE(entries);
  EXPECT_EQ(*entries, (std::vector<std::uint8_t>{0, 0, 15, 1}));
  // A text without runs keeps one entry, the first of the previous sequence.
  EXPECT_EQ(*ReadGradientStripes("", {7, 8}), std::vector<std::uint8_t>{7});
  // The widest proposal of method 1 passes 50000 threads.
  const TGradientStripes widest = BuildGradientStripes(Settings(200, 1, 200, 1, 200, true, 1));
  ASSERT_TRUE(widest.Ok());
  EXPECT_FALSE(ReadGradientStripes(widest.Text, {}).has_value());
}
