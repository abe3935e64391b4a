// Regulator flags of a weft colour from a literal sequence.
#include "assistants/RegSeq.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "platform/UserInterface.h"

namespace {

// The fixture relies on declaration order: d refers into the document owned by dm, so it must come
// after it, and ui is built first and destroyed last.
struct RegSeq : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();
  // Picks 1, 3, 5, 7, 9 (1-based) of a weft repeat of 10 are colour 2; the others colour 1.
  void SetUp() override {
    d.WeftRepeat = 10;
    // The sequence stores colours from 0, while ApplyRegulatorSequence is called with colours from
    // 1. Stored 1 is therefore the colour 2 of the tests.
    for (int p = 0; p < 10; ++p) d.WeftSequence[p] = std::uint8_t(p % 2 == 0 ? 1 : 0);
    d.RegulatorRepeat = 10;
    for (int p = 0; p < MaxSequenceEntries; ++p) d.RegulatorSequence[p] = 0;
  }
  std::string Flags(int n = 10) {
    std::string s;
    for (int p = 0; p < n; ++p) s += char('0' + d.RegulatorSequence[p]);
    return s;
  }
};

}  // namespace

TEST_F(RegSeq, PicksOfTheColourTakeTheFlagsInTurn) {
  d.RegulatorSequence[1] = 1;
  ApplyRegulatorSequence(dm, 2, "3a1b", true);
  // Picks 1, 3, 5 normal, 7 regulator, 9 normal (the list starts again); pick 2 keeps its flag.
  EXPECT_EQ(Flags(), "0100001000");
  EXPECT_EQ(Flags(20).substr(10), Flags()) << "the flags past the repeat continue it";
  EXPECT_TRUE(dm.Modified());
}

TEST_F(RegSeq, EveryLetterButAIsARegulatorPick) {
  // Colour 2 sits at indices 0, 2, 4, 6 and 8. The text gives them 0, 0, 1, 1 and then 0 from the
  // restarted list, so indices 4 and 6 are set.
  ApplyRegulatorSequence(dm, 2, "2a2c", true);
  const std::string withC = Flags();
  ApplyRegulatorSequence(dm, 2, "2A2B", true);
  EXPECT_EQ(Flags(), withC);
  EXPECT_EQ(withC, "0000101000");
}

TEST_F(RegSeq, TextsWithoutRunsChangeNoFlagButTheRepeatRuleStillApplies) {
  d.RegulatorSequence[4] = 1;
  for (const char* text : {"", "ab"}) {
    // Set again for each text, because the call before has already raised it to the weft repeat of
    // 10.
    d.RegulatorRepeat = 4;
    ApplyRegulatorSequence(dm, 2, text, false);
    EXPECT_EQ(d.RegulatorSequence[4], 1) << text;
    EXPECT_EQ(d.RegulatorRepeat, 10) << text;
  }
}

TEST_F(RegSeq, ALongerRegulatorRepeatFollowsTheWeftOnlyWhenConnected) {
  d.WeftRepeat = 24;
  // With a weft repeat of 24, a regulator repeat of 12 is raised to 24 whatever the flag says. The
  // flag matters for 40, which stays when unconnected and drops to 24 when connected.
  const struct {
    int repeat;
    bool connect;
    int expected;
  } cases[] = {{40, false, 40}, {40, true, 24}, {12, false, 24}, {12, true, 24}};
  for (const auto& c : cases) {
    d.RegulatorRepeat = c.repeat;
    ApplyRegulatorSequence(dm, 1, "1a", c.connect);
    EXPECT_EQ(d.RegulatorRepeat, c.expected) << c.repeat << " " << c.connect;
  }
}
