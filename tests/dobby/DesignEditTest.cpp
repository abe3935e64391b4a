// Editing the 2D design: presses, drags and releases on the fabric view and
// the strips, the pending sequence, colour runs and library weaves.
#include "dobby/DesignEdit.h"

#include <gtest/gtest.h>

#include <string>

#include "dobby/DesignView.h"
#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "platform/UserInterface.h"

using D = TSequenceDirection;

struct DesignEditTest : ::testing::Test {
  std::unique_ptr<TDM> dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
  TFabricDocument& doc = dm->Doc();
  TDesignView view{*dm};
  TDesignSavedSequences saved;
  TDesignEditor editor{*dm, view, saved};
  TScopedScriptedUI ui;
  int redraws = 0;
  std::vector<int> positions;

  void SetUp() override {
    doc.JacquardMode = false;
    doc.ShaftCount = 2;
    doc.PegPlanPicks = 2;
    doc.DraftingRepeat = 12;
    doc.PegPlan = {{0, 1}, {1, 0}};
    for (int i = 0; i < MaxSequenceEntries; ++i) doc.Drafting[i] = i % 2;
    // Warp: 3 A, 6 B, 3 C; weft: A B.
    SetWarp("AAABBBBBBCCC");
    SetWeft("AB");
    DesignLayerSequence().clear();
    editor.Redraw = [this] { ++redraws; };
    editor.ShowPosition = [this](int i) { positions.push_back(i); };
    dm->SetModified(false);
  }
  void TearDown() override { DesignLayerSequence().clear(); }

  void SetWarp(const std::string& letters) {
    doc.WarpRepeat = int(letters.size());
    for (std::size_t i = 0; i < letters.size(); ++i) doc.WarpSequence[i] = std::uint8_t(letters[i] - 'A');
    dm->RepeatWarpSequence();
  }
  void SetWeft(const std::string& letters) {
    doc.WeftRepeat = int(letters.size());
    for (std::size_t i = 0; i < letters.size(); ++i) doc.WeftSequence[i] = std::uint8_t(letters[i] - 'A');
    dm->RepeatWeftSequence();
  }
  std::string Warp(int from, int to) const {
    std::string s;
    for (int i = from; i <= to; ++i) s += char('A' + doc.WarpSequence[std::size_t(i)]);
    return s;
  }
  std::string Weft(int from, int to) const {
    std::string s;
    for (int i = from; i <= to; ++i) {
      const std::uint8_t v = doc.WeftSequence[std::size_t(i)];
      s += v == 255 ? '@' : char('A' + v);
    }
    return s;
  }
  // Pick p raises end e alone (p == e): every end of the weave is told apart.
  static TDesignWeave Twill(int side) {
    TDesignWeave w;
    w.Width = w.Height = side;
    for (int p = 0; p < side; ++p)
      for (int e = 0; e < side; ++e) w.Points.push_back(p == e ? 0 : 1);
    return w;
  }
  void Drag(D d, int from, int to, TDesignButton b = TDesignButton::Left) {
    if (d == D::Warp) {
      editor.FabricPress(from, 0, b);
      editor.PaintWarp(to, true);
    } else {
      editor.FabricPress(0, from, TDesignButton::Right);
      editor.PaintWeft(to, true);
    }
  }
};

TEST_F(DesignEditTest, DragsPaintTheFilteredThreadsAndGrowTheRepeat) {
  struct Case {
    TDesignYarns yarns;
    int from, to;
    std::string before, after;
    int repeat;
  } cases[] = {
      {TDesignYarns::Odd, 0, 5, "AAABBBBBBCCC", "ADADBDBBBCCC", 12},
      {TDesignYarns::Even, 0, 5, "AAABBBBBBCCC", "DADBDBBBBCCC", 12},
      // Backwards: 4 to 10 painted, the repeat raised to 11 at least.
      {TDesignYarns::All, 10, 4, "AAAB", "AAABDDDDDDDB", 11},
  };
  dm->CurrentWarpColour = 3;
  for (const auto& c : cases) {
    SetWarp(c.before);
    editor.Tools.Yarns = c.yarns;
    Drag(D::Warp, c.from, c.to);
    EXPECT_EQ(Warp(0, int(c.after.size()) - 1), c.after) << c.from << " " << c.to;
    EXPECT_EQ(doc.WarpRepeat, c.repeat);
    EXPECT_EQ(doc.WarpColourCount, 4) << "the painted colour is counted";
  }
}

TEST_F(DesignEditTest, PaintingThePickPastTheWeftRepeatExtendsItByOne) {
  dm->CurrentWeftColour = 2;
  Drag(D::Weft, 2, 2);
  EXPECT_EQ(doc.WeftRepeat, 3);
  EXPECT_EQ(Weft(0, 2), "ABC");
}

TEST_F(DesignEditTest, LockedColoursHoldExceptWeftPaintingInNoWeftMode) {
  dm->WarpColourLocks[1] = true;
  dm->WeftColourLocks[1] = true;
  dm->CurrentWarpColour = 3;
  dm->CurrentWeftColour = 3;
  Drag(D::Warp, 0, 11);
  EXPECT_EQ(Warp(0, 11), "DDDBBBBBBDDD");
  Drag(D::Weft, 0, 3);
  EXPECT_EQ(Weft(0, 3), "DBDB");
  dm->NoWeftMode = true;
  Drag(D::Weft, 0, 3);
  EXPECT_EQ(Weft(0, 3), "@@@@");
}

TEST_F(DesignEditTest, ProtectionIgnoresPressesAndDrags) {
  editor.Tools.Protect = true;
  editor.Tools.RepeatTool = true;
  dm->CurrentWarpColour = 3;
  Drag(D::Warp, 0, 5);
  editor.StripPress(D::Warp, 2, TDesignButton::Left, false, false, false);
  EXPECT_EQ(Warp(0, 11), "AAABBBBBBCCC");
  EXPECT_EQ(doc.WarpRepeat, 12);
  EXPECT_TRUE(editor.Tools.RepeatTool);
  EXPECT_FALSE(dm->Modified());
}

TEST_F(DesignEditTest, RepeatAndSymmetryToolsActOnceAndAreCleared) {
  editor.Tools.RepeatTool = true;
  editor.FabricPress(4, 0, TDesignButton::Left);
  EXPECT_EQ(doc.WarpRepeat, 5);
  EXPECT_EQ(Warp(5, 9), "AAABB") << "refilled from the new repeat";
  EXPECT_FALSE(editor.Tools.RepeatTool);

  SetWarp("ABCDEF");
  editor.Tools.SymmetryTool = true;
  editor.FabricPress(3, 0, TDesignButton::Left);
  EXPECT_EQ(doc.WarpRepeat, 7);
  EXPECT_EQ(Warp(0, 6), "ABCDCBA");
  EXPECT_EQ(Warp(7, 9), "ABC");
  EXPECT_FALSE(editor.Tools.SymmetryTool);

  // On the weft strip, around pick 1 of A B.
  editor.Tools.SymmetryTool = true;
  editor.StripPress(D::Weft, 1, TDesignButton::Left, false, false, false);
  EXPECT_EQ(doc.WeftRepeat, 3);
  EXPECT_EQ(Weft(0, 2), "ABA");
}

TEST_F(DesignEditTest, MirrorsAndWritesStayInsideTheArrays) {
  // The mirror of end 25000 would need 50001 ends: refused, the tool stays on.
  editor.Tools.SymmetryTool = true;
  editor.FabricPress(25000, 0, TDesignButton::Left);
  EXPECT_EQ(doc.WarpRepeat, 12);
  EXPECT_TRUE(editor.Tools.SymmetryTool);
  ASSERT_EQ(ui.Messages.size(), 1u);
  editor.FabricPress(24999, 0, TDesignButton::Left);
  EXPECT_EQ(doc.WarpRepeat, 49999);

  // A paste of six entries at end 49997 writes three and stops the repeat at 50000.
  SetWarp("AAABBBBBBCCC");
  DesignLayerSequence() = {3, 3, 3, 3, 3, 3};
  ui.Messages.clear();
  editor.StripPress(D::Warp, 49997, TDesignButton::Left, true, false, false);
  EXPECT_TRUE(editor.StripPaste(D::Warp, 49997));
  EXPECT_EQ(Warp(49997, 49999), "DDD");
  EXPECT_EQ(doc.WarpRepeat, MaxSequenceEntries);
  EXPECT_EQ(ui.Messages.size(), 1u);

  // Threads past the arrays are cut to the last one.
  SetWeft("AB");
  ui.Messages.clear();
  dm->CurrentWeftColour = 2;
  Drag(D::Weft, 49998, 60000);
  EXPECT_EQ(doc.WeftRepeat, MaxSequenceEntries);
  EXPECT_EQ(Weft(49998, 49999), "CC");
  EXPECT_EQ(ui.Messages.size(), 1u);
}

TEST_F(DesignEditTest, ShiftReleasePastesThePendingSequence) {
  SetWarp("AAAB");
  DesignLayerSequence() = {2, 3, 2, 3, 2, 3};
  editor.StripPress(D::Warp, 10, TDesignButton::Left, true, false, false);
  ASSERT_TRUE(editor.StripPaste(D::Warp, 10));
  EXPECT_EQ(Warp(8, 17), "AACDCDCDAA");
  EXPECT_EQ(doc.WarpRepeat, 17);
  // Without a pending sequence there is nothing to paste.
  DesignLayerSequence().clear();
  EXPECT_FALSE(editor.StripPaste(D::Warp, 3));
}

// The strips of both directions take the repeat tool, the symmetry tool and
// a Shift paste alike, each saving its own direction first; a pick without
// weft pastes into the weft only.
TEST_F(DesignEditTest, BothStripsTakeTheRepeatSymmetryAndPasteEachSavingItsDirection) {
  for (D d : {D::Warp, D::Weft}) {
    SCOPED_TRACE(d == D::Warp ? "warp" : "weft");
    SetWarp("ABCDEF");
    SetWeft("ABCDEF");
    const auto& seq = d == D::Warp ? doc.WarpSequence : doc.WeftSequence;
    const std::int32_t& repeat = d == D::Warp ? doc.WarpRepeat : doc.WeftRepeat;
    const std::int32_t& otherRepeat = d == D::Warp ? doc.WeftRepeat : doc.WarpRepeat;
    auto letters = [&](int from, int to) { return d == D::Warp ? Warp(from, to) : Weft(from, to); };

    editor.Tools.RepeatTool = true;
    editor.StripPress(d, 3, TDesignButton::Left, false, false, false);
    EXPECT_EQ(repeat, 4);
    EXPECT_EQ(letters(0, 9), "ABCDABCDAB");
    EXPECT_EQ(otherRepeat, 6);
    EXPECT_FALSE(editor.Tools.RepeatTool);
    if (d == D::Warp) editor.Undeletechaine();
    else editor.Undeletetrame();
    EXPECT_EQ(repeat, 6) << "the one-level save holds the repeat before the tool";

    editor.Tools.SymmetryTool = true;
    editor.StripPress(d, 2, TDesignButton::Left, false, false, false);
    EXPECT_EQ(repeat, 5);
    EXPECT_EQ(letters(0, 6), "ABCBAAB");

    DesignLayerSequence() = {3, 255, 4};
    editor.StripPress(d, 1, TDesignButton::Left, true, false, false);
    ASSERT_TRUE(editor.StripPaste(d, 1));
    EXPECT_EQ(letters(0, 4), d == D::Warp ? "ADCEA" : "AD@EA");
    EXPECT_EQ(repeat, 5);
    EXPECT_EQ(seq[5], seq[0]);
    editor.StripRelease(d);
    EXPECT_EQ(d == D::Warp ? doc.WarpColourCount : doc.WeftColourCount, 5);
    DesignLayerSequence().clear();
  }
}

TEST_F(DesignEditTest, DragsPaintThePendingSequenceWhileTheGradientFormIsShown) {
  DesignLayerSequence() = {2, 3, 255};
  dm->CurrentWarpColour = 1;
  editor.Tools.Pending = true;
  Drag(D::Warp, 1, 5);
  // Entry (i - anchor) mod 3; a pick without weft is no warp colour: that end stays.
  EXPECT_EQ(Warp(0, 6), "ACDBCDB");
  EXPECT_EQ(positions, std::vector<int>{1});
  Drag(D::Weft, 3, 0);
  EXPECT_EQ(Weft(0, 3), "CD@C");
  // Dragged far back over a sequence of one entry, still in its bounds.
  DesignLayerSequence() = {2};
  Drag(D::Warp, 3000, 0);
  EXPECT_EQ(Warp(0, 3000), std::string(3001, 'C'));
  editor.Tools.Pending = false;
  Drag(D::Warp, 0, 0);
  EXPECT_EQ(Warp(0, 0), "B");
}

TEST_F(DesignEditTest, StripClicksSelectColourRunsAndThreads) {
  editor.StripPress(D::Warp, 1, TDesignButton::Left, false, true, false);
  EXPECT_EQ(view.SelWarpFirst, 0);
  EXPECT_EQ(view.SelWarpLast, 2);
  editor.StripPress(D::Warp, 10, TDesignButton::Left, false, true, false);
  // The run of C stops at the repeat's end, where the next repetition starts with A.
  EXPECT_EQ(view.SelWarpFirst, 0);
  EXPECT_EQ(view.SelWarpLast, 11);
  editor.StripPress(D::Warp, 20, TDesignButton::Left, false, false, true);
  EXPECT_EQ(view.SelWarpLast, 20);
  editor.StripPress(D::Warp, 20, TDesignButton::Right, false, false, false);
  EXPECT_EQ(view.SelWarpFirst, -1);
  EXPECT_EQ(view.SelWarpLast, -1);
  // A repeat of one colour is one run over the whole repeat.
  SetWeft("BBBB");
  EXPECT_EQ(editor.WeftColourRunAt(2).First, 0);
  EXPECT_EQ(editor.WeftColourRunAt(2).Last, 3);
}

TEST_F(DesignEditTest, AWeaveOnARunOfEndsWrapsItsEnds) {
  // The run of B is ends 3 to 8: they take the weave's ends 1, 2, 3, 4, 1, 2.
  ASSERT_TRUE(editor.DropOnStrip(D::Warp, 5, Twill(4)));
  EXPECT_EQ(doc.PegPlanPicks, 4);
  dm->ComposeWeaveMatrix();
  for (int p = 0; p < 4; ++p)
    for (int e = 3; e <= 8; ++e) EXPECT_EQ(doc.WeavePoint(e, p), (e - 3) % 4 == p ? 0 : 1) << e << " " << p;
  // Ends outside the run keep the plain weave.
  EXPECT_EQ(doc.WeavePoint(0, 0), 0);
  EXPECT_EQ(doc.WeavePoint(0, 1), 1);
  EXPECT_EQ(doc.WeavePoint(9, 1), 0);
  // The strip's save and the undo snapshot came first.
  EXPECT_EQ(saved.SavedWarpRepeat, 12);
  dm->RestoreUndoSnapshot();
  EXPECT_EQ(doc.PegPlanPicks, 2);
  EXPECT_EQ(doc.ShaftCount, 2);
}

TEST_F(DesignEditTest, AWeaveOnPicksCoversEveryEnd) {
  SetWeft("AABBBB");
  doc.WeftRepeat = 6;
  ASSERT_TRUE(editor.DropOnStrip(D::Weft, 3, Twill(3)));
  // Picks 2..5 of the run; the peg plan grows to the weft repeat, the drafting to a multiple of 3.
  EXPECT_EQ(doc.PegPlanPicks, 6);
  EXPECT_EQ(doc.DraftingRepeat, 12);
  dm->ComposeWeaveMatrix();
  for (int p = 2; p <= 5; ++p)
    for (int e = 0; e < 12; ++e) EXPECT_EQ(doc.WeavePoint(e, p), e % 3 == (p - 2) % 3 ? 0 : 1) << e << " " << p;
  EXPECT_EQ(doc.WeavePoint(0, 0), 0);
  EXPECT_EQ(doc.WeavePoint(0, 1), 1);
}

TEST_F(DesignEditTest, AFabricDropTakesTheSelectionAndCanBeUndone) {
  view.SelWarpFirst = 2;
  view.SelWarpLast = 5;
  view.SelWeftFirst = 0;
  view.SelWeftLast = 1;
  ASSERT_TRUE(editor.DropOnFabric(3, 1, Twill(3)));
  dm->ComposeWeaveMatrix();
  // Ends 2..5 take the weave's ends 1, 2, 3, 1.
  EXPECT_EQ(doc.WeavePoint(2, 0), 0);
  EXPECT_EQ(doc.WeavePoint(4, 0), 1);
  EXPECT_EQ(doc.WeavePoint(5, 0), 0);
  EXPECT_EQ(doc.WeavePoint(3, 1), 0);
  EXPECT_TRUE(dm->Modified());
  dm->RestoreUndoSnapshot();
  dm->ComposeWeaveMatrix();
  EXPECT_EQ(doc.WeavePoint(4, 0), 0) << "plain weave again";
  EXPECT_EQ(doc.WeavePoint(5, 0), 1);
  EXPECT_EQ(doc.ShaftCount, 2);
}

TEST_F(DesignEditTest, DropsPastTheCapsAreCutToTheWeaveMatrix) {
  doc.TotalEnds = 10;
  view.SelWarpFirst = 5;
  view.SelWarpLast = 20;
  view.SelWeftFirst = 1990;
  view.SelWeftLast = 2010;
  ASSERT_TRUE(editor.DropOnFabric(6, 1995, Twill(2)));
  // The drafting stays at its 12 ends (never below), the picks stop at 2000.
  EXPECT_EQ(doc.DraftingRepeat, 12);
  EXPECT_EQ(doc.PegPlanPicks, 2000);
  dm->ComposeWeaveMatrix();
  EXPECT_EQ(doc.WeavePoint(5, 1990), 0);
  EXPECT_EQ(doc.WeavePoint(6, 1999), 0);
  EXPECT_EQ(doc.WeavePoint(6, 1998), 1);

  // A region wholly past the caps is refused and changes nothing.
  ui.Messages.clear();
  dm->SetModified(false);
  view.SelWarpFirst = 30;
  view.SelWarpLast = 40;
  EXPECT_FALSE(editor.DropOnFabric(35, 1995, Twill(2)));
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_FALSE(dm->Modified());
  EXPECT_EQ(doc.DraftingRepeat, 12);
}

TEST_F(DesignEditTest, EmptyOrBrokenWeavesAreRefused) {
  EXPECT_FALSE(TDesignWeave::FromPicture({}).has_value());
  EXPECT_FALSE(TDesignWeave::FromPicture(std::vector<std::uint8_t>(80, 7)).has_value());
  TZDataBitMap raster;
  AllocateWeave(raster, 3, 2, WeaveWeftUp);
  raster.SetByte(0, 1, WeaveWarpUp);  // bottom row: the weave's first pick
  auto weave = TDesignWeave::FromPicture(WeavePictureBytes(raster));
  ASSERT_TRUE(weave.has_value());
  EXPECT_EQ(weave->Width, 3);
  EXPECT_EQ(weave->Height, 2);
  EXPECT_EQ(weave->At(0, 0), 0);
  EXPECT_EQ(weave->At(0, 1), 1);

  const TDesignWeave empty;
  for (D d : {D::Warp, D::Weft}) EXPECT_FALSE(editor.DropOnStrip(d, 4, empty));
  EXPECT_FALSE(editor.DropOnFabric(4, 0, empty));
  EXPECT_EQ(ui.Messages.size(), 3u);
  EXPECT_FALSE(dm->Modified());
  EXPECT_EQ(doc.PegPlanPicks, 2);
}

TEST_F(DesignEditTest, ReleasesCountTheColoursUsed) {
  SetWarp("ABCDE");
  doc.WarpColourCount = 1;
  editor.StripRelease(D::Warp);
  EXPECT_EQ(doc.WarpColourCount, 5);
  SetWeft("A@C");
  editor.FabricRelease();
  EXPECT_EQ(doc.WeftColourCount, 3);
}

TEST_F(DesignEditTest, SaveAndRestoreOneDirection) {
  editor.securitechaine();
  SetWarp("CC");
  editor.Undeletechaine();
  EXPECT_EQ(doc.WarpRepeat, 12);
  EXPECT_EQ(Warp(0, 11), "AAABBBBBBCCC");
  EXPECT_EQ(Warp(12, 13), "CC") << "the restore does not refill";
  editor.securitetrame();
  SetWeft("CCC");
  editor.Undeletetrame();
  EXPECT_EQ(doc.WeftRepeat, 2);
  EXPECT_EQ(Weft(0, 2), "ABC");
}

TEST_F(DesignEditTest, StatusTexts) {
  EXPECT_EQ(editor.FabricStatusShort(4, 9), "Fil : 5 | Duite : 10");
  EXPECT_EQ(editor.FabricStatusLong(4, 9), "Fil : 5    Trame :10 |  Raccord ourdissage 12   Raccord tramage 2");
  EXPECT_EQ(editor.WarpStripStatus(0), "Fil : 1 |  Raccord ourdissage 12");
  EXPECT_EQ(editor.WeftStripStatus(1), "    Trame :2   Raccord tramage 2");
}
