// The jacquard assistant's patterns, densities and stored settings.
#include "assistants/JacqWizard.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"

namespace {

std::shared_ptr<TZDataBitMap> Map8(int w, int h, int colours, std::uint8_t fill) {
  auto m = std::make_shared<TZDataBitMap>();
  TPalArray palette(static_cast<std::size_t>(colours));
  // Each entry differs by its index, in the order blue, green, red: colour 1 is blue 10, green 1,
  // red 0, which a later test reads back as RGBColor(0, 1, 10).
  for (int i = 0; i < colours; ++i) palette[std::size_t(i)] = TPalEntry{std::uint8_t(10 * i), std::uint8_t(i), 0, 0};
  m->AllocateInMemory(w, h, pf8bit, false, palette);
  m->FillBytes(fill);
  return m;
}

struct JacqWizard : ::testing::Test {
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();

  // A design of w x h cells of colour 0; rows of the map are picks from the top.
  void Design(int w, int h, int colours) {
    d.JacquardMode = true;
    d.DesignImage = Map8(w, h, colours, 0);
    d.DesignColourCount = colours;
  }
  // Cell of end x on pick p (1-based, from the bottom).
  void Cell(int x, int p, int colour) { d.DesignImage->SetByte(x, d.DesignImage->Height() - p, std::uint8_t(colour)); }
  TJacqWizardValues Values(std::vector<std::pair<std::string, std::string>> rows) {
    // Starts from what the assistant would show for the current design, so Design must have run
    // before. The loaded list needs a row for every pair given here, since the index is not
    // checked.
    TJacqWizardValues v = LoadJacqWizard(dm);
    for (std::size_t c = 0; c < rows.size(); ++c) {
      v.Rows[c].Warp = rows[c].first;
      v.Rows[c].Weft = rows[c].second;
    }
    return v;
  }
  // Lat slots of pick p (from the bottom) as text: "A", "B", ".." for 255, "~" for 253.
  std::string Slots(int p) {
    std::string s;
    const auto& strip = *d.DesignPickStrip;
    for (int i = 0; i < 10; ++i) {
      // Picks count from 1 at the bottom while strip rows count from 0 at the top: with 3 picks,
      // pick 1 is row 2.
      const int b = strip.GetByte(i, strip.Height() - p);
      s += b == 255 ? '.' : b == 253 ? '~' : char('A' + b - 200);
    }
    return s;
  }
  std::string WarpSlots(int end) {
    std::string s;
    for (int i = 0; i < 10; ++i) {
      // An end's slots run down its column of the end strip, with warps coded from 100; on the
      // pick strip they run across the row, with lats coded from 200.
      const int b = d.DesignEndStrip->GetByte(end, i);
      s += b == 255 ? '.' : char('A' + b - 100);
    }
    return s;
  }
  int Density(int p) { return d.DesignPickStrip->GetByte(10, d.DesignPickStrip->Height() - p) - 230; }
};

}  // namespace

TEST_F(JacqWizard, ThePriorityColourPlacesItsLatsFirstAndOthersAddOnlyWhatTheyLack) {
  Design(4, 3, 2);
  Cell(0, 1, 1);  // pick 1 holds both colours, picks 2 and 3 only colour 0
  // With priority 1, pick 1 takes A and B from the first colour and adds only C from "1B1C", since
  // B is already there. With priority 2 it starts with B and C and adds A. In the last case 6 A
  // and 6 B would need twelve slots, so two B are dropped.
  struct Case {
    const char* weft0;
    const char* weft1;
    int priority;
    const char* pick1;
    const char* pick2;
  } cases[] = {
      {"1A1B", "1B1C", 1, "ABC.......", "AB........"},
      {"1A1B", "1B1C", 2, "BCA.......", "AB........"},
      {"2A", "1A", 1, "AA........", "AA........"},
      {"1A", "1@", 1, "~.........", "A........."},
      {"", "", 1, "..........", ".........."},
      {"6A", "6B", 1, "AAAAAABBBB", "AAAAAA...."},  // ten slots at most
  };
  // All cases write to the same strip, so the one with empty patterns also shows that the slots of
  // the case before are cleared.
  for (const auto& c : cases) {
    auto v = Values({{"1A", c.weft0}, {"1A", c.weft1}});
    v.WeftPriority = c.priority;
    ApplyJacqWizard(dm, v);
    EXPECT_EQ(Slots(1), c.pick1) << c.weft0 << " " << c.weft1 << " priority " << c.priority;
    EXPECT_EQ(Slots(2), c.pick2) << c.weft0 << " " << c.weft1;
    EXPECT_EQ(Slots(3), c.pick2);
  }
}

TEST_F(JacqWizard, WarpPatternFollowsTheColoursOfEachEndAndTheLayerCountsGrow) {
  Design(3, 2, 2);
  // End 2 now has colour 0 on pick 1 and colour 1 on pick 2, while end 0 has colour 0 alone.
  Cell(2, 2, 1);
  auto v = Values({{"1A1B", "1A"}, {"1C", "1B1D"}});
  v.WarpPriority = 2;
  ApplyJacqWizard(dm, v);
  EXPECT_EQ(WarpSlots(0), "AB........");
  // Colour 1 has priority and places C first; A and B of colour 0 follow.
  EXPECT_EQ(WarpSlots(2), "CAB.......");
  // The highest letters set the layers: C among the warps makes 3, D among the wefts makes 4.
  EXPECT_EQ(d.JacquardWarpLayers, 3);
  EXPECT_EQ(d.JacquardWeftLayers, 4);
  EXPECT_EQ(v.Warps, 3) << "the spin edits are raised to the layers";
  EXPECT_EQ(v.Lats, 4);
  EXPECT_EQ(d.DesignColourWeftPatternLengths[1], 2);
  EXPECT_EQ(d.DesignColourWeftPatterns[1][1], 3);
  // The assistant counts priorities from 1 and the document from 0.
  EXPECT_EQ(d.WarpPriority, 1);
  ASSERT_EQ(d.LatTable.size(), 2u);
  EXPECT_EQ(d.LatTable[0][0], 0) << "the lat table follows the new weft pattern";
}

TEST_F(JacqWizard, DensityTextReachesTheDensityColumnOfTheFirstPicksOnly) {
  Design(2, 12, 1);
  // "10A5B" covers 15 picks and "20B" covers 20, but the design has 12, and the surplus is
  // ignored. "11A" ends one pick short, and pick 12 must then read 0 although the text before it
  // had set 1 there.
  for (auto [text, d11, d12] : {std::tuple{"10A5B", 1, 1}, std::tuple{"20B", 1, 1}, std::tuple{"11A", 0, 0}}) {
    auto v = Values({{"1A", "1A"}});
    v.Density = text;
    ApplyJacqWizard(dm, v);
    // Each text opens with a two-digit count, so its third character is the letter of pick 1.
    EXPECT_EQ(Density(1), text[2] == 'B' ? 1 : 0) << text;
    EXPECT_EQ(Density(11), d11) << text;
    EXPECT_EQ(Density(12), std::string(text) == "11A" ? 0 : d12) << text;
    EXPECT_EQ(d.DesignPickStrip->GetByte(11, 0), 230) << "the selvedge column keeps its code";
  }
  auto back = LoadJacqWizard(dm);
  // The last text was "11A", but the strip is read back in full, so pick 12 joins the run.
  EXPECT_EQ(back.Density, "12A");
  auto v = Values({{"1A", "1A"}});
  v.Density = "10A2B";
  ApplyJacqWizard(dm, v);
  EXPECT_EQ(LoadJacqWizard(dm).Density, "10A2B");
}

TEST_F(JacqWizard, OpensWithTheStoredListsFoldedAndTheDesignPicksWithoutAStrip) {
  Design(2, 12, 2);
  d.DesignColourWarpPatterns[0] = {0, 1, 0, 1};
  d.DesignColourWarpPatternLengths[0] = 4;
  d.DesignColourWeftPatterns[0] = {2};
  d.DesignColourWeftPatternLengths[0] = 1;
  // The stored value 255 is shown as "1@" in the text.
  d.DesignColourWeftPatterns[1] = {0, 255};
  d.DesignColourWeftPatternLengths[1] = 2;
  d.LatRegulatorFlags[3] = 1;
  d.JacquardWarpLayers = 2;
  d.WeftPriority = 1;
  const auto v = LoadJacqWizard(dm);
  ASSERT_EQ(v.Rows.size(), 2u);
  EXPECT_EQ(v.Rows[0].Warp, "2(1A1B)");
  EXPECT_EQ(v.Rows[0].Weft, "1C");
  EXPECT_EQ(v.Rows[1].Weft, "1A1@");
  EXPECT_EQ(v.Rows[1].Colour, RGBColor(0, 1, 10));
  // No pick strip has been made here, so the text comes from the 12 picks of the design.
  EXPECT_EQ(v.Density, "12A");
  EXPECT_TRUE(v.Regulators[3]);
  EXPECT_FALSE(v.Regulators[2]);
  EXPECT_EQ(v.Warps, 2);
  EXPECT_EQ(v.WeftPriority, 2);
  EXPECT_EQ(StraightPatternText(3), "1A1B1C");
}

TEST_F(JacqWizard, OkStoresTheSettingsAndSwitchesBetweenDamaskAndComplex) {
  Design(2, 2, 1);
  // Kind 0 turns into 1 once there is more than one warp, and kind 1 turns into 0 when a single
  // warp and a single lat are left. Three lats are enough to keep kind 1. Kind 4 stays for both
  // sizes tried, and kind 2 with two lats becomes 1.
  struct Case {
    int kind, warps, lats, after;
  } cases[] = {{0, 2, 1, 1}, {0, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 3, 1}, {4, 2, 2, 4}, {4, 1, 1, 4}, {2, 1, 2, 1}};
  for (const auto& c : cases) {
    d.JacquardFabricKind = c.kind;
    auto v = Values({{"1A", "1A"}});
    v.Warps = c.warps;
    v.Lats = c.lats;
    v.Regulators[5] = true;
    // The result tells whether the fabric kind changed, not whether the settings were stored; the
    // counts and flags are written in either case.
    EXPECT_EQ(StoreJacqWizard(dm, v), c.kind != c.after);
    EXPECT_EQ(d.JacquardFabricKind, c.after) << c.kind << " " << c.warps << "x" << c.lats;
    EXPECT_EQ(d.JacquardWarpLayers, c.warps);
    EXPECT_EQ(d.LatRegulatorFlags[5], 1);
  }
}
