/*
 * Checks that the three-way comparison puts the larger share first, and that a stable sort built
 * on it leaves equal shares in list order.
 */
#include "document/MaterialTissu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(MaterialTissu, CompositionsSortByDecreasingShare) {
  std::vector<TMaterialTissu> list = {{"Lin", 20}, {"Coton", 55}, {"Soie", 25}, {"Laine", 20}};
  EXPECT_EQ(TMaterialTissu::CompareByPercentage(list[0], list[1]), 1);
  EXPECT_EQ(TMaterialTissu::CompareByPercentage(list[1], list[0]), -1);
  EXPECT_EQ(TMaterialTissu::CompareByPercentage(list[0], list[3]), 0);
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return TMaterialTissu::CompareByPercentage(a, b) < 0; });
  EXPECT_EQ(list[0].Name, "Coton");
  EXPECT_EQ(list[1].Name, "Soie");
  // Laine ties with Lin at 20 and came after it.
  EXPECT_EQ(list[3].Name, "Laine");
}
