// The hook sequence: hook codes as letters and back.
#include "assistants/ClavierJac.h"

#include <gtest/gtest.h>

namespace {

using THooks = std::vector<std::uint8_t>;

THooks Injected(std::size_t hooks, const char* text, std::uint8_t fill = 9) {
  THooks table(hooks, fill);
  InjectHookText(table, text);
  return table;
}

}  // namespace

TEST(ClavierJac, InjectedLettersBecomeHookCodes) {
  EXPECT_EQ(Injected(8, "2A3C1D"), (THooks{0, 0, 200, 201, 202, 3, 0, 0}));
  EXPECT_EQ(Injected(9, "1a1b1c1d1e1f1g1h1i"), (THooks{0, 11, 200, 3, 4, 5, 6, 7, 8}));
  // Letters that name no hook type leave the hook unused.
  EXPECT_EQ(Injected(3, "1J1P1D"), (THooks{0, 0, 3}));
  // Cut at the table's length; the table keeps its length.
  EXPECT_EQ(Injected(3, "5D"), (THooks{3, 3, 3}));
  EXPECT_EQ(Injected(0, "5D"), THooks{});
  // One expansion only: the inner "(" closes the count 3 with "A" in use.
  EXPECT_EQ(Injected(10, "2(1A3(1D))"), (THooks{0, 0, 0, 0, 3, 0, 0, 0, 0, 3}));
}

TEST(ClavierJac, SelectorsAreNumberedInTextOrderAndStartAgainAfter215) {
  const THooks hooks = Injected(20, "20C");
  for (int h = 0; h < 16; ++h) EXPECT_EQ(hooks[std::size_t(h)], 200 + h) << h;
  for (int h = 16; h < 20; ++h) EXPECT_EQ(hooks[std::size_t(h)], 200 + h - 16) << h;
  EXPECT_EQ(Injected(5, "2C1D2C"), (THooks{200, 201, 3, 202, 203}));
}

TEST(ClavierJac, CaptureShowsEachCodeAsItsLetter) {
  EXPECT_EQ(CaptureHookText({0, 0, 200, 201, 202, 3, 0, 0}), "2A3C1D2A");
  EXPECT_EQ(CaptureHookText({11, 21, 81, 3}), "3B1D");
  EXPECT_EQ(CaptureHookText({4, 5, 6, 7, 8, 4, 5, 6, 7, 8}), "2(1E1F1G1H1I)");
  // Fewer than two hooks: "1A" whatever the hook.
  EXPECT_EQ(CaptureHookText({3}), "1A");
  EXPECT_EQ(CaptureHookText({}), "1A");
  // Codes outside the letter table show as the kind the hook grid paints them in.
  EXPECT_EQ(HookLetterOf(13), 3);
  EXPECT_EQ(HookLetterOf(230), 2);
  EXPECT_EQ(HookLetterOf(9), 0);
  EXPECT_EQ(HookLetterOf(10), 0);
}

TEST(ClavierJac, SelvedgeCodesComeBackAsTheFirstSelvedge) {
  THooks table{11, 21, 0, 3};
  const std::string text = CaptureHookText(table);
  EXPECT_EQ(text, "2B1A1D");
  InjectHookText(table, text);
  EXPECT_EQ(table, (THooks{11, 11, 0, 3}));
}
