/*
 * Drives the commands that step through, exchange, copy, add and delete the colourways of a
 * fabric, using a scripted user interface in place of dialogs. The fixture fills a document with
 * recognisable colours and attaches an observer, so a test can read the caption and count the
 * redraws that a move causes. Answers are queued before a command runs, and the questions, input
 * captions and messages are read back afterwards. Commands change the document held by the TDM,
 * which the tests then inspect directly.
 */
#include <gtest/gtest.h>

#include "document/DM.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "colourtools/ColourwayCommands.h"

namespace {

// Keeps the latest caption and counts redraws, so a test can tell one redraw per move from
// several.
struct TCaptionLog : IFabricObserver {
  std::string Caption;
  int Redraws = 0;
  void ColourwayCaptionChanged(const std::string& c) override { Caption = c; }
  void DrawTissu() override { ++Redraws; }
};

// Five colourways; colourway c's colour k is c * 100 + k.
struct ColourwayFixture : ::testing::Test {
  // Declaration order matters: the commands hold on to the TDM given to them, so dm must be built
  // before cmds and destroyed after it.
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TColourwayCommands cmds{dm};
  TCaptionLog log;
  void SetUp() override {
    auto& d = dm.Doc();
    d.ColourwayCount = 5;
    for (int c = 0; c < 5; ++c) {
      d.ColourwayWeftNames[c] = "V" + std::to_string(c);
      for (int k = 0; k < MaxColourSlots; ++k) {
        d.ColourwayWarpColours[c][k] = TColor(c * 100 + k);
        // Weft colours start 50 above the warp colours of the same colourway, so 151 can only be
        // weft colour 1 of colourway 1.
        d.ColourwayWeftColours[c][k] = TColor(c * 100 + 50 + k);
      }
    }
    d.WarpColourCount = 3;
    d.WeftColourCount = 2;
    // The active colours start at 7, a value the tests do not expect from a copy; a slot that
    // still holds 7 was left alone.
    d.WarpColours.fill(7);
    d.WeftColours.fill(7);
    dm.AttachObserver(&log);
  }
  void TearDown() override {
    dm.DetachObserver(&log);
    // The translation store is shared by the whole process, so the language is put back to 1 or
    // later tests would see captions in another language.
    TTranslationStore::Instance().SetLanguage(1);
  }
};

TEST_F(ColourwayFixture, EnablingFollowsThePositionAndOneColourwayDisablesAll) {
  auto& d = dm.Doc();
  // One colourway has no neighbour in either direction; with five, position 0 can only go forward,
  // position 4 only back, and position 2 both ways.
  struct {
    int count, current;
    bool back, forward;
  } cases[] = {{1, 0, false, false}, {5, 0, false, true}, {5, 2, true, true}, {5, 4, true, false}};
  for (const auto& c : cases) {
    d.ColourwayCount = c.count;
    d.CurrentColourway = c.current;
    EXPECT_EQ(TColourwayCommands::CanGoBack(d), c.back) << c.count << "/" << c.current;
    EXPECT_EQ(TColourwayCommands::CanGoForward(d), c.forward) << c.count << "/" << c.current;
  }
}

TEST_F(ColourwayFixture, NextCopiesOnlyTheColoursInUseAndNamesTheColourway) {
  cmds.Next();
  const auto& d = dm.Doc();
  EXPECT_EQ(d.CurrentColourway, 1);
  EXPECT_EQ(d.WarpColourway, 1);
  EXPECT_EQ(d.WeftColourway, 1);
  EXPECT_EQ(d.WarpColours[0], 100u);
  EXPECT_EQ(d.WarpColours[2], 102u);
  EXPECT_EQ(d.WarpColours[3], 7u);  // beyond WarpColourCount: kept
  EXPECT_EQ(d.WeftColours[1], 151u);
  EXPECT_EQ(d.WeftColours[2], 7u);
  EXPECT_EQ(log.Caption, "Variante V1 (2)");
  EXPECT_EQ(log.Redraws, 1);
  cmds.Last();
  EXPECT_EQ(d.CurrentColourway, 4);
  EXPECT_EQ(log.Caption, "Variante V4 (5)");
  cmds.Previous();
  EXPECT_EQ(d.CurrentColourway, 3);
}

// Each case moves forward and then back to the first colourway, so the next language starts from
// position 0 again. The number in brackets is the position counted from 1.
TEST_F(ColourwayFixture, EveryMoveNamesTheColourwayInTheChosenLanguage) {
  const struct {
    int language;
    const char* next;
    const char* first;
  } cases[] = {{1, "Variante V1 (2)", "Variante V0 (1)"},
               {2, "Colorway V1 (2)", "Colorway V0 (1)"},
               {3, "Farbstellung V1 (2)", "Farbstellung V0 (1)"},
               {8, "配色 V1 (2)", "配色 V0 (1)"}};
  for (const auto& c : cases) {
    TTranslationStore::Instance().SetLanguage(c.language);
    cmds.Next();
    EXPECT_EQ(log.Caption, c.next) << c.language;
    cmds.First();
    EXPECT_EQ(log.Caption, c.first) << c.language;
  }
}

// Surrounding blanks are ignored, but the rest of the text must be a number: "2x" gives 1, and so
// does 99999999999, which does not fit an int. A negative number passes through, so range checks
// are left to the caller.
TEST(ColourNumberOrOne, TextThatIsNoNumberCountsAsOne) {
  struct {
    const char* text;
    int value;
  } cases[] = {{"3", 3}, {" 12 ", 12}, {"abc", 1}, {"", 1}, {"2x", 1}, {"99999999999", 1}, {"-2", -2}};
  for (const auto& c : cases) EXPECT_EQ(ColourNumberOrOne(c.text), c.value) << c.text;
}

TEST_F(ColourwayFixture, ExchangeAsksTakesTheSnapshotAndSwapsTheColours) {
  auto& d = dm.Doc();
  d.WarpRepeat = 3;
  d.WarpSequence[0] = 0;
  d.WarpSequence[1] = 1;
  d.WarpSequence[2] = 2;
  // Fills the sequence beyond its three entries by repeating them, which is what the later check
  // of entry 3 relies on.
  dm.RepeatWarpSequence();

  // No: nothing asked further, no snapshot.
  ui.Answers = {TAnswer::No};
  EXPECT_FALSE(cmds.ExchangeWarpColours());
  EXPECT_TRUE(ui.InputCaptions.empty());
  EXPECT_FALSE(dm.Modified());

  // 2 and 2: the snapshot is taken, the sequence stays.
  ui.Answers = {TAnswer::Yes};
  ui.InputAnswers = {"2", "2"};
  EXPECT_TRUE(cmds.ExchangeWarpColours());
  EXPECT_TRUE(dm.Modified());
  // The snapshot is found in UndoSet; its repeat of 3 shows that it was taken from this document,
  // although exchanging a colour with itself alters nothing.
  EXPECT_EQ(dm.UndoSet.WarpRepeat, 3);
  EXPECT_EQ(d.WarpSequence[1], 1);
  EXPECT_EQ(ui.InputCaptions, (std::vector<std::string>{"Première couleur ", "Deuxieme couleur "}));

  // "abc" counts as 1: colours 1 and 3 swap, the tail follows.
  ui.Answers = {TAnswer::Yes};
  ui.InputAnswers = {"abc", "3"};
  EXPECT_TRUE(cmds.ExchangeWarpColours());
  // The user counts colours from 1 and the sequence from 0, so 1 and 3 exchange the values 0 and
  // 2: the sequence 0 1 2 becomes 2 1 0. Entry 3 repeats entry 0 and therefore becomes 2.
  EXPECT_EQ(d.WarpSequence[0], 2);
  EXPECT_EQ(d.WarpSequence[2], 0);
  EXPECT_EQ(d.WarpSequence[3], 2);

  // Cancel in the second box ends the command; a number beyond the colours is refused.
  ui.Answers = {TAnswer::Yes};
  ui.InputAnswers = {"1", std::nullopt};
  EXPECT_FALSE(cmds.ExchangeWarpColours());
  ui.Answers = {TAnswer::Yes};
  ui.InputAnswers = {"1", "9"};
  ui.Messages.clear();
  EXPECT_FALSE(cmds.ExchangeWarpColours());
  EXPECT_EQ(ui.Messages.size(), 1u);
  // Still 2 from the exchange before, so neither the cancelled nor the refused command touched the
  // sequence.
  EXPECT_EQ(d.WarpSequence[0], 2);

  // The weft asks its own question.
  ui.Questions.clear();
  ui.Answers = {TAnswer::No};
  EXPECT_FALSE(cmds.ExchangeWeftColours());
  EXPECT_EQ(ui.Questions[0].text, "Voulez-vous réellement Echanger 2 couleurs Trame?");
}

TEST_F(ColourwayFixture, WarpYarnsGoOntoTheWeftUpToTheSmallerCount) {
  auto& d = dm.Doc();
  d.CurrentColourway = 1;
  d.WarpYarnFiles[1][0] = "a.fil";
  d.WarpYarnFiles[1][2] = "c.fil";
  d.WeftYarnFiles[1][2] = "kept.fil";
  // Two slots are copied, the smaller of the counts 3 and 2, so weft slot 2 keeps its own file
  // although warp slot 2 holds one.
  cmds.CopyWarpYarnsToWeft();  // 3 warp colours, 2 weft colours
  EXPECT_EQ(d.WeftYarnFiles[1][0], "a.fil");
  EXPECT_EQ(d.WeftYarnFiles[1][2], "kept.fil");
  // The colour travels with the yarn: warp colour 1 of colourway 1 is 101, replacing the weft's
  // 151.
  EXPECT_EQ(d.ColourwayWeftColours[1][1], 101u);
  EXPECT_EQ(d.WeftColours[1], 101u);  // shown at once
  EXPECT_TRUE(dm.Modified());
  d.WeftYarnFiles[1][1] = "b.fil";
  cmds.CopyWeftYarnsToWarp();
  EXPECT_EQ(d.WarpYarnFiles[1][1], "b.fil");
  EXPECT_EQ(d.WarpYarnFiles[1][2], "c.fil");
}

// The three commands run on one document, so each step starts from the colourways that the one
// before left behind.
TEST_F(ColourwayFixture, NewCopyAndDeleteKeepBetweenOneAndAHundred) {
  auto& d = dm.Doc();
  ASSERT_TRUE(cmds.CopyColourway(2));
  EXPECT_EQ(d.ColourwayCount, 6);
  EXPECT_EQ(d.ColourwayWeftNames[5], "V2");
  // Slot 3 lies beyond the three warp colours in use, so the copy takes the whole colourway and
  // not just the visible slots.
  EXPECT_EQ(d.ColourwayWarpColours[5][3], 203u);
  EXPECT_FALSE(cmds.CopyColourway(6));
  EXPECT_EQ(ui.Messages.back(), "Selectionnez la variante à copier dans un premier temps !");

  ASSERT_TRUE(cmds.NewColourway());
  EXPECT_EQ(d.ColourwayCount, 7);
  EXPECT_TRUE(d.ColourwayWeftNames[6].empty());

  // Deleting moves the later ones up.
  d.CurrentColourway = 6;
  // The names before are V0 V1 V2 V3 V4 V2 and an empty one. Removing row 1 shifts the rest up, so
  // the copy lands at 4, the freed row 6 is cleared, and the current colourway moves from 6 to 5
  // to stay on the same row.
  ASSERT_TRUE(cmds.DeleteColourway(1));
  EXPECT_EQ(d.ColourwayCount, 6);
  EXPECT_EQ(d.ColourwayWeftNames[1], "V2");
  EXPECT_EQ(d.ColourwayWeftNames[4], "V2");  // the copy
  EXPECT_TRUE(d.ColourwayWeftNames[6].empty());
  EXPECT_EQ(d.CurrentColourway, 5);

  // The count alone is set to the limit, which is enough to make both ways of adding refuse;
  // likewise a count of 1 below makes deletion refuse.
  d.ColourwayCount = 100;
  EXPECT_FALSE(cmds.NewColourway());
  EXPECT_FALSE(cmds.CopyColourway(0));
  EXPECT_EQ(ui.Messages.back(), "Vous ne pouvez pas utiliser plus de 100 Variantes dans un tissu");
  EXPECT_EQ(d.ColourwayCount, 100);
  d.ColourwayCount = 1;
  EXPECT_FALSE(cmds.DeleteColourway(0));
  EXPECT_EQ(ui.Messages.back(), "Il faut au moins une variante de présente dans le tissu");
}

}  // namespace
