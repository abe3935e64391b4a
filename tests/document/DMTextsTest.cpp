/*
 * Checks the texts built from a document's sequences, and the conversions that fold, letter and
 * reverse such texts. The drafting and denting tests make a new data module for each case, write
 * raw entries and their repeat into the document, then compare the finished string. The reversed
 * sequence is read back from the clipboard of a scripted interface.
 */
#include <gtest/gtest.h>

#include "DataModuleFixture.h"
#include "document/DM.h"
#include "document/SequenceText.h"
#include "platform/UserInterface.h"

namespace {

TColourLetters DocumentLetters() { return TFabricDocument(1).ColourLetters; }

}  // namespace

TEST(DraftingText, RunsFoldAndShortRunsBecomeShaftNumbers) {
  // Entries count from 0, the text from 1. A run of four equal entries becomes a count and a
  // letter, as 4A, while a run of three stays 1,1,1.
  struct Case {
    std::vector<int> drafting;
    std::string expected;
  } cases[] = {
      {{0, 1, 2, 3}, "1,2,3,4"},
      {{0, 1, 2, 3, 0, 1, 2, 3}, "2(1,2,3,4)"},
      {{0}, "1"},
      {{0, 0, 0, 0, 1}, "4A2"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "12A"},
      {{0, 0, 0, 1, 1, 2}, "1,1,1,2,2,3"},
      {{0, 1, 0, 1, 2}, "2(1,2)3"},
      {{0, 1, 0, 1, 2, 0, 1, 0, 1, 2}, "2(2(1,2)3)"},  // groups of groups
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "13A2"},  // 13A is not a count of 3
  };
  for (const auto& c : cases) {
    auto dm = MakeDM();
    auto& d = dm->Doc();
    d.DraftingRepeat = std::int32_t(c.drafting.size());
    for (std::size_t i = 0; i < c.drafting.size(); ++i) d.Drafting[i] = c.drafting[i];
    EXPECT_EQ(dm->BuildDraftingText(), c.expected);
  }
}

TEST(DentingText, DentsAndEmptyDentsFold) {
  // A number counts neighbouring ends of equal denting value, and each empty dent adds 0- after
  // its end: 0,0,1,1 with one empty dent after the second end gives 2-0-2-.
  struct Case {
    std::vector<int> denting;
    std::vector<int> missDents;
    std::string expected;
  } cases[] = {
      {{0, 0, 1, 1}, {0, 1, 0, 0}, "2-0-2-"},
      {{0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, "2(2-2-)"},
      {{0}, {0}, "1-"},
      {{0, 1, 1, 0}, {0, 0, 0, 2}, "1-2-1-0-0-"},
  };
  for (const auto& c : cases) {
    auto dm = MakeDM();
    auto& d = dm->Doc();
    d.DraftingRepeat = std::int32_t(c.denting.size());
    for (std::size_t i = 0; i < c.denting.size(); ++i) {
      d.Denting[i] = std::uint8_t(c.denting[i]);
      d.MissDents[i] = c.missDents[i];
    }
    EXPECT_EQ(dm->BuildDentingText(), c.expected);
  }
}

TEST(SequenceText, CountsBlockRepeatsUntilACopyDiffersOrRunsOut) {
  // In blocks of two, 1A 1B matches once more and then meets 1A 2C, so the count is 2; the
  // four-token span just ends there.
  std::vector<std::string> t = {"1A", "1B", "1A", "1B", "1A", "2C"};
  EXPECT_EQ(CountBlockRepeats(t, 2), 2);
  EXPECT_EQ(CountBlockRepeats(t, 3), 1);
  EXPECT_EQ(CountBlockRepeats(std::span(t).subspan(0, 4), 2), 2);
  EXPECT_EQ(CompressTokens({"X", "Y", "X", "Y"}), "2(XY)");
  EXPECT_EQ(CompressTokens({"X", "X", "X"}), "XXX") << "single tokens are never grouped";
}

TEST(SequenceText, NumberListsBecomeLetterText) {
  // A number up to 26 becomes a count of one and its letter, so 12 gives 1L; 27 has no letter and
  // keeps its figures and comma.
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"1,2,3", "1A1B1C"},
      {"2(1,2)", "2(1A1B)"},
      {"12,2,", "1L1B"},
      {"27,1", "27,1A"},
      {"5", "1E"},
      {"26,", "1Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberListToLetterText(c.text, DocumentLetters()), c.expected) << c.text;
}

TEST(SequenceText, ReversedSequenceGoesToTheClipboard) {
  // Count and letter move as one unit, so 12c stays 12c; a trailing count without a letter, the 7
  // here, is dropped.
  struct Case {
    std::string text, expected;
  } cases[] = {{"3A2B", "2B3A"}, {"1a12c4@", "4@12c1a"}, {"3A2B7", "2B3A"}, {"", ""}};
  for (const auto& c : cases) {
    TScopedScriptedUI ui;
    auto dm = MakeDM();
    dm->CopyReversedSequenceToClipboard(c.text);
    EXPECT_EQ(ui.ClipboardText, c.expected) << c.text;
  }
}

TEST(PegPlanText, ListsRaisedShaftsOnTwoDigitsWithPickZeroOnTheLastLine) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.ShaftCount = 4;
  d.PegPlanPicks = 2;
  d.PegPlan = {{0, 1, 0, 1}, {1, 0, 1, 0}};
  d.WeftRepeat = 2;
  d.WeftSequence[0] = 0;
  d.WeftSequence[1] = 255;
  d.RegulatorRepeat = 2;
  d.RegulatorSequence[0] = 1;
  d.RegulatorSequence[1] = 1;
  std::vector<std::string> lines;
  dm->BuildPegPlanText(lines, 0, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "    1     01    03     |");
  EXPECT_EQ(lines[0], "    NW  S     02    04  |");
  dm->BuildPegPlanText(lines, 0, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "    1     01    03     |    NW  S     02    04  |") << "more picks than lines make columns";
}

// A file can claim any count of empty dents: the text stays within the reed's bounds instead of exhausting memory.
TEST(DentingText, AbsurdEmptyDentCountsAreBounded) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.DraftingRepeat = 3;
  d.Denting[0] = 0;
  d.Denting[1] = 1;
  d.Denting[2] = 0;
  // At two characters per empty dent these counts would need about 8 GB of text, and their sum
  // does not fit a signed 32-bit integer.
  d.MissDents[0] = 2000000000;
  d.MissDents[1] = 2000000000;
  d.MissDents[2] = 1;
  const std::string text = dm->BuildDentingText();
  EXPECT_EQ(text.rfind("1-", 0), 0u) << text.substr(0, 20);
  EXPECT_LE(text.size(), std::size_t(4) * MaxSequenceEntries);
}
