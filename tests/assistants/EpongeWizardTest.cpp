/*
 * Checks the terry assistant by generating a towel from a 4 x 4 design and reading back the
 * strips, loop marks and cell weaves it leaves in the document. Each case fills a TTerryChoices
 * and calls the fixture's Generate, which passes GenerateTerry a callback that puts the document
 * into towel mode. The results are then read from the shared document through small helpers that
 * turn strips and weaves into plain lists. The last test looks at the base weave table and its
 * palette without a document.
 */
#include "assistants/EpongeWizard.h"

#include <gtest/gtest.h>

#include "../jacquard/JacquardFixture.h"
#include "document/formats/RasterParts.h"

namespace {

using namespace jacfix;

struct EpongeWizardTest : ::testing::Test {
  TDM dm{std::make_unique<TFabricDocument>(7)};
  // Bound to the document inside dm, so it must be declared after dm: members are initialised in
  // the order of their declaration.
  TFabricDocument& d = dm.Doc();
  int switches = 0;
  // A 4 x 4 design of three colours: line k (from the top) is colour k % 3.
  void SetUp() override {
    Design(d, 4, 4, 3);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) d.DesignImage->SetByte(x, y, std::uint8_t(y % 3));
  }
  void Generate(const TTerryChoices& c) {
    // The callback supplies a fresh layer image filled with 255 and one empty mark row per design
    // line. The loop marks are read from these two, so both need the design's height.
    GenerateTerry(dm, c, [this] {
      ++switches;
      d.TowelMode = true;
      d.TowelLayerImage = Map8(2, d.DesignImage->Height(), 256, 255);
      d.TowelLayerRows.assign(std::size_t(d.DesignImage->Height()), {});
    });
  }
  std::vector<int> EndRows() const {
    std::vector<int> rows;
    for (int r = 0; r < 4; ++r) rows.push_back(d.DesignEndStrip->GetByte(2, r));
    return rows;
  }
  std::vector<std::string> CellRows(int colour, int warp, int lat) const {
    // Indexed by design colour, then warp (0 is the ground, piles follow), then lat. A cell
    // without a weave gives an empty list, which differs from a weave of zeros.
    const auto& w = d.JacquardCellWeaves[std::size_t(colour)][std::size_t(warp)][std::size_t(lat)];
    std::vector<std::string> rows;
    if (!w) return rows;
    for (int y = 0; y < w->GetHeight(); ++y) {
      std::string s;
      for (int x = 0; x < w->GetWidth(); ++x) s += std::to_string(w->GetByte(x, y)) + (x + 1 < w->GetWidth() ? "," : "");
      rows.push_back(s);
    }
    return rows;
  }
};

TEST_F(EpongeWizardTest, EndStripFollowsPileCountAndFirstYarn) {
  // Code 100 is the ground warp, 101 and 102 are the piles. Ground and pile ends alternate, and
  // two piles take the pile places in turn. FirstYarn 1 starts with a pile, so two piles then give
  // 101 100 102 100.
  const struct {
    int piles, first;
    std::vector<int> rows;
  } cases[] = {
      {1, 0, {100, 101, 100, 101}},
      {2, 0, {100, 101, 100, 102}},
      {1, 1, {101, 100, 101, 100}},
      {2, 1, {101, 100, 102, 100}},
  };
  for (const auto& c : cases) {
    TTerryChoices choices;
    choices.PileWarps = c.piles;
    choices.FirstYarn = c.first;
    Generate(choices);
    EXPECT_EQ(EndRows(), c.rows) << c.piles << " piles, first " << c.first;
    EXPECT_EQ(d.DesignEndStrip->GetByte(0, 4), 255);
    EXPECT_EQ(d.JacquardWarpLayers, c.piles + 1) << "the ground warp and the piles";
  }
  EXPECT_EQ(d.JacquardFabricKind, 1);
  // The callback runs once per generation, also when the document is already in towel mode from
  // the case before.
  EXPECT_EQ(switches, 4);
}

TEST_F(EpongeWizardTest, PickStripTakesThreeOrFourLatsAndKeepsItsLastColumns) {
  for (int weave : {0, 1, 2}) {
    TTerryChoices c;
    c.BaseWeave = weave;
    Generate(c);
    // The count of lats is not the height of the base weave: weave 2 has 8 picks but takes 4 lats,
    // as weave 1 does.
    const int lats = weave == 0 ? 3 : 4;
    for (int x = 0; x < 10; ++x) EXPECT_EQ(d.DesignPickStrip->GetByte(x, 1), x < lats ? 200 : 255) << weave << " col " << x;
    EXPECT_EQ(d.DesignPickStrip->GetByte(10, 1), 230) << "the strips' own marks stay";
    EXPECT_EQ(d.DesignPickStrip->GetByte(11, 1), 230);
    ASSERT_EQ(d.LatTable.size(), 4u);
  }
}

TEST_F(EpongeWizardTest, LoopMarksFollowTheBaseWeaveAndFlatColoursMakeNoLoops) {
  TTerryChoices c;
  c.BaseWeave = 1;  // "Cannelé 2/2": loop marks on rows 0 and 1
  c.FlatColours[2] = true;
  Generate(c);
  // Rows 0, 1, 3 use colours 0, 1, 0; row 2 uses the flat colour 2.
  for (int k = 0; k < 4; ++k) {
    const bool flat = k == 2;
    EXPECT_EQ(d.TowelLayerImage->GetByte(0, k), flat ? 255 : 254) << k;
    const auto& marks = d.TowelLayerRows[std::size_t(4 - k - 1)];
    const std::vector<int> got(marks.begin(), marks.begin() + 4);
    EXPECT_EQ(got, flat ? std::vector<int>({0, 0, 0, 0}) : std::vector<int>({0, 0, 1, 1})) << k;
  }
}

TEST_F(EpongeWizardTest, CellWeavesPerFaceAndFlatColoursKeepTheirs) {
  auto kept = Weave({"0"});
  d.JacquardCellWeaves[2][0][0] = kept;
  TTerryChoices c;  // "Reps 2/1"
  c.PileWarps = 2;
  c.Lats = 2;
  c.FlatColours[2] = true;
  // One list per design colour, with one face per pile in it. Colour 2 is flat, so its list can
  // stay empty.
  c.Faces = {{TPileFace::Front, TPileFace::BothSides}, {TPileFace::Back, TPileFace::None}, {}};
  Generate(c);
  EXPECT_EQ(CellRows(0, 0, 0), (std::vector<std::string>{"255,0", "0,255", "0,255"})) << "ground: columns 0 and 2";
  EXPECT_EQ(CellRows(0, 1, 0), (std::vector<std::string>{"0", "255", "0"})) << "front: column 1";
  EXPECT_EQ(CellRows(0, 2, 0), (std::vector<std::string>{"255,0", "0,255", "255,0"})) << "both sides of pile 2: back, front";
  EXPECT_EQ(CellRows(1, 1, 0), (std::vector<std::string>{"255", "0", "255"})) << "back: column 3";
  EXPECT_EQ(CellRows(1, 2, 0), (std::vector<std::string>{"0", "0", "0"})) << "none";
  // The second lat gets a single cell of 255 for the ground and both piles, whatever faces were
  // chosen.
  for (int w = 0; w < 3; ++w) EXPECT_EQ(CellRows(0, w, 1), (std::vector<std::string>{"255"})) << w;
  // Compares pointers, so the very same weave object must still be there. The cell beside it had
  // no weave and must not gain one.
  EXPECT_EQ(d.JacquardCellWeaves[2][0][0], kept);
  EXPECT_FALSE(d.JacquardCellWeaves[2][1][0]);
}

TEST(EpongeBaseWeaves, TableOfTheThreeWeaves) {
  EXPECT_EQ(TerryBaseWeave(0).Picks, 3);
  EXPECT_EQ(TerryBaseWeave(1).Picks, 4);
  EXPECT_EQ(TerryBaseWeave(2).Picks, 8);
  EXPECT_EQ(TerryBaseWeave(2).Rows[7], (std::array<std::uint8_t, 5>{255, 0, 0, 255, 255}));
  const TPalArray p = TerryBaseWeavePalette();
  // Entries are in the order blue, green, red, so 254 is pure red, while entry 17 is the grey of
  // its own index.
  EXPECT_EQ(p[254], (TPalEntry{0, 0, 255, 0}));
  EXPECT_EQ(p[17], (TPalEntry{17, 17, 17, 0}));
}

}  // namespace
