// One entry of a fabric's composition on the technical sheet: a material
// and its share, listed by decreasing share.
#pragma once

#include <string>

struct TMaterialTissu {
  TMaterialTissu() = default;
  TMaterialTissu(std::string name, long double percentage) : Name(std::move(name)), Percentage(percentage) {}
  std::string Name;
  long double Percentage = 0;

  // 1 when a's share is smaller than b's, -1 when larger, 0 when equal:
  // sorting by it puts the largest share first.
  static int CompareByPercentage(const TMaterialTissu& a, const TMaterialTissu& b) {
    return a.Percentage < b.Percentage ? 1 : a.Percentage > b.Percentage ? -1 : 0;
  }
};
