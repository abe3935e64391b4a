// Finding identical peg-plan columns in one pass: each column is hashed,
// a column whose hash was met before is checked against the first column of
// that hash (all such pairs in one more pass over the rows), and the rare
// columns that share a hash without being equal are compared one by one.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "document/FabricTypes.h"

// FNV-1a, one point at a time.
struct TFnvColumnHash {
  std::uint64_t operator()(std::uint64_t h, std::uint8_t v) const { return (h ^ v) * 1099511628211ull; }
};

// survivorOf[j]: the first column equal to column j (j itself when none
// before it is). Rows must hold at least columns points.
template <class Step = TFnvColumnHash>
std::vector<std::int32_t> FindFirstEqualColumns(const TMatrix& peg, std::int32_t picks, std::int32_t columns,
                                                Step step = {}) {
  std::vector<std::uint64_t> hash(static_cast<std::size_t>(columns), 14695981039346656037ull);
  for (std::int32_t p = 0; p < picks; ++p) {
    const std::uint8_t* row = peg[p].data();
    for (std::int32_t j = 0; j < columns; ++j) hash[j] = step(hash[j], row[j]);
  }

  std::unordered_map<std::uint64_t, std::int32_t> firstOfHash;
  firstOfHash.reserve(static_cast<std::size_t>(columns));
  std::vector<std::int32_t> candidate(static_cast<std::size_t>(columns));
  std::vector<std::int32_t> repeated;
  for (std::int32_t j = 0; j < columns; ++j) {
    auto [it, isNew] = firstOfHash.try_emplace(hash[j], j);
    candidate[j] = it->second;
    if (!isNew) repeated.push_back(j);
  }
  std::vector<std::uint8_t> same(repeated.size(), 1);
  for (std::int32_t p = 0; p < picks && !repeated.empty(); ++p) {
    const std::uint8_t* row = peg[p].data();
    for (std::size_t k = 0; k < repeated.size(); ++k) same[k] &= row[repeated[k]] == row[candidate[repeated[k]]];
  }

  auto equal = [&](std::int32_t a, std::int32_t b) {
    for (std::int32_t p = 0; p < picks; ++p) {
      if (peg[p][a] != peg[p][b]) return false;
    }
    return true;
  };
  std::vector<std::int32_t> survivorOf(static_cast<std::size_t>(columns));
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> collided;
  std::size_t next = 0;
  for (std::int32_t j = 0; j < columns; ++j) {
    std::int32_t found = j;
    if (next < repeated.size() && repeated[next] == j) {
      if (same[next]) {
        found = candidate[j];
      } else {
        auto& others = collided[hash[j]];
        for (std::int32_t s : others) {
          if (equal(s, j)) {
            found = s;
            break;
          }
        }
        if (found == j) others.push_back(j);
      }
      ++next;
    }
    survivorOf[j] = found;
  }
  return survivorOf;
}
