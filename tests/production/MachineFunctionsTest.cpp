// The function hooks of each loom configuration, as one table of cases.
#include <gtest/gtest.h>

#include <set>

#include "ProductionFixture.h"
#include "production/MachineFunctions.h"

namespace {

// One row of the table: the machine and fabric settings that go in, and the hooks expected to come
// out lifted. The mode is given to all mode groups, so a case need not know which group its
// configuration reads. Selector 255 stands for a pick without weft.
struct TFunctionCase {
  const char* name;
  int configuration, mode, selector;
  bool regulator;
  long double density;
  std::vector<std::pair<int, int>> table;  // (column, row) cells set to 1
  bool towel, plainDornier;
  std::set<int> lifted;
};

}  // namespace

TEST(MachineFunctions, EachConfigurationLiftsItsHooks) {
  // In the cases that code the density, ten times its value is set in binary from hook 16 upwards.
  // 12.5 gives 125 = 1111101, so hooks 16, 18, 19, 20, 21 and 22, and 0.5 gives 5 = 101, so 16 and
  // 18. With special functions, selector 3 reads table row 4 and the regulator reads row 17, which
  // lifts columns 9 and 4.
  const TFunctionCase cases[] = {
      {"standard", lcStandard, 0, 3, true, 20, {}, false, false, {}},
      {"smit reduced selector 11", lcSulzerSmit, 0, 11, false, 20, {}, false, false, {2, 3, 8}},
      {"smit no weft", lcSulzerSmit, 0, 255, false, 20, {}, false, false, {8, 29}},
      {"smit extended density 12.5", lcSulzerSmit, 1, 255, false, 12.5L, {}, false, false, {16, 18, 19, 20, 21, 22, 29}},
      {"vamatex extended as smit", lcVamatex, 1, 0, false, 12.5L, {}, false, false, {0, 16, 18, 19, 20, 21, 22}},
      {"vamatex reduced", lcVamatex, 0, 5, true, 20, {}, false, false, {5, 23}},
      {"ruban selector 0", lcRubanBonas, 0, 0, false, 20, {}, false, false, {5}},
      {"ruban selector 6", lcRubanBonas, 0, 6, true, 20, {}, false, false, {6, 7}},
      {"panter selector 9", lcPanter, 0, 9, false, 20, {}, false, false, {13}},
      {"panter selector 13", lcPanter, 0, 13, true, 20, {}, false, false, {10}},
      {"panter no weft, towel h 0", lcPanter, 0, 255, false, 20, {}, true, false, {11, 8}},
      {"dornier", lcDornier, 0, 2, true, 20, {}, false, true, {2, 25, 26}},
      {"dornier towel flat", lcDornier, 0, 2, false, 20, {}, true, true, {2, 26}},
      {"picanol gamma", lcPicanol, 0, 15, true, 20, {}, false, false, {15}},
      {"picanol omniplus", lcPicanol, 1, 1, true, 20, {}, false, false, {1, 21}},
      {"somet selector 9", lcSomet, 0, 9, true, 0.5L, {}, false, false, {12, 8, 16, 18}},
      {"bonas recommendation no weft", lcBonasRecommendation, 0, 255, true, 20, {}, false, false, {16, 22}},
      {"special regulator row", lcSpecialFunctions, 0, 3, true, 20, {{4, 17}, {9, 4}}, false, false, {4, 9}},
      {"special not a regulator pick", lcSpecialFunctions, 0, 3, false, 20, {{4, 17}}, false, false, {}},
      {"special no weft", lcSpecialFunctions, 0, 255, false, 20, {{1, 0}, {2, 1}, {3, 16}, {7, 18}}, false, false, {1, 7}},
  };
  auto d = MakeFabric(TFabricRecipe{});
  for (const auto& c : cases) {
    // One fabric serves all cases, so each of these three settings must be written on each pass or
    // it would leak into the next case. The machine is new each time, which clears the function
    // table.
    d->RegulatorSequence[0] = c.regulator ? 1 : 0;
    d->WeftDensities[0] = c.density;
    d->TowelMode = c.towel;
    TJacquardMachine m;
    m.LoomConfiguration = c.configuration;
    m.LoomModes.fill(c.mode);
    m.PlainWeavingForDornier = c.plainDornier;
    for (auto [col, row] : c.table) m.MachineFunctionTable[std::size_t(FunctionTableIndex(col, row))] = 1;
    const TMachineFunctionHooks F = ComputeMachineFunctionHooks(m, *d, c.selector, 0);
    std::set<int> got;
    for (int i = 0; i < MachineFunctionHookCount; ++i) {
      // A hook value is a full byte of 0 or 255, so anything between is an error even if the set
      // of lifted hooks is right.
      EXPECT_TRUE(F[std::size_t(i)] == 0 || F[std::size_t(i)] == 255);
      if (F[std::size_t(i)] == 255) got.insert(i);
    }
    EXPECT_EQ(got, c.lifted) << c.name;
  }
}

// The second argument changes the label of a selector row. Row 18 is the first density and row 51,
// the last of the 52 rows, is loop height 16.
TEST(MachineFunctions, RowLabelsFollowTheTable) {
  EXPECT_EQ(FunctionRowLabel(0, false), "Frange");
  EXPECT_EQ(FunctionRowLabel(3, true), "Selector3");
  EXPECT_EQ(FunctionRowLabel(18, false), "Densité 1");
  EXPECT_EQ(FunctionRowLabel(51, false), "Hauteur boucle 16");
}
