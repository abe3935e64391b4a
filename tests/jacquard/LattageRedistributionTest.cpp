/*
 * Checks how a short text of counts and letters becomes a sequence of lats, and how such a
 * sequence is written into the lat table of a small design. A test builds a design, puts a
 * sequence in lists[0], ticks colours and compares a column of the table with values worked out by
 * hand. The lists outlive a second Design call within a test, so a new sequence has to be set
 * explicitly.
 */
#include <gtest/gtest.h>

#include "JacquardFixture.h"
#include "jacquard/LattageRedistribution.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

struct LattageRedistributionTest : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();
  std::array<std::vector<std::int32_t>, RedistLatCount> lists{};

  // Row k is the line that SetCell addresses with k, so expected values read from the bottom line
  // up. A row too short for position q gives -1.
  std::vector<std::int32_t> Column(int q) const {
    std::vector<std::int32_t> out;
    for (const auto& row : d.LatTable) out.push_back(q < int(row.size()) ? row[std::size_t(q)] : -1);
    return out;
  }
};

TEST_F(LattageRedistributionTest, TextsExpandToLatSequences) {
  const struct {
    const char* Text;
    std::vector<std::int32_t> Lats;
  } cases[] = {{"3A2B", {0, 0, 0, 1, 1}}, {"1B", {1}},        {"B", {1}},   {"2A 1", {0, 0}},
               {" ", {0}},                {"2a1b", {0, 0, 1}}, {"", {}},     {"5P5C", {15, 15, 15, 15, 15, 2, 2, 2, 2, 2}},
               {"0B", {1}},               {"2Z", {0, 0}},      {"1C2", {2}}, {"1A99999999999", {0}}};
  // A missing or zero count stands for one, case is ignored, and digits with no letter after them
  // add nothing, however long. A lone space or the letter Z gives lat 0.
  for (const auto& c : cases) {
    const auto lats = ParseRedistText(c.Text);
    ASSERT_TRUE(lats) << c.Text;
    EXPECT_EQ(*lats, c.Lats) << c.Text;
  }
  // Ten steps still pass, as in 5P5C; 11A and 6A5B both come to eleven.
  for (const char* refused : {"11A", "6A5B", "99999999999A"}) EXPECT_FALSE(ParseRedistText(refused)) << refused;
}

TEST_F(LattageRedistributionTest, NothingTickedChangesNothing) {
  Design(d, 3, 4, 2);
  lists[0] = {0, 1};
  const auto before = d.LatTable;
  ApplyLattageRedistribution(design, lists, {false, false});
  EXPECT_EQ(d.LatTable, before);
}

TEST_F(LattageRedistributionTest, EachColourWalksItsSequenceFromTheBottom) {
  Design(d, 3, 4, 2);
  lists[0] = *ParseRedistText("1A1B");
  ApplyLattageRedistribution(design, lists, {true, false});
  EXPECT_EQ(Column(0), (std::vector<std::int32_t>{0, 1, 0, 1}));
  // lines without colour 1 keep their lats
  Design(d, 3, 4, 2);
  SetCell(d, 1, 2, 1);
  ApplyLattageRedistribution(design, lists, {false, true});
  EXPECT_EQ(Column(0), (std::vector<std::int32_t>{0, 0, 0, 0}));
  lists[0] = {1};
  ApplyLattageRedistribution(design, lists, {false, true});
  EXPECT_EQ(Column(0), (std::vector<std::int32_t>{0, 0, 1, 0}));
}

TEST_F(LattageRedistributionTest, TwoColoursOnALineLeaveTheHigherOnesLatsAndBothAdvance) {
  Design(d, 2, 4, 2);
  for (int k = 0; k < 4; ++k) SetCell(d, 1, k, 1);
  lists[0] = *ParseRedistText("1B1C");
  ApplyLattageRedistribution(design, lists, {true, true});
  EXPECT_EQ(Column(0), (std::vector<std::int32_t>{1, 2, 1, 2}));
  // colour 1 alone on line 0: line 1 still sees colour 1's second step
  Design(d, 2, 4, 2);
  SetCell(d, 1, 0, 1);
  SetCell(d, 1, 1, 1);
  SetCell(d, 0, 1, 1);
  lists[0] = *ParseRedistText("1B1C1D");
  ApplyLattageRedistribution(design, lists, {true, true});
  EXPECT_EQ(Column(0), (std::vector<std::int32_t>{1, 2, 2, 3}));
}

TEST_F(LattageRedistributionTest, EmptyPickPositionsKeepTheirEntry) {
  Design(d, 2, 3, 1, {0, 253});
  lists[0] = {1};
  ApplyLattageRedistribution(design, lists, {true});
  EXPECT_EQ(Column(0), (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_EQ(Column(1), (std::vector<std::int32_t>{53, 53, 53}));
}

TEST_F(LattageRedistributionTest, ManyColoursReadPresenceFromTheDesign) {
  Design(d, 2, 2, 256);
  d.DesignColourCount = 255;
  SetCell(d, 0, 1, 254);
  SetCell(d, 1, 1, 254);
  lists[0] = {3};
  // Indexed by colour number, so ticking colour 254 takes 255 entries.
  std::vector<bool> selected(255, false);
  selected[254] = true;
  ApplyLattageRedistribution(design, lists, selected);
  EXPECT_EQ(Column(0), (std::vector<std::int32_t>{0, 3}));
}

}  // namespace
