// The shaft reduction done the slow, obvious way: find the first pair of
// identical columns, merge the later into the earlier, start again. The
// fast reduction must give exactly this result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/FabricTypes.h"

inline void LiteralReduceShafts(TMatrix& pegPlan, std::int32_t& shaftCount, std::int32_t picks,
                                std::int32_t* drafting, std::size_t draftingSize) {
  for (;;) {
    bool merged = false;
    const std::int32_t s = shaftCount;
    for (std::int32_t i = 0; i <= s - 2 && !merged; ++i) {
      for (std::int32_t j = i + 1; j <= shaftCount - 1 && !merged; ++j) {
        bool same = true;
        for (std::int32_t p = 0; p < picks && same; ++p) same = pegPlan[p][j] == pegPlan[p][i];
        if (!same) continue;
        for (std::size_t k = 0; k < draftingSize; ++k) {
          if (drafting[k] == j) drafting[k] = i;
          else if (drafting[k] > j) --drafting[k];
        }
        for (auto& row : pegPlan) {
          for (std::int32_t c = j + 1; c < shaftCount; ++c) row[c - 1] = row[c];
        }
        --shaftCount;
        for (auto& row : pegPlan) row.resize(std::size_t(shaftCount));
        merged = true;
      }
    }
    if (!merged) break;
  }
}
