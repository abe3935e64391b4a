/*
 * Checks the functions that report templates call by name, both directly and through
 * CallReportUserFunction, which takes an upper-case name and writes its answer into an optional.
 * Most tests lay out the same fabric with PlainFabric, change the fields under test and compare
 * the answers with figures worked out from the fabric's own numbers. A sequence written with
 * SetEntries is followed by the matching Repeat call before anything is computed from it.
 */
#include "reports/ReportUserFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "ReportsFixture.h"
#include "document/ReportFunctions.h"

namespace {

// Plain weave on two shafts, one warp and one weft yarn of Nm 40, 1000
// ends on a reed of 50 cm, 20 picks per cm, two ends per dent.
void PlainFabric(TReportsFixture& f) {
  auto& d = f.D();
  d.JacquardMode = false;
  d.ShaftCount = 2;
  d.PegPlanPicks = 2;
  d.PegPlan = {{0, 1}, {1, 0}};
  SetEntries(d.Drafting, d.DraftingRepeat, {0, 1});
  SetEntries(d.Denting, d.DentingRepeat, {0, 0, 1, 1});
  d.MissDents.fill(0);
  SetEntries(d.WarpSequence, d.WarpRepeat, {0});
  SetEntries(d.WeftSequence, d.WeftRepeat, {0});
  d.WarpColourCount = d.WeftColourCount = 1;
  d.CurrentColourway = 0;
  d.WarpYarnParams[0][0].Nm = 40;
  d.WeftYarnParams[0][0].Nm = 40;
  d.TotalEnds = 1000;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  d.ReedSpace = 50;
  d.WeftDensities[0] = 20;
  f.Dm.RepeatAllSequences();
}

// Both checks are non-fatal, so a missing value is reported by name and the caller's comparison
// then runs against -1 instead of reading an empty optional.
long double Value(TReportsFixture& f, const char* name, std::vector<long double> args = {}) {
  TReportValue v;
  EXPECT_TRUE(CallReportUserFunction(f.Dm, name, args, v)) << name;
  EXPECT_TRUE(v.has_value()) << name;
  return v.value_or(-1);
}

}  // namespace

TEST(UserFunctions, PlainWeaveInterlacesOnEveryPick) {
  TReportsFixture f;
  PlainFabric(f);
  EXPECT_EQ(*GetWarpInterlacingCoef(f.Dm), 1);
  EXPECT_EQ(*GetWeftInterlacingCoef(f.Dm), 1);
  EXPECT_EQ(Value(f, "GETGLOBALWEAVECOEF"), 1);
  // A 2/2 twill changes every second pick.
  auto& d = f.D();
  d.ShaftCount = 4;
  d.PegPlanPicks = 4;
  // Along a row or down a column, each line changes twice in its cycle of four (0 0 1 1 changes
  // once inside and once on wrapping), so the coefficient is 2 / 4 = 0.5.
  d.PegPlan = {{0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}};
  SetEntries(d.Drafting, d.DraftingRepeat, {0, 1, 2, 3});
  f.Dm.RepeatDrafting();
  EXPECT_EQ(*GetGlobalWeaveCoef(f.Dm), 0.5L);
}

TEST(UserFunctions, IndicesOfAPlainFabric) {
  TReportsFixture f;
  PlainFabric(f);
  EXPECT_EQ(Value(f, "GETWARPMEDIUMNM"), 40);
  EXPECT_EQ(Value(f, "GETWEFTMEDIUMNM"), 40);
  // 20 ends/cm x 20 picks/cm / 40 x 1.
  EXPECT_EQ(Value(f, "GETARTICLEWEAVABILITY"), 10);
  // Warp and weft share one k, since both have density 20 and Nm 40: 50.8 / 4.859 = 10.456, so 2k
  // - k x k / 28 = 17.007, which rounds to 17.01.
  const long double k = 20 * 2.54L / std::sqrt(40 * 36.0L / 61);
  EXPECT_NEAR(double(Value(f, "GETCOVERFACTOR")), std::nearbyint(double((2 * k - k * k / 28) * 100)) / 100, 1e-9);
  // sat is about 58.788, hence 58.79 for each direction; the combined index below takes 58.79 x
  // 58.79 = 3456.26, rounds that to 3456 and gives 34.56.
  const long double d = std::sqrt(2000.0L / 3) * 0.36L, sat = (2 / std::sqrt(40.0L)) * 20 * d;
  const long double warp = Value(f, "GETWARPSATURATIONINDEX"), weft = Value(f, "GETWEFTSATURATIONINDEX");
  EXPECT_NEAR(double(warp), std::nearbyint(double(sat * 100)) / 100, 1e-9);
  EXPECT_EQ(warp, weft);
  // From the two rounded indices.
  EXPECT_NEAR(double(Value(f, "GETSATURATIONINDEX")), std::nearbyint(double(warp * weft)) / 100, 1e-9);
  EXPECT_NEAR(double(Value(f, "GETSOWBOXOCCUPATION")), double(1.35L / std::sqrt(40.0L) * 1000 / 1860), 1e-12);
}

TEST(UserFunctions, ReedOccupationAndDenting) {
  TReportsFixture f;
  PlainFabric(f);
  // The formula checked next would give about 0.04 for 1000, so this argument is answered apart
  // from it.
  EXPECT_EQ(Value(f, "GETREEDOCCUPATION", {1000}), 10000000);
  // Two ends per dent: 2 x 0.95 / sqrt(40 x 36 / 61) / 2 x 100.
  EXPECT_NEAR(double(Value(f, "GETREEDOCCUPATION", {2})), double(2 * 0.95L / std::sqrt(40 * 36.0L / 61) / 2 * 100), 1e-9);
  EXPECT_EQ(Value(f, "GETMEDIUMDENTING"), 2);
  // Dents of 2 and 3 ends in turn are not regular.
  SetEntries(f.D().Denting, f.D().DentingRepeat, {0, 0, 1, 1, 1});
  f.Dm.RepeatDenting();
  EXPECT_EQ(Value(f, "GETMEDIUMDENTING"), 999);
  // The fuller dent decides, not the average of 2.5: 3 x 0.95 / 4.859 / 2 x 100 is about 29.33.
  EXPECT_NEAR(double(Value(f, "GETREEDOCCUPATION", {2})), double(3 * 0.95L / std::sqrt(40 * 36.0L / 61) / 2 * 100), 1e-9);
  EXPECT_FALSE(GetReedOccupation(f.Dm, 0).has_value()) << "an air gap of 0 has no value";
}

TEST(UserFunctions, AnEmptyFabricGivesEmptyValues) {
  TReportsFixture f;
  PlainFabric(f);
  f.D().TotalEnds = 0;
  f.D().WarpYarnParams[0][0].Nm = 0;
  f.D().WeftYarnParams[0][0].Nm = 0;
  f.D().ReedSpace = 0;
  for (const char* name : {"GETARTICLEWEAVABILITY", "GETWARPSATURATIONINDEX", "GETWEFTSATURATIONINDEX", "GETWARPMEDIUMNM",
                           "GETWEFTMEDIUMNM", "GETCOVERFACTOR", "GETSATURATIONINDEX", "GETSOWBOXOCCUPATION"}) {
    // Starting from 5 shows that the call itself empties the result; true means only that the name
    // was found.
    TReportValue v = 5.0L;
    EXPECT_TRUE(CallReportUserFunction(f.Dm, name, {}, v)) << name;
    EXPECT_FALSE(v.has_value()) << name;
  }
}

TEST(UserFunctions, AnUnknownNameLeavesTheResultAlone) {
  TReportsFixture f;
  TReportValue v = 7.0L;
  EXPECT_FALSE(CallReportUserFunction(f.Dm, "GETNOTHING", {}, v));
  EXPECT_EQ(v, 7.0L);
  EXPECT_FALSE(CallReportUserFunction(f.Dm, "GetMediumDenting", {}, v)) << "the engine hands over upper case";
}

// Templates call a function by the name its declaration gives: each name
// answers with its own computation, and none is declared without one.
TEST(UserFunctions, EachDeclaredNameAnswersWithItsOwnValue) {
  TReportsFixture f;
  PlainFabric(f);
  // Warp and weft apart, so that a swapped pair gives other values.
  f.D().WeftYarnParams[0][0].Nm = 24;
  f.D().WeftDensities[0] = 16;
  const struct {
    const char* name;
    TReportValue (*direct)(TDM&);
  } cases[] = {
      {"GetArticleWeavability", GetArticleWeavability}, {"GetWarpSaturationIndex", GetWarpSaturationIndex},
      {"GetWeftSaturationIndex", GetWeftSaturationIndex}, {"GetGlobalWeaveCoef", GetGlobalWeaveCoef},
      {"GetWarpMediumNm", GetWarpMediumNm},             {"GetWeftMediumNm", GetWeftMediumNm},
      {"GetCoverFactor", GetCoverFactor},               {"GetSaturationIndex", GetSaturationIndex},
      {"GetSowBoxOccupation", GetSowBoxOccupation},     {"GetMediumDenting", GetMediumDenting},
  };
  std::set<std::string> declared;
  for (const auto& fn : ReportUserFunctions) {
    // Drops the first word, then cuts at the first colon or opening bracket. Without a space, npos
    // + 1 wraps to 0 and nothing is dropped.
    std::string_view decl = fn.Declaration.substr(fn.Declaration.find(' ') + 1);
    declared.insert(std::string(decl.substr(0, decl.find_first_of(":("))));
  }
  // Entered by hand because it takes an argument and does not fit the pointer type of the table;
  // its own check follows the loop.
  std::set<std::string> tested{"GetReedOccupation"};
  for (const auto& c : cases) {
    tested.insert(c.name);
    std::string upper = c.name;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    TReportValue called, direct = c.direct(f.Dm);
    // Two empty results would compare equal, so each value has to exist first.
    ASSERT_TRUE(direct.has_value()) << c.name;
    EXPECT_TRUE(CallReportUserFunction(f.Dm, upper, {}, called)) << c.name;
    EXPECT_EQ(called, direct) << c.name;
  }
  EXPECT_EQ(Value(f, "GETREEDOCCUPATION", {2}), *GetReedOccupation(f.Dm, 2));
  // Fails both for a declaration that no case covers and for a case that is no longer declared.
  EXPECT_EQ(declared, tested);
  EXPECT_NE(*GetWarpMediumNm(f.Dm), *GetWeftMediumNm(f.Dm));
  EXPECT_NE(*GetWarpSaturationIndex(f.Dm), *GetWeftSaturationIndex(f.Dm));
}
