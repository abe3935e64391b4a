/*
 * Expands a short list of number ranges into a sorted list once, on the first call, and forms
 * resource names from such numbers.
 */
#include "frame/ProgramCursorIds.h"

#include <utility>

const std::vector<int>& ProgramCursorIds() {
  static const std::vector<int> ids = [] {
    // Gaps are numbers that never had a picture.
    const std::pair<int, int> runs[] = {{250, 256}, {258, 266}, {268, 288}, {290, 299}, {301, 310}, {313, 313},
                                        {315, 330}, {333, 335}, {337, 339}, {341, 358}, {362, 365}, {367, 369},
                                        {371, 371}, {374, 374}, {380, 387}, {389, 398}};
    std::vector<int> list;
    // Both ends belong to a run: {250, 256} adds seven numbers, {313, 313} adds one.
    for (auto [first, last] : runs)
      for (int id = first; id <= last; ++id) list.push_back(id);
    return list;
  }();
  return ids;
}

std::string ProgramCursorResourceName(int id) { return "CUR" + std::to_string(id); }
