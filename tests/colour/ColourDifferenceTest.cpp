#include "colour/ColourDifference.h"

#include <cmath>

#include <gtest/gtest.h>

#include "SharedData.h"

// The 34 pairs of Sharma, Wu and Dalal (2005), both ways round.
TEST(ColourDifference, DeltaE2000ReproducesTheSharmaPairs) {
  const TCsv pairs = ReadSharedCsv("cie_de2000_sharma_pairs.csv");
  SKIP_WITHOUT(pairs);
  ASSERT_EQ(pairs.Rows.size(), 34u);
  for (std::size_t i = 0; i < pairs.Rows.size(); ++i) {
    const double L1 = pairs.Number(i, "L1"), a1 = pairs.Number(i, "a1"), b1 = pairs.Number(i, "b1");
    const double L2 = pairs.Number(i, "L2"), a2 = pairs.Number(i, "a2"), b2 = pairs.Number(i, "b2");
    const double expected = pairs.Number(i, "dE00");
    EXPECT_NEAR(DeltaE2000(L1, a1, b1, L2, a2, b2, 1, 1, 1), expected, 1e-4) << "pair " << i + 1;
    EXPECT_NEAR(DeltaE2000(L2, a2, b2, L1, a1, b1, 1, 1, 1), expected, 1e-4) << "pair " << i + 1 << " swapped";
  }
}

TEST(ColourDifference, IdenticalColoursDifferByNothing) {
  const double colours[][3] = {{50, 0, 0}, {50, 10, 0}, {0, 0, 0}, {100, -20, 35}, {62.5, 0, -40}};
  for (const auto& c : colours) {
    EXPECT_EQ(DeltaE2000(c[0], c[1], c[2], c[0], c[1], c[2]), 0.0f);
    EXPECT_EQ(DeltaE94(float(c[0]), float(c[1]), float(c[2]), float(c[0]), float(c[1]), float(c[2])), 0.0f);
  }
}

// Little CMS's CIE94 weighs chroma by the geometric mean of both chromas
// (SC = 1 + 0.048 C, SH = 1 + 0.014 C), so it is symmetric.
TEST(ColourDifference, DeltaE94IsTheLittleCmsFormula) {
  struct {
    float c1[3], c2[3];
    double expected;
  } cases[] = {
      {{50, 10, 0}, {60, 10, 0}, 10.0},                 // lightness only: SL = 1
      {{50, 30, 0}, {50, 40, 0}, 10.0 / (1 + 0.048 * std::sqrt(1200.0))},
      {{50, 0, 30}, {50, 30, 0}, 0.0},                  // filled below: pure hue change
  };
  // Equal chroma 30, hue from 90° to 0°: ΔH = sqrt(Δa² + Δb²) with ΔC = 0.
  cases[2].expected = std::sqrt(1800.0) / (1 + 0.014 * 30.0);
  for (const auto& c : cases) {
    EXPECT_NEAR(DeltaE94(c.c1[0], c.c1[1], c.c1[2], c.c2[0], c.c2[1], c.c2[2]), c.expected, 1e-4);
    EXPECT_NEAR(DeltaE94(c.c2[0], c.c2[1], c.c2[2], c.c1[0], c.c1[1], c.c1[2]), c.expected, 1e-4);
  }
}
