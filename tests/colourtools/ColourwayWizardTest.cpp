/*
 * Checks a generator of yarn-slot permutations, in which a proposal lists, for each slot, the slot
 * whose yarn it takes and blocked slots keep their own. The first tests cover the rows, their
 * count, the refusal of runs that are too large, and how a sample number splits into a warp and a
 * weft proposal. Tick handling and thumbnail sizes follow as plain value checks. The remaining
 * tests share a small two-colour weave, render proposals from it pixel by pixel, and finally store
 * a proposal as a further colourway of the document.
 */
#include "colourtools/ColourwayWizard.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "document/DM.h"
#include "document/ParamYarnImage.h"
#include "platform/UserInterface.h"

namespace {

// Reference answer for the generator: walks all n! orders and keeps those in which each blocked
// slot still holds its own number. The walk must start from the ascending row, because
// next_permutation returns false on wrapping back to it; a later start would lose rows. The rows
// come out in lexicographic order, so comparing with them checks the order too. With n = 3 and
// slot 1 blocked, 012 and 210 remain.
std::vector<TProposal> ByNextPermutationFiltered(int n, const std::vector<bool>& blocked) {
  TProposal p(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) p[std::size_t(k)] = std::uint8_t(k);
  std::vector<TProposal> rows;
  do {
    bool keeps = true;
    for (int k = 0; k < n; ++k)
      if (blocked[std::size_t(k)] && p[std::size_t(k)] != k) keeps = false;
    if (keeps) rows.push_back(p);
  } while (std::next_permutation(p.begin(), p.end()));
  return rows;
}

TEST(ColourwayWizard, ThreeFreeSlotsGiveTheSixPermutationsInOrder) {
  const auto rows = BuildProposals(3, {false, false, false});
  EXPECT_EQ(rows, (std::vector<TProposal>{{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}));
  // An empty blocked list counts as nothing blocked, so it gives the same 3! as three false
  // entries.
  EXPECT_EQ(CountProposals(3, {}), 6u);
  EXPECT_EQ(ProposalCountText(CountProposals(3, {})), "6 possibiltés possible");

  // Blocking one slot of four leaves three free ones, hence 3! = 6 rows, each with a 1 in slot 1.
  const auto blocked = BuildProposals(4, {false, true, false, false});
  ASSERT_EQ(blocked.size(), 6u);
  EXPECT_EQ(CountProposals(4, {false, true, false, false}), 6u);
  EXPECT_EQ(blocked.front(), (TProposal{0, 1, 2, 3}));
  for (const auto& p : blocked) EXPECT_EQ(p[1], 1);
}

TEST(ColourwayWizard, TheDirectGeneratorEqualsTheFilteredWalkForEveryBlockedSetOfSeven) {
  for (int mask = 0; mask < 128; ++mask) {
    std::vector<bool> blocked(7);
    // Bit k of the mask blocks slot k, so 0 to 127 covers every subset. Mask 5 blocks slots 0 and
    // 2 and leaves 5! = 120 rows.
    for (int k = 0; k < 7; ++k) blocked[std::size_t(k)] = (mask >> k) & 1;
    const auto rows = BuildProposals(7, blocked);
    EXPECT_EQ(rows, ByNextPermutationFiltered(7, blocked)) << mask;
    EXPECT_EQ(CountProposals(7, blocked), rows.size()) << mask;
  }
}

TEST(ColourwayWizard, RunsPastTheBoundsAreRefusedBeforeAnythingIsBuilt) {
  const std::vector<bool> none(16, false);
  EXPECT_EQ(CountProposals(16, none), 20922789888000u);  // 16!, past 32 bits
  // 25! does not fit in 64 bits, as 20! is the last factorial that does. The count then stays at
  // the maximum instead of wrapping to a small number that could pass the bound.
  EXPECT_EQ(CountProposals(25, std::vector<bool>(25, false)), UINT64_MAX);
  // The sample bound lies between the accepted 40320 and the refused 40320 x 2 = 80640. Only the
  // sides that the mode proposes enter the product, but the limit on slots holds for both sides:
  // 17 weft slots are refused even in a warp run.
  struct {
    int warpSlots, weftSlots;
    TWizardMode mode;
    std::uint64_t warp, weft;
    bool refused;
  } cases[] = {
      {16, 2, TWizardMode::Warp, CountProposals(16, none), 2, true},
      {8, 2, TWizardMode::Warp, 40320, 2, false},
      {8, 2, TWizardMode::Both, 40320, 2, true},  // W x F
      {8, 9, TWizardMode::Warp, 40320, 362880, false},  // the weft is not proposed
      {4, 17, TWizardMode::Warp, 24, 1, true},   // more than 16 slots a side
      {5, 5, TWizardMode::Both, 120, 120, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RefuseWizardRun(c.warpSlots, c.weftSlots, ProposalCounts(c.mode, c.warp, c.weft)).has_value(), c.refused)
        << c.warpSlots << "/" << c.weftSlots;
}

TEST(ColourwayWizard, BothSidesMakeEveryWarpProposalWithEveryWeftProposal) {
  const TWizardCounts counts = ProposalCounts(TWizardMode::Both, CountProposals(2, {}), CountProposals(3, {}));
  EXPECT_EQ(counts.Samples(), 12u);
  // The warp proposal changes fastest: with 2 warp and 6 weft proposals, sample 7 is 7 % 2 = 1 for
  // the warp and 7 / 2 = 3 for the weft.
  const TSampleProposals seventh = SampleProposals(7, counts);
  EXPECT_EQ(seventh.Warp, 1u);
  EXPECT_EQ(seventh.Weft, 3u);
  // A side that is not proposed counts as one proposal, which keeps the product and the split
  // valid: sample 4 gives weft 4 / 1 = 4.
  const TWizardCounts weftOnly = ProposalCounts(TWizardMode::Weft, 2, 6);
  EXPECT_EQ(weftOnly.Warp, 1u);
  EXPECT_EQ(SampleProposals(4, weftOnly).Weft, 4u);

  const std::vector<std::string> letters = {"A", "B", "C"};
  EXPECT_EQ(ProposalCaption(letters, {1, 2, 0}, {0, 1}), "BCA |  AB");
}

TEST(ColourwayWizard, TheFirstSampleIsNeverTicked) {
  std::vector<bool> ticks = {false, false, true, false};
  SelectAllProposals(ticks);
  EXPECT_EQ(ticks, (std::vector<bool>{false, true, true, true}));
  ticks = {true, false, true};
  // Inverting flips the entries from index 1 on and leaves entry 0 as it was, here true. Only
  // SelectNoProposal clears it.
  InvertProposalSelection(ticks);
  EXPECT_EQ(ticks, (std::vector<bool>{true, true, false}));
  SelectNoProposal(ticks);
  EXPECT_EQ(ticks, (std::vector<bool>{false, false, false}));
}

TEST(ColourwayWizard, ThumbnailsAreSquaresOfTheSampleAtTheDisplayScale) {
  EXPECT_EQ(ThumbnailSize(50, 50), 150);
  // The size is 150 times the first argument over the second: 150 x 10 / 40 = 37.5. A zero on
  // either side gives no size at all.
  EXPECT_EQ(ThumbnailSize(10, 40), 38);  // 37.5 to even
  EXPECT_EQ(ThumbnailSize(50, 0), std::nullopt);
  EXPECT_EQ(ThumbnailSize(0, 50), std::nullopt);
}

// The source holds a pointer to the document inside dm, so a test that edits the document changes
// what is rendered without setting the source again. After a change to a sequence or its repeat,
// the matching Repeat call must follow, as in SetUp.
struct WizardFabric : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TSampleSource source;
  static constexpr TColor V0 = 0x0000FF, V1 = 0x00FF00, W0 = 0xFF0000, W1 = 0x808080;

  // A 2 x 2 plain weave, warp A B, weft A B, 10 ends and picks a centimetre.
  void SetUp() override {
    auto& d = dm.Doc();
    d.WarpRepeat = 2;
    d.WarpSequence[0] = 0;
    d.WarpSequence[1] = 1;
    dm.RepeatWarpSequence();
    d.WeftRepeat = 2;
    d.WeftSequence[0] = 0;
    d.WeftSequence[1] = 1;
    dm.RepeatWeftSequence();
    d.PegPlanPicks = 2;
    d.DraftingRepeat = 2;
    d.WeaveMatrix = {{0, 1}, {1, 0}};
    // Ten threads a centimetre make one a millimetre, so a sample of 4 mm comes out as 4 x 4
    // pixels.
    d.WarpFinishedDensity = 10;
    d.WeftFinishedDensity = 10;
    source.Doc = &d;
    source.WarpColours[0] = V0;
    source.WarpColours[1] = V1;
    source.WeftColours[0] = W0;
    source.WeftColours[1] = W1;
  }
  // Builds the 32-bit pixel with full alpha and red above green above blue, the layout that the
  // pictures are compared in.
  static std::uint32_t Px(TColor c) { return 0xFF000000u | (RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c); }
  static std::uint32_t At(const TDibImage& p, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(p.GetScanLine(y))[x];
  }
};

TEST_F(WizardFabric, APlainWeaveSampleShowsWarpAndWeftWhereTheyLieOnTop) {
  // Bottom row = pick 0: end 0 raised (warp A), end 1 under weft A; pick 1
  // the other way round with weft B over end 0 and warp B on end 1.
  const std::uint32_t v0 = Px(V0), v1 = Px(V1), w0 = Px(W0), w1 = Px(W1);
  // Slot s shows the colour of slot p[s], so warp {1, 0} swaps v0 and v1 and leaves the weft
  // pixels alone. The last case is the first with each row mirrored.
  struct {
    TProposal warp, weft;
    bool rightToLeft;
    std::array<std::array<std::uint32_t, 4>, 4> rows;  // top row first
  } cases[] = {
      {{0, 1}, {0, 1}, false, {{{w1, v1, w1, v1}, {v0, w0, v0, w0}, {w1, v1, w1, v1}, {v0, w0, v0, w0}}}},
      {{1, 0}, {0, 1}, false, {{{w1, v0, w1, v0}, {v1, w0, v1, w0}, {w1, v0, w1, v0}, {v1, w0, v1, w0}}}},
      {{0, 1}, {1, 0}, false, {{{w0, v1, w0, v1}, {v0, w1, v0, w1}, {w0, v1, w0, v1}, {v0, w1, v0, w1}}}},
      {{0, 1}, {0, 1}, true, {{{v1, w1, v1, w1}, {w0, v0, w0, v0}, {v1, w1, v1, w1}, {w0, v0, w0, v0}}}},
  };
  for (const auto& c : cases) {
    source.FirstEndAtRight = c.rightToLeft;
    TDibImage picture;
    ASSERT_TRUE(RenderProposal(source, c.warp, c.weft, 4, picture));  // 4 mm: 4 ends, 4 picks
    ASSERT_EQ(picture.GetWidth(), 4);
    ASSERT_EQ(picture.GetHeight(), 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(At(picture, x, y), c.rows[y][x]) << x << "," << y;
  }
  // The thumbnail: the sample stretched into its square.
  TDibImage thumb;
  ASSERT_TRUE(RenderProposalThumbnail(source, {0, 1}, {0, 1}, 4, 12, 2, thumb));
  EXPECT_EQ(thumb.GetWidth(), 12);
  EXPECT_EQ(thumb.GetHeight(), 12);
}

TEST_F(WizardFabric, SamplesWiderThanTheSequencesStayInTheirRepeats) {
  auto& d = dm.Doc();
  // The warp now runs 0, 1, 0, so V1 belongs at the columns where x % 3 is 1, up to the far right
  // edge.
  d.WarpRepeat = 3;
  d.WarpSequence[2] = 0;
  dm.RepeatWarpSequence();
  d.WeftSequence[0] = d.WeftSequence[1] = 255;  // no weft: only the warp shows
  dm.RepeatWeftSequence();
  d.WarpFinishedDensity = 1000;
  d.WeftFinishedDensity = 0.34L;
  source.DesignZoomPercent = 10;
  TDibImage picture;
  ASSERT_TRUE(RenderProposal(source, {0, 1}, {0, 1}, 60, picture));
  // The size grows as the zoom falls: 6 cm x 1000 ends x 100 / 10 = 60000. The height is 6 x 0.34
  // x 10 = 20.4, cut to 20.
  ASSERT_EQ(picture.GetWidth(), 60000);
  ASSERT_EQ(picture.GetHeight(), 20);
  for (int x : {0, 1, 2, 49999, 50000, 55001, 59999})
    EXPECT_EQ(At(picture, x, 7), Px(x % 3 == 1 ? V1 : V0)) << x;

  // A zoom of 0 or a size past the bound draws nothing and keeps the picture.
  source.DesignZoomPercent = 0;
  EXPECT_FALSE(RenderProposal(source, {0, 1}, {0, 1}, 60, picture));
  source.DesignZoomPercent = 1;
  EXPECT_FALSE(RenderProposal(source, {0, 1}, {0, 1}, 6000, picture));
  EXPECT_EQ(picture.GetWidth(), 60000);
}

TEST_F(WizardFabric, AnAddedProposalTakesTheYarnsOfTheRearrangedSlots) {
  auto& d = dm.Doc();
  d.ColourwayCount = 1;
  d.WarpColourCount = 3;
  d.WeftColourCount = 2;
  // Each slot gets its own file, count and colour, so that a field copied from the wrong slot
  // shows up.
  for (int s = 0; s < 3; ++s) {
    d.WarpYarnFiles[0][s] = std::string(1, char('A' + s));
    InitVirtualYarn(d.WarpYarnParams[0][s], cuNm, 1, RGBColor(std::uint8_t(60 * s), 0, 0), "Coton", 30 + s);
    d.ColourwayWarpColours[0][s] = TColor(10 + s);
  }
  d.WeftYarnFiles[0][0] = "X";
  d.WeftYarnFiles[0][1].clear();
  d.ColourwayWeftColours[0][0] = 77;
  // The new colourway goes in at the old count, index 1. Its slot s takes from source slot p[s],
  // so {1, 2, 0} turns A, B, C into B, C, A, with count 31 in slot 0 and colour 10 in slot 2.
  ASSERT_TRUE(AddProposalColourway(dm, 0, {1, 2, 0}, {1, 0}));
  ASSERT_EQ(d.ColourwayCount, 2);
  EXPECT_EQ(d.WarpYarnFiles[1][0], "B");
  EXPECT_EQ(d.WarpYarnFiles[1][1], "C");
  EXPECT_EQ(d.WarpYarnFiles[1][2], "A");
  EXPECT_EQ(d.WarpYarnParams[1][0].Count, 31);
  EXPECT_EQ(d.ColourwayWarpColours[1][2], 10u);
  EXPECT_TRUE(d.WeftYarnFiles[1][0].empty());  // its source holds no yarn
  EXPECT_EQ(d.WeftYarnFiles[1][1], "X");
  EXPECT_EQ(d.ColourwayWeftColours[1][1], 77u);
  EXPECT_TRUE(d.ColourwayWarpNames[1].empty());

  // One place is left below 100: the first call fills it, and the other two return false without
  // showing a message.
  d.ColourwayCount = 99;
  int added = 0;
  for (int i = 0; i < 3; ++i) added += AddProposalColourway(dm, 0, {1, 2, 0}, {1, 0}) ? 1 : 0;
  EXPECT_EQ(added, 1);
  EXPECT_EQ(d.ColourwayCount, 100);
  EXPECT_TRUE(ui.Messages.empty());
}

}  // namespace
