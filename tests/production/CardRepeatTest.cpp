/*
 * Checks the pick arithmetic behind a card: how long it must be for the weft repeat and the peg
 * plan to close, and what is lost when a chosen length cuts the plan. The least common multiple
 * feeds the repeat choice and the cut report. The pick view then reads the fabric at any pick, and
 * the last test guards the limits of the stored fields.
 */
#include "production/CardRepeat.h"

#include "ProductionFixture.h"
#include "platform/Errors.h"

namespace {

// Zero yields the other count. The last product, 2499850002, exceeds a signed 32-bit integer.
TEST(CardRepeat, LeastCommonMultipleOfPickCounts) {
  struct {
    std::int64_t a, b, lcm;
  } cases[] = {{12, 16, 48}, {16, 12, 48}, {7, 7, 7}, {1, 9, 9}, {6, 4, 12}, {0, 5, 5}, {49999, 49998, 2499850002}};
  for (const auto& c : cases) EXPECT_EQ(LeastCommonMultiple(c.a, c.b), c.lcm) << c.a << " " << c.b;
}

TEST(CardRepeat, ChoiceGivesWeftRepeatPegPlanPicksOrBoth) {
  TFabricRecipe recipe;
  recipe.Rows = std::vector<std::string>(16, "1010");
  recipe.Weft = std::vector<std::uint8_t>(12, 0);
  auto d = MakeFabric(recipe);
  struct {
    TCardRepeatChoice choice;
    std::int64_t picks;
  } cases[] = {{TCardRepeatChoice::WeftPattern, 12}, {TCardRepeatChoice::Carton, 16}, {TCardRepeatChoice::PPDC, 48}};
  for (const auto& c : cases) EXPECT_EQ(CardRepeatPicks(*d, WeftRepeatFlag(c.choice), PegPlanFlag(c.choice)), c.picks);
}

// Kept is the remainder: 60 picks over a plan of 50 leave 10. Zero picks count as a cut.
TEST(CardRepeat, ACardThatIsNoWholeNumberOfPegPlanRepeatsCutsThePlan) {
  TFabricRecipe recipe;
  recipe.Rows = std::vector<std::string>(50, "1010");
  recipe.Weft = {0, 1, 1};
  auto d = MakeFabric(recipe);
  struct {
    std::int64_t picks;
    bool cuts;
    std::int64_t kept;
  } cases[] = {{3, true, 3}, {1, true, 1}, {60, true, 10}, {50, false, 0}, {150, false, 0}, {0, true, 0}};
  for (const auto& c : cases) {
    const auto cut = PegPlanCut(*d, c.picks);
    ASSERT_EQ(cut.has_value(), c.cuts) << c.picks;
    if (!cut) continue;
    EXPECT_EQ(cut->Kept, c.kept) << c.picks;
    EXPECT_EQ(cut->PlanPicks, 50);
    EXPECT_EQ(cut->CommonMultiple, 150);
  }
}

// Pick 7 reads regulator entry 7 % 4 = 3 and density entry 7 % 5 = 2.
TEST(CardRepeat, PickViewTakesEverySequenceAtItsOwnRepeat) {
  TFabricRecipe recipe;
  recipe.Rows = {"10", "01", "11"};
  recipe.Weft = {0, 1};
  recipe.Regulator = {0, 0, 0, 1};
  recipe.Density = {2, 3, 4, 5, 6};
  auto d = MakeFabric(recipe);
  TPickView v(*d);
  EXPECT_TRUE(v.Raised(3, 0));
  EXPECT_FALSE(v.Raised(3, 1));
  EXPECT_TRUE(v.Raised(4, 3));  // column 3 wraps to column 1
  EXPECT_FALSE(v.RaisedWithin(4, 3));
  EXPECT_EQ(v.Weft(5), 1);
  EXPECT_TRUE(v.Regulator(7));
  EXPECT_EQ(v.Density(7), 4);
}

TEST(CardRepeat, RefusesPickCountsThatAFieldCannotHold) {
  EXPECT_NO_THROW(CheckPickCount(65535, MaxPicks16));
  EXPECT_THROW(CheckPickCount(65536, MaxPicks16), ERefusedValue);
  EXPECT_THROW(CheckPickCount(0, MaxPicks16), ERefusedValue);
  EXPECT_EQ(DensityTenths(12.5L), 125);
  EXPECT_EQ(DensityTenths(2.25L), 22);  // half to even
  // 7000 would be 70000 tenths, above 65535.
  EXPECT_THROW(DensityTenths(7000), ERefusedValue);
}

}  // namespace
